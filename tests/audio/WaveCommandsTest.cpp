// The wave editor's commands on a sox-made file (1 s, stereo, 16-bit, two
// sines, a sampler loop): each edit is one undo step that undoes to the same
// bytes and redoes to the same bytes; prompts, refusals, the menus and the
// tool buttons' names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "audio/WaveCommands.h"
#include "audio/WaveDialogs.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFileTestSupport.h"
#include "audio/WaveMenus.h"
#include "audio/WavePlaybackState.h"
#include "base/GlobalSettings.h"
#include "base/Streams.h"
#include "engine/AudioLock.h"

namespace {

using Kind = HeadlessUiServices::TCallKind;

// Gives each test its own settings file and a place for open waves. Waves holds pointers, so a
// reference returned by Sine stays valid when the vector grows, but not after Waves.clear(). It is
// declared after F and so is destroyed before the directory and the headless interface that F
// owns.
class WaveCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenGlobalIni(std::string(F.Dir / "settings.ini"));
    InitPostToGui();
  }
  void TearDown() override {
    // The waves go first, while the options and settings still exist. The hook is global and would
    // otherwise fire in the next test, and the posts still waiting are delivered before the
    // settings are closed.
    Waves.clear();
    BeforeSpeedPasteHook() = nullptr;
    FreeWaveEditorOptions();
    DeliverPostsToGui();
    CloseGlobalIni();
  }
  // Works on a copy, so the shared test data is never edited. copy_file throws when the target
  // exists, so a test that wants the same name again must remove the file first.
  TWaveFileObject& Sine(const std::string& name = "sine.wav") {
    const auto path = F.Dir / name;
    std::filesystem::copy_file(std::string(ZARVO_TEST_DATA) + "/audio/sine-loop.wav", path);
    Waves.push_back(std::make_unique<TWaveFileObject>());
    EXPECT_TRUE(Waves.back()->OpenFile(path));
    return *Waves.back();
  }
  // The samples and the sampler information: what an edit may change.
  static std::vector<uint8_t> State(TWaveFileObject& w) {
    std::vector<uint8_t> bytes = wavetest::TWaveFixture::Work(w);
    TMemoryStream s;
    w.WriteSamplerInfo(s);
    std::vector<uint8_t> info(static_cast<size_t>(s.GetSize()));
    // Writing left the stream at its end; without the rewind there would be nothing to read. The
    // information can also be empty, in which case only the samples are compared.
    s.SetPosition(0);
    if (!info.empty()) s.ReadBuffer(info.data(), info.size());
    bytes.insert(bytes.end(), info.begin(), info.end());
    return bytes;
  }
  static std::string Caption(TWaveFileObject& w) {
    // This is the step the next undo would take back, or an empty string when there is none.
    return w.Undo.CanUndo() ? w.Undo.GetStep(w.Undo.CurrentIndex)->Caption : "";
  }
  static std::vector<int16_t> Left(TWaveFileObject& w) {
    const auto s = wavetest::TWaveFixture::Samples16(w);
    std::vector<int16_t> l;
    // Samples are interleaved, so every second value belongs to the left channel. This holds for
    // stereo files only.
    for (size_t i = 0; i < s.size(); i += 2) l.push_back(s[i]);
    return l;
  }
  // A rough pitch measure: a sine crosses zero twice per period, so doubling the pitch doubles the
  // result whatever the length. The input must not be empty, as the count is divided by its size.
  static double CrossingsPerFrame(const std::vector<int16_t>& x) {
    int n = 0;
    for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0) != (x[i] < 0);
    return static_cast<double>(n) / static_cast<double>(x.size());
  }

  wavetest::TWaveFixture F;
  std::vector<std::unique_ptr<TWaveFileObject>> Waves;
};

