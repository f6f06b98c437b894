// The wave editor's Effects menu and the effect commands behind it, on a
// scripted effect host; the real card host is tested with the rack.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "WaveEffectTestSupport.h"
#include "audio/WaveEffectLink.h"
#include "audio/WaveMenus.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"

using namespace wavefxtest;
namespace fs = std::filesystem;

namespace {

// What the scripted hosts were asked, shared by every host the maker makes.
struct TScript {
  // Load notes the name before it looks at this flag, so a refused load still shows up in Loads.
  bool Accept = true;
  // Together with Editor this decides whether a load is kept: a host that is neither built in nor
  // has an editor is turned away after it accepted the name.
  bool BuiltIn = true;
  bool Editor = false;
  std::vector<std::string> Loads;
  int Saves = 0;
  int EditorsShown = 0;
  int IdleTicks = 0;
  // Set by the preview timer the test makes; read by Process.
  bool TimerOn = false;
  // Sticky: Process sets it when it finds the timer running and nothing here clears it, so one
  // look after the pass covers all of its blocks.
  bool TimerOnInPass = false;
  // Wet = the gain of the call (per non-silent call, then the last one repeats) times dry.
  std::vector<float> Gains{1.0f};
};

// Holds the script by reference, so what a host recorded can still be read after the wave has
// freed or replaced that host.
class TScriptedHost : public IWaveEffectHost {
 public:
  explicit TScriptedHost(TScript& s) : S(s) {}
  bool Load(const std::string& name) override {
    S.Loads.push_back(name);
    if (!S.Accept) return false;
    Loaded = true;
    return true;
  }
  bool HasCard() const override { return Loaded; }
  bool BuiltIn() const override { return S.BuiltIn; }
  bool HasEditor() const override { return S.Editor; }
  void ShowEditor() override { ++S.EditorsShown; }
  std::string CardName() const override { return "Scripted"; }
  void Preview(float*, int32_t) override {}
  void SaveRememberedProgram() override { ++S.Saves; }
  void SetSampleRate(double) override {}
  void IdleTick() override { ++S.IdleTicks; }
  void Process(float* s, int32_t frames) override {
    S.TimerOnInPass = S.TimerOnInPass || S.TimerOn;
    bool silent = true;
    // The buffer is read as two interleaved samples per frame, also when the wave is mono. A block
    // of zeros leaves before Calls is raised, so silence uses up no gain.
    for (int32_t i = 0; i < 2 * frames; ++i) silent = silent && s[i] == 0.0f;
    if (silent) return;
    // With Gains {0.1, 1.0} the first sounding call gets 0.1, the second 1.0 and later ones 1.0
    // again. Gains must hold at least one value, since size() - 1 wraps around on an empty vector.
    const float g = S.Gains[std::min(Calls++, S.Gains.size() - 1)];
    for (int32_t i = 0; i < 2 * frames; ++i) s[i] *= g;
  }
  TScript& S;
  bool Loaded = false;
  // Kept in the host and not in the script, so a newly loaded effect starts again at the first
  // gain.
  size_t Calls = 0;
};

// A preview timer ticked by hand; the script follows whether it runs.
class TFakeTimer : public IWaveEffectTimer {
 public:
  // A timer counts as running from its construction. The flag is shared, not counted: if a second
  // timer were made before the first is destroyed, the first one's destructor would clear it while
  // the second still runs.
  TFakeTimer(TScript& s, std::function<void()> tick) : S(s), Tick(std::move(tick)) { S.TimerOn = true; }
  ~TFakeTimer() override { S.TimerOn = false; }
  void SetEnabled(bool enabled) override { S.TimerOn = enabled; }
  bool Enabled() const override { return S.TimerOn; }
  TScript& S;
  std::function<void()> Tick;
};

class WaveEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The maker captures the fixture, so hosts made during a test report to this one Script.
    SetWaveEffectHostMaker([this] { return std::make_unique<TScriptedHost>(Script); });
  }
  void TearDown() override {
    // The installed maker points into this fixture and must not stay behind once the fixture is
    // destroyed.
    SetWaveEffectHostMaker(nullptr);
    // The preview timer test installs a maker that refers to locals of its body. They are gone by
    // now, so it is dropped here, after the other tests too, where there is nothing to drop.
    SetWaveEffectTimerMaker(nullptr);
  }
  // Tests call this again after changing the wave or a setting, and compare the marks and enabled
  // states of the newly built model.
  TMenuModel Menu(TWaveFileObject& w) {
    TMenuModel m;
    BuildWaveEffectsMenu(w, m);
    return m;
  }
  HeadlessUiServices& Ui() { return *Home.Waves.Ui; }
  // The samples are 32-bit floats, which lets the tests below apply an effect with just the dialog
  // queued and no answer to a conversion question.
  std::unique_ptr<TWaveFileObject> Constant(float value, size_t frames, int channels = 1) {
    return OpenFloatWave(Home.Waves, std::vector<float>(frames * static_cast<size_t>(channels), value), channels);
  }
  // Has to be called before ApplyWaveEffect, which takes the queued answer while it runs. The two
  // numbers are percentages of the selection.
  void QueueDialog(bool fade, int in, int out, bool match) {
    Ui().QueueDialog(TWaveEffectFields{{fade, in, out, match}});
  }

  TFxHome Home;
  // Hosts and timers refer to this member. The waves that use them are locals of the test bodies
  // and so end before the fixture does.
  TScript Script;
};

