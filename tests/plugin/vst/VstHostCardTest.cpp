/*
 * Runs the card that hosts a VST 2 plug-in without a sequencer or an audio device. TVstCardRig
 * opens a library into a card, fills the input buffers and renders single blocks under the audio
 * lock; the tests then read the output, the parameters or the saved streams. The small zt_
 * libraries give known answers, and requests sent through Dispatch make them stay busy, grow or
 * hand back the MIDI they received. Work a block queues for the GUI thread runs when a test calls
 * DeliverPostsToGui. Tests that change a global put it back before they end.
 */
#include "cards/hosts/VstHostCard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "TestPluginRequests.h"
#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "base/DataFolderTree.h"
#include "plugin/ParamCtrlMap.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/VstEditorHook.h"
#include "plugin/ProgramImage.h"
#include "rack/SynthTestSupport.h"
#include "support/WaitFor.h"
#include "sequencer/Sequencer.h"

namespace {

// "gain" becomes zt_gain.so in the build's folder. "missing" is not one of the built variants, so
// the same helper serves the tests of a failed load.
std::string TestLib(const char* name) { return std::string(ZARVO_TEST_VST_DIR) + "/zt_" + name + ".so"; }

// One card run directly at 44.1 kHz in 1-ms blocks, fed a constant or an impulse.
class TVstCardRig {
 public:
  explicit TVstCardRig(const std::string& path) {
    // The units are started once per process, however many rigs the tests make; a function-local
    // static also makes that thread-safe.
    static const bool init = [] {
      InitAudioLocks();
      InitPostToGui();
      InitRateContexts();
      InitVstHostUnit();
      return true;
    }();
    (void)init;
    UpdateRateContext(Context, 44100, 44);
    Card = std::make_unique<TInstrVSTMaster1>();
    Card->OpenPlugin(path);
    Card->SetRateContext(&Context);
    Card->Initialize();
  }
  // The card is taken down under the audio lock, like a block is run, so the two cannot overlap.
  ~TVstCardRig() {
    TAudioLockGuard lock;
    Card.reset();
  }
  // Runs one block; input port p gets (l, r) on every frame.
  void Block(double l, double r, size_t port = 0) {
    TAudioLockGuard lock;
    // Every port is written on each block, the others with zeros, so nothing of an earlier block
    // stays in an input.
    for (size_t p = 0; p < Card->AudioInputs.size(); ++p) {
      double* in = Card->AudioInputs[p]->InputSum->MixBlock();
      for (int32_t i = 0; i < Card->BlockFrames(); ++i) {
        in[2 * i] = p == port ? l : 0.0;
        in[2 * i + 1] = p == port ? r : 0.0;
      }
    }
    Card->ProcessAudio();
  }
  // Interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 * i + 1.
  const double* Out(size_t port = 0) { return Card->AudioOutputs[port]->OutputSum->OutputBlock(); }