TEST_F(WaveCommandsTest, EveryCommandIsOneStepThatUndoesAndRedoesToTheSameBytes) {
  // One edit and how to start it. Start and End are frames with the end excluded. Answer queues
  // the reply to the command's prompt and stays empty for commands that ask nothing.
  struct Row {
    const char* Name;
    uint32_t Start, End;
    std::function<void(HeadlessUiServices&)> Answer;
    std::function<bool(TWaveFileObject&)> Run;
    const char* Caption;
  };
  // Commands arrive by three routes: by enum value, by posted code as from the keys, and by tool
  // button name. The lambdas capture by value because the rows run long after these helpers have
  // returned.
  auto cmd = [](TWaveCommand c) { return [c](TWaveFileObject& w) { return RunWaveCommand(w, c); }; };
  auto posted = [](int32_t code) { return [code](TWaveFileObject& w) { return HandlePostedWaveCommand(w, code); }; };
  auto tool = [](const char* name) {
    return [name](TWaveFileObject& w) { return PlaybackStateOf(w).ExecuteCommandName(name); };
  };
  auto dialog = [](auto f) { return [f](HeadlessUiServices& ui) { ui.QueueDialog(f); }; };
  auto text = [](const char* t) { return [t](HeadlessUiServices& ui) { ui.QueueText(t); }; };
  const TWaveScaleFields half{.LeftFactor = 500, .RightFactor = 250};
  const Row rows[] = {
      {"add noise", 1000, 3000, dialog(half), cmd(TWaveCommand::AddNoise), "Add Noise"},
      {"crop", 1000, 3000, {}, cmd(TWaveCommand::Crop), "Crop Selection"},
      {"dc adjust", 1000, 1100, {}, cmd(TWaveCommand::DCAdjust), "DC Adjust"},
      {"silence before", 1000, 3000, {}, cmd(TWaveCommand::InsertSilenceBefore), "Insert Silence"},
      {"silence after", 1000, 3000, {}, cmd(TWaveCommand::InsertSilenceAfter), "Insert Silence"},
      {"reverse", 1000, 3000, {}, cmd(TWaveCommand::Reverse), "Reverse"},
      {"repeat", 1000, 3000, text("2"), cmd(TWaveCommand::Repeat), "Repeat"},
      {"speed", 1000, 3000, text("1.5"), cmd(TWaveCommand::Speed), "Speed"},
      {"fade", 1000, 3000, dialog(TWaveFadeFields{1000, 0, 0, 1000}),
       cmd(TWaveCommand::Fade), "Fade"},
      {"invert", 1000, 3000, {}, cmd(TWaveCommand::Invert), "Invert"},
      {"normalize", 1000, 3000, {}, cmd(TWaveCommand::Normalize), "Normalize"},
      {"normalize partial", 1000, 3000, text("20"), cmd(TWaveCommand::NormalizePartial), "Normalize Partial"},
      {"quantize", 1000, 3000, dialog(TWaveScaleFields{.LeftFactor = 100, .RightFactor = 50}), cmd(TWaveCommand::Quantize),
       "Quantize"},
      {"scale", 1000, 3000, dialog(half), cmd(TWaveCommand::ScaleAmplitude), "Scale Amplitude"},
      {"silence", 1000, 3000, {}, cmd(TWaveCommand::Silence), "Silence"},
      {"fade in button", 1000, 3000, {}, tool("fadein"), "Fade In"},
      {"fade out button", 1000, 3000, {}, tool("fadeout"), "Fade Out"},
      {"save loop", 1000, 3000, {}, cmd(TWaveCommand::SaveLoop), "Set Sample Loop"},
      {"clear loop", 1000, 3000, {}, cmd(TWaveCommand::ClearLoop), "Clear Sampler Info"},
      {"x-fade loop", 2000, 5999, text("3"), cmd(TWaveCommand::XFadeLoop), "XFade Loop"},
      {"cut", 1000, 3000, {}, posted(kWavePostCut), "Cut"},
      {"delete", 1000, 3000, {}, posted(kWavePostDelete), "Delete"},
      {"paste insert", 1000, 3000, dialog(TWavePasteOptionsFields{0}), posted(kWavePostPaste), "Paste"},
      {"paste mix", 1000, 3000, dialog(TWavePasteOptionsFields{2}), posted(kWavePostPaste), "Paste"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    TWaveFileObject& w = Sine("row" + std::to_string(n++) + ".wav");
    w.SetSelection(100, 900);
    // Fills the clipboard for the paste rows from a range outside the row's own selection. Copying
    // must not add an undo step, since the count is expected to be 1 afterwards.
    ASSERT_TRUE(w.CopyToClipboardFile(100, 900));
    w.SetSelection(r.Start, r.End);
    // The position lies outside the selection, so a paste at the play cursor and one at the
    // selection start give different results.
    w.PlayPosition = 500;
    const auto before = State(w);
    if (r.Answer) r.Answer(*F.Ui);
    ASSERT_TRUE(r.Run(w));
    const auto after = State(w);
    // Without this check a command that did nothing would pass the undo and redo comparisons
    // below.
    EXPECT_NE(after, before);
    EXPECT_EQ(w.Undo.Count(), 1);
    EXPECT_EQ(Caption(w), r.Caption);
    ASSERT_TRUE(HandlePostedWaveCommand(w, kWavePostUndo));
    EXPECT_EQ(State(w), before) << "undo";
    ASSERT_TRUE(HandlePostedWaveCommand(w, kWavePostRedo));
    EXPECT_EQ(State(w), after) << "redo";
    // Closes the file before the next row; the row number in the name keeps the copies apart.
    Waves.clear();
  }
  EXPECT_TRUE(F.Ui->Texts(Kind::Error).empty());
}

TEST_F(WaveCommandsTest, SpeedTwoHalvesTheLengthAndDoublesThePitch) {
  TWaveFileObject& w = Sine();
  RunWaveCommand(w, TWaveCommand::SelectAll);
  const auto before = Left(w);
  F.Ui->QueueText("2");
  ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Speed));
  const auto after = Left(w);
  EXPECT_NEAR(static_cast<double>(after.size()), before.size() / 2.0, 1.0);
  // Length alone would also be halved by cutting the file, so the pitch is measured too: with the
  // speed doubled, each frame covers twice as much of the wave.
  EXPECT_NEAR(CrossingsPerFrame(after) / CrossingsPerFrame(before), 2.0, 0.01);
}