// Follows the menu through three states: nothing loaded, an effect loaded, and playing. The model
// is built anew for each of them.
TEST_F(WaveEffects, MenuListsTheEffectsAndFollowsTheLoadedEffect) {
  auto w = Constant(0.5f, 100);
  TMenuModel m = Menu(*w);
  const std::vector<std::string> outline = m.Outline();
  const std::vector<std::string> head(outline.begin(), outline.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"ChorusX", "PhaserX", "ReverbX", "Universal FX", "Chorus>"}));
  for (const auto& path : std::vector<std::vector<std::string>>{
           {"Delay", "4TapDelay"}, {"Filter", "Universal FFT"}, {"Util", "Surround"}, {"VST", "Load VST..."}})
    EXPECT_NE(m.Find(path), nullptr) << path.back();
  EXPECT_EQ(m.Find({"VST", "Recent VST"}), nullptr) << "an empty history shows no item";
  ASSERT_NE(m.Find({"Reload Last Effect"}), nullptr) << "listed before the first effect, so nothing moves after it";
  EXPECT_FALSE(m.Find({"Reload Last Effect"})->Enabled);
  EXPECT_FALSE(m.Find({"Apply Effect..."})->Enabled);
  // Gives the position of the item in the outline. A missing caption would yield the number of
  // rows, which is why the item is looked up with Find as well.
  const auto applyRow = [](const TMenuModel& menu) {
    const std::vector<std::string> rows = menu.Outline();
    return std::find(rows.begin(), rows.end(), "Apply Effect...") - rows.begin();
  };
  const auto applyBefore = applyRow(m);

  ASSERT_TRUE(m.Trigger({"Delay", "Delay"}));
  EXPECT_EQ(Script.Loads, (std::vector<std::string>{"FXDELAY2.DLL"}));
  // The module id is stored, not the caption; the reload further down has to arrive at the same
  // id.
  EXPECT_EQ(ReadGlobalString("OndrikOptionsFXOPTIONS", "PREVEFFECT", ""), "FXDELAY2.DLL");
  ASSERT_NE(WaveEffectOf(*w), nullptr);

  m = Menu(*w);
  EXPECT_TRUE(m.Find({"Apply Effect..."})->Enabled);
  EXPECT_EQ(applyRow(m), applyBefore) << "\"Apply Effect...\" keeps its row";
  ASSERT_TRUE(m.Trigger({"Reload Last Effect"}));
  EXPECT_EQ(Script.Loads.back(), "FXDELAY2.DLL");
  EXPECT_EQ(Script.EditorsShown, 0) << "built-in effects have no editor window yet";

  // While playing, only the explanation and the switches stay enabled.
  w->PlayingOn = true;
  m = Menu(*w);
  for (const auto& path : std::vector<std::vector<std::string>>{
           {"ChorusX"}, {"Reverb", "XVerb"}, {"VST", "Load VST..."}, {"Reload Last Effect"}, {"Apply Effect..."}})
    EXPECT_FALSE(m.Find(path)->Enabled) << path.back();
  EXPECT_TRUE(m.Find({"Whats this?"})->Enabled);
  EXPECT_TRUE(m.Find({"Clear Saved FX Presets..."})->Enabled);
  w->PlayingOn = false;
}

