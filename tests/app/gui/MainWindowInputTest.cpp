// The main window's live input in the running program: keys through the
// application filter, the Audio In switch, and MIDI from a port on a private
// JACK server to the cards and the song.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../../base/ProgramHome.h"
#include "../../engine/JackTestServer.h"
#include "app/MainInputRouting.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindowInput.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/MidiDevices.h"
#include "engine/SoundEngine.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/xsStreamUtils.h"
#include "arrangement/TrackMaster.h"
#include "app/gui/MainWindow.h"
#include "support/WaitFor.h"

namespace {

// A card that counts what reaches its MIDI input, by status.
class TCountCard : public TDSPPLuginX {
 public:
  static inline std::atomic<int> NoteOns{0}, Clocks{0};
  TCountCard() {
    DisplayName = "Count";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  void MidiIn(const TSynthCardEventData& e) override {
    if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) NoteOns.fetch_add(1);
    if (e.Status == 0xF8) Clocks.fetch_add(1);
  }
};
constexpr const char* kCountCardId = "COUNTCARD.DLL";

// The window in front as the routing sees it.
class TStandInWindow : public QWidget {
 public:
  explicit TStandInWindow(TInputWindow kind) { setProperty(kInputWindowProperty, static_cast<int>(kind)); }
};

template <class F>
bool PumpUntil(F done, int ms = 10000) {
  return WaitFor([&] {
    QApplication::processEvents();
    DeliverPostsToGui();
    return done();
  }, ms);
}

TSynth* ProjectRack() { return CurrentSequencer ? dynamic_cast<TSynth*>(CurrentSequencer->Synth) : nullptr; }

}  // namespace

TEST(MainWindowInput, KeysReachThePcKeyboardOnlyWithoutModifiersAndByWindow) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    TSynth* rack = ProjectRack();
    ASSERT_NE(rack, nullptr);
    uint16_t vkey = 0;
    for (uint16_t k = 'A'; k <= 'Z' && !vkey; ++k)
      if (PCKeyToMapIndex(k) != kNoMapIndex) vkey = k;
    ASSERT_NE(vkey, 0);
    const int index = PCKeyToMapIndex(vkey);
    const auto qtKey = static_cast<Qt::Key>(Qt::Key_A + (vkey - 'A'));
    TStandInWindow synth(TInputWindow::Synth), other(TInputWindow::Other);
    const struct {
      QWidget* Window;
      Qt::KeyboardModifiers Modifiers;
      bool Plays;
    } cases[] = {{&synth, Qt::NoModifier, true},
                 {&synth, Qt::ControlModifier, false},
                 {&synth, Qt::AltModifier, false},
                 {&synth, Qt::ShiftModifier, false},
                 {&other, Qt::NoModifier, false}};
    for (const auto& c : cases) {
      c.Window->show();
      QApplication::setActiveWindow(c.Window);
      ASSERT_EQ(QApplication::activeWindow(), c.Window);
      QTest::keyPress(c.Window, qtKey, c.Modifiers);
      EXPECT_EQ(rack->Keyboard.Held(index), c.Plays) << int(c.Modifiers);
      QTest::keyRelease(c.Window, qtKey, c.Modifiers);
      EXPECT_FALSE(rack->Keyboard.Held(index));
      c.Window->hide();
    }
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

TEST(MainWindowInput, AudioInWithoutAnInputSaysSo) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    ASSERT_NE(w.Input(), nullptr);
    ASSERT_FALSE(w.Input()->Host.HasAudioInput());  // the silent device has no input
    w.AudioInCommand();
    EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kNoAudioInputText});
    EXPECT_FALSE(w.Input()->AudioIn.On());
    w.AudioInputNeeded();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Info), 2u);
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
}