TEST_F(WaveCommandsTest, SpeedEntriesAreHeldToAQuarterAndFourTimes) {
  struct Case {
    const char* Entry;
    uint32_t Frames;  // of a selection of 800
  } cases[] = {{"8", 200}, {"4", 200}, {" 2 ", 400}, {"0.1", 3200}, {"  ", 3200}};  // a blank entry counts as 0
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("entry '") + c.Entry + "'");
    Waves.clear();
    // The wave has to be closed first, and the old copy removed, before Sine can make a fresh file
    // of the same name.
    std::filesystem::remove(F.Dir / "sine.wav");
    TWaveFileObject& w = Sine();
    w.SetSelection(0, 800);
    F.Ui->QueueText(c.Entry);
    const uint32_t frames = w.FrameCount();
    ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Speed));
    // The 800 selected frames are replaced by the new length. Entry 8 is held to 4, so 800 / 4 =
    // 200; entry 0.1 is held to 0.25, so 800 / 0.25 = 3200. One frame is allowed for rounding.
    EXPECT_NEAR(static_cast<double>(w.FrameCount()), frames - 800.0 + c.Frames, 1.0);
  }
  TWaveFileObject& w = Sine("other.wav");
  w.SetSelection(0, 800);
  const auto before = State(w);
  // Text that is no number is an error and changes nothing, unlike the blank entry above, which is
  // taken as 0 and then raised to the lowest speed.
  F.Ui->QueueText("fast");
  EXPECT_FALSE(RunWaveCommand(w, TWaveCommand::Speed));
  EXPECT_EQ(State(w), before);
  EXPECT_EQ(F.Ui->Texts(Kind::Error), std::vector<std::string>{"'fast' is not a valid floating point value"});
}

TEST_F(WaveCommandsTest, StoredPromptsAreHeldToTheirRanges) {
  struct Case {
    TWaveCommand Command;
    const char* Key;
    const char* Entry;
    int Stored;
  } cases[] = {
      {TWaveCommand::Repeat, "REPEATCMDCOUNT", "0", 1},
      {TWaveCommand::Repeat, "REPEATCMDCOUNT", "twice", 1},
      {TWaveCommand::NormalizePartial, "AVERAGEAMPX", "1000", 400},
      {TWaveCommand::NormalizePartial, "AVERAGEAMPX", "0", 1},
      {TWaveCommand::XFadeLoop, "XFADELOOPX", "12", 9},
  };
  TWaveFileObject& w = Sine();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " '" + c.Entry + "'");
    // Set again for each case, because the edit before it may have moved the selection. The wave
    // itself is shared, so the frame count is taken just before each command.
    w.SetSelection(2000, 3000);
    F.Ui->QueueText(c.Entry);
    const uint32_t frames = w.FrameCount();
    EXPECT_TRUE(RunWaveCommand(w, c.Command));
    // What is stored is the value after limiting, not what was typed: 1000 becomes 400, 12 becomes
    // 9, and 0 or a word becomes 1. The command still runs with that value.
    EXPECT_EQ(ReadGlobalInt("OndrikOptions", c.Key, -1), c.Stored);
    if (c.Command == TWaveCommand::Repeat) {
      EXPECT_EQ(w.FrameCount(), frames + 1000) << "repeats once";
    }
  }
  // Cancel writes nothing.
  WriteGlobalInt("OndrikOptions", "AVERAGEAMPX", 7);
  // An empty answer stands for Cancel here. The 7 written beforehand must survive, which shows
  // that the prompt neither stored a default nor limited anything.
  F.Ui->QueueText("");
  EXPECT_FALSE(RunWaveCommand(w, TWaveCommand::NormalizePartial));
  EXPECT_EQ(ReadGlobalInt("OndrikOptions", "AVERAGEAMPX", -1), 7);
}