  ScopedHeadlessUi Ui;
  // Declared before Card because the card holds a pointer to it and must be gone first.
  TDSPRateContext Context{};
  std::unique_ptr<TInstrVSTMaster1> Card;
};

// A label that only repeats the name, apart from case and trailing blanks, is dropped. Any other
// label is joined with a colon, and the colon stays even when the label is empty.
TEST(VstHostCard, CaptionFollowsTheLabelRule) {
  EXPECT_EQ(TInstrVSTMaster1::ParamCaption("Cutoff", "cutoff "), "Cutoff");
  EXPECT_EQ(TInstrVSTMaster1::ParamCaption("Cutoff", "Hz"), "Cutoff:Hz");
  EXPECT_EQ(TInstrVSTMaster1::ParamCaption("Cutoff", ""), "Cutoff:");
}

TEST(VstHostCard, GainPluginPlaysThroughTheCardAndReportsAutomation) {
  TVstCardRig rig(TestLib("gain"));
  ASSERT_TRUE(rig.Card->PluginLoaded());
  EXPECT_EQ(rig.Card->DisplayName, "ZT Gain");
  // The card's own 15 parameters come first and the plug-in's single one follows, so the plug-in's
  // parameter 0 is the card's 15 throughout these tests.
  EXPECT_EQ(rig.Card->ParamCount(), 16);
  rig.Card->SetParamNormalized(15, 0.25);
  EXPECT_FLOAT_EQ(rig.Card->GetParamNormalized(15), 0.25f);
  rig.Block(1.0, -1.0);
  // The plug-in doubles its parameter to get the gain: 0.25 * 2 = 0.5, which the card's own gain
  // then scales.
  EXPECT_NEAR(rig.Out()[0], 0.5 * rig.Card->MasterGain, 1e-6);
  EXPECT_NEAR(rig.Out()[1], -0.5 * rig.Card->MasterGain, 1e-6);
  // The plug-in reports its index 0 from inside the block, and the card must have moved it to its
  // own numbering.
  EXPECT_EQ(rig.Card->LastAutomatedIndex.load(), 15);
  EXPECT_FLOAT_EQ(rig.Card->LastAutomatedValue.load(), 0.25f);
}

TEST(VstHostCard, MissingLibraryLeavesAnEmptyCard) {
  TVstCardRig rig(TestLib("missing"));
  EXPECT_FALSE(rig.Card->PluginLoaded());
  // Without a plug-in only the card's own parameters remain.
  EXPECT_EQ(rig.Card->ParamCount(), 15);
  rig.Block(1.0, 1.0);
  EXPECT_FALSE(rig.Card->OutputSounding);
}

// A plug-in without a window of its own is shown as knob pages: "Host" with
// the gain, then the plug-in's parameters in order, 39 to a page and at most
// eleven pages; each parameter shown sits on its page's panel.
TEST(VstHostCard, DrawnViewPagesThePluginsParameters) {
  struct TCase {
    const char* Lib;
    // "gain" needs the host page and one more. "many" fills all eleven plug-in pages, 11 * 39 =
    // 429 parameters, so the last one shown is 15 + 429 - 1 = 443. With no library only the host
    // page is left, and -1 says that no plug-in parameter is shown.
    int32_t Pages, LastShown;
  } const kCases[] = {{"gain", 2, 15}, {"many", 12, 15 + 11 * 39 - 1}, {"missing", 1, -1}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Lib);
    TVstCardRig rig(TestLib(c.Lib));
    TInstrVSTMaster1& card = *rig.Card;
    EXPECT_FALSE(card.PluginHasEditor);
    EXPECT_TRUE(card.HasEditor);
    const TEffectEditorLayout layout = card.BuildEditorLayout();
    ASSERT_EQ(static_cast<int32_t>(layout.PageButtons.size()), c.Pages);
    EXPECT_EQ(layout.PageButtons[0].Caption, "Host");
    EXPECT_EQ(card.Descriptor(TInstrVSTMaster1::kGain).Page, layout.PageButtons[0].Panel);
    int32_t last = -1;
    for (int32_t i = TInstrVSTMaster1::kFirstPluginParam; i < card.ParamCount(); ++i) {
      const TParamDescriptor& d = card.Descriptor(i);
      // A control kind of -1 marks a parameter that has no knob on any page; it still exists and
      // can be set.
      if (d.ControlKind == -1) continue;
      // The parameters shown must form one run without gaps, starting at the plug-in's first.
      EXPECT_EQ(i, last < 0 ? TInstrVSTMaster1::kFirstPluginParam : last + 1);
      last = i;
      // Page 0 is the host's. Parameter 53 is the 39th of the plug-in and gives 1 + 38 / 39 = 1;
      // parameter 54 gives 1 + 39 / 39 = 2 and opens the next page.
      const int32_t page = 1 + (i - TInstrVSTMaster1::kFirstPluginParam) / 39;
      ASSERT_LT(page, c.Pages);
      EXPECT_EQ(d.Page, layout.PageButtons[static_cast<size_t>(page)].Panel) << i;
      const TEditorPanel& panel = layout.Panel(d.Page);
      // Position alone is not enough: at least 30 units must be left to the right and below, so
      // that a knob is not cut off by the panel's edge.
      EXPECT_LT(d.Left + 30, panel.Width) << i;
      EXPECT_LT(d.Top + 30, panel.Height) << i;
    }
    EXPECT_EQ(last, c.LastShown);
  }
}

const std::string kDebian = "/usr/lib/vst/";

TEST(VstHostCard, DebianEffectsGetPortsByTheirChannels) {
  struct Case {
    const char* file;
    size_t inPorts, outPorts;
  };
  for (const Case& c : {Case{"CycleShifter-vst.so", 1, 1}, Case{"AmplitudeImposer-vst.so", 2, 1},
                        Case{"3BandSplitter-vst.so", 1, 1}, Case{"lsp-plugins/art-delay-stereo.so", 1, 1}}) {
    SCOPED_TRACE(c.file);
    // A skip leaves the whole test, so the cases after the first file that is not installed do not
    // run either.
    if (!std::filesystem::exists(kDebian + c.file)) GTEST_SKIP() << "not installed: " << c.file;
    TVstCardRig rig(kDebian + c.file);
    ASSERT_TRUE(rig.Card->PluginLoaded()) << rig.Card->Wrapper().LoadError();
    EXPECT_EQ(rig.Card->AudioInputs.size(), c.inPorts);
    EXPECT_EQ(rig.Card->AudioOutputs.size(), c.outPorts);
    for (int b = 0; b < 50; ++b) {
      // The level changes from block to block but is constant within one, and both channels get
      // the same. The output only has to stay finite.
      rig.Block(0.25 * std::sin(b * 0.3), 0.25 * std::sin(b * 0.3));
      for (int i = 0; i < 2 * rig.Card->BlockFrames(); ++i) ASSERT_TRUE(std::isfinite(rig.Out()[i]));
    }
    // With equal left and right inputs this effect must give equal channels, which shows that the
    // card has not left one side empty or swapped in something else.
    if (std::string(c.file) == "CycleShifter-vst.so") {
      for (int i = 0; i < rig.Card->BlockFrames(); ++i) EXPECT_EQ(rig.Out()[2 * i], rig.Out()[2 * i + 1]);
    }
  }
}