// A note played into a JACK MIDI port reaches the cards by the MIDI-in mode;
// clocks in MIDI sync never reach the routing.
TEST(MainWindowInput, LiveMidiReachesTheCardsAndTheSongOnAPrivateJackServer) {
  TJackTestServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << "jackd cannot start here: " << why;
  TProgramHome home;
  ScopedHeadlessUi ui;
  RtMidiOut notes(RtMidi::UNIX_JACK, "notes");
  notes.openVirtualPort("out");
  int midiIndex = -1;
  {
    RtMidiIn probe(RtMidi::UNIX_JACK, "probe");
    for (unsigned i = 0; i < probe.getPortCount(); ++i)
      if (probe.getPortName(i) == "notes:out") midiIndex = static_cast<int>(i);
  }
  ASSERT_GE(midiIndex, 0);
  char settings[64];
  std::snprintf(settings, sizeof settings, "[MIDI_IN]\nDEV%03d_ACTIVE=1\n", midiIndex);
  home.Write("System/Config/SoundEngine.CFG", settings);
  SetMidiDriverFactory([](TSPSoundEngine* engine) -> std::unique_ptr<TSPMidiDriver> {
    return TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(engine, TMidiApi::Jack);
  });
  RegisterRackCard(kCountCardId, [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
    return std::make_unique<TCountCard>();
  });
  // Settings that do not list the devices the engine finds make it ask for
  // the sound set-up: cancelled here at once, never left waiting for a user
  // (a window made before may have installed the real dialog).
  SetSoundSetupDialog([](TSPSoundEngine&) { return false; });
  struct TForgetSetupAnswer {
    ~TForgetSetupAnswer() { SetSoundSetupDialog(nullptr); }
  } forget;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    const bool found = SoundEngine && SoundEngine->MidiDriver && SoundEngine->MidiDriver->HasActiveInput();
    EXPECT_TRUE(found) << "the engine's MIDI input did not find notes:out on the private JACK server (its JACK "
                          "client did not connect; a stale JACK registry under /dev/shm?)";
    // The window and the engine are shut down on every path.
    const auto playThrough = [&] {
      TSequencer* seq = CurrentSequencer;
      TSynth* rack = ProjectRack();
      ASSERT_NE(rack, nullptr);
      const int32_t id = rack->NewCardId();
      ASSERT_TRUE(rack->AddSynthCard(kCountCardId, -1000, -1000, id, false));
      TCardProperty channel;
      channel.Name = "Midi Channel";
      channel.IntValue = 1;
      rack->SlotById(id)->Properties = {channel};
      rack->RebuildPortRouting();
      const auto play = [&](std::vector<unsigned char> message, std::atomic<int>& counter) {
        const int before = counter.load();
        auto sent = std::chrono::steady_clock::time_point{};
        return PumpUntil([&] {
          // Sent again now and then: JACK connects the ports at its own pace.
          if (std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(10)) {
            notes.sendMessage(&message);
            sent = std::chrono::steady_clock::now();
          }
          return counter.load() > before;
        });
      };
      // Mode 1: by the card's MIDI channel; the MIDI-in display lights.
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToPortCards);
      w.MidiInSeen = false;
      EXPECT_TRUE(play({0x90, 60, 100}, TCountCard::NoteOns)) << "mode 1";
      EXPECT_TRUE(w.MidiInSeen);
      const std::vector<unsigned char> off{0x80, 60, 0}, clock{0xF8};
      notes.sendMessage(&off);
      // Mode 2: to the active card.
      rack->SetActiveCard(id);
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToActiveCard);
      EXPECT_TRUE(play({0x95, 62, 100}, TCountCard::NoteOns)) << "mode 2";
      // Mode 0: a recording-ready track on the card plays it through.
      TSequencerTrack* track = seq->TrackMaster->InsertTrackAt(seq->TrackMaster.get());
      track->SetTrackType(ttSynth);
      track->SetPort(static_cast<int16_t>(id));
      track->Record = true;
      seq->ProjectSettings.SetByte(psThruMode, 2);
      rack->SetActiveCard(rack->MasterSlot->Id);
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToTracks);
      EXPECT_TRUE(play({0x90, 64, 100}, TCountCard::NoteOns)) << "mode 0";
      // Clocks: in MIDI sync they move the song and never reach a card; with the
      // system clock they are routed like any other message.
      rack->SetActiveCard(id);
      seq->ProjectSettings.SetByte(psMidiInMode, kMidiInToActiveCard);
      seq->ProjectSettings.SetByte(psClockSource, 1);
      const int notesBefore = TCountCard::NoteOns.load();
      for (int i = 0; i < 24; ++i) notes.sendMessage(&clock);
      // A note after the clocks shows they have all been through.
      EXPECT_TRUE(play({0x90, 65, 100}, TCountCard::NoteOns));
      EXPECT_GT(TCountCard::NoteOns.load(), notesBefore);
      EXPECT_EQ(TCountCard::Clocks.load(), 0);
      seq->ProjectSettings.SetByte(psClockSource, 0);
      EXPECT_TRUE(play({0xF8}, TCountCard::Clocks)) << "system clock";
      EXPECT_EQ(w.Input()->Midi.Dropped(), 0u);
    };
    if (found) playThrough();
    w.close();
  }
  ShutdownSequence();
  FinalizeUnits();
  SetMidiDriverFactory(nullptr);
}
