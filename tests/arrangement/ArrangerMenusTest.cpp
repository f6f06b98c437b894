// The arrangement's fixed menus and the snap grid list, built as data.
#include "arrangement/ArrangerMenus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Caption, snap tag, checked of every item that is no separator; "-" for separators.
struct TSnapRow {
  std::string Caption;
  int32_t Tag;
  bool Checked;
};
// Flattens one menu level into rows in display order, without descending into submenus. The Tag
// column holds the Value of the action behind an item, not the item's own menu tag.
std::vector<TSnapRow> Rows(const TMenuBuild& b, const std::vector<TMenuItem>& items) {
  std::vector<TSnapRow> out;
  for (const TMenuItem& it : items) {
    if (it.Separator) {
      out.push_back({"-", 0, false});
      continue;
    }
    // An item whose tag has no action gets -99999, so it shows up as a failed tag comparison with
    // its caption instead of a null pointer being read.
    const TMenuAction* a = b.ActionOf(it.Tag);
    out.push_back({it.Caption, a ? a->Value : -99999, it.Checked});
  }
  return out;
}

// Captions and Tags run in parallel, separators included, so an entry added to one list must be
// added to the other at the same place.
TEST(ArrangerMenus, SnapMenuItemsTagsAndChecksFollowTheOptions) {
  struct TCase {
    const char* Name;
    // Works as flags in these cases: 2 adds the tick entries, 4 adds the beat entries, 6 adds both
    // and 0 adds neither.
    int Extras;
    bool Nearest;
    std::string Title;
    // Given in ticks for lengths and as a negative code for the nearest modes. At 120 ticks per
    // quarter, 40 checks the eighth triplet and 1920 checks 16 beats.
    int32_t Current;
    std::vector<std::string> Captions;
    std::vector<int32_t> Tags;  // in caption order, 0 for separators
    std::string CheckedCaption;  // empty: none checked
  };
  const std::vector<std::string> notes{"Whole",     "Half",          "Quarter",           "Eighth",
                                       "Eight Triplet", "Sixteenth", "Sixteenth Triplet", "Thirty Second",
                                       "Thirty Second Triplet"};
  // Takes the first list by value, so joining extends a copy and notes stays unchanged for the
  // following cases.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<int32_t> noteTags{0, 1, 2, 3, 4, 5, 6, 7, 8};
  auto joinT = [](std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Beat and tick entries carry their length in ticks plus 50000, which keeps them apart from the
  // small note indexes: 32 beats is 32 * 120 + 50000 = 53840, and 8 ticks is 50008.
  const TCase cases[] = {
      {"tool bar", 6, true, "Sequencer Snap To", 120,
       join(join({"Nearest Bar", "Nearest Beat", "-"}, notes),
            {"-", "32 Beats", "16 Beats", "8 Beats", "8 Ticks", "4 Ticks", "2 Ticks", "1 Tick", "-",
             "Custom Sequencer Snap To..."}),
       joinT(joinT({-1, -2, 0}, noteTags), {0, 32 * 120 + 50000, 16 * 120 + 50000, 8 * 120 + 50000, 50008, 50004,
                                            50002, 50001, 0, kSnapCustomTag}),
       "Quarter"},
      {"triplet current", 0, true, "", 40, join(join({"Nearest Bar", "Nearest Beat", "-"}, notes), {"-", "Custom..."}),
       joinT(joinT({-1, -2, 0}, noteTags), {0, kSnapCustomTag}), "Eight Triplet"},
      {"shift", 0, false, "Shift", 0, join(notes, {"-", "Custom Shift..."}), joinT(noteTags, {0, kSnapCustomTag}), ""},
      {"nearest beat", 2, true, "", -2,
       join(join({"Nearest Bar", "Nearest Beat", "-"}, notes), {"-", "8 Ticks", "4 Ticks", "2 Ticks", "1 Tick", "-", "Custom..."}),
       joinT(joinT({-1, -2, 0}, noteTags), {0, 50008, 50004, 50002, 50001, 0, kSnapCustomTag}), "Nearest Beat"},
      {"beats only, 16 beats", 4, false, "", 16 * 120, join(notes, {"-", "32 Beats", "16 Beats", "8 Beats", "-", "Custom..."}),
       joinT(noteTags, {0, 32 * 120 + 50000, 16 * 120 + 50000, 8 * 120 + 50000, 0, kSnapCustomTag}), "16 Beats"},
      // Offset-snap grid codes are never a tick value: nothing is checked.
      {"grid code", 0, true, "Clip Offsets Snap", -12, join(join({"Nearest Bar", "Nearest Beat", "-"}, notes), {"-", "Custom Clip Offsets Snap..."}),
       joinT(joinT({-1, -2, 0}, noteTags), {0, kSnapCustomTag}), ""},
  };
  for (const TCase& c : cases) {
    TMenuBuild b;
    const auto rows = Rows(b, BuildSnapMenu(b, TMenuHandler::SnapGrid, c.Extras, c.Nearest, c.Title, c.Current, 120));
    // Stops the test on a length mismatch, since the loop below indexes the expected lists by row.
    ASSERT_EQ(rows.size(), c.Captions.size()) << c.Name;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].Caption, c.Captions[i]) << c.Name << " #" << i;
      EXPECT_EQ(rows[i].Tag, c.Tags[i]) << c.Name << " " << rows[i].Caption;
      EXPECT_EQ(rows[i].Checked, !c.CheckedCaption.empty() && rows[i].Caption == c.CheckedCaption)
          << c.Name << " " << rows[i].Caption;
    }
  }
}