TEST_F(WaveEffects, CaptionsMapToModuleIdsWithoutAccelerators) {
  struct TCase {
    const char* Caption;
    const char* Id;
  } cases[] = {{"&Delay", "FXDELAY2.DLL"},          {" Universal FFT ", "FXFFTFILTER1.DLL"},
               {"Flanger3", "FXCHLANGER1.DLL"},     {"AmpMod", "FXAMPMOD1.DLL"},
               {"Universal &Delay", "FXDELAY1.DLL"}, {"", ""},
               {"No Such Effect", ""}};
  // An ampersand and blanks around the caption are ignored: "&Delay" and " Universal FFT " both
  // find their module. An empty or unknown caption gives an empty id.
  for (const TCase& c : cases) EXPECT_EQ(WaveEffectModuleId(c.Caption), c.Id) << c.Caption;
  // Pins the size of the caption table, so adding or removing an effect means changing this number
  // too.
  EXPECT_EQ(WaveEffectCaptions().size(), 38u);
}

TEST_F(WaveEffects, RecentPluginsAreListedAndLoadedByTheirFile) {
  const std::string plugin = Home.Waves.Dir / "verb.so";
  // The scripted host accepts a name without opening the file, so three arbitrary bytes are
  // enough.
  audiotest::WriteBytes(plugin, {1, 2, 3});
  Ui().QueueText(plugin);
  Script.BuiltIn = false;
  // Needed because BuiltIn is off: without an editor the plugin would be refused and the editor
  // count below would stay at 0.
  Script.Editor = true;
  auto w = Constant(0.5f, 100);
  ASSERT_TRUE(Menu(*w).Trigger({"VST", "Load VST..."}));
  EXPECT_EQ(Script.Loads, (std::vector<std::string>{plugin}));
  EXPECT_EQ(Script.EditorsShown, 1);
  // The folder of the chosen file is remembered with a slash at its end.
  EXPECT_EQ(ReadGlobalString("PATHS", "BROWSEVSTPLUGINPATH", ""), Home.Waves.Dir.Path() + "/");
  const TMenuModel m = Menu(*w);
  ASSERT_NE(m.Find({"VST", "Recent VST", "verb.so"}), nullptr);
  // The item shows the bare file name, yet the load must receive the full path.
  ASSERT_TRUE(m.Trigger({"VST", "Recent VST", "verb.so"}));
  EXPECT_EQ(Script.Loads.back(), plugin);
}

TEST_F(WaveEffects, PluginWithoutEditorIsRefusedButBuiltInsAreKept) {
  auto w = Constant(0.5f, 100);
  Script.BuiltIn = false;
  // The host itself accepts this name, as Accept is still on; the refusal comes afterwards, from
  // the missing editor, and leaves the wave without an effect.
  EXPECT_FALSE(LoadWaveEffect(*w, "/x/noeditor.so"));
  EXPECT_EQ(WaveEffectOf(*w), nullptr);
  EXPECT_EQ(Ui().Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{
                "That plugin has no editor window. Only plugins with editor windows are supported."}));
  EXPECT_FALSE(Menu(*w).Find({"Apply Effect..."})->Enabled);
  // Editor stays off, so the built-in flag alone makes the difference between this load and the
  // refused one.
  Script.BuiltIn = true;
  EXPECT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  EXPECT_NE(WaveEffectOf(*w), nullptr);
}