TEST(VstHostCard, DragonflyHallTurnsAnImpulseIntoATail) {
  const std::string file = "/usr/lib/lxvst/DragonflyHallReverb-vst.so";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "not installed";
  TVstCardRig rig(file);
  ASSERT_TRUE(rig.Card->PluginLoaded());
  rig.Block(1.0, 1.0);
  double peakAt200 = 0;
  for (int ms = 1; ms <= 210; ++ms) {
    rig.Block(0, 0);
    // Listens only from 195 ms on, long after the one block of input, so what is heard is the
    // reverb and not the direct sound.
    if (ms >= 195)
      for (int i = 0; i < 2 * rig.Card->BlockFrames(); ++i) peakAt200 = std::max(peakAt200, std::abs(rig.Out()[i]));
  }
  // -80 dB is an amplitude of 0.0001. The tiny addend keeps the logarithm finite if the output is
  // silent.
  EXPECT_GT(20 * std::log10(peakAt200 + 1e-30), -80.0);
}

TEST(VstHostCard, NekobiPlaysConcertA) {
  const std::string file = kDebian + "Nekobi-vst.so";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "not installed";
  TVstCardRig rig(file);
  ASSERT_TRUE(rig.Card->PluginLoaded());
  EXPECT_EQ(rig.Card->GetCategory(), kCategoryInstrument);
  rig.Card->NoteOn(TSynthCardEventData{0x90, 69, 100, 0});
  int crossings = 0;
  double prev = 0, peakAfter = 0;
  for (int ms = 0; ms < 1200; ++ms) {
    // The release comes after the counting window, so the note is held for all of it.
    if (ms == 1100) rig.Card->NoteOff(TSynthCardEventData{0x80, 69, 0, 0});
    rig.Block(0, 0);
    for (int i = 0; i < rig.Card->BlockFrames(); ++i) {
      const double s = rig.Out()[2 * i];
      // The window is 1000 blocks of 44 frames, 44000 samples or 0.998 s, in which 440 Hz has
      // about 439 rising crossings. The first 100 ms are left out for the attack. The previous
      // sample is tracked outside the window too, so the first one counted has its true neighbour.
      if (ms >= 100 && ms < 1100 && prev < 0 && s >= 0) ++crossings;
      prev = s;
    }
  }
  EXPECT_NEAR(crossings, 440, 2);
  (void)peakAfter;
}

// ---- MIDI ------------------------------------------------------------------------------------

std::vector<int> MidiLog(TInstrVSTMaster1& card) {
  std::vector<int> log;
  // The value -1 asks for the number of messages, and the loop then fetches them one by one,
  // because a dispatcher call can return only a single number.
  const intptr_t n = card.Wrapper().Dispatch(vst::effVendorSpecific, kZtMidiLog, -1);
  for (intptr_t i = 0; i < n; ++i) log.push_back(static_cast<int>(card.Wrapper().Dispatch(vst::effVendorSpecific, kZtMidiLog, i)));
  return log;
}
// Packs a message the way the test plug-in logs it: status 0xC2 with data 5 and 0 is 0xC2 | 5 << 8
// = 0x5C2.
constexpr int Msg(int status, int d1, int d2) { return status | d1 << 8 | d2 << 16; }

TEST(VstHostCard, BankSelectFollowsTheMenuCaptions) {
  struct Case {
    int method, bank;
    std::vector<TVstMidiMessage> sent;
  };
  // Channel 2; bank 300 = 2 x 128 + 44.
  for (const Case& c : {Case{0, 300, {{0xB2, 0, 2}, {0xB2, 32, 44}}}, Case{1, 300, {{0xB2, 0, 44}}},
                        Case{2, 300, {{0xB2, 32, 44}}}, Case{3, 300, {{0xB2, 0, 2}, {0xB2, 32, 44}}},
                        Case{4, 300, {{0xC2, 127, 0}}}, Case{4, 5, {{0xC2, 105, 0}}}, Case{5, 300, {{0xB2, 0, 44}}},
                        Case{3, 99999, {{0xB2, 0, 127}, {0xB2, 32, 127}}}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " bank " << c.bank);
    TVstMidiMessage out[2];
    // The buffer has room for the two messages a method can need; the return value says how many
    // were filled in. Methods 1, 2 and 5 send only the low part, 300 - 256 = 44. Method 4 sends a
    // program change instead, where bank 5 gives 105 and bank 300 is held at 127. A bank beyond
    // the range is held at 127 in both halves.
    const int n = VstBankSelectMessages(c.method, c.bank, 2, out);
    EXPECT_EQ(std::vector<TVstMidiMessage>(out, out + n), c.sent);
  }
}

