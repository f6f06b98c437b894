// Step edits of the step-sequencer card layer: shift, transpose, lanes,
// grooves, copy and paste across cards, the sequencer a command belongs to,
// undo and redo, compose from a preset file, and the random preset pick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "base/MenuModel.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "cards/support/CardTestSupport.h"
#include "cards/voices/SynthCardSeq64Compose.h"
#include "cards/voices/SeqTestCard.h"
#include "synthesis/StepComposer.h"

using namespace stepseq;
namespace fs = std::filesystem;

namespace {

// The fixed seeds make random edits and composes repeatable from run to run.
struct TEditTest : ::testing::Test {
  TCardRate Rate{44100};
  std::unique_ptr<TSeqTestCard> Card;
  fs::path Dir;
  void SetUp() override {
    InitCardTestServices();
    Card = std::make_unique<TSeqTestCard>(&Rate.Context, 4, true, 2);
    Card->EditRandom.seed(42);
    Card->FixedComposeSeed = 99;
    // The test name and random seed in the folder name keep tests that run at the same time out of
    // each other's files.
    Dir = fs::temp_directory_path() /
          ("seqedit-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left, since the menu and file pick tests compare
    // exact lists.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // The card goes first, then the waiting posts are delivered, so that none is left over for the
    // next test.
    Card.reset();
    DeliverPostsToGui();
    fs::remove_all(Dir);
  }
  // Marp steps start at parameter 39 with seven lanes each, so step 5, lane 1 is 39 + 35 + 1 = 75.
  // Steps and lanes count from 0.
  int32_t MarpStep(int32_t step, int32_t lane) { return Card->GetParamInt(TSeqTestCard::MarpParam(39 + 7 * step + lane)); }
  void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the file is on disk when the
    // caller looks for it. Its content plays no part.
    std::ofstream(p) << "x";
  }
};

std::string Fixed2Text(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", x);
  return b;
}

// All parameter values of the card, to see what a command changed.
std::vector<float> AllValues(TSeqTestCard& c) {
  // Normalized values put every parameter on one scale and can be compared for equality before and
  // after a command.
  std::vector<float> v(static_cast<size_t>(c.ParamCount()));
  for (int32_t i = 0; i < c.ParamCount(); ++i) v[static_cast<size_t>(i)] = c.GetParamNormalized(i);
  return v;
}

}  // namespace

TEST_F(TEditTest, ShiftRotatesTheUsedStepsOnlyAndASingleStepMakesNoUndoStep) {
  Card->Set(TSeqTestCard::MarpParam(kMarpSteps), 8);
  // Neighbouring steps get different values, so a rotation in the wrong direction or by the wrong
  // distance shows.
  for (int32_t k = 0; k < 64; ++k) Card->Set(TSeqTestCard::MarpParam(39 + 7 * k + 1), k % 60 - 30);
  Card->MarpCommand(3);  // "Shift 1"
  // The last used step wraps to the front: with 8 steps, step 7's value of -23 lands on step 0.
  EXPECT_EQ(MarpStep(0, 1), 7 - 30);
  EXPECT_EQ(MarpStep(1, 1), 0 - 30);
  EXPECT_EQ(MarpStep(7, 1), 6 - 30);
  for (int32_t k = 8; k < 64; ++k) EXPECT_EQ(MarpStep(k, 1), k % 60 - 30) << k;
  Card->MarpCommand(2);  // "Shift -1" puts them back
  EXPECT_EQ(MarpStep(0, 1), -30);
  ASSERT_NE(Card->UndoManagerOf(TSynthCardSeq64Synth::kMarpTarget), nullptr);
  // Counted after both shifts, so the comparison below sees only the shift on a single step. That
  // one moves nothing and must add no entry.
  const int32_t steps = Card->UndoManagerOf(TSynthCardSeq64Synth::kMarpTarget)->Count();
  Card->Set(TSeqTestCard::MarpParam(kMarpSteps), 1);
  Card->MarpCommand(3);
  EXPECT_EQ(Card->UndoManagerOf(TSynthCardSeq64Synth::kMarpTarget)->Count(), steps);
}