// Reads the tag coding backwards at 120 ticks per quarter. Tag 0 is a whole note, 4 * 120 = 480;
// tag 4 is an eighth triplet, 120 / 3 = 40; tag 53840 drops the 50000 and gives 3840. The nearest
// codes -1 and -2 pass through unchanged, while the custom tag and the unassigned 9 give 0.
TEST(ArrangerMenus, SnapTagsStandForTheirTicks) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 480}, {1, 240}, {2, 120}, {3, 60},   {4, 40},     {5, 30},
                                               {6, 20},  {7, 15},  {8, 10},  {-1, -1}, {-2, -2},   {50001, 1},
                                               {50000 + 3840, 3840}, {kSnapCustomTag, 0}, {9, 0}};
  for (auto [tag, ticks] : cases) EXPECT_EQ(SnapTagValue(tag, 120), ticks) << tag;
}

TEST(ArrangerMenus, CommandMenuListsTheEditCommandsInOrder) {
  TMenuBuild b;
  const std::vector<TMenuItem> items = BuildCommandMenu(b, 96);
  // The number is the command value an item must carry, except for two markers: 0 goes with a
  // separator and -1 with an item that opens a submenu, which is checked through its children.
  const std::vector<std::pair<std::string, int32_t>> expected{
      {"Cut", 42},          {"Copy", 43},        {"Paste", 44},       {"Delete Clips", 52}, {"Delete", 45},
      {"Select All", 46},   {"-", 0},            {"Transpose", 33},   {"Scale Velocities", 34}, {"Quantize", 35},
      {"Randomize", 36},    {"Length Percentage", 37}, {"Length Fixed", 38}, {"Interpolate", 39}, {"Thin Data", 40},
      {"Force To Key", 41}, {"Harmonize", 55},   {"Note Delay", 57},  {"Shift Left", -1},   {"Shift Right", -1},
      {"-", 0},             {"Unlink Clips", 48}};
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const TMenuItem& it = items[i];
    if (expected[i].first == "-") {
      EXPECT_TRUE(it.Separator) << i;
      continue;
    }
    EXPECT_EQ(it.Caption, expected[i].first);
    if (expected[i].second < 0) {
      // The shift submenus: the snap list without nearest items, titled "Shift", nothing checked.
      ASSERT_FALSE(it.SubItems.empty()) << it.Caption;
      EXPECT_EQ(it.SubItems.front().Caption, "Whole");
      EXPECT_EQ(it.SubItems.back().Caption, "Custom Shift...");
      // Position 18 is Shift Left and 19 is Shift Right. Inserting a command ahead of them means
      // changing this index too, or the wrong handler is expected.
      const TMenuHandler h = i == 18 ? TMenuHandler::ShiftLeft : TMenuHandler::ShiftRight;
      for (const TMenuItem& s : it.SubItems) {
        if (s.Separator) continue;
        EXPECT_FALSE(s.Checked) << s.Caption;
        EXPECT_EQ(b.ActionOf(s.Tag)->Handler, h) << s.Caption;
      }
      continue;
    }
    const TMenuAction* a = b.ActionOf(it.Tag);
    ASSERT_NE(a, nullptr) << it.Caption;
    EXPECT_EQ(a->Handler, TMenuHandler::Command);
    EXPECT_EQ(a->Value, expected[i].second) << it.Caption;
  }
}