TEST(VstHostCard, MidiProgramChangeModeSendsProgramsAndVolumeToThePlugin) {
  TVstCardRig rig(TestLib("gain"));
  ASSERT_TRUE(rig.Card->PluginLoaded());
  // The method is a global shared by all cards, so it is saved here and put back in the last line.
  const int32_t saved = GlobalBankSelectMethod;
  GlobalBankSelectMethod = 4;
  rig.Card->MidiProgramChange = true;
  // The event carries bank 300 and program 5 on channel 2. With method 4 the bank goes out as a
  // program change of its own, which must come before the program.
  rig.Card->ProcessMidiEvent(TSynthCardEventData{192, 300, 5, 2});
  rig.Card->ProcessMidiEvent(TSynthCardEventData{176, 7, 90, 2});
  rig.Block(0, 0);
  EXPECT_EQ(MidiLog(*rig.Card), (std::vector<int>{Msg(0xC2, 127, 0), Msg(0xC2, 5, 0), Msg(0xB2, 7, 90)}));
  EXPECT_EQ(rig.Card->GetCurrentProgram(), 0);  // the card's programs stay
  std::vector<std::string> list;
  rig.Card->FillProgramList(0, list);
  // In this mode the list names the 128 MIDI programs rather than the two of the plug-in.
  ASSERT_EQ(list.size(), 128u);
  EXPECT_EQ(list.front(), "0-MIDI");
  EXPECT_EQ(list.back(), "127-MIDI");
  std::string text;
  EXPECT_EQ(rig.Card->HostMessage(2067, &text, 0, 42.4, 0), 1);
  EXPECT_EQ(text, "42");
  // Off: a program change selects the plug-in's program.
  rig.Card->MidiProgramChange = false;
  rig.Card->ProcessMidiEvent(TSynthCardEventData{192, 0, 1, 0});
  EXPECT_EQ(rig.Card->Wrapper().GetProgram(), 1);
  EXPECT_EQ(rig.Card->GetProgramName(1), "Second");
  // The plug-in has two programs, so an index beyond them gets a placeholder name.
  EXPECT_EQ(rig.Card->GetProgramName(7), "Empty");
  GlobalBankSelectMethod = saved;
}

TEST(VstHostCard, UnmappedControllersReachThePluginAsMidi) {
  TVstCardRig rig(TestLib("gain"));
  // Modulation (named, mapped through), pitch bend and channel pressure.
  rig.Card->ProcessMidiEvent(TSynthCardEventData{176, 1, 64, 3});
  // The bend is counted from the centre: 8191 + 8192 = 16383, which splits into the two seven-bit
  // halves 127 and 127.
  rig.Card->ProcessMidiEvent(TSynthCardEventData{224, 0, 8191, 3});
  rig.Card->ProcessMidiEvent(TSynthCardEventData{208, 100, 0, 3});
  rig.Block(0, 0);
  EXPECT_EQ(MidiLog(*rig.Card),
            (std::vector<int>{Msg(0xB3, 1, 64), Msg(0xE3, 127, 127), Msg(0xD3, 100, 0)}));
}