TEST_F(TEditTest, TransposeKeepsEachLaneInItsRange) {
  Card->Set(TSeqTestCard::MarpParam(39 + 7 * 5 + 1), 60);
  Card->MarpCommand(8);  // "Transpose 12"
  // 60 + 12 would be 72, so the value stops at the lane's upper end of 64. An untouched step
  // simply goes from 0 to 12.
  EXPECT_EQ(MarpStep(5, 1), 64);
  EXPECT_EQ(MarpStep(6, 1), 12);
  // A Seq64 command carries its sequencer in the upper part: index * 65536 + command. Index 1 is
  // the second sequencer, and the first one must stay at 0.
  Card->Seq64Command(65536 * 1 + 10);  // sequencer 2, "Transpose Down 12"
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(1, 49 + 5 * 3)), -12);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, 49 + 5 * 3)), 0);
}

TEST_F(TEditTest, ACommandOfTheThirdSequencerChangesOnlyItsKinds) {
  std::vector<float> before = AllValues(*Card);
  for (int32_t command : {33, 12, 13, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 30, 64, 20, 11, 5})
    Card->Seq64Command(2 * 65536 + command);
  std::vector<float> after = AllValues(*Card);
  int32_t changed = 0;
  for (int32_t i = 0; i < Card->ParamCount(); ++i) {
    if (before[static_cast<size_t>(i)] == after[static_cast<size_t>(i)]) continue;
    ++changed;
    const int32_t kind = Card->ParamKind(i);
    // The third block starts at 487 + 2 * 369 = 1225 and its 369 kinds end at 1593.
    EXPECT_TRUE(kind >= 1225 && kind <= 1593) << "parameter " << i << " kind " << kind;
  }
  // Without this the test would also pass if the commands did nothing; more than 64 changes means
  // more than one lane of steps was reached.
  EXPECT_GT(changed, 64);
}

TEST_F(TEditTest, UndoAndRedoBringBackAllStepValuesOfTheirSequencerOnly) {
  const int32_t s = 1;
  for (int32_t k = 0; k < 64; ++k) Card->Set(TSeqTestCard::Seq64Param(s, 49 + 5 * k + 4), 900 + k);
  Card->Set(TSeqTestCard::Seq64Param(0, 49), 7);
  // Taken after the plain Set calls, which leave no undo step of their own: sequencer 0 was set
  // too and still has nothing to undo.
  const std::vector<int32_t> original = Card->StepValues(s);
  // One groove per lane makes five undo steps, which is why five undos are needed to get back and
  // five redos to return.
  for (int32_t lane = 0; lane < 5; ++lane) Card->RandomSeq64Groove(s, lane);
  const std::vector<int32_t> edited = Card->StepValues(s);
  EXPECT_NE(edited, original);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Card->UndoStep(s));
  EXPECT_EQ(Card->StepValues(s), original);
  EXPECT_FALSE(Card->UndoStep(0));  // the first sequencer has no history
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, 49)), 7);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Card->RedoStep(s));
  EXPECT_EQ(Card->StepValues(s), edited);
  // A compose is one step.
  Card->Seq64Command(s * 65536 + 1);
  EXPECT_TRUE(Card->UndoStep(s));
  EXPECT_EQ(Card->StepValues(s), edited);
}