TEST_F(WaveCommandsTest, RepeatThreeGivesFourCopiesAndAHugeCountIsRefused) {
  TWaveFileObject& w = Sine();
  w.SetSelection(1000, 2000);
  const auto before = wavetest::TWaveFixture::Samples16(w);
  F.Ui->QueueText("3");
  ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Repeat));
  const auto after = wavetest::TWaveFixture::Samples16(w);
  // Sizes are in interleaved values: the 1000 selected frames are 2000 values, and a count of 3
  // adds three more copies of them.
  ASSERT_EQ(after.size(), before.size() + 3 * 2000);
  const std::vector<int16_t> selection(before.begin() + 2000, before.begin() + 4000);
  // The original and its three repeats start at values 2000, 4000, 6000 and 8000. What followed
  // the selection at 4000 therefore moves to 10000.
  for (int copy = 0; copy < 4; ++copy)
    EXPECT_TRUE(std::equal(selection.begin(), selection.end(), after.begin() + 2000 + copy * 2000)) << copy;
  EXPECT_TRUE(std::equal(before.begin() + 4000, before.end(), after.begin() + 10000));

  const auto kept = State(w);
  const int steps = w.Undo.Count();
  // The first count fits an int but gives 3 billion extra frames, the second is the largest 32-bit
  // int, and the third does not fit in 32 bits. All are refused instead of being reduced, and the
  // stored count stays at the 3 used above.
  for (const char* huge : {"3000000", "2147483647", "99999999999"}) {
    SCOPED_TRACE(huge);
    F.Ui->QueueText(huge);
    EXPECT_FALSE(RunWaveCommand(w, TWaveCommand::Repeat));
    EXPECT_EQ(ReadGlobalInt("OndrikOptions", "REPEATCMDCOUNT", -1), 3) << "the key stays";
  }
  EXPECT_EQ(State(w), kept);
  EXPECT_EQ(w.Undo.Count(), steps);
  EXPECT_EQ(F.Ui->Texts(Kind::Error).size(), 3u);
  // 1000 repeats of 1000 frames is a million frames, which still fits.
  EXPECT_TRUE(RepeatCountFits(w, 1000, 2000, 1000));
  EXPECT_FALSE(RepeatCountFits(w, 0, 4000000u, 600));  // 2.4e9 frames: past the frame limit
}

TEST_F(WaveCommandsTest, CrossFadeLoopNeedsSixteenFramesAroundTheSelection) {
  // Each refused case leaves exactly 16 frames in one place: before the start, inside the
  // selection (17 to 33), or after the end (84 of 100). The accepted one has 17 before, 17 inside
  // and 66 after, so 16 is not enough.
  struct Case {
    uint32_t Start, End;
    bool Accepted;
  } cases[] = {{17, 34, true}, {16, 34, false}, {17, 33, false}, {17, 84, false}};
  std::vector<int16_t> ramp(200);
  // Steps of 997 wrapped into -10000..9999 make neighbouring parts of the file differ, so a
  // cross-fade has something to change. The 200 values are 100 stereo frames.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>((i * 997) % 20000 - 10000);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start) + ".." + std::to_string(c.End));
    auto w = F.Open16(ramp, 2, "x" + std::to_string(c.Start) + "_" + std::to_string(c.End) + ".wav");
    ASSERT_EQ(w->FrameCount(), 100u);
    w->SetSelection(c.Start, c.End);
    // Forgets the messages of the previous case, so the count below belongs to this one.
    F.Ui->Clear();
    F.Ui->QueueText("2");
    EXPECT_EQ(RunWaveCommand(*w, TWaveCommand::XFadeLoop), c.Accepted);
    EXPECT_EQ(w->Undo.Count(), c.Accepted ? 1 : 0);
    // A selection that does not suit is reported as information, not as an error.
    EXPECT_EQ(F.Ui->Count(Kind::Info), c.Accepted ? 0u : 1u);
    EXPECT_EQ(ReadGlobalInt("OndrikOptions", "XFADELOOPX", -1), 2) << "stored even when refused";
  }
}

TEST_F(WaveCommandsTest, AFailedPasteInSpeedPutsTheSelectionBack) {
  TWaveFileObject& w = Sine();
  w.SetSelection(1000, 3000);
  const auto before = State(w);
  // The hook runs after the converted sound has been written and before it is pasted. Removing
  // that file makes the paste fail in the middle of the command.
  BeforeSpeedPasteHook() = [](const std::string& converted) { std::filesystem::remove(converted); };
  F.Ui->QueueText("2");
  EXPECT_FALSE(RunWaveCommand(w, TWaveCommand::Speed));
  EXPECT_EQ(State(w), before);
  // The parts already done must leave no step behind, or the user could undo half of a command
  // that never finished.
  EXPECT_EQ(w.Undo.Count(), 0);
  EXPECT_EQ(F.Ui->Texts(Kind::Error), std::vector<std::string>{"The speed change failed; the selection was put back."});
}