TEST(VstHostCard, ProgramChangeReleasesNotesSelectsTheProgramAndHoldsOffTheIdle) {
  // Static, so that the lambda below can read it without a capture. Time stands still unless the
  // test moves it.
  static std::atomic<int64_t> clock{100000};
  const auto savedClock = TVSTPlugin::NowMs;
  TVSTPlugin::NowMs = [] { return clock.load(); };
  {
    TVstCardRig rig(TestLib("gain"));
    ASSERT_TRUE(rig.Card->PluginLoaded());
    TVSTPlugin& plugin = rig.Card->Wrapper();
    rig.Card->NoteOn(TSynthCardEventData{144, 60, 100, 0});
    rig.Block(0, 0);
    // Only what is logged after this point belongs to the program change.
    const size_t before = MidiLog(*rig.Card).size();
    clock += 1000;  // long after the card opened: a block would ask for an idle now
    rig.Card->SetProgram(1);
    EXPECT_EQ(plugin.GetProgram(), 1);
    // The stamped change holds the blocks' idle request off for 200 ms.
    const struct {
      int64_t advance;
      bool idle;
    } steps[] = {{0, false}, {150, false}, {60, true}};
    // The times since the change add up to 0, 150 and 210 ms, so the first two lie inside the 200
    // ms and the third outside. The flag is cleared before each block, so it shows the request of
    // that block alone.
    for (const auto& step : steps) {
      clock += step.advance;
      plugin.IdleRequested = false;
      rig.Block(0, 0);
      EXPECT_EQ(plugin.IdleRequested.load(), step.idle) << "after " << step.advance << " ms more";
    }
    // The held note is released, then every channel's notes.
    std::vector<int> expected{Msg(0x80, 60, 0)};
    // Controller 123 is "all notes off", sent on each of the 16 channels.
    for (int c = 0; c < 16; ++c) expected.push_back(Msg(0xB0 + c, 123, 0));
    const std::vector<int> log = MidiLog(*rig.Card);
    // Guards the iterator arithmetic in the comparison that follows.
    ASSERT_GE(log.size(), before);
    EXPECT_EQ(std::vector<int>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()), expected);
  }
  // The rig's scope has ended by now, so the card never sees the clock change under it.
  TVSTPlugin::NowMs = savedClock;
}

TEST(VstHostCard, ControllerTiedToAPluginParameterShowsThePluginsOwnText) {
  TVstCardRig rig(TestLib("gain"));
  ASSERT_TRUE(rig.Card->PluginLoaded());
  rig.Card->SetParamNormalized(15, 0.25);
  // Controller 3 is tied to the plug-in's parameter and controller 9 to the card's own gain, so
  // the two kinds of text can be asked for in the same way.
  rig.Card->ControllerMap().AddMapping(ctrlkind::kCC, kTargetParameter, 15, 3);
  rig.Card->ControllerMap().AddMapping(ctrlkind::kCC, kTargetParameter, TInstrVSTMaster1::kGain, 9);
  // Through the card base, as its editor asks: the plug-in's text of its
  // current value (not the controller's), at most 20 characters.
  const TDSPPLuginX& card = *rig.Card;
  std::string text;
  ASSERT_TRUE(card.GetParamDisplay(0, 3, 127, text));
  // The full text has 23 characters and the last three are cut off.
  EXPECT_EQ(text, "0.250 units of loudn");
  // The card's own parameters and direct requests keep the base's text.
  for (const auto& [type, number] : {std::pair{0, 9}, std::pair{2, 15}}) {
    std::string own;
    text.clear();
    ASSERT_TRUE(card.GetParamDisplay(type, number, 64, text));
    // The qualified name bypasses the override, so the expected text comes straight from the base
    // class.
    rig.Card->TDSPPLuginX::GetParamDisplay(type, number, 64, own);
    EXPECT_EQ(text, own);
    EXPECT_EQ(text.find("loudness"), std::string::npos);
  }
}

TEST(VstHostCard, ProgramNotificationsReachOnlyAnOpenEditorWindow) {
  TVstCardRig rig(TestLib("gain"));
  ASSERT_TRUE(rig.Card->PluginLoaded());
  std::vector<std::pair<bool, bool>> calls;  // (list changed, under the audio lock)
  // The hook is global and the lambda refers to locals of this test, so it has to be cleared
  // before they go out of scope.
  VstEditorHook().ProgramsChanged = [&](TVSTPlugin& plugin, bool listChanged) {
    EXPECT_EQ(&plugin, &rig.Card->Wrapper());
    calls.emplace_back(listChanged, AudioLockHeldByThisThread());
  };
  rig.Card->ProgramsRefreshed();
  rig.Card->ParamsRefreshed();
  EXPECT_TRUE(calls.empty());  // no editor open
  rig.Card->Wrapper().EditorOpen = true;
  rig.Card->ProgramsRefreshed();
  rig.Card->ParamsRefreshed();
  rig.Card->Wrapper().EditorOpen = false;
  VstEditorHook().ProgramsChanged = nullptr;
  // A refreshed program list is announced as a list change outside the audio lock. Refreshed
  // parameters are announced as no list change, and under the lock.
  EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

TEST(VstHostCard, FactoryBankIsCreatedOnlyWhenMissing) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("zarvo-vstbank-" + std::to_string(::getpid()));
  fs::create_directories(home);
  const char* old = std::getenv("ZARVO_HOME");
  // A copy, because the pointer from getenv may no longer hold the old value once setenv has run.
  const std::string saved = old ? old : "";
  setenv("ZARVO_HOME", home.c_str(), 1);
  // The paths are taken down and worked out again, so that they follow the changed variable; the
  // same is done at the end before the old value is put back.
  DoneDataFolderTreeUnit();
  InitPaths();
  {
    TVstCardRig rig(TestLib("gain"));
    ASSERT_TRUE(rig.Card->PluginLoaded());
    const std::string file = rig.Card->GetFactoryBankFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(fs::path(file).filename(), "ZT Gain QARN Factory Bank.fxb");
    ASSERT_FALSE(fs::exists(file));
    // Three values tell the steps apart: 0.75 goes into the new file, 0.125 is set afterwards, and
    // the return of 0.75 shows that the second call read the file and did not write the current
    // state.
    rig.Card->SetParamNormalized(15, 0.75);
    EXPECT_TRUE(rig.Card->LoadFactoryBank());  // missing: written from the plug-in's state
    ASSERT_TRUE(fs::exists(file));
    const auto written = fs::file_size(file);
    // Present: loaded, never written over.
    rig.Card->SetParamNormalized(15, 0.125);
    EXPECT_TRUE(rig.Card->LoadFactoryBank());
    EXPECT_FLOAT_EQ(rig.Card->GetParamNormalized(15), 0.75f);
    EXPECT_EQ(fs::file_size(file), written);
  }
  DoneDataFolderTreeUnit();
  if (old) setenv("ZARVO_HOME", saved.c_str(), 1);
  else unsetenv("ZARVO_HOME");
  fs::remove_all(home);
}