TEST(ArrangerMenus, FixedMenusCarryTheirValues) {
  struct TCase {
    const char* Name;
    std::vector<TMenuItem> (*Build)(TMenuBuild&);
    TMenuHandler Handler;
    std::vector<std::pair<std::string, int32_t>> Items;
  };
  const TCase cases[] = {
      {"align", BuildAlignSelectionMenu, TMenuHandler::Command,
       {{"Start And End", 26}, {"Start", 27}, {"End", 28}, {"Bars/Beats", 29}}},
      {"vzoom", BuildZoomMenu, TMenuHandler::VZoom,
       {{"Zoom Fullest", 2000}, {"Zoom Bigger", 508}, {"Zoom Big", 289}, {"Zoom Medium", 129}, {"Zoom Smaller", 110},
        {"Zoom Smallest", 10}}},
      {"hzoom", BuildHZoomMenu, TMenuHandler::HZoom,
       {{"Zoom Out Full", 100000}, {"Zoom 80 units", 16000}, {"Zoom 30 units", 6000}, {"Zoom 10 units", 2000},
        {"Zoom 5 units", 1000}, {"Zoom 2.5 units", 500}, {"Zoom 1 units", 250}, {"Zoom 0.5 units", 100},
        {"Zoom In Full", 1}}},
      {"locate", BuildLocateMenu, TMenuHandler::Locate,
       {{"Locate selection end", 2}, {"Locate selection start", 1}, {"Locate play position", 0}}},
      {"help", BuildHelpMenu, TMenuHandler::Help,
       {{"Sequencer", 1002}, {"-", 0}, {"Arranging", 4137}, {"Clip Composer", 4136}, {"Mouse And Keyboard", 4030},
        {"Sequencer Functions", 1016}, {"Track Freeze", 4116}}},
  };
  for (const TCase& c : cases) {
    TMenuBuild b;
    const auto items = c.Build(b);
    ASSERT_EQ(items.size(), c.Items.size()) << c.Name;
    for (size_t i = 0; i < items.size(); ++i) {
      if (c.Items[i].first == "-") {
        EXPECT_TRUE(items[i].Separator) << c.Name;
        continue;
      }
      EXPECT_EQ(items[i].Caption, c.Items[i].first) << c.Name;
      // The item holds just a tag; its handler and value are read from the action which that tag
      // leads to in the same build.
      const TMenuAction* a = b.ActionOf(items[i].Tag);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->Handler, c.Handler) << c.Name;
      EXPECT_EQ(a->Value, c.Items[i].second) << c.Name << " " << items[i].Caption;
    }
  }
}

TEST(ArrangerMenus, TagsOfOneBuildAreDistinctAndUnknownTagsNameNothing) {
  TMenuBuild b;
  b.Menu.Items = BuildCommandMenu(b, 120);
  std::vector<int32_t> tags;
  // Held in a std::function so that the lambda can call itself for submenus. An item with a
  // submenu contributes its children's tags and not its own.
  std::function<void(const std::vector<TMenuItem>&)> walk = [&](const std::vector<TMenuItem>& items) {
    for (const TMenuItem& it : items) {
      if (it.Separator) continue;
      if (!it.SubItems.empty())
        walk(it.SubItems);
      else
        tags.push_back(it.Tag);
    }
  };
  walk(b.Menu.Items);
  // adjacent_find compares neighbours, so equal tags are found reliably once sorting has put them
  // side by side.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(std::adjacent_find(tags.begin(), tags.end()), tags.end());
  for (int32_t bad : {-1, 0, static_cast<int32_t>(b.Actions.size()) + 1}) EXPECT_EQ(b.ActionOf(bad), nullptr) << bad;
}