// Two copies of one file get the same edit, one through the button name and one through the menu,
// and must end up identical.
TEST_F(WaveCommandsTest, ToolButtonsAndMenuItemsMakeTheSameStep) {
  struct Case {
    const char* Name;
    void (*Build)(TWaveFileObject&, TMenuModel&);
    std::vector<std::string> Item;
    bool Dialog;
  } cases[] = {
      {"cut", BuildWaveEditMenu, {"Cut"}, false},
      {"paste", BuildWaveEditMenu, {"Paste"}, true},
      {"selectall", BuildWaveEditMenu, {"Select All"}, false},
      {"cropselection", BuildWaveEditMenu, {"Crop To Selection"}, false},
      {"normalize", BuildWaveVolumeMenu, {"Normalize"}, false},
      {"markloop", BuildWaveLoopMenu, {"Save sample loop"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Waves.clear();
    for (const char* f : {"a.wav", "b.wav"}) std::filesystem::remove(F.Dir / f);
    TWaveFileObject& a = Sine("a.wav");
    TWaveFileObject& b = Sine("b.wav");
    // One clipboard serves both waves, so their pastes insert the same 300 frames.
    ASSERT_TRUE(a.CopyToClipboardFile(0, 300));
    for (TWaveFileObject* w : {&a, &b}) {
      w->SetSelection(1200, 2400);
      w->PlayPosition = 700;
    }
    if (c.Dialog) F.Ui->QueueDialog(TWavePasteOptionsFields{0});
    ASSERT_TRUE(PlaybackStateOf(a).ExecuteCommandName(c.Name));
    // Each queued reply serves one dialog, so the menu route needs its own.
    if (c.Dialog) F.Ui->QueueDialog(TWavePasteOptionsFields{0});
    TMenuModel menu;
    c.Build(b, menu);
    ASSERT_TRUE(menu.Trigger(c.Item));
    // A menu item may only post its command. Without this call the second wave could still be
    // unedited when the two are compared.
    DeliverPostsToGui();
    EXPECT_EQ(State(a), State(b));
    EXPECT_EQ(Caption(a), Caption(b));
    EXPECT_EQ(a.Undo.Count(), b.Undo.Count());
    // Selecting everything changes no samples, so for that case the selection is the only place
    // where a difference would show.
    EXPECT_EQ(std::make_pair(a.SelStart, a.SelEnd), std::make_pair(b.SelStart, b.SelEnd));
  }
}

TEST_F(WaveCommandsTest, EditMenuShowsTheStepsKeysAndIdleState) {
  TWaveFileObject& w = Sine();
  w.SetSelection(1000, 2000);
  TMenuModel fresh;
  BuildWaveEditMenu(w, fresh);
  // In the outline a dash is a separator, a trailing > opens a submenu and two leading spaces mark
  // its items.
  const std::vector<std::string> top = {"Nothing to undo", "Redo", "Clear Undos ( 0 )", "-", "Undo All/Revert",
                                        "Force Offline 32 Bit Edit Mode", "-", "Cut", "Copy", "Copy To File", "Paste",
                                        "Delete", "Select All", "-", "Convert Format", "-", "Add noise",
                                        "Crop To Selection", "DC Adjust", "Insert Silence>", "  Before", "  After",
                                        "Reverse", "Repeat", "Speed", "Trim"};
  EXPECT_EQ(fresh.Outline(), top);
  EXPECT_FALSE(fresh.Find({"Nothing to undo"})->Enabled);
  ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Reverse));
  ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Invert));
  // Two edits and one undo leave Reverse applied and Invert waiting, so both directions have a
  // step to name. The undone step still counts in Clear Undos ( 2 ).
  ASSERT_TRUE(HandlePostedWaveCommand(w, kWavePostUndo));
  TMenuModel m;
  BuildWaveEditMenu(w, m);
  struct Key {
    std::vector<std::string> Path;
    const char* Key;
  } keys[] = {{{"Undo Reverse"}, "Ctrl+Z"}, {{"Redo Invert"}, "Ctrl+Y; Ctrl+Shift+Z"}, {{"Cut"}, "Ctrl+X"},
              {{"Copy"}, "Ctrl+C"},         {{"Paste"}, "Ctrl+V"},     {{"Delete"}, "Del"}, {{"Select All"}, "Ctrl+A"}};
  for (const auto& k : keys) {
    const TMenuModelItem* it = m.Find(k.Path);
    ASSERT_NE(it, nullptr) << k.Path[0];
    EXPECT_EQ(it->Key, k.Key) << k.Path[0];
    EXPECT_TRUE(it->Enabled) << k.Path[0];
  }
  EXPECT_NE(m.Find({"Clear Undos ( 2 )"}), nullptr);
  // Redo through the menu runs after the menu has closed.
  ASSERT_TRUE(m.Trigger({"Redo Invert"}));
  // The index points at the last applied step: still 0 (Reverse) right after the click, and 1
  // (Invert) once the post has been delivered.
  EXPECT_EQ(w.Undo.CurrentIndex, 0);
  DeliverPostsToGui();
  EXPECT_EQ(w.Undo.CurrentIndex, 1);

  // While playing every command is disabled, in every menu.
  w.PlayingOn = true;
  for (auto build : {BuildWaveEditMenu, BuildWaveVolumeMenu, BuildWaveLoopMenu}) {
    TMenuModel playing;
    build(w, playing);
    // A lambda cannot call itself by name, so it is held in a std::function and captured by
    // reference. That lets it walk into submenus to any depth.
    std::function<void(const std::vector<TMenuModelItem>&)> check = [&](const std::vector<TMenuModelItem>& items) {
      for (const auto& it : items) {
        if (it.Separator) continue;
        EXPECT_FALSE(it.Enabled) << it.Caption;
        check(it.SubItems);
      }
    };
    check(playing.Items);
  }
  w.PlayingOn = false;

  // With audio undo off: no undo items, and Ctrl+Z reverts.
  WaveEditOptions().AudioUndoEnabled = false;
  TMenuModel off;
  BuildWaveEditMenu(w, off);
  EXPECT_EQ(off.Outline().front(), "Undo All/Revert");
  EXPECT_EQ(off.Find({"Undo All/Revert"})->Key, "Ctrl+Z");
}

