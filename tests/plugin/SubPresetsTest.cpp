/*
 * Takes sub-presets through single files, bank files, the clipboard file and the block inside a
 * saved program list, and checks what the card accepts, refuses or leaves alone. Several tests
 * write from a filled card and read into a fresh one, so what arrives must come from the stored
 * bytes. The headless services stand in for the user: an answer is queued before the call that
 * asks for it, and messages are read back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramTestCard.h"
#include "base/UiServices.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kA = TProgramTestCard::kGroupA;
constexpr int32_t kB = TProgramTestCard::kGroupB;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(SubPresetsTest, SpiSpfAndClipboardFilesComeBackByteIdentical) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard a(4);
  a.Fill();
  const std::string spi = (folder.Root / "one.spi").string(), spf = (folder.Root / "group.spf").string();
  ASSERT_TRUE(a.SaveSubPresetFile(kA, 0, spi));
  ASSERT_TRUE(a.SaveSubPresetBankFile(kB, spf));
  ASSERT_TRUE(a.CopySubPreset(kB));
  // The folder string already ends in a separator, so the file name is simply appended. The
  // clipboard is a file in the group's folder, which is how card b can paste what card a copied.
  const std::string clip = a.GetSubPresetFolder("Env") + "copydata.dtx";

  TProgramTestCard b(4);
  ASSERT_TRUE(b.LoadSubPresetFile(kA, spi, true, true));
  ASSERT_TRUE(b.LoadSubPresetBankFile(kB, spf, true, true));
  ASSERT_EQ(b.FindSubPresetGroup(kA)->SubPresets.size(), 1u);
  EXPECT_EQ(b.FindSubPresetGroup(kA)->SubPresets[0].Name, "Bright ü");
  EXPECT_EQ(b.FindSubPresetGroup(kA)->SubPresets[0].Values, (std::vector<float>{0.9f, 0.8f}));
  // The loaded file is picked.
  EXPECT_FLOAT_EQ(b.GetParamNormalized(TProgramTestCard::kCutoff), 0.9f);
  EXPECT_EQ(b.FindSubPresetGroup(kA)->CurrentName, "Bright ü");
  const std::string spi2 = (folder.Root / "two.spi").string(), spf2 = (folder.Root / "group2.spf").string();
  ASSERT_TRUE(b.SaveSubPresetFile(kA, 0, spi2));
  ASSERT_TRUE(b.SaveSubPresetBankFile(kB, spf2));
  // Equal bytes after a load and a second save show that nothing in the record is lost or
  // rewritten, the non-ASCII name included.
  EXPECT_EQ(FileBytes(spi), FileBytes(spi2));
  EXPECT_EQ(FileBytes(spf), FileBytes(spf2));
  // Paste restores the copied values; a write of the same values gives the same clipboard bytes.
  const auto clipBytes = FileBytes(clip);
  // The clipboard bytes were read before this point because b's own copy overwrites the same file.
  ASSERT_TRUE(b.PasteSubPreset(kB));
  ASSERT_TRUE(b.CopySubPreset(kB));
  EXPECT_EQ(FileBytes(clip), clipBytes);
}

TEST(SubPresetsTest, SavingUnderTheSameNameOverwritesWhateverTheCaseAndBlanks) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(4);
  card.SetParamNormalized(TProgramTestCard::kCutoff, 0.1);
  ui->QueueText("Warm");
  ASSERT_TRUE(card.SaveSubPresetHere(kA));
  card.SetParamNormalized(TProgramTestCard::kCutoff, 0.6);
  // Blanks at the ends and letter case do not count when names are compared, so this answer means
  // "Warm" again and the stored 0.1 is replaced by 0.6.
  ui->QueueText("  wARM ");
  ASSERT_TRUE(card.SaveSubPresetHere(kA));
  const auto& presets = card.FindSubPresetGroup(kA)->SubPresets;
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_FLOAT_EQ(presets[0].Values[0], 0.6f);
  ui->QueueText("");
  EXPECT_FALSE(card.SaveSubPresetHere(kA));  // an empty answer does nothing
  EXPECT_EQ(presets.size(), 1u);
}

TEST(SubPresetsTest, AFileSavedBeforeAParameterWasAddedFillsItWithItsCurrentValue) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(4);
  TSubPresetGroup old;
  old.Id = kB;
  // Group B has the parameters kTime, kLevel and kMode in that order. The file supplies only the
  // first, so the result must be 0.2 from the file, then 0.45 and the mode from the card.
  old.SubPresets = {{"Short", {0.2f}}};  // one value for a group of three
  const std::string spi = (folder.Root / "short.spi").string();
  {
    TFileStream f(spi, TFileMode::Create);
    WriteSubPresetRecord(f, kB, old.SubPresets[0]);
    // Closed before the card opens the same path, so that the whole record is in the file.
    f.Close();
  }
  card.SetParamNormalized(TProgramTestCard::kLevel, 0.45);
  ASSERT_TRUE(card.LoadSubPresetFile(kB, spi, true, true));
  EXPECT_EQ(card.FindSubPresetGroup(kB)->SubPresets.back().Values, (std::vector<float>{0.2f, 0.45f, card.GetParamNormalized(TProgramTestCard::kMode)}));
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TProgramTestCard::kTime), 0.2f);
}

TEST(SubPresetsTest, ForeignGroupsAreRefusedUnlessInRangeOrBothSequencers) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(4);
  card.Fill();
  const std::string spi = (folder.Root / "a.spi").string(), spf = (folder.Root / "a.spf").string();
  ASSERT_TRUE(card.SaveSubPresetFile(kA, 0, spi));
  ASSERT_TRUE(card.SaveSubPresetBankFile(kA, spf));
  EXPECT_FALSE(card.LoadSubPresetFile(kB, spi, true, true));
  EXPECT_FALSE(card.LoadSubPresetBankFile(kB, spf, true, true));
  const auto infos = ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0], "That sub-preset file is not for this sub-preset group.");
  EXPECT_EQ(infos[1], "The sub-preset bank is not for this sub-preset group.");
  // A refused file must leave the group as it was, with the one sub-preset that Fill gave it.
  EXPECT_EQ(card.FindSubPresetGroup(kB)->SubPresets.size(), 1u);
  // Inside the card's range (base 1: ids 1..4) a foreign id is accepted.
  card.SubPresetGroupBase = 1;
  EXPECT_TRUE(card.LoadSubPresetFile(kB, spi, true, true));
  // sequencer1 -> sequencer2 of one card, ids outside the range.
  card.SubPresetGroupBase = 0;
  // Ids 20 and 21 are outside the range, so the load below has to be accepted because of the group
  // names. One is capitalised and the other is not, so case must not matter in that match.
  card.AddSubPresetGroup(20, "Sequencer1");
  card.AddSubPresetGroupParam(20, TProgramTestCard::kMode);
  card.AddSubPresetGroup(21, "sequencer2");
  card.AddSubPresetGroupParam(21, TProgramTestCard::kMode);
  card.FindSubPresetGroup(20)->SubPresets = {{"Pattern", {0.5f}}};
  const std::string seq = (folder.Root / "seq.spf").string();
  ASSERT_TRUE(card.SaveSubPresetBankFile(20, seq));
  EXPECT_TRUE(card.LoadSubPresetBankFile(21, seq, true, true));
  EXPECT_EQ(card.FindSubPresetGroup(21)->SubPresets.size(), 1u);
}

TEST(SubPresetsTest, ProgramsCarryTheSubPresetBlockAndWithoutOneLeaveSubPresetsAlone) {
  TProgramTestCard a(4);
  a.Fill();
  TMemoryStream list;
  // With false the stream holds the program list together with the sub-preset block; with true,
  // used further down, it holds one program without the block.
  a.SaveProgram(list, false);
  TProgramTestCard b(4);
  // Saving leaves the position at the end of the stream, so it is set back before reading.
  list.SetPosition(0);
  b.LoadProgram(list, false);
  EXPECT_EQ(b.FindSubPresetGroup(kA)->SubPresets.size(), 2u);
  EXPECT_EQ(b.FindSubPresetGroup(kB)->SubPresets[0].Name, "Slow");
  // A program chunk alone (as in a preset file) leaves the sub-presets unchanged.
  TMemoryStream one;
  TProgramTestCard c(4);
  c.SaveProgram(one, true);
  one.SetPosition(0);
  b.LoadProgram(one, true);
  // Card c has no sub-presets, yet b keeps its two: a missing block means "no change", not "an
  // empty set".
  EXPECT_EQ(b.FindSubPresetGroup(kA)->SubPresets.size(), 2u);
}

TEST(SubPresetsTest, AStoredGroupTheCardLacksIsReadPast) {
  TProgramTestCard a(2);
  a.Fill();
  // Only card a gets group 9, so b meets an id in the stream that it cannot place.
  a.AddSubPresetGroup(9, "Extra");
  a.AddSubPresetGroupParam(9, TProgramTestCard::kMode);
  a.FindSubPresetGroup(9)->SubPresets = {{"X", {0.3f}}};
  TMemoryStream list;
  a.SaveProgram(list, false);
  TProgramTestCard b(2);
  list.SetPosition(0);
  b.LoadProgram(list, false);
  // Ending exactly at the end of the stream shows that the unknown group was consumed whole;
  // stopping short would leave its bytes to be taken for whatever follows.
  EXPECT_EQ(list.GetPosition(), list.GetSize());
  EXPECT_EQ(b.GetProgramName(1), a.GetProgramName(1));
  EXPECT_EQ(b.FindSubPresetGroup(9), nullptr);
}

TEST(SubPresetsTest, HostileRecordsAreRefused) {
  TProgramTestCard card(2);
  card.Fill();
  const auto block = BytesOf([&](TStream& s) { WriteSubPresetBlock(s, card.SubPresetGroups); });
  // Tries each length from 6 bytes up to one byte short of the full block. A cut at any of these
  // points must end in EStreamError, not in a partly read result that passes as good.
  for (size_t cut = 6; cut < block.size(); ++cut) {
    TMemoryStream m(std::vector<uint8_t>(block.begin(), block.begin() + static_cast<long>(cut)));
    std::vector<TStoredSubPresetGroup> groups;
    EXPECT_THROW(ReadSubPresetBlock(m, groups), EStreamError) << cut;
  }
  auto huge = block;
  // Low byte first, FF 7F is 32767 groups, far more than the block holds. The reader must fail
  // with a stream error and no other exception.
  huge[8] = 0xFF;
  huge[9] = 0x7F;  // group count
  TMemoryStream m(huge);
  std::vector<TStoredSubPresetGroup> groups;
  EXPECT_THROW(ReadSubPresetBlock(m, groups), EStreamError);
  auto manyPresets = block;
  // Low byte first, FF FF FF 7F is 2147483647, the largest signed 32-bit number, so a count cannot
  // be relied on for reserving memory before it is checked against the data.
  manyPresets[16] = manyPresets[17] = manyPresets[18] = 0xFF;
  manyPresets[19] = 0x7F;  // sub-preset count of the first group
  TMemoryStream m2(manyPresets);
  EXPECT_THROW(ReadSubPresetBlock(m2, groups), EStreamError);
}

TEST(SubPresetsTest, PasteIgnoresAClipboardOfAnotherSize) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(2);
  EXPECT_FALSE(card.CanPasteSubPreset(kA));
  card.SetParamNormalized(TProgramTestCard::kTime, 0.3);
  // Writes three values for group B, while group A takes two. The file copy below needs an
  // existing target folder without a clipboard file in it, and asking for the folder's path is
  // what creates it.
  ASSERT_TRUE(card.CopySubPreset(kB));
  // Group A lives in another folder; copy B's clipboard there.
  fs::copy_file(card.GetSubPresetFolder("Env") + "copydata.dtx", card.GetSubPresetFolder("Filter") + "copydata.dtx");
  const float before = card.GetParamNormalized(TProgramTestCard::kCutoff);
  EXPECT_FALSE(card.PasteSubPreset(kA));
  // Compared exactly, because a refused paste must not write the parameter at all, not even its
  // first value.
  EXPECT_EQ(card.GetParamNormalized(TProgramTestCard::kCutoff), before);
}

TEST(SubPresetsTest, ClearAskFirstAndSubPresetFoldersUseSeq64x) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(2);
  card.Fill();
  // The answer "no" comes first, to show that the question alone clears nothing; the same call
  // with "yes" then empties the group.
  ui->QueueYesNo(false);
  EXPECT_FALSE(card.ClearSubPresetsAsk(kA));
  EXPECT_EQ(card.FindSubPresetGroup(kA)->SubPresets.size(), 2u);
  ui->QueueYesNo(true);
  EXPECT_TRUE(card.ClearSubPresetsAsk(kA));
  EXPECT_TRUE(card.FindSubPresetGroup(kA)->SubPresets.empty());
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Confirm)[0], "Clear these sub-presets?");
  const fs::path data = fs::path(DataFolders().PresetsFolder) / "data" / "SubPresets";
  // The name "Seq64" is stored under "Seq64x". The empty last part gives the expected path its
  // closing separator, which callers need when they append a file name.
  EXPECT_EQ(fs::path(card.GetSubPresetFolder("Seq64")), data / "Seq64x" / "");
  EXPECT_TRUE(fs::is_directory(data / "Seq64x"));
}

}  // namespace