// ---- automation and real time ----------------------------------------------------------------

TEST(VstHostCard, AutomationReachesTheGuiWithoutAllocatingInTheBlock) {
  TVstCardRig rig(TestLib("gain"));
  struct TSeen {
    int calls = 0, index = -1;
    float value = -1;
  } seen;
  rig.Card->OnParamChangedData = &seen;
  // A plain callback with a data pointer: it captures nothing, and the counters reach it through
  // OnParamChangedData.
  rig.Card->OnParamChanged = [](void* d, TInstrVSTMaster1&, int32_t index, float value) {
    auto* s = static_cast<TSeen*>(d);
    ++s->calls, s->index = index, s->value = value;
  };
  rig.Card->SetParamNormalized(15, 0.375);
  rig.Block(1, 1);  // first block: lazily made buffers of the base
  DeliverPostsToGui();
  // The warm-up block has already reported once. The counters start afresh so that only the
  // measured blocks are counted.
  seen = {};
  const uint64_t before = ThreadAllocationCount();
  for (int i = 0; i < 50; ++i) rig.Block(1, 1);
  // Compared before the posts are delivered, so that whatever the GUI side allocates does not
  // count against the blocks.
  EXPECT_EQ(ThreadAllocationCount(), before);
  DeliverPostsToGui();
  // The plug-in automates its parameter once per block, and none of the 50 reports may be lost or
  // merged.
  EXPECT_EQ(seen.calls, 50);
  EXPECT_EQ(seen.index, 15);
  EXPECT_FLOAT_EQ(seen.value, 0.375f);
}

TEST(VstHostCard, BusyPluginLeavesTheBlockSilentAndQuick) {
  TVstCardRig rig(TestLib("gain"));
  rig.Block(1, 1);
  ASSERT_NE(rig.Out()[0], 0.0);
  std::atomic<bool> inside{false}, release{false};
  std::thread gui([&] {
    // The lock is held for the whole call, as a GUI thread would hold it during a slow plug-in
    // call. The limit of 20000 ms ends the call even if the flag is never set.
    std::lock_guard lock(VstMutex());
    inside = true;
    rig.Card->Wrapper().Dispatch(vst::effVendorSpecific, kZtHold, 20000, &release);
  });
  while (!inside) std::this_thread::yield();
  // The block comes back while the plug-in is still busy, never waiting for it.
  std::atomic<pid_t> audioThread{0};
  std::atomic<bool> rendered{false};
  std::thread audio([&] {
    // Published so that the main thread can see whether this thread has gone to sleep inside the
    // block.
    audioThread = ThisThreadId();
    rig.Block(1, 1);
    rendered = true;
  });
  bool waited = false;
  EXPECT_TRUE(WaitFor([&] {
    if (rendered) return true;
    const pid_t t = audioThread.load();
    // A sleeping audio thread means that the block is waiting for the lock. A thread that has
    // ended is reported in the same way, so the rendered flag is read once more to tell the two
    // apart.
    return waited = t != 0 && ThreadSleepsOrEnded(t) && !rendered;
  }));
  // Set before the joins, because the GUI thread would otherwise stay in the plug-in until its
  // limit. Both joins come before the first ASSERT: leaving the test with a running std::thread
  // would end the program.
  release = true;
  audio.join();
  gui.join();
  EXPECT_FALSE(waited) << "the block waited for the busy plug-in";
  for (int i = 0; i < 2 * rig.Card->BlockFrames(); ++i) ASSERT_EQ(rig.Out()[i], 0.0) << i;
  EXPECT_FALSE(rig.Card->OutputSounding);
}