TEST_F(WaveCommandsTest, OptionsRadioListsShowAndChangeTheirSettings) {
  TWaveFileObject& w = Sine();
  // Builds a new menu on each call, because the marks are set while the menu is built. All marked
  // captions are returned, so a list with two marks or none fails the comparison. The name must be
  // that of an existing submenu.
  auto checked = [&](const std::string& sub) {
    TMenuModel m;
    BuildWaveOptionsMenu(w, m);
    std::vector<std::string> on;
    for (const auto& it : m.Find({sub})->SubItems)
      if (it.Checked) on.push_back(it.Caption);
    return on;
  };
  EXPECT_EQ(checked("Playback"), std::vector<std::string>{"Normal"});
  struct Case {
    const char* Item;
    int32_t Mode;
  } cases[] = {{"Loop Reverse", pmLoopReverse}, {"Loop Once", pmLoopOnce}, {"Loop Ping-Pong", pmPingPong},
               {"Looped", pmLooped}, {"Normal", pmNormal}};
  // Each mode differs from the one before it, so a click that did nothing would be noticed. The
  // last one returns to Normal.
  for (const auto& c : cases) {
    TMenuModel m;
    BuildWaveOptionsMenu(w, m);
    ASSERT_TRUE(m.Trigger({"Playback", c.Item}));
    EXPECT_EQ(w.PlayMode, c.Mode);
    EXPECT_EQ(checked("Playback"), std::vector<std::string>{c.Item});
  }
  EXPECT_EQ(checked("Edit Pos"), std::vector<std::string>{"Play Cursor Position"});
  {
    TMenuModel m;
    BuildWaveOptionsMenu(w, m);
    ASSERT_NE(m.Find({"Graphics", "Wave Width", "2"}), nullptr);
    EXPECT_EQ(m.Find({"Graphics", "DrawStyle", "Lines"})->Checked, true);
    ASSERT_TRUE(m.Trigger({"Graphics", "Wave Width", "2"}));
    EXPECT_EQ(w.WaveWidth, 2);
  }

  // "Edit Pos" takes effect at the next paste, on the object already open.
  ASSERT_TRUE(w.CopyToClipboardFile(0, 10));
  // Despite its name this is the whole file before the paste; only its first 20 values, 10 stereo
  // frames, are on the clipboard.
  const auto clip = wavetest::TWaveFixture::Samples16(w);
  // The selection starts at frame 3000 and the play cursor is at 100, so the place of the paste
  // shows which setting was used. Frame 3000 is value 6000.
  w.SetSelection(3000, 4000);
  w.PlayPosition = 100;
  TMenuModel m;
  BuildWaveOptionsMenu(w, m);
  ASSERT_TRUE(m.Trigger({"Edit Pos", "Loop Start"}));
  EXPECT_EQ(checked("Edit Pos"), std::vector<std::string>{"Loop Start"});
  F.Ui->QueueDialog(TWavePasteOptionsFields{0});
  ASSERT_TRUE(HandlePostedWaveCommand(w, kWavePostPaste));
  const auto pasted = wavetest::TWaveFixture::Samples16(w);
  EXPECT_TRUE(std::equal(clip.begin(), clip.begin() + 20, pasted.begin() + 6000)) << "at the selection start";
  // A paste at the play cursor would already have shifted the values from 200 onwards.
  EXPECT_TRUE(std::equal(clip.begin(), clip.begin() + 6000, pasted.begin()));
}

}  // namespace