TEST_F(TEditTest, StepsPasteAcrossCards) {
  for (int32_t k = 0; k < 64; ++k) Card->Set(TSeqTestCard::MarpParam(39 + 7 * k + 2), (k * 3) % 200 - 100);
  Card->MarpCommand(13);
  // The clipboard is asked through the class and not through a card, which is what lets another
  // card paste from it. The argument true selects the Marp steps.
  EXPECT_TRUE(TSynthCardSeq64Synth::ClipboardFilled(true));
  TSeqTestCard other(&Rate.Context, 1, true, 1);
  other.MarpCommand(14);
  for (int32_t k = 0; k < 64; ++k)
    EXPECT_EQ(other.GetParamInt(TSeqTestCard::MarpParam(39 + 7 * k + 2)), (k * 3) % 200 - 100) << k;
  // The paste is an undo step of the receiving card. Step 9 had received 27 - 100 = -73 and goes
  // back to its default of 0.
  EXPECT_TRUE(other.UndoStep(TSynthCardSeq64Synth::kMarpTarget));
  EXPECT_EQ(other.GetParamInt(TSeqTestCard::MarpParam(39 + 7 * 9 + 2)), 0);
}

TEST_F(TEditTest, NoteLengthPresetsSetTickUnitAndLength) {
  // Starts from another unit, so the 1 found below must have been set by the command.
  Card->Set(TSeqTestCard::MarpParam(kMarpUnit), 0);
  // With 30 ticks to a sixteenth, 480 is a whole note and 120 a quarter, while 40, 20 and 10 are
  // the triplets of the eighth, sixteenth and thirty-second.
  const int32_t ticks[9] = {480, 240, 120, 60, 40, 30, 20, 15, 10};
  for (int32_t u = 0; u < 9; ++u) {
    Card->MarpCommand(31 + u);
    EXPECT_EQ(Card->GetParamInt(TSeqTestCard::MarpParam(kMarpUnit)), 1);
    EXPECT_FLOAT_EQ(Card->GetParamValue(TSeqTestCard::MarpParam(kMarpLen)), static_cast<float>(ticks[u]));
    Card->Seq64Command(3 * 65536 + 20 + u);
    EXPECT_FLOAT_EQ(Card->GetParamValue(TSeqTestCard::Seq64Param(3, kS64Len)), static_cast<float>(ticks[u]));
  }
}

TEST_F(TEditTest, RoutingPresetsSetPitchGateAndLevel) {
  Card->Seq64Command(0 * 65536 + 30);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, kS64ToPitch)), 100);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, kS64GateAmt)), 100);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, kS64LvlAmt)), 0);
  // The second preset must also take back the pitch routing of the first, not just add the level.
  Card->Seq64Command(0 * 65536 + 64);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, kS64ToPitch)), 0);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, kS64LvlAmt)), 100);
}

TEST_F(TEditTest, ComposeFromAPresetFileAndRefuseABadOne) {
  TMarpComposeSettings s = DefaultMarpComposePreset();
  s.Common.StepChance = 100;
  s.Lanes[kMarpPitch] = TStepComposeLane{100, -12, 12, 0, 0, 0};
  const std::string good = (Dir / "Good.marp").string();
  ASSERT_TRUE(WriteMarpComposePreset(s, good));
  const std::vector<int32_t> before = Card->StepValues(TSynthCardSeq64Synth::kMarpTarget);
  EXPECT_TRUE(Card->ComposeFromPreset(TSynthCardSeq64Synth::kMarpTarget, good, true));
  // A preset that loads also becomes the card's own compose settings. The refused file further
  // down must leave both settings intact, so a preset is taken over whole or not at all.
  EXPECT_EQ(*Card->Compose.Marp, s);
  EXPECT_NE(Card->StepValues(TSynthCardSeq64Synth::kMarpTarget), before);
  const std::string bad = (Dir / "Bad.marp").string();
  std::ofstream(bad) << "not a preset";
  EXPECT_FALSE(Card->ComposeFromPreset(TSynthCardSeq64Synth::kMarpTarget, bad, true));
  EXPECT_EQ(*Card->Compose.Marp, s);
}