TEST_F(WaveEffects, RefusedLoadKeepsThePreviousEffect) {
  auto w = Constant(0.5f, 100);
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  // Comparing the pointer later shows that the wave still has the same host, not merely some host.
  IWaveEffectHost* before = WaveEffectOf(*w);
  Script.Accept = false;
  EXPECT_FALSE(LoadWaveEffect(*w, "/x/synth.so"));
  EXPECT_EQ(WaveEffectOf(*w), before);
  // The refused name must not be remembered either, or "Reload Last Effect" would offer an effect
  // that never loaded.
  EXPECT_EQ(ReadGlobalString("OndrikOptionsFXOPTIONS", "PREVEFFECT", ""), "FXDELAY2.DLL");
}

TEST_F(WaveEffects, LoadedEffectRunsInThePlaybackUntilFreed) {
  auto w = Constant(0.5f, 100);
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  EXPECT_TRUE(static_cast<bool>(PlaybackStateOf(*w).Effect));
  // Above 0, FreeWaveEffect leaves the effect alone; the same call frees it once the depth is back
  // at 0.
  ++w->ModeSwitchDepth;
  FreeWaveEffect(*w);
  EXPECT_NE(WaveEffectOf(*w), nullptr) << "kept through an edit-mode switch";
  --w->ModeSwitchDepth;
  FreeWaveEffect(*w);
  EXPECT_EQ(WaveEffectOf(*w), nullptr);
  // The playback's hook has to go together with the host, since it would otherwise call into an
  // effect that no longer exists.
  EXPECT_FALSE(static_cast<bool>(PlaybackStateOf(*w).Effect));
}

TEST_F(WaveEffects, RememberSwitchesWriteTheInverseOfTheirMark) {
  auto w = Constant(0.5f, 10);
  for (const char* key : {"REMEMBERFXPRESET", "REMEMBERFXPROGRAM"}) {
    const std::string caption = std::string(key) == "REMEMBERFXPRESET"
                                    ? "Remember plugin preset when applying effects"
                                    : "Remember plugin program number when applying effects";
    EXPECT_TRUE(Menu(*w).Find({caption})->Checked) << "on by default";
    ASSERT_TRUE(Menu(*w).Trigger({caption}));
    // The default passed here is true, so reading false proves that the switch wrote the key.
    EXPECT_FALSE(ReadGlobalBool("ONDRIXFXOPTIONS", key, true));
    EXPECT_FALSE(Menu(*w).Find({caption})->Checked);
  }
}

