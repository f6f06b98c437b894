/*
 * Builds a card's sub-preset menu and runs entries from it, with preset files written to a scoped
 * folder beforehand. BuildSubPresetMenu draws on both the card's group and the files on disk, so
 * the result is a snapshot and is built again after a pick or a load. Positions in the menu shift
 * with the number of sub-presets the group holds.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramTestCard.h"
#include "base/UiServices.h"
#include "plugin/SubPresetMenu.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Captions(const std::vector<TSubPresetMenuItem>& items) {
  std::vector<std::string> c;
  for (const auto& i : items) c.push_back(i.Action == TSubPresetAction::Separator ? "-" : i.Caption);
  return c;
}

TEST(SubPresetMenuTest, EntriesInOrderWithTheFolderAsSubmenus) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(2);
  card.Fill();
  const fs::path dir = card.GetSubPresetFolder("Filter");
  fs::create_directories(dir / "sub");
  // Sub-preset 1 is "Dark", yet the menu must show "Deep": the caption comes from the file name,
  // not from the stored name.
  ASSERT_TRUE(card.SaveSubPresetFile(1, 1, (dir / "sub" / "Deep.spi").string()));
  ASSERT_TRUE(card.SaveSubPresetFile(1, 0, (dir / "bright.SPI").string()));
  const auto items = BuildSubPresetMenu(card, 1);
  EXPECT_EQ(Captions(items),
            (std::vector<std::string>{"Bright ü", "Dark", "-", "Pick Sub-Preset", "Copy Sub-Preset", "Paste Sub-Preset",
                                      "Save Sub-Preset Here", "-", "Save Sub-Preset To Disk", "Load Sub-Preset File",
                                      "Load Sub-Preset", "Load Sub-Preset Bank", "Save Sub-Preset Bank",
                                      "Clear these sub-presets", "Whats this?"}));
  EXPECT_FALSE(items[5].Enabled);  // nothing copied yet
  // The subfolder comes before the file, and the extension is cut whatever its case, so bright.SPI
  // shows as "bright".
  EXPECT_EQ(Captions(items[3].Children), (std::vector<std::string>{"sub", "bright"}));
  EXPECT_EQ(Captions(items[3].Children[0].Children), std::vector<std::string>{"Deep"});
  EXPECT_TRUE(BuildSubPresetMenu(card, 77).empty());
}

TEST(SubPresetMenuTest, PickingAFileDoesNotKeepItButLoadingDoes) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TProgramTestCard card(2);
  const fs::path dir = card.GetSubPresetFolder("Filter");
  TProgramTestCard donor(2);
  donor.Fill();
  ASSERT_TRUE(donor.SaveSubPresetFile(1, 0, (dir / "bright.spi").string()));
  auto items = BuildSubPresetMenu(card, 1);
  // The group is still empty, so no names and no separator come first: this entry is at 0, where
  // the filled card above has it at 3.
  ASSERT_EQ(items[0].Caption, "Pick Sub-Preset");
  ASSERT_TRUE(RunSubPresetMenuItem(card, 1, items[0].Children[0]));
  EXPECT_TRUE(card.FindSubPresetGroup(1)->SubPresets.empty());
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TProgramTestCard::kCutoff), 0.9f);
  items = BuildSubPresetMenu(card, 1);
  const auto& loadFile = items[6];
  ASSERT_EQ(loadFile.Caption, "Load Sub-Preset File");
  ASSERT_TRUE(RunSubPresetMenuItem(card, 1, loadFile.Children[0]));
  EXPECT_EQ(card.FindSubPresetGroup(1)->SubPresets.size(), 1u);
  // The load put a name into the group and moved the entries, so the menu is built afresh; its
  // last item is the help.
  ASSERT_TRUE(RunSubPresetMenuItem(card, 1, BuildSubPresetMenu(card, 1).back()));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info).back(), kSubPresetHelpText);
}

}  // namespace