// "Settings" of a compose menu asks the target's settings with the card's preset
// folder; OK keeps the answer, Cancel leaves the settings, and no steps change.
TEST_F(TEditTest, ComposeSettingsAreAskedWithTheFolderAndKeptOnOk) {
  ScopedHeadlessUi ui;
  const std::vector<int32_t> steps = Card->StepValues(TSynthCardSeq64Synth::kMarpTarget);
  const std::string marpFolder = Card->GetSubPresetFolder("ComposeMarp");
  // The queued edit stands for a user who changes the fields and presses OK. It runs inside the
  // command below, so the captured folder must still be in scope then.
  ui->QueueDialogEdit<TMarpComposeFields>([&](TMarpComposeFields& f) {
    EXPECT_EQ(f.Folder, marpFolder);
    EXPECT_EQ(f.Settings, DefaultMarpComposePreset());
    f.Settings.JoinChance = 33;
  });
  Card->MarpCommand(TSynthCardSeq64Synth::kMarpCmdSettings);
  EXPECT_EQ(ui->Asked<TMarpComposeFields>(), 1u);
  EXPECT_EQ(Card->Compose.Marp->JoinChance, 33);
  ui->QueueDialogEdit<TMarpComposeFields>([](TMarpComposeFields& f) { f.Settings.JoinChance = 44; });
  // Answers are used in the order they were queued: the first command stores 44 and the second is
  // cancelled, which must leave 44 in place.
  ui->QueueDialogCancel<TMarpComposeFields>();
  Card->MarpCommand(TSynthCardSeq64Synth::kMarpCmdSettings);
  Card->MarpCommand(TSynthCardSeq64Synth::kMarpCmdSettings);
  EXPECT_EQ(Card->Compose.Marp->JoinChance, 44);
  EXPECT_EQ(Card->StepValues(TSynthCardSeq64Synth::kMarpTarget), steps);

  const std::string seqFolder = Card->GetSubPresetFolder("ComposeSeq64");
  ui->QueueDialogEdit<TSeq64ComposeFields>([&](TSeq64ComposeFields& f) {
    EXPECT_EQ(f.Folder, seqFolder);
    f.Settings.NormTies = 17;
  });
  ui->QueueDialogCancel<TSeq64ComposeFields>();
  Card->Seq64Command(2 * 65536 + TSynthCardSeq64Synth::kSeqCmdSettings);
  Card->Seq64Command(2 * 65536 + TSynthCardSeq64Synth::kSeqCmdSettings);
  // The cancelled dialog counts as asked as well, so both commands did open it.
  EXPECT_EQ(ui->Asked<TSeq64ComposeFields>(), 2u);
  EXPECT_EQ(Card->Compose.Seq64->NormTies, 17);
}

// The test card with a hook on its next parameter change (under the lock).
struct TProbedSeqCard : TSeqTestCard {
  using TSeqTestCard::TSeqTestCard;
  // Holds at most one pending call; an empty function means no hook.
  std::function<void()> OnNextChange;
  void CtrlChanged(int32_t index) override {
    TSeqTestCard::CtrlChanged(index);
    // The exchange empties the hook before calling it, so it runs once, and a change made from
    // inside it cannot start it again.
    if (OnNextChange) std::exchange(OnNextChange, nullptr)();
  }
};