TEST(VstHostCard, GrownOutputsAreAppliedOnTheGuiThread) {
  TVstCardRig rig(TestLib("grow"));
  ASSERT_TRUE(rig.Card->PluginLoaded());
  EXPECT_EQ(rig.Card->Wrapper().Dispatch(vst::effVendorSpecific, kZtGrow, 6), 1);
  rig.Block(1, 1);
  EXPECT_FALSE(rig.Card->OutputSounding);  // skipped: six channels, two buffers
  EXPECT_EQ(DeliverPostsToGui(), 1);       // the block asked the GUI thread once
  // The new count takes effect only once the post has run; until then the wrapper has buffers for
  // two channels and skips the blocks.
  EXPECT_EQ(rig.Card->Wrapper().NumOutputs(), 6);
  EXPECT_EQ(rig.Card->AudioOutputs.size(), 1u);  // an effect with two inputs keeps one port
  rig.Block(1, 1);
  EXPECT_TRUE(rig.Card->OutputSounding);
}

// ---- state ----------------------------------------------------------------------------------------

template <class F>
std::vector<uint8_t> Written(F&& write) {
  // Runs one save function on an empty memory stream and returns the bytes, so that all file forms
  // can be compared and loaded in the same way.
  TMemoryStream s;
  write(s);
  return s.Bytes();
}

// The plug-in's parameters only; the card's own 15 in front are left out.
std::vector<float> PluginValues(TInstrVSTMaster1& card) {
  std::vector<float> v;
  for (int32_t i = TInstrVSTMaster1::kFirstPluginParam; i < card.ParamCount(); ++i) v.push_back(card.GetParamNormalized(i));
  return v;
}

// Moves every plug-in parameter a little away from where it was.
void ChangeParams(TInstrVSTMaster1& card) {
  for (int32_t i = TInstrVSTMaster1::kFirstPluginParam; i < card.ParamCount(); ++i) {
    const float v = card.GetParamNormalized(i);
    // The direction depends on the half, so the value always changes and never leaves 0 to 1: 0.5
    // goes to 0.75, and 0.75 goes to 0.5.
    card.SetParamNormalized(i, v > 0.5f ? v - 0.25f : v + 0.25f);
  }
}

// Card state, bank and preset of a card with changed parameters, each loaded
// into a fresh card of the same plug-in: the values come back.
void ExpectStateComesBack(const std::string& path) {
  TVstCardRig a(path);
  ASSERT_TRUE(a.Card->PluginLoaded()) << a.Card->Wrapper().LoadError();
  ChangeParams(*a.Card);
  // Both cards run five blocks before their values are read, so a plug-in that takes up changes
  // only while it processes is compared fairly.
  for (int b = 0; b < 5; ++b) a.Block(0, 0);
  const std::vector<float> want = PluginValues(*a.Card);
  // Set before saving, because the card state must carry this switch as well; it is checked only
  // for that form.
  a.Card->MidiProgramChange = true;
  const auto state = Written([&](TStream& s) { a.Card->SavePluginChunk(s); });
  const auto bank = Written([&](TStream& s) { a.Card->SaveBank(s); });
  const auto preset = Written([&](TStream& s) { a.Card->SaveProgramFile(s); });
  for (const auto* file : {&bank, &preset}) {
    TMemoryStream in(*file);
    const TVstFileSummary summary = SummariseVstFile(in);
    EXPECT_EQ(summary.PluginId, a.Card->Wrapper().Effect->uniqueID);
    EXPECT_EQ(summary.PluginVersion, a.Card->Wrapper().Version);
    // The four letters name the form: bank or preset, and each either with a chunk or with single
    // parameters, depending on what the plug-in offers.
    EXPECT_EQ(summary.Magic, file == &bank ? (a.Card->ProgramChunks ? "FBCh" : "FxBk")
                                           : (a.Card->ProgramChunks ? "FPCh" : "FxCk"));
  }
  struct Form {
    const char* name;
    const std::vector<uint8_t>* bytes;
  };
  for (const Form& f : {Form{"card state", &state}, Form{"bank", &bank}, Form{"preset", &preset}}) {
    SCOPED_TRACE(f.name);
    // Each form gets a card of its own, so a value that comes back cannot be left over from the
    // form loaded before.
    TVstCardRig b(path);
    TMemoryStream in(*f.bytes);
    if (f.bytes == &state) b.Card->LoadPluginChunk(in);
    else if (f.bytes == &bank) b.Card->LoadBank(in);
    else b.Card->LoadProgramFile(in);
    for (int k = 0; k < 5; ++k) b.Block(0, 0);
    const std::vector<float> got = PluginValues(*b.Card);
    ASSERT_EQ(got.size(), want.size());
    // Not compared exactly, since a plug-in may round a value when it stores it.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "parameter " << i;
    if (f.bytes == &state) {
      EXPECT_TRUE(b.Card->MidiProgramChange);
    }
  }
}