namespace {

// Counts the WM_WAVE_DATA messages and ignores the others; the comparison adds 1 or 0.
struct TCountingObserver : IWaveObserver {
  int Data = 0;
  void WaveMessage(uint32_t message, intptr_t, intptr_t) override { Data += message == WM_WAVE_DATA; }
};

TEST_F(WaveCommandsTest, OptionsMenuStoresTheEditorOptions) {
  // The options object has to exist before the menu is used, since the checks below read through
  // the pointer WaveEditorOptions() returns. TearDown frees it.
  CreateWaveEditorOptions(std::string(F.Dir / "temp/"));
  TWaveFileObject& w = Sine();
  TCountingObserver seen;
  w.AddObserver(&seen);
  // Rebuilt for each look, so captions and marks show the current settings. A pointer found in the
  // temporary menu is good only until the end of the full expression, which is why none is kept.
  auto menu = [&] {
    TMenuModel m;
    BuildWaveOptionsMenu(w, m);
    return m;
  };
  EXPECT_NE(menu().Find({"Audio Undo Limit ( 3 )"}), nullptr);
  struct Case {
    std::vector<std::string> Item;
    std::function<int32_t()> Value;
    int32_t Expected;
  } cases[] = {
      {{"Record Mode", "Mix"}, [] { return WaveEditOptions().RecordMode; }, 2},
      {{"Record Mode", "Insert"}, [] { return WaveEditOptions().RecordMode; }, 0},
      {{"Playback Interpolation", "Cubic"}, [] { return WaveEditorOptions()->Values().PlayInterpolation; }, 3},
      {{"Safe Edit Bitsize", "16 Bits - Lower quality, uses less disk space"},
       [] { return WaveEditOptions().OfflineBits; }, 16},
      {{"Graphics", "Interpolate", "None"}, [] { return WaveEditorOptions()->Values().DrawInterpolation; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item.back());
    ASSERT_TRUE(menu().Trigger(c.Item));
    EXPECT_EQ(c.Value(), c.Expected);
    // Checks the other half of the round trip: the stored value must come back as the mark in a
    // newly built menu.
    EXPECT_TRUE(menu().Find(c.Item)->Checked);
  }
  // Audio undo off clears the history and hides the undo items.
  ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Invert));
  ASSERT_TRUE(menu().Trigger({"Audio Undo Enabled"}));
  EXPECT_FALSE(WaveEditOptions().AudioUndoEnabled);
  EXPECT_EQ(w.Undo.Count(), 0);
  // A cancelled colour dialog keeps the colour and still redraws.
  const uint32_t colour = WaveEditorOptions()->Values().WaveColor;
  const int before = seen.Data;
  // No reply is queued for the colour dialog, and that counts as a cancel.
  ASSERT_TRUE(menu().Trigger({"Graphics", "Colors", "WaveColor"}));
  EXPECT_EQ(WaveEditorOptions()->Values().WaveColor, colour);
  EXPECT_EQ(seen.Data, before + 1);
  // The width already set sends nothing.
  ASSERT_TRUE(menu().Trigger({"Graphics", "Wave Width", "1"}));
  EXPECT_EQ(seen.Data, before + 1);
  // The dialog starts from the stored colour under the item's title; its choice is stored.
  F.Ui->QueueDialogEdit<TWaveColorFields>([&](TWaveColorFields& f) {
    EXPECT_EQ(f.Title, "Waves");
    EXPECT_EQ(f.Color, colour);
    f.Color = 0x123456;
  });
  ASSERT_TRUE(menu().Trigger({"Graphics", "Colors", "WaveColor"}));
  EXPECT_EQ(WaveEditorOptions()->Values().WaveColor, 0x123456u);
  // Two dialogs in all: the cancelled one and the answered one.
  EXPECT_EQ(F.Ui->Asked<TWaveColorFields>(), 2u);
  // The observer is a local and is gone when the test body ends, while the wave lives until
  // TearDown, so it must be taken off the list here.
  w.RemoveObserver(&seen);
}

}  // namespace