// Surrounding blanks and a sign are accepted, but the whole text has to be a number that fits 32
// bits: 12x gives 0 rather than 12, and 99999999999 overflows and also gives 0. A result of 0
// therefore does not tell a typed 0 from unreadable text.
TEST(ArrangerMenus, MenuNumbersReadOnlyWholeIntegers) {
  const std::pair<const char*, int32_t> cases[] = {{"16", 16}, {" 7 ", 7}, {"-3", -3}, {"+5", 5},  {"abc", 0},
                                                   {"", 0},    {"12x", 0}, {"0", 0},   {"99999999999", 0}};
  for (auto [text, v] : cases) EXPECT_EQ(MenuNumber(text), v) << text;
}

TEST(ArrangerMenus, MenuTextsComeFromTheLookupOrTheDefault) {
  EXPECT_EQ(MenuText("SeqPopupMenu", "STR_NewClip", "New Clip ..."), "New Clip ...");
  SetMenuTextLookup([](const std::string& s, const std::string& k, const std::string& d) {
    return s == "SeqPopupMenu" && k == "STR_NewClip" ? std::string("Neuer Clip ...") : d;
  });
  EXPECT_EQ(MenuText("SeqPopupMenu", "STR_NewClip", "New Clip ..."), "Neuer Clip ...");
  EXPECT_EQ(MenuText("SeqPopupMenu", "STR_EditClip", "Edit Clip ..."), "Edit Clip ...");
  // The lookup would otherwise outlive this test and translate texts for later tests in the same
  // process.
  SetMenuTextLookup(nullptr);
}

// Gives each test its own temporary folder, created before the body and removed after it, even
// when an assertion ends the body early.
class ClipFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/zarvo-clipmenu-XXXXXX";
    Root = std::string(::mkdtemp(pattern)) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(Root); }
  void Touch(const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(Root + rel).parent_path());
    std::ofstream(Root + rel) << "x";
  }
  std::string Root;
};

TEST_F(ClipFolder, ClipFileMenuMirrorsTheFolderTree) {
  Touch("Drums/Rock/beat.xclip");
  Touch("Drums/fill.XCLIP");  // the extension test ignores case
  Touch("Bass/readme.txt");   // no clip files: no submenu
  std::filesystem::create_directories(Root + "Empty");
  Touch("b.xclip");
  Touch("a.xclip");
  Touch(".hidden/x.xclip");
  TMenuBuild b;
  b.Menu.Items = BuildClipFileMenu(b, Root.substr(0, Root.size() - 1));  // without the trailing slash
  EXPECT_EQ(b.Menu.Outline(),
            (std::vector<std::string>{"Drums>", "  Rock>", "    beat", "  fill", "a", "b"}));
  const TMenuItem* fill = nullptr;
  for (const TMenuItem& it : b.Menu.Items[0].SubItems)
    if (it.Caption == "fill") fill = &it;
  ASSERT_NE(fill, nullptr);
  const TMenuAction* a = b.ActionOf(fill->Tag);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Handler, TMenuHandler::ClipFile);
  // The caption loses the extension, but the action keeps the full path with the extension's
  // original case, which a case-sensitive file system needs to find the file.
  EXPECT_EQ(a->Text, Root + "Drums/fill.XCLIP");
}

// Nested folders without clips vanish as a whole, and a folder that does not exist is treated like
// an empty one instead of failing.
TEST_F(ClipFolder, MissingOrEmptyFoldersGiveNoItems) {
  std::filesystem::create_directories(Root + "OnlyEmpty/Inner");
  TMenuBuild b;
  EXPECT_TRUE(BuildClipFileMenu(b, Root + "OnlyEmpty").empty());
  EXPECT_TRUE(BuildClipFileMenu(b, Root + "missing/").empty());
  EXPECT_TRUE(BuildClipFileMenu(b, "").empty());
  // The three calls share one build, so this also shows that none of them left an action
  // registered without an item.
  EXPECT_TRUE(b.Actions.empty());
}

}  // namespace