TEST_F(WaveEffects, ApplyAsksForFloatThenTheDialogThenWritesAndFreesTheEffect) {
  struct TCase {
    const char* Name;
    TUiAnswer Answer;
    bool DialogOk;
    bool Applied;
    uint16_t BitsAfter;
  } cases[] = {
      {"cancel at the question", TUiAnswer::Cancel, true, false, 16},
      {"no: applied to the 16-bit data", TUiAnswer::No, true, true, 16},
      {"yes: converted first, selection kept", TUiAnswer::Yes, true, true, 32},
      {"cancel in the dialog", TUiAnswer::No, false, false, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Ui().Clear();
    // Half gain makes the result easy to tell apart: 8000 becomes 4000 inside the selection and
    // stays 8000 outside it.
    Script.Gains = {0.5f};
    Script.Saves = 0;
    auto w = Home.Waves.Open16(std::vector<int16_t>(400, 8000), 1);
    w->SetSelection(100, 300);
    ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
    // The answers are queued in the order they are asked for: the float question first, then the
    // dialog.
    Ui().QueueYesNoCancel(c.Answer);
    if (c.DialogOk) QueueDialog(false, 0, 0, false);
    else Ui().QueueDialogCancel<TWaveEffectFields>();
    EXPECT_EQ(ApplyWaveEffect(*w), c.Applied);
    EXPECT_EQ(w->BitsPerSample(), c.BitsAfter);
    EXPECT_EQ(w->SelStart, 100u);
    EXPECT_EQ(w->SelEnd, 300u);
    EXPECT_EQ(Script.Saves, c.Applied ? 1 : 0) << "the program is remembered when applied";
    // After a cancel at either step the effect is still loaded, so the user can try again without
    // loading it anew.
    EXPECT_EQ(WaveEffectOf(*w) == nullptr, c.Applied) << "applying frees the effect";
    // The samples are read as 16-bit values, which makes no sense for the converted case; the next
    // test checks float results.
    if (c.BitsAfter == 16) {
      const auto s = wavetest::TWaveFixture::Samples16(*w);
      EXPECT_EQ(s[50], 8000);
      EXPECT_EQ(s[200], c.Applied ? 4000 : 8000);
    }
  }
}

TEST_F(WaveEffects, ApplyOnAFileEditedInPlaceGoesToAFloatWorkCopyFirst) {
  WaveEditOptions().PCMDirect = true;
  auto w = Home.Waves.Open16(std::vector<int16_t>(400, 8000), 1, "direct.wav");
  ASSERT_TRUE(w->IsDirect());
  // Taken before the effect runs, to prove that applying leaves the file on disk byte for byte as
  // it was.
  const auto file = audiotest::ReadBytes(Home.Waves.Dir / "direct.wav");
  w->SetSelection(100, 300);
  Script.Gains = {0.5f};
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  Ui().QueueYesNoCancel(TUiAnswer::Yes);
  QueueDialog(false, 0, 0, false);
  ASSERT_TRUE(ApplyWaveEffect(*w));
  EXPECT_FALSE(w->IsDirect());
  EXPECT_EQ(w->BitsPerSample(), 32);
  EXPECT_TRUE(WaveEditOptions().PCMDirect) << "the option is put back";
  EXPECT_EQ(audiotest::ReadBytes(Home.Waves.Dir / "direct.wav"), file) << "the user's file is not rewritten";
  const auto out = WaveFloats(*w);
  // Converting divides by 32768, so 8000 becomes about 0.2441; frame 200 lies in the selection and
  // is halved to about 0.1221.
  EXPECT_FLOAT_EQ(out[50], 8000.0f / 32768.0f);
  EXPECT_FLOAT_EQ(out[200], 4000.0f / 32768.0f);
}

// Dry 1, wet 0: the result shows the effect's gain at each frame.
TEST_F(WaveEffects, FadeGainsAtTheQuarterPoints) {
  struct TCase {
    int In, Out;
    float Q1, Q2, Q3;  // at 1/4, 1/2 and 3/4 of the selection
  } cases[] = {
      {40, 40, 0.625f, 1.0f, 0.625f},
      {60, 60, 5.0f / 12.0f, 5.0f / 6.0f, 0.625f},  // the fade-out starts where the fade-in ends
      {0, 0, 1.0f, 1.0f, 1.0f},                    // no fade: the wet audio replaces the selection
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    Script.Gains = {0.0f};
    auto w = Constant(1.0f, 4000);
    w->SetSelection(0, 4000);
    ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
    QueueDialog(true, c.In, c.Out, false);
    ASSERT_TRUE(ApplyWaveEffect(*w));
    const auto out = WaveFloats(*w);
    // The output is dry * (1 - gain) + wet * gain, which is 1 - gain for a dry signal of 1 and a
    // wet one of 0.
    EXPECT_NEAR(out[1000], 1 - c.Q1, 1e-5);
    EXPECT_NEAR(out[2000], 1 - c.Q2, 1e-5);
    EXPECT_NEAR(out[3000], 1 - c.Q3, 1e-5);
  }
}

TEST_F(WaveEffects, MatchAmplitudeStartsAtTheFirstBlockAndIsCapped) {
  struct TCase {
    const char* Name;
    std::vector<float> Gains;  // per 44-frame block of the effect
    float Expected;            // the second block's value
  } cases[] = {
      // Dry means 0.5, 0.5; wet 0.05, 0.5: running 0.5 against 0.275.
      {"running means start at the first block", {0.1f, 1.0f}, 0.5f * 0.5f / 0.275f},
      // A near-silent wet signal is raised by +24 dB at most, not by 10000.
      {"capped", {1e-4f}, 0.5f * 1e-4f * 15.848932f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Script.Gains = c.Gains;
    // Two blocks of 44 frames; frame 60, checked below, lies in the second.
    auto w = Constant(0.5f, 88);
    w->SetSelection(0, 88);
    ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
    QueueDialog(false, 0, 0, true);
    ASSERT_TRUE(ApplyWaveEffect(*w));
    const auto out = WaveFloats(*w);
    // The tolerance is relative because the capped case expects only about 0.0008. The first case
    // expects about 0.909, from 0.5 times 0.5/0.275.
    EXPECT_NEAR(out[60], c.Expected, 1e-5 * c.Expected);
  }
}

TEST_F(WaveEffects, ApplyWithoutSelectionSaysSoAndKeepsTheEffect) {
  auto w = Constant(0.5f, 100);
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  EXPECT_FALSE(ApplyWaveEffect(*w));
  EXPECT_EQ(Ui().Count(HeadlessUiServices::TCallKind::Info), 1u);
  EXPECT_NE(WaveEffectOf(*w), nullptr);
}

TEST_F(WaveEffects, ClearSavedPresetsDeletesOnlyPresetsAndTheIndexOfItsFolder) {
  const std::string folder = Home.PresetFolder();
  fs::create_directories(folder + "sub");
  // The folder text ends with a slash, so the last name lies beside the folder, and the one in
  // "sub" checks that subfolders are not entered.
  for (const char* f : {"a.fxp", "B.FXP", "idx.ini", "keep.txt", "keep.fxb", "sub/c.fxp", "../other.fxp"})
    audiotest::WriteBytes(folder + f, {1});
  Ui().QueueYesNo(false);
  EXPECT_FALSE(ClearSavedEffectPresets());
  EXPECT_TRUE(fs::exists(folder + "a.fxp"));
  Ui().QueueYesNo(true);
  EXPECT_TRUE(ClearSavedEffectPresets());
  // The extension is matched without regard to case, so B.FXP goes as well.
  for (const char* f : {"a.fxp", "B.FXP", "idx.ini"}) EXPECT_FALSE(fs::exists(folder + f)) << f;
  for (const char* f : {"keep.txt", "keep.fxb", "sub/c.fxp", "../other.fxp"}) EXPECT_TRUE(fs::exists(folder + f)) << f;
  EXPECT_EQ(Ui().Texts(HeadlessUiServices::TCallKind::Confirm),
            (std::vector<std::string>{"Clear saved FX presets?", "Clear saved FX presets?"}));
}

TEST_F(WaveEffects, ClearSavedPresetsWithoutPresetsFolderDeletesNothing) {
  // No folders set: the presets folder text would be relative to wherever the program runs.
  DoneDataFolderTreeUnit();
  const fs::path cwd = fs::current_path();
  // Any relative path now ends up in the test's own folder, where the files made below would show
  // a wrong deletion.
  fs::current_path(Home.Waves.Dir.Path());
  for (const char* f : {"Presets/OndrixFX/a.fxp", "Presets/OndrixFX/idx.ini", "OndrixFX/b.fxp"}) {
    fs::create_directories(fs::path(f).parent_path());
    audiotest::WriteBytes(f, {1});
  }
  // This answer is never taken: the call has to give up before it asks, as the count of 0
  // confirms.
  Ui().QueueYesNo(true);
  EXPECT_FALSE(ClearSavedEffectPresets());
  for (const char* f : {"Presets/OndrixFX/a.fxp", "Presets/OndrixFX/idx.ini", "OndrixFX/b.fxp"})
    EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_EQ(Ui().Count(HeadlessUiServices::TCallKind::Confirm), 0u);
  // The working directory belongs to the whole process. A failed EXPECT does not leave the test,
  // so this line is still reached and later tests start where they should.
  fs::current_path(cwd);
}

TEST_F(WaveEffects, DialogSettingsRoundTripAndFadesAreHeldToPercent) {
  const TEffectPassSettings s{true, 40, 60, true};
  SaveEffectPassSettings(s);
  const TEffectPassSettings r = LoadEffectPassSettings();
  auto tie = [](const TEffectPassSettings& e) {
    return std::make_tuple(e.FadeInOut, e.FadeInPercent, e.FadeOutPercent, e.MatchAmplitude);
  };
  EXPECT_EQ(tie(r), tie(s));
  // Out-of-range percentages are moved to the nearest limit, -5 to 0 and 250 to 100, while the two
  // switches pass through unchanged.
  const TEffectPassSettings bad = HeldEffectPass({true, -5, 250, false});
  EXPECT_TRUE(bad.FadeInOut);
  EXPECT_EQ(bad.FadeInPercent, 0);
  EXPECT_EQ(bad.FadeOutPercent, 100);
  EXPECT_FALSE(bad.MatchAmplitude);
}

}  // namespace

TEST_F(WaveEffects, PreviewTimerTicksTheIdleEffectAndGoesWithIt) {
  std::vector<int> intervals;
  TFakeTimer* timer = nullptr;
  SetWaveEffectTimerMaker([&](int ms, std::function<void()> tick) -> std::unique_ptr<IWaveEffectTimer> {
    intervals.push_back(ms);
    auto t = std::make_unique<TFakeTimer>(Script, std::move(tick));
    // The wave owns the timer; this pointer is good only until the effect is freed, and the test
    // does not use it after ApplyWaveEffect.
    timer = t.get();
    return t;
  });
  auto w = Constant(0.5f, 400);
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  // The second load did not ask the maker again, so the list holds a single interval.
  EXPECT_EQ(intervals, std::vector<int>{100}) << "one timer per loaded effect, started";
  ASSERT_TRUE(EffectPreviewTimerRuns(*w));
  timer->Tick();
  EXPECT_EQ(Script.IdleTicks, 1);
  w->PlayingOn = true;
  timer->Tick();
  EXPECT_EQ(Script.IdleTicks, 1) << "the playback runs the card while playing";
  w->PlayingOn = false;

  // Apply: the timer is off during the pass and goes with the effect.
  w->SetSelection(100, 300);
  QueueDialog(false, 0, 0, false);
  ASSERT_TRUE(ApplyWaveEffect(*w));
  EXPECT_FALSE(Script.TimerOnInPass);
  EXPECT_FALSE(Script.TimerOn);
  EXPECT_FALSE(EffectPreviewTimerRuns(*w));

  // Freed with the effect, and with the wave.
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  EXPECT_TRUE(Script.TimerOn);
  FreeWaveEffect(*w);
  EXPECT_FALSE(Script.TimerOn);
  ASSERT_TRUE(LoadWaveEffect(*w, "FXDELAY2.DLL"));
  EXPECT_TRUE(Script.TimerOn);
  // The wave is destroyed with its effect still loaded, so its destruction alone has to stop the
  // timer.
  w.reset();
  EXPECT_FALSE(Script.TimerOn) << "a timer never outlives its wave";
}