namespace {

TEST_F(WaveCommandsTest, ConvertFormatAsksAndClearsTheHistory) {
  // The chosen fields are tag, channels, rate and bits. Converted is false for two different
  // reasons: the question was answered with no, or the format itself was refused although the
  // answer was yes.
  struct Case {
    const char* Name;
    TWaveFormatFields Chosen;
    bool Confirm;
    bool Converted;
  } cases[] = {
      {"mono 8-bit", {1, 1, 4000, 8}, true, true},
      {"float", {3, 2, 8000, 32}, true, true},
      {"no to the question", {1, 1, 4000, 8}, false, false},
      {"three channels", {1, 3, 4000, 8}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Waves.clear();
    std::filesystem::remove(F.Dir / "sine.wav");
    TWaveFileObject& w = Sine();
    // Puts one step into the history. A conversion must drop it, and a refused one must keep it.
    ASSERT_TRUE(RunWaveCommand(w, TWaveCommand::Invert));
    const auto before = State(w);
    F.Ui->QueueDialog(TWaveConvertFormatFields{c.Chosen});
    F.Ui->QueueYesNo(c.Confirm);
    TMenuModel m;
    BuildWaveEditMenu(w, m);
    // True only says that the item was found and run; it holds for the refused cases too, so the
    // outcome is read from the wave.
    ASSERT_TRUE(m.Trigger({"Convert Format"}));
    if (c.Converted) {
      EXPECT_EQ(w.Info.Format.Channels, c.Chosen.Channels);
      EXPECT_EQ(w.Info.Format.SamplesPerSec, static_cast<uint32_t>(c.Chosen.Rate));
      EXPECT_EQ(w.Info.Format.FormatTag, c.Chosen.FormatTag);
      EXPECT_EQ(w.Undo.Count(), 0);
    } else {
      EXPECT_EQ(State(w), before);
      EXPECT_EQ(w.Undo.Count(), 1);
    }
  }
  // Cancel changes nothing.
  TWaveFileObject& w = Sine("other.wav");
  const auto before = State(w);
  F.Ui->QueueDialogCancel<TWaveConvertFormatFields>();
  EXPECT_FALSE(RunWaveCommand(w, TWaveCommand::ConvertFormat));
  EXPECT_EQ(State(w), before);
}

TEST_F(WaveCommandsTest, DefaultFormatForNewFilesStoresTheChoice) {
  CreateWaveEditorOptions(std::string(F.Dir / "temp/"));
  TWaveFileObject& w = Sine();
  F.Ui->QueueDialog(TWaveNewFileFormatFields{{1, 1, 22050, 24}});
  TMenuModel m;
  BuildWaveOptionsMenu(w, m);
  ASSERT_TRUE(m.Trigger({"Default Format For New Files"}));
  const TWaveFormatEx f = WaveEditOptions().NewFileFormat;
  // The chosen fields carry no block size, so the 3 must be worked out: one channel of 24 bits is
  // 3 bytes.
  EXPECT_EQ(std::make_tuple(f.FormatTag, f.Channels, f.SamplesPerSec, f.BitsPerSample, f.BlockAlign),
            std::make_tuple(uint16_t{1}, uint16_t{1}, 22050u, uint16_t{24}, uint16_t{3}));
}

}  // namespace

namespace {

TEST_F(WaveCommandsTest, ALowerUndoLimitDropsTheOldestSteps) {
  CreateWaveEditorOptions(std::string(F.Dir / "temp/"));
  // The limit starts at 3, too low for the four steps made below, so it is raised first. The wave
  // keeps a depth of its own, which is set to match.
  WaveEditorOptions()->SetAudioUndoLimit(10);
  TWaveFileObject& w = Sine();
  w.Undo.Depth = 10;
  w.SetSelection(1000, 2000);
  for (TWaveCommand c : {TWaveCommand::Invert, TWaveCommand::Reverse, TWaveCommand::Silence, TWaveCommand::FadeIn})
    ASSERT_TRUE(RunWaveCommand(w, c));
  const auto last = State(w);
  F.Ui->QueueText("2");
  TMenuModel m;
  BuildWaveOptionsMenu(w, m);
  // The caption contains the current limit, so the path to the item changes with the setting.
  ASSERT_TRUE(m.Trigger({"Audio Undo Limit ( 10 )"}));
  EXPECT_EQ(WaveEditOptions().AudioUndoLimit, 2);
  ASSERT_EQ(w.Undo.Count(), 2);
  // Of the four steps Invert and Reverse are dropped, leaving Silence and Fade In. The current
  // step must still be Fade In although its index has moved.
  EXPECT_EQ(Caption(w), "Fade In");
  ASSERT_TRUE(w.UndoEdit());
  ASSERT_TRUE(w.UndoEdit());
  EXPECT_FALSE(w.Undo.CanUndo());
  ASSERT_TRUE(w.RedoEdit());
  ASSERT_TRUE(w.RedoEdit());
  // Undoing and redoing both remaining steps must lead back to the same bytes, which shows that
  // dropping the older steps left the data of the newer ones intact.
  EXPECT_EQ(State(w), last);
  EXPECT_EQ(F.Ui->Count(Kind::Info), 1u);
}

}  // namespace
