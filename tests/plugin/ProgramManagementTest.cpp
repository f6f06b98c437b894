/*
 * Drives a plugin card's program operations (copy, clear, rename, shift, randomize, scale,
 * stepping through preset files) and checks the names, values and current index left behind. Where
 * an operation opens dialogs, a ScopedHeadlessUi stands in for them: answers are queued before the
 * call, and the boxes shown are read back afterwards by kind. The card's Fill gives programs
 * distinct data, and StateOf takes a snapshot to compare with after the operation. Two small
 * subclasses override a virtual method to record what the base class passes to it or how often it
 * is called.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramTestCard.h"
#include "base/UiServices.h"
#include "plugin/ParamRandomizers.h"

namespace fs = std::filesystem;

namespace {

using TProgramManagementKind = HeadlessUiServices::TCallKind;

TEST(ProgramManagementTest, CopyBoxProposesTheNextProgramOrThePreviousOneAtTheEnd) {
  for (const auto& [current, proposed] : {std::pair{127, 126}, std::pair{5, 6}}) {
    ScopedHeadlessUi ui;  // nothing queued: the box is accepted as proposed
    TProgramTestCard card;
    card.SetProgram(current);
    EXPECT_TRUE(card.CopyProgramDialog(-1));
    EXPECT_EQ(ui->Texts(TProgramManagementKind::Input), std::vector<std::string>{"Copy Preset: Where"});
    EXPECT_EQ(card.CurrentProgram, proposed);
  }
}

TEST(ProgramManagementTest, CopyBoxAnswers) {
  struct TCase {
    std::string Typed;
    bool Copied;
    std::string Message;
  };
  // A refusal need not come with a message: "200" is turned down without an info box, while "x"
  // and "-1" both produce the range text.
  for (const TCase& c : {TCase{"x", false, "Must be a number from 0 to 127"}, TCase{"200", false, ""},
                         TCase{"-1", false, "Must be a number from 0 to 127"}, TCase{"9", true, ""}}) {
    SCOPED_TRACE(c.Typed);
    ScopedHeadlessUi ui;
    TProgramTestCard card;
    card.Fill();
    // Fill ends by selecting program 3, so the source program has to be chosen after it.
    card.SetProgram(2);
    const auto values = card.Programs[2].Values;
    ui->QueueText(c.Typed);
    EXPECT_EQ(card.CopyProgramDialog(-1), c.Copied);
    const auto infos = ui->Texts(TProgramManagementKind::Info);
    // An empty expected message means that no info box appeared.
    EXPECT_EQ(infos.empty() ? std::string() : infos[0], c.Message);
    if (c.Copied) {
      // Program 9 is a telling target: Fill leaves its name blank (9 % 5 == 4) and gives it other
      // values than program 2, so both checks fail unless the copy really happened.
      EXPECT_EQ(card.Programs[9].Values, values);
      EXPECT_EQ(card.GetProgramName(9), card.GetProgramName(2));
      EXPECT_EQ(card.CurrentProgram, 9);
    }
  }
}

TEST(ProgramManagementTest, EmptySlotSearch) {
  {
    // Programs 0..9 named, program 3 current: program 10.
    ScopedHeadlessUi ui;
    TProgramTestCard card;
    for (int i = 0; i < 10; ++i) card.SetProgramName(i, "P" + std::to_string(i));
    card.SetProgram(3);
    // -2 asks for a search for an empty slot, where -1 goes straight to the copy box.
    EXPECT_TRUE(card.CopyProgramDialog(-2));
    EXPECT_EQ(card.CurrentProgram, 10);
    EXPECT_EQ(card.GetProgramName(10), "P3");
  }
  {
    // Program 127 current and only program 2 empty: the search wraps to 2.
    ScopedHeadlessUi ui;
    TProgramTestCard card;
    for (int i = 0; i < 128; ++i) card.SetProgramName(i, i == 2 ? "" : "N");
    card.SetProgram(127);
    EXPECT_TRUE(card.CopyProgramDialog(-2));
    EXPECT_EQ(card.CurrentProgram, 2);
  }
  {
    // Every program named: the message, then the copy box.
    ScopedHeadlessUi ui;
    TProgramTestCard card;
    for (int i = 0; i < 128; ++i) card.SetProgramName(i, "N");
    ui->QueueText("");
    EXPECT_FALSE(card.CopyProgramDialog(-2));
    EXPECT_EQ(ui->Texts(TProgramManagementKind::Info), std::vector<std::string>{"No empty program found. Choose an index."});
    EXPECT_EQ(ui->Count(TProgramManagementKind::Input), 1u);
  }
}

TEST(ProgramManagementTest, ClearPresetsKeepsValuesAndNamesProgramZeroDefault) {
  ScopedHeadlessUi ui;
  TProgramTestCard card;
  card.Fill();
  const TProgramState before = StateOf(card);
  ui->QueueYesNo(true);
  card.ClearPresets();
  EXPECT_EQ(card.GetProgramName(0), "Default");
  for (int i = 1; i < 128; ++i) EXPECT_EQ(card.GetProgramName(i), "");
  EXPECT_EQ(StateOf(card).Values, before.Values);
}

TEST(ProgramManagementTest, EnsureProgramNames) {
  TProgramTestCard card;
  // Odd programs get three spaces and even ones an empty name; both must count as unnamed for
  // program 0 to become "Default".
  for (int i = 0; i < 128; ++i) card.SetProgramName(i, i % 2 ? "   " : "");
  card.EnsureProgramNames();
  EXPECT_EQ(card.GetProgramName(0), "Default");
  card.SetProgramName(0, "");
  // One named program anywhere is enough to stop the defaulting, so program 0 stays blank this
  // time.
  card.SetProgramName(40, "Named");
  card.EnsureProgramNames();
  EXPECT_EQ(card.GetProgramName(0), "");
}

TEST(ProgramManagementTest, ShiftMovesAnOverlappingRangeUpwards) {
  TProgramTestCard card;
  for (int j = 10; j <= 16; ++j)
    if (j != TProgramTestCard::kGlobal) card.Programs[0].Values[static_cast<size_t>(j)] = 0.01f * static_cast<float>(j);
  // The global parameter lives in GlobalValues and not in the program's own row, so the loop above
  // skips it and it is set here.
  card.GlobalValues[TProgramTestCard::kGlobal].Value = 0.14f;
  // Four values move from 10..13 to 12..15, so 12 and 13 are both source and target. Copying
  // upwards from 10 would overwrite 12 with 0.10 before it was read, and 14 would end up as 0.10
  // instead of 0.12.
  card.ShiftParamValues(0, 10, 12, 4);
  EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, 12), 0.10f);
  EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, 13), 0.11f);
  EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, 14), 0.12f);  // the global row
  EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, 15), 0.13f);
}

TEST(ProgramManagementTest, RandomizeParamStaysInsideZeroToOne) {
  // The fixed seed makes the 2000 draws repeatable. It outlives the card, so it is switched off at
  // the end; the EXPECT checks do not abort the test, so that line is reached even when one fails.
  FixProgramRandomSeed(true, 7);
  TProgramTestCard card;
  float lo = 1, hi = 0;
  for (int k = 0; k < 2000; ++k) {
    // Draws spread 0.5 around 0.9: the low end is 0.4, and the high end of 1.4 is clamped, which
    // is why the maximum is exactly 1.0.
    card.RandomizeParam(TProgramTestCard::kCutoff, 0.9f, 0.5f);
    const float v = card.GetParamNormalized(TProgramTestCard::kCutoff);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.4f);
  EXPECT_LT(lo, 0.45f);
  EXPECT_EQ(hi, 1.0f);
  FixProgramRandomSeed(false);
}

TEST(ProgramManagementTest, ScaleParameterScalesEveryProgramAndClamps) {
  TProgramTestCard card;
  card.Fill();
  card.SetProgram(6);
  const TProgramState before = StateOf(card);
  // With Fill's data, program 6 goes from 63/96 to about 0.984, while program 7 goes from 94/96 to
  // about 1.47 and is clamped to 1.
  card.ScaleParameter(TProgramTestCard::kCutoff, 1.5);
  for (int p = 0; p < 128; ++p)
    EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(p, TProgramTestCard::kCutoff),
                    std::min(1.0f, static_cast<float>(before.Values[static_cast<size_t>(p)][TProgramTestCard::kCutoff] * 1.5)));
  EXPECT_EQ(card.CurrentProgram, 6);
}

TEST(ProgramManagementTest, PresetFilesStepDepthFirstAndWrap) {
  // Must come before the cards and GetPresetFolder, because it points ZARVO_HOME at a fresh
  // directory and sets up the paths again.
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard writer;
  const fs::path presets = writer.GetPresetFolder();
  fs::create_directories(presets / "b");
  fs::create_directories(presets / "A");
  auto save = [&](const fs::path& p, const std::string& name) {
    // The program is named after its file, so the name seen after a later load tells which file
    // was read.
    writer.SetProgramName(writer.CurrentProgram, name);
    ASSERT_TRUE(writer.SaveProgramFileTo(p.string()));
  };
  save(presets / "x.fxp", "x");
  save(presets / "b" / "b1.fxp", "b1");
  save(presets / "A" / "a2.FXP", "a2");
  save(presets / "A" / "a1.fxp", "a1");
  std::ofstream(presets / "A" / "note.txt") << "not a preset";
  const auto list = TDSPBasePlugin::PresetFileList(presets.string());
  std::vector<std::string> names;
  for (const auto& f : list) names.push_back(fs::path(f).filename().string());
  // Subfolders come before the files beside them, the extension matches in either case, and
  // note.txt is left out. a2 was saved before a1, so the order is not that of creation.
  EXPECT_EQ(names, (std::vector<std::string>{"a1.fxp", "a2.FXP", "b1.fxp", "x.fxp"}));

  TProgramTestCard card;
  // A new card counts as standing on index 0, so the first step loads the second file, a2.
  card.StepPresetFile(1);
  EXPECT_EQ(card.PresetFileIndex, 1);
  EXPECT_EQ(card.GetProgramName(0), "a2");
  card.PresetFileIndex = 3;
  card.StepPresetFile(1);  // from the last to the first
  EXPECT_EQ(card.PresetFileIndex, 0);
  EXPECT_EQ(card.GetProgramName(0), "a1");
  card.StepPresetFile(-1);  // from the first to the last
  EXPECT_EQ(card.PresetFileIndex, 3);
  EXPECT_EQ(card.GetProgramName(0), "x");
}

class TGeneratingCard : public TProgramTestCard {
 public:
  // Stores a copy of the settings instead of generating a preset, so the test sees just what
  // PresetCategoryClick filled in.
  void GeneratePreset(TRandomizerSettings& s) override { Seen.push_back(s); }
  std::vector<TRandomizerSettings> Seen;
};

TEST(ProgramManagementTest, PresetCategoryFillsTheSettings) {
  TGeneratingCard card;
  card.PresetCategoryClick(22);
  card.PresetCategoryClick(13);
  card.PresetCategoryClick(41);
  // ASSERT rather than EXPECT, since the lines below index Seen and would read past its end if a
  // click had not arrived.
  ASSERT_EQ(card.Seen.size(), 3u);
  EXPECT_EQ(card.Seen[0].SectionKind, -1);
  EXPECT_EQ(card.Seen[0].Type, 22);
  EXPECT_EQ(card.Seen[0].PFrequency, 1.0f);
  EXPECT_EQ(card.Seen[1].SectionKind, 10);
  EXPECT_EQ(card.Seen[2].SectionKind, 15);
  EXPECT_EQ(card.Seen[2].PFrequency, 0.0f);
  EXPECT_EQ(card.Seen[2].PAmount, 1.0f);
}

class TCountingCard : public TProgramTestCard {
 public:
  explicit TCountingCard(int32_t programs) : TProgramTestCard(programs) {}
  // Calls made while the base constructor runs do not reach this override, so Inits counts only
  // what happens after construction.
  void InitProgramData(int32_t) override { ++Inits; }
  int Inits = 0;
};

TEST(ProgramManagementTest, InitAllProgramDataRunsOver128ProgramsWhateverTheCount) {
  // With 16 programs there are still 128 calls, so an InitProgramData override must not assume one
  // call per existing program.
  TCountingCard card(16);
  card.InitAllProgramData();
  EXPECT_EQ(card.Inits, 128);
}

}  // namespace

namespace {

TEST(ProgramManagementTest, RenameAsksBeforeABlankNameAndListsShowTrimmedNames) {
  ScopedHeadlessUi ui;
  TProgramTestCard card(3);
  card.SetProgram(1);
  ui->QueueText(" Pad ");
  // -1 stands for the current program, here 1.
  EXPECT_TRUE(card.RenameProgram(-1));
  EXPECT_EQ(card.GetProgramName(1), " Pad ");  // stored as typed
  std::vector<std::string> list{"stale"};
  card.FillProgramList(0, list);
  // The old entry is replaced rather than appended to, and unnamed programs still get a row with
  // just their index. Trimming affects the list only, not the stored name.
  EXPECT_EQ(list, (std::vector<std::string>{"0-", "1-Pad", "2-"}));
  card.FillBankList(list);
  EXPECT_EQ(list.back(), "0-Default Bank");
  // Cancel, or No to the blank-name question, changes nothing.
  ui->QueueText("");
  EXPECT_FALSE(card.RenameProgram(1));
  EXPECT_EQ(card.GetProgramName(1), " Pad ");
}

}  // namespace