// A render thread stands for the sound device: a block that finds the audio
// lock taken renders silence, and the device's next block comes once the
// lock is free again. Each compose (from the menu, a preset file or the lane
// mask, with its undo snapshots) is one locked pass: the device, made to
// meet it while it writes, loses exactly one block to it.
TEST_F(TEditTest, AComposeDuringPlaybackCostsOneSilentBlock) {
  TProbedSeqCard card(&Rate.Context, 4, true, 2);
  TMarpComposeSettings marp = DefaultMarpComposePreset();
  marp.Common.StepChance = 100;
  const std::string preset = (Dir / "Play.marp").string();
  ASSERT_TRUE(WriteMarpComposePreset(marp, preset));
  card.Set(TSeqTestCard::MarpParam(kMarpOn), 1);
  {
    // The lock is released at the end of this scope, before the device thread starts and tries to
    // take it.
    TAudioLockGuard lock;
    card.Note(60, 100);
    card.Note(64, 100);
  }
  std::atomic<bool> stop{false};
  // refused counts every failed try for the lock, while silent counts a run of failed tries once.
  // A hundred refusals in a row are one lost block.
  std::atomic<long> rendered{0}, silent{0}, refused{0};
  std::thread device([&] {
    // Marks that the current run of refusals has been counted; the next block that gets the lock
    // clears it.
    bool waiting = false;
    while (!stop.load()) {
      if (!TryEnterAudioLock()) {
        if (!waiting) silent.fetch_add(1);
        waiting = true;
        refused.fetch_add(1);
        std::this_thread::yield();
        continue;
      }
      waiting = false;
      card.Process();
      LeaveAudioLock();
      rendered.fetch_add(1);
    }
  });
  // Waits for n more finished blocks. It must be called without the audio lock, or the device
  // could never finish one and the wait would not end.
  auto awaitBlocks = [&](long n) {
    const long target = rendered.load() + n;
    while (rendered.load() < target) std::this_thread::yield();
  };
  const std::function<void()> composes[] = {
      [&] { card.MarpCommand(1); },  // "Compose"
      [&] { card.Seq64Command(65536 * 2 + 1); },
      [&] { card.ComposeFromPreset(TSynthCardSeq64Synth::kMarpTarget, preset, true); },
      [&] { card.ComposeSeq64WithLanes(0, 0x5, true); },
  };
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round)
    for (size_t c = 0; c < std::size(composes); ++c) {
      // A new seed for each round gives new values, so that a compose has parameters to write and
      // the hook gets its change.
      card.FixedComposeSeed = static_cast<uint64_t>(100 + round);
      // Two finished blocks show that the device is running freely, so no earlier run of refusals
      // is still open when the count is read.
      awaitBlocks(2);
      const long before = silent.load();
      // Its first write waits until the device has asked for a block.
      card.OnNextChange = [&] {
        // Waiting for a further refusal makes the meeting certain instead of leaving it to timing.
        // It relies on the compose holding the lock while it writes; otherwise no refusal would
        // come and the wait would not end.
        const long asked = refused.load();
        while (refused.load() == asked) std::this_thread::yield();
      };
      composes[c]();
      EXPECT_FALSE(static_cast<bool>(card.OnNextChange)) << "compose " << c << " wrote nothing";
      card.OnNextChange = nullptr;
      // Lets the device get past the compose before counting. Had the lock been let go between two
      // writing passes, a second run of refusals could have raised the count to 2.
      awaitBlocks(2);
      EXPECT_EQ(silent.load() - before, 1) << "compose " << c << " of round " << round;
    }
  stop = true;
  // Joined before the undo managers are read and before the card, which the thread uses, goes out
  // of scope.
  device.join();
  DeliverPostsToGui();
  // Every compose is one undo step of its own target.
  for (const auto& [target, count] : {std::pair{TSynthCardSeq64Synth::kMarpTarget, 2 * kRounds},
                                      std::pair{0, kRounds}, std::pair{2, kRounds}}) {
    const TUndoManager* m = card.UndoManagerOf(target);
    ASSERT_NE(m, nullptr);
    // Marp is composed twice a round, from the menu and from the file, giving 20 steps; sequencers
    // 0 and 2 get 10 each. The manager keeps no more than Depth, hence the smaller of the two.
    EXPECT_EQ(m->Count(), std::min(count, m->Depth)) << target;
  }
}

