/*
 * Builds the popup, preset file and category menus of a plugin card, compares their outlines,
 * clicks items and checks the effect on the card, the program-wide options and the global settings
 * file. A table covers the single cases; separate tests cover menu order, dialogs and the
 * numbering of preset files. The card records the hooks instead of acting on them, so a test sees
 * exactly which call a click made. Options and the settings file are shared by the whole program,
 * so the table test swaps them per case and puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ProgramTestCard.h"
#include "base/GlobalSettings.h"
#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/ParamRandomizers.h"
#include "plugin/PluginMenus.h"

namespace fs = std::filesystem;

namespace {

// Records the hooks the menus call.
class TMenuCard : public TProgramTestCard {
 public:
  TMenuCard() : TProgramTestCard(8) {}
  // This hook and the next three only record, so a click leaves ThemeIndex as it was and generates
  // no preset.
  void SetThemeIndex(int32_t value) override { Themes.push_back(value); }
  void ResetParamGroup(int32_t group) override { Groups.push_back(group); }
  void GeneratePreset(TRandomizerSettings& s) override { Categories.push_back(s.Type); }
  void SetModified() override { ++Modified; }
  // Files are read aside: the audio lock is taken only for the swap.
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& s, bool programOnly) override {
    ++ExtraReads;
    // Still reads through the base class, so loading works as usual. A read made while this thread
    // holds the audio lock is counted, and the table test requires that count to be 0.
    if (AudioLockHeldByThisThread()) ++ReadsUnderLock;
    return TProgramTestCard::ReadProgramExtra(s, programOnly);
  }
  std::vector<int32_t> Themes, Groups, Categories;
  int Modified = 0, ExtraReads = 0, ReadsUnderLock = 0;
};

// Program-wide options and the global settings file of one test, restored after.
class TScopedOptions {
 public:
  // Copies the options before the test changes them; PluginOptions() returns the shared object
  // itself. Declare this after the scratch folder, so that it is destroyed first and the settings
  // file is closed before the folder's own cleanup.
  explicit TScopedOptions(const fs::path& folder) : Saved_(PluginOptions()) {
    OpenGlobalIni((folder / "global.ini").string());
  }
  ~TScopedOptions() {
    CloseGlobalIni();
    PluginOptions() = Saved_;
  }

 private:
  TPluginOptions Saved_;
};

// Builds a new menu on every call. Checks call it again after a click, because ticks are set while
// building and an older model would show the former state.
TMenuModel Popup(TDSPBasePlugin& p) {
  TMenuModel m;
  p.BuildPopupMenu(m, 0);
  return m;
}
TMenuModel Files(TDSPBasePlugin& p) {
  TMenuModel m;
  p.BuildBankMenu(m, 0);
  return m;
}
TMenuModel Categories(TDSPBasePlugin& p) {
  TMenuModel m;
  p.BuildPresetCategoryMenu(m, 0);
  return m;
}

// The outline of the submenu at path (the whole menu for an empty path).
std::vector<std::string> OutlineAt(const TMenuModel& m, const std::vector<std::string>& path) {
  if (path.empty()) return m.Outline();
  const TMenuModelItem* it = m.Find(path);
  // A marker instead of a null access: a wrong path then fails as a readable outline difference.
  if (!it) return {"<missing>"};
  TMenuModel sub;
  sub.Items = it->SubItems;
  return sub.Outline();
}

// Starts with a separator because these commands follow the entries found in the preset folder.
const std::vector<std::string> kFileCommands = {"-", "Load Bank...", "Save Bank...", "Load Preset...", "Save Preset..."};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A preset folder with a.fxp, Sub/b.fxp, c.fxb, D.FXP, and a subfolder with nothing to offer.
void MakePresetFolder(TMenuCard& card) {
  const fs::path dir = card.GetPresetFolder();
  TProgramTestCard donor(8);
  // Files come from a separate card, so the card under test holds none of these programs until it
  // loads one. Program names carry their index: a.fxp is saved from program 2 and is later
  // recognised as "Prog é2".
  donor.Fill(3);
  fs::create_directories(dir / "Sub");
  fs::create_directories(dir / "Empty");
  std::ofstream(dir / "Empty" / "notes.txt") << "nothing";
  const std::pair<const char*, int32_t> files[] = {{"a.fxp", 2}, {"Sub/b.fxp", 3}, {"D.FXP", 6}};
  for (const auto& [file, program] : files) {
    donor.SetProgram(program);
    // A failed ASSERT leaves only this function. The test is marked as failed, but the case that
    // called it carries on.
    ASSERT_TRUE(donor.SaveProgramFileTo((dir / file).string()));
  }
  ASSERT_TRUE(donor.SaveBankFile((dir / "c.fxb").string()));
}

// One row runs as Setup, Build, outline check, Click, Check. Setup and Check may be null. An empty
// Expected skips the outline check, except that a row with neither Click nor Check requires the
// menu to be empty.
struct TMenuCase {
  const char* Name;
  std::function<void(TMenuCard&)> Setup;
  std::function<TMenuModel(TMenuCard&)> Build;
  std::vector<std::string> At;        // the submenu whose outline is checked
  std::vector<std::string> Expected;  // its outline before the click
  std::vector<std::string> Click;     // nothing when empty
  std::function<void(TMenuCard&)> Check;
};

TEST(PluginMenusTest, MenusOfTheKnownCases) {
  // Flags are sums of bits, one per group of entries: 9 is 1 + 8 and gives Osc and OE. In outlines
  // ">" marks a submenu, two spaces its entries and "[x]" a ticked item. Category numbers belong
  // to the entry and not to its place in the menu: "FM-M2" is tenth in its list but generates
  // category 39.
  const std::vector<TMenuCase> cases = {
      {"reset flags 0 offer no Reset submenu", [](TMenuCard& c) { c.ResetGroupFlags = 0; }, Popup, {}, {}, {},
       [](TMenuCard& c) { EXPECT_EQ(Popup(c).Find({"Reset"}), nullptr); }},
      {"reset flags 9: Osc then OE, OE resets group 3", [](TMenuCard& c) { c.ResetGroupFlags = 9; }, Popup, {"Reset"},
       {"Reset Osc", "Reset OE"}, {"Reset", "Reset OE"},
       [](TMenuCard& c) {
         // OE is bit 3 of the flags, and the same number arrives as the group to reset.
         EXPECT_EQ(c.Groups, std::vector<int32_t>{3});
         EXPECT_EQ(c.Modified, 1);
       }},
      {"the preset folder: banks, subfolders, then presets", MakePresetFolder, Files, {},
       Joined({"Banks>", "  c", "-", "Sub>", "  b", "a", "D"}, kFileCommands), {"a"},
       [](TMenuCard& c) {
         // Indexes count presets in menu order with subfolders first: Sub/b is 0, a is 1 and D is
         // 2. The bank c is not counted.
         EXPECT_EQ(c.PresetFileIndex, 1);
         EXPECT_GT(c.ExtraReads, 0);
         EXPECT_EQ(c.GetProgramName(c.GetCurrentProgram()), "Prog é2");
       }},
      {"a preset in a subfolder has the first tag", MakePresetFolder, Files, {"Sub"}, {"b"}, {"Sub", "b"},
       [](TMenuCard& c) {
         EXPECT_EQ(c.PresetFileIndex, 0);
         EXPECT_GT(c.ExtraReads, 0);
         EXPECT_EQ(c.GetProgramName(c.GetCurrentProgram()), "Prog é3");
       }},
      {"a capital extension is a preset too", MakePresetFolder, Files, {}, {}, {"D"},
       [](TMenuCard& c) {
         EXPECT_EQ(c.PresetFileIndex, 2);
         EXPECT_GT(c.ExtraReads, 0);
         EXPECT_EQ(c.GetProgramName(c.GetCurrentProgram()), "Prog é6");
       }},
      {"a bank item loads the bank", MakePresetFolder, Files, {}, {}, {"Banks", "c"},
       [](TMenuCard& c) {
         EXPECT_EQ(c.BankName, "c");
         EXPECT_GT(c.ExtraReads, 0);
         EXPECT_EQ(c.Programs[1].Name, "Ärger über Öl – Straße € long name");
       }},
      {"no bank menu: nothing at all", [](TMenuCard& c) { c.BankMenu = false; }, Files, {}, {}, {}, nullptr},
      {"category flags 8 + 64: only the short oscillator list",
       [](TMenuCard& c) { c.PresetCategoryFlags = kPresetCategoryOsc | kPresetCategoryShortOsc; }, Categories, {},
       {"Osc-Sin/Tri/Cos", "Osc-Not Wave", "Osc-Amp", "Osc-Pan", "Osc-Amp/Pan", "Osc-(Coarse/Fine)",
        "Osc-(Coarse/Fine)+", "Osc-(Coarse/Fine)X", "Osc-Coarse", "Osc-Coarse+", "Osc-CoarseX", "Osc-Fine1",
        "Osc-Fine2", "Osc-Fine3", "Osc-FineX"},
       {"Osc-Amp/Pan"}, [](TMenuCard& c) { EXPECT_EQ(c.Categories, std::vector<int32_t>{42}); }},
      {"category flags 2 + 4 + 16 + 32 in category order",
       [](TMenuCard& c) { c.PresetCategoryFlags = 2 | 4 | 16 | 32; }, Categories, {},
       {"Instr1", "Instr2", "Instr3", "Instr4", "OE-Short", "OE-Medium", "OE-Long", "Env", "FM-M", "FM-M2"},
       {"FM-M2"}, [](TMenuCard& c) { EXPECT_EQ(c.Categories, std::vector<int32_t>{39}); }},
      {"Force All To 1ms stores 255 and forces 1 ms", [](TMenuCard& c) { c.ModulationResolution = 3; }, Popup,
       {"Mod Res", "Global Option"}, {},
       {"Mod Res", "Global Option", "Force All To 1ms"},
       [](TMenuCard& c) {
         // The choice goes both into the live options and into the settings file. It overrides the
         // card's own 3 only in the effective value; the stored 3 survives, so it can apply again
         // once the global force is gone.
         EXPECT_EQ(PluginOptions().ProcModRes, 255);
         EXPECT_EQ(ReadGlobalInt("INTERNALPLUGS", "GPROCMODRES", 0), 255);
         EXPECT_EQ(c.EffectiveModRes, 1);
         EXPECT_EQ(c.ModulationResolution, 3);
         EXPECT_TRUE(Popup(c).Find({"Mod Res", "Global Option", "Force All To 1ms"})->Checked);
       }},
      {"an own mod res number", nullptr, Popup, {}, {}, {"Mod Res", "7"},
       [](TMenuCard& c) {
         EXPECT_EQ(c.ModulationResolution, 7);
         EXPECT_EQ(c.EffectiveModRes, 7);
         EXPECT_TRUE(Popup(c).Find({"Mod Res", "7"})->Checked);
       }},
      {"global Host Coarse stores 1", nullptr, Popup, {"Tempo Sync", "Global Option"}, {"Host Coarse", "[x] Use Own Clock"},
       {"Tempo Sync", "Global Option", "Host Coarse"},
       [](TMenuCard& c) {
         EXPECT_EQ(PluginOptions().TempoSyncOpt, 1);
         EXPECT_EQ(ReadGlobalInt("INTERNALPLUGS", "GTEMPOSYNCOPT", 0), 1);
         // Picking a global option also marks the card as modified, once.
         EXPECT_EQ(c.Modified, 1);
       }},
      {"own Use Own Clock keeps the global option", [](TMenuCard&) { PluginOptions().TempoSyncOpt = 2; }, Popup, {}, {}, {"Tempo Sync", "Use Own Clock"},
       [](TMenuCard& c) {
         // The card's own choice is stored on the card alone. Setup made the global option 2 so
         // that a write to the wrong place would show.
         EXPECT_EQ(c.TempoSyncOption, 6);
         EXPECT_EQ(PluginOptions().TempoSyncOpt, 2);
       }},
      {"Use the global option sets reset mode 0 and is ticked", [](TMenuCard& c) { c.ResetCCMode = 2; }, Popup,
       {"Reset MIDI CC Mode"},
       {"Use the global option", "Before program change", "[x] After program change", "Leave as is", "Global Option>",
        "  [x] Before program change", "  After program change", "  Leave as is"},
       {"Reset MIDI CC Mode", "Use the global option"},
       [](TMenuCard& c) {
         // 0 stands for following the global option. The Global Option submenu keeps a tick of its
         // own, so two ticks in the outline are normal.
         EXPECT_EQ(c.ResetCCMode, 0);
         EXPECT_TRUE(Popup(c).Find({"Reset MIDI CC Mode", "Use the global option"})->Checked);
       }},
      {"theme tags go to SetThemeIndex", [](TMenuCard& c) { c.ThemeIndex = 3; }, Popup, {"Theme"},
       {"Use Global", "Default", "[x] Gray", "Gray And Blue", "Teal", "Blue", "Global>", "  [x] Default", "  Gray",
        "  Gray And Blue", "  Teal", "  Blue"},
       {"Theme", "Global", "Teal"},
       [](TMenuCard& c) {
         // The card's own themes and the global ones share this hook. Teal is fourth in the Global
         // submenu and arrives as 104, so the offset of 100 tells the two apart.
         EXPECT_EQ(c.Themes, std::vector<int32_t>{104});
         EXPECT_EQ(c.Modified, 1);
       }},
  };
  for (const TMenuCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TScopedProgramFolder folder;
    ScopedHeadlessUi ui;
    TScopedOptions options(folder.Root);
    // Set after TScopedOptions has saved the old values and before Setup, which may change single
    // options for its case.
    PluginOptions() = TPluginOptions{1, 6, 1, 100};
    TMenuCard card;
    if (k.Setup) k.Setup(card);
    // Setup may have marked the card as modified; only what the click does should count.
    card.Modified = 0;
    const TMenuModel menu = k.Build(card);
    if (!k.Expected.empty()) {
      EXPECT_EQ(OutlineAt(menu, k.At), k.Expected);
    } else if (k.Click.empty() && !k.Check) {
      EXPECT_TRUE(menu.Empty());
    }
    if (!k.Click.empty()) {
      // ASSERT returns from the whole test here, so one click that finds no item also ends the
      // remaining cases.
      ASSERT_TRUE(menu.Trigger(k.Click));
    }
    if (k.Check) k.Check(card);
    EXPECT_EQ(card.ReadsUnderLock, 0);
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  }
}

TEST(PluginMenusTest, PluginMenuOrderAndItemsThatWait) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TMenuCard card;
  card.Description = "A card.";
  TMenuModel menu;
  // Added before the build to show that BuildPopupMenu appends to the card's own items and puts a
  // separator between them.
  menu.Add("Card Item", [] {});
  card.BuildPopupMenu(menu, 0);
  std::vector<std::string> top;
  for (const auto& it : menu.Items) top.push_back(it.Separator ? "-" : it.Caption);
  EXPECT_EQ(top, (std::vector<std::string>{"Card Item", "-", "Preset Files", "Controllers", "Set Parameter Defaults",
                                           "Reset MIDI CC Mode", "Tempo Sync", "Mod Res", "Theme", "-", "Help...",
                                           "Quick Help...", "About..."}));
  // Commands whose dialogs are not built yet: shown, disabled, the tip says why.
  const std::vector<std::vector<std::string>> waiting = {
      {"Controllers"}, {"Help..."}};
  for (const std::vector<std::string>& path : waiting) {
    const TMenuModelItem* it = menu.Find(path);
    ASSERT_NE(it, nullptr) << path.back();
    EXPECT_FALSE(it->Enabled) << path.back();
    EXPECT_EQ(it->Hint, PluginMenuNotAvailableTip(path.back()));
  }
  // Presets are offered with their full path as the hint.
  const fs::path preset = fs::path(card.GetPresetFolder()) / "x.fxp";
  ASSERT_TRUE(card.SaveProgramFileTo(preset.string()));
  // The preset was saved after menu was built, so a fresh popup is needed to find it.
  EXPECT_EQ(Popup(card).Find({"Preset Files", "x"})->Hint, preset.string());

  EXPECT_TRUE(menu.Trigger({"About..."}));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "A card.");
  EXPECT_TRUE(menu.Trigger({"Mod Res", "Whats this?"}));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info).back(), kModResHelpText);

  // Defaults only after a yes.
  const float before = card.GetParamNormalized(TProgramTestCard::kCutoff);
  // Moves the value away from its default, so that a reset becomes visible. The first click below
  // has no queued answer, which counts as No and must leave 0.9 in place.
  card.SetParamNormalized(TProgramTestCard::kCutoff, 0.9);
  EXPECT_TRUE(menu.Trigger({"Set Parameter Defaults"}));
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TProgramTestCard::kCutoff), 0.9f);
  ui->QueueYesNo(true);
  EXPECT_TRUE(menu.Trigger({"Set Parameter Defaults"}));
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TProgramTestCard::kCutoff), before);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Confirm).back(), "Set defaults?");

  // With the help system installed, "Help..." asks it for the card's context.
  std::vector<int32_t> asked;
  SetPluginMenuHelp([&](int32_t context) { asked.push_back(context); });
  card.HelpContext = 1215;
  // Needs a new popup, since the help item in the earlier one was built disabled.
  EXPECT_TRUE(Popup(card).Trigger({"Help..."}));
  // The handler is program-wide and refers to the local vector, so it must be removed before this
  // test returns.
  SetPluginMenuHelp(nullptr);
  EXPECT_EQ(asked, std::vector<int32_t>{1215});
}

// Stepping through preset files continues from a file picked in the menu: every
// preset item's tag is its place in the preset-file list, names differing only in case too.
TEST(PluginMenusTest, PresetTagsFollowThePresetFileList) {
  TScopedProgramFolder folder;
  ScopedHeadlessUi ui;
  TMenuCard card;
  const fs::path dir = card.GetPresetFolder();
  for (const char* sub : {"S", "r", "T/u"}) fs::create_directories(dir / sub);
  // Pairs such as b.fxp and B.fxp need a file system that tells case apart; otherwise one
  // overwrites the other and the list falls short of 8.
  for (const char* file : {"b.fxp", "B.fxp", "a.FXP", "S/c.fxp", "S/C.fxp", "r/d.fxp", "T/u/e.fxp", "T/f.fxp"})
    ASSERT_TRUE(card.SaveProgramFileTo((dir / file).string()));
  const std::vector<std::string> list = TDSPBasePlugin::PresetFileList(dir.string());
  ASSERT_EQ(list.size(), 8u);
  const TMenuModel menu = Files(card);
  int offered = 0;
  // A std::function rather than auto, because the lambda calls itself by name for the submenus.
  std::function<void(const std::vector<TMenuModelItem>&)> walk = [&](const std::vector<TMenuModelItem>& items) {
    for (const TMenuModelItem& it : items) {
      walk(it.SubItems);
      // Keeps to enabled items whose hint can be a preset path, since the walk really clicks what
      // is left. Commands without a hint and banks are passed over.
      if (!it.OnClick || !it.Enabled || it.Hint.size() < 4 || fs::path(it.Hint).extension() == ".fxb") continue;
      it.OnClick();
      const auto at = std::find(list.begin(), list.end(), it.Hint);
      // Ends only the current level of the walk. Skipped items then also show up in the final
      // count.
      ASSERT_NE(at, list.end()) << it.Hint;
      EXPECT_EQ(card.PresetFileIndex, at - list.begin()) << it.Hint;
      ++offered;
    }
  };
  walk(menu.Items);
  // Guards against a walk that finds too little: without it, an empty menu would pass.
  EXPECT_EQ(offered, 8);
}

}  // namespace