TEST(VstHostCard, TestPluginsStateComesBackInFreshCards) {
  ExpectStateComesBack(TestLib("gain"));   // chunks
  ExpectStateComesBack(TestLib("synth"));  // none: parameter forms
}

TEST(VstHostCard, AnotherPluginsBankIsRefusedAndChangesNothing) {
  TVstCardRig gain(TestLib("gain")), other(TestLib("many"));
  other.Card->SetParamNormalized(15, 0.125);
  const auto bank = Written([&](TStream& s) { other.Card->SaveBank(s); });
  const auto preset = Written([&](TStream& s) { other.Card->SaveProgramFile(s); });
  // The marker for both attempts: a refused file must leave it alone, even if the refusal comes in
  // the middle of reading.
  gain.Card->SetParamNormalized(15, 0.75);
  for (const auto* file : {&bank, &preset}) {
    TMemoryStream in(*file);
    try {
      if (file == &bank) gain.Card->LoadBank(in);
      else gain.Card->LoadProgramFile(in);
      // Reached only if the load did not throw.
      ADD_FAILURE() << "a foreign file was taken";
    } catch (const EStreamError& e) {
      EXPECT_NE(std::string(e.what()).find("another plug-in"), std::string::npos) << e.what();
    }
    EXPECT_FLOAT_EQ(gain.Card->GetParamNormalized(15), 0.75f);
  }
  // Through the file wrapper: reported, false, nothing applied.
  const std::string path = (std::filesystem::temp_directory_path() / "zt_other_bank.fxb").string();
  {
    TFileStream f(path, TFileMode::Create);
    f.WriteBuffer(bank.data(), bank.size());
  }
  EXPECT_FALSE(gain.Card->LoadBankFile(path, false));
  EXPECT_FLOAT_EQ(gain.Card->GetParamNormalized(15), 0.75f);
  std::filesystem::remove(path);
}

TEST(VstHostCard, PluginGetsChunkBytesFromThePositionNeverPastTheEnd) {
  TVstCardRig rig(TestLib("gain"));
  // 0.8125 is 13/16 and exact in binary.
  const float value = 0.8125f;
  // Three bytes of something else before the chunk: the plug-in must get the
  // four bytes at the position, even though the size asks for more.
  std::vector<uint8_t> bytes = {9, 9, 9};
  const auto* raw = reinterpret_cast<const uint8_t*>(&value);
  bytes.insert(bytes.end(), raw, raw + 4);
  TMemoryStream in(bytes);
  in.SetPosition(3);
  // The test plug-in takes a chunk only if it has exactly four bytes, so the value would not
  // arrive if the card passed on the requested 1000 or started at the stream's beginning.
  EXPECT_TRUE(rig.Card->LoadPluginState(in, 1000, false));
  // Three bytes in front plus the four that were there: the stream stops at its end.
  EXPECT_EQ(in.GetPosition(), 7);
  EXPECT_FLOAT_EQ(rig.Card->GetParamNormalized(15), value);
}

TEST(VstHostCard, PluginWithoutChunksKeepsEveryParameterInTheCardState) {
  TVstCardRig a(TestLib("many"));
  ASSERT_FALSE(a.Card->ProgramChunks);
  // Parameter 2999 of the plug-in lies far beyond the 429 that the pages can show, so it comes
  // back only if the state holds all of them.
  a.Card->SetParamNormalized(15 + 2999, 0.25);
  const auto state = Written([&](TStream& s) { a.Card->SavePluginChunk(s); });
  TVstCardRig b(TestLib("many"));
  TMemoryStream in(state);
  b.Card->LoadPluginChunk(in);
  // The load has to use up exactly what was saved, or whatever follows in the stream would be read
  // from the wrong place.
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(state.size()));
  EXPECT_FLOAT_EQ(b.Card->GetParamNormalized(15 + 2999), 0.25f);
}

// ---- Debian's plug-ins ------------------------------------------------------------------------------

TEST(VstHostCard, DebianPluginsStateComesBackInFreshCards) {
  for (const char* file : {"/usr/lib/lxvst/DragonflyHallReverb-vst.so", "/usr/lib/vst/amsynth_vst.so",
                           "/usr/lib/vst/3BandEQ-vst.so", "/usr/lib/vst/MVerb-vst.so"}) {
    SCOPED_TRACE(file);
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "not installed: " << file;
    ExpectStateComesBack(file);
  }
}

}  // namespace