TEST_F(TEditTest, PickRandomFileFindsFilesInSubfoldersOnlyAndSurvivesASymlinkLoop) {
  Touch(Dir / "a" / "One.seq64");
  Touch(Dir / "a" / "b" / "Two.seq64");
  Touch(Dir / "a" / "Three.SEQ64");
  Touch(Dir / ".hidden" / "Four.seq64");
  Touch(Dir / "a" / "Five.marp");
  // The link leads back to the top folder, so a search that followed it would descend without end.
  fs::create_directory_symlink(Dir, Dir / "a" / "loop");
  std::set<std::string> seen;
  // Many draws are needed to see both files. The set must hold just those two, which rules out the
  // upper-case extension, the hidden folder and the other file type.
  for (int i = 0; i < 200; ++i) seen.insert(Card->PickRandomFile(Dir.string(), "seq64"));
  const std::set<std::string> expected = {(Dir / "a" / "One.seq64").string(), (Dir / "a" / "b" / "Two.seq64").string()};
  EXPECT_EQ(seen, expected);
  // A missing folder and one without a match both give an empty text instead of an error.
  EXPECT_EQ(Card->PickRandomFile((Dir / "missing").string(), "seq64"), "");
  EXPECT_EQ(Card->PickRandomFile((Dir / "a" / "b").string(), "marp"), "");
}

TEST_F(TEditTest, MenusCarryTheirTargetAndListTheirItems) {
  Card->CurrentSeq64 = 2;
  TMenuModel seq = Card->BuildSeq64SequencerMenu();
  const TMenuModelItem* amp = seq.Find({"Amp"});
  ASSERT_NE(amp, nullptr);
  std::vector<std::string> captions;
  for (const auto& it : amp->SubItems) captions.push_back(it.Caption);
  EXPECT_EQ(captions.size(), 23u);
  // 1.00 occurs twice in the list, so a caption alone does not name one item here.
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "1.00"), 2);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), Fixed2Text(FaderToGain(0.45))), 2);
  EXPECT_EQ(captions.front(), "0.00");
  // The item acts on the sequencer whose button built the menu.
  Card->CurrentSeq64 = 0;
  const TMenuModelItem* allOff = seq.Find({"All Off"});
  ASSERT_NE(allOff, nullptr);
  allOff->OnClick();
  // Row 50 is the first step's length, where 0 means Off. Sequencer 0 keeps its default of 4.
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(2, 50)), 0);
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(0, 50)), 4);
  const TMenuModelItem* lenx = seq.Find({"LenX", "2.00"});
  ASSERT_NE(lenx, nullptr);
  lenx->OnClick();
  EXPECT_EQ(Card->GetParamInt(TSeqTestCard::Seq64Param(2, 50 + 5 * 9)), 999);
  TMenuModel compose = Card->BuildMarpComposeMenu();
  ASSERT_NE(compose.Find({"Undo"}), nullptr);
  EXPECT_FALSE(compose.Find({"Undo"})->Enabled);
  compose.Find({"Transpose 1"})->OnClick();
  // The menu is built again because the first one was made before the transpose added an undo
  // step.
  EXPECT_TRUE(Card->BuildMarpComposeMenu().Find({"Undo"})->Enabled);
}

TEST_F(TEditTest, PresetMenusListFilesOfSubfoldersAndSkipEmptyOnesAndLoops) {
  Touch(Dir / "Grooves" / "Slow.marp");
  Touch(Dir / "Empty" / "Other.seq64");
  Touch(Dir / "Top.marp");
  fs::create_directory_symlink(Dir, Dir / "Grooves" / "loop");
  TMenuModel m;
  Card->AddPresetItems(m, Dir.string(), "marp", TSynthCardSeq64Synth::kMarpTarget, false);
  // Two items are left of three: the folder without a marp file gets no submenu.
  ASSERT_EQ(m.Items.size(), 2u);
  EXPECT_EQ(m.Items[0].Caption, "Grooves");
  ASSERT_EQ(m.Items[0].SubItems.size(), 1u);
  EXPECT_EQ(m.Items[0].SubItems[0].Caption, "Slow");
  // The caption drops the extension, so the full path travels in the hint.
  EXPECT_EQ(m.Items[0].SubItems[0].Hint, (Dir / "Grooves" / "Slow.marp").string());
  EXPECT_EQ(m.Items[1].Caption, "Top");
}
