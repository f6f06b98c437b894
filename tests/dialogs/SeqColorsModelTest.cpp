// The colour scheme editor's model: border options, pen modes, entries and
// the theme presets (names, refused deletes, byte-exact reload).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "dialogs/SeqColorsModel.h"
#include "ui/SeqTheme.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own theme folder and removes the whole tree when the test ends, even after a
// failed ASSERT. The process id in the name keeps test programs that run at the same time apart.
struct TThemeDirs {
  fs::path Root = fs::temp_directory_path() / ("zarvo_seqcolors_" + std::to_string(::getpid()));
  // Built from Root, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path Themes = Root / "SeqTheme";
  TThemeDirs() { fs::create_directories(Themes); }
  ~TThemeDirs() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
};

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so callers that compare two files must
  // also check that one is not empty.
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The temporary stream closes at the end of the statement, so the file is complete when this
// returns.
void Touch(const fs::path& p) { std::ofstream(p, std::ios::binary) << "SqTm"; }

}  // namespace

TEST(SeqColorsModel, BorderOptionsShowAndStoreSignedPercentages) {
  const auto& items = BorderOptionItems();
  // One "Use Colors" entry, then 15 positive and 15 negative steps of 0.05.
  ASSERT_EQ(items.size(), 31u);
  EXPECT_EQ(items[0], "Use Colors");
  EXPECT_EQ(items[1], "0.05");
  EXPECT_EQ(items[15], "0.75");
  EXPECT_EQ(items[16], "-0.05");
  EXPECT_EQ(items[30], "-0.75");
  // The theme stores whole percentages and the list shows fractions: -25 is "-0.25", and 10 is
  // "0.1" without a trailing zero. Each pair is checked both ways.
  struct Case {
    int percent;
    const char* text;
  } cases[] = {{-25, "-0.25"}, {25, "0.25"}, {0, "Use Colors"}, {10, "0.1"}, {-75, "-0.75"}};
  for (const Case& c : cases) {
    EXPECT_EQ(BorderOptionText(c.percent), c.text) << c.percent;
    EXPECT_EQ(BorderOptionPercent(c.text), c.percent) << c.text;
  }
  // Widths outside the list are held to its ends: 9 gives the last index, 5, and -3 gives 0.
  EXPECT_EQ(BorderWidthIndex(9), 5);
  EXPECT_EQ(BorderWidthIndex(-3), 0);
}

TEST(SeqColorsModel, EntriesAreUniqueAndBoundToTheirKind) {
  std::set<std::string> names;
  int fonts = 0, borders = 0, pens = 0;
  for (const TSeqColorEntry& e : SeqColorEntries()) {
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // is found.
    EXPECT_TRUE(names.insert(e.Name).second) << e.Name;
    EXPECT_TRUE(e.Page >= 1 && e.Page <= 7) << e.Name;
    fonts += e.Kind == TSeqColorKind::Font;
    borders += e.Kind == TSeqColorKind::BorderOpt;
    pens += e.Kind == TSeqColorKind::PenMode;
  }
  EXPECT_EQ(fonts, 16);
  EXPECT_EQ(borders, 14);
  EXPECT_EQ(pens, 2);
  EXPECT_EQ(PenModeItems().size(), 17u);
  EXPECT_EQ(PenModeItems()[0], "INVERT");
  EXPECT_EQ(PenModeItems()[16], "WHITE");

  // A value written through an entry is the theme's own field; the inverted box shows the opposite.
  TSeqTheme theme("");
  const TSeqColorEntry* bg = FindSeqColorEntry("cmbxTracksBG");
  ASSERT_NE(bg, nullptr);
  SetSeqColorEntryValue(theme, *bg, 0x123456);
  EXPECT_EQ(theme.TracksBg, 0x123456u);
  const TSeqColorEntry* off = FindSeqColorEntry("cbxNoGradients");
  ASSERT_NE(off, nullptr);
  theme.GradientsOn = true;
  // The theme holds "gradients on" while the box says "no gradients", so true must show as 0.
  EXPECT_EQ(SeqColorEntryValue(theme, *off), 0);
  const TSeqColorEntry* text = FindSeqColorEntry("cmbxTracksCmdText");
  ASSERT_NE(text, nullptr);
  SetSeqColorEntryValue(theme, *text, 0x0000FF);
  // This entry has no plain colour field behind it: the value must arrive in the font's colour.
  EXPECT_EQ(theme.TracksCmdFont.Color(), 0x0000FFu);
}

TEST(SeqColorsModel, PresetNamesBecomeValidFileNamesAndEmptyIsRefused) {
  TThemeDirs dirs;
  TSeqTheme theme("");
  std::string error;
  // The outer blanks are trimmed and "/" and ":" each become "_", while the inner blank stays: "
  // a/b: c " is saved as "a_b_ c.sqt".
  ASSERT_TRUE(SaveSeqThemePreset(theme, dirs.Themes.string(), "  a/b: c ", error)) << error;
  EXPECT_TRUE(fs::exists(dirs.Themes / "a_b_ c.sqt"));
  EXPECT_EQ(ListSeqThemePresets(dirs.Themes.string()), std::vector<std::string>{"a_b_ c"});

  EXPECT_FALSE(SaveSeqThemePreset(theme, dirs.Themes.string(), "   ", error));
  EXPECT_FALSE(error.empty());
  // A blank name that got through would leave a file made of the extension alone.
  EXPECT_FALSE(fs::exists(dirs.Themes / ".sqt"));
  EXPECT_EQ(SeqThemePresetFile(dirs.Themes.string(), ""), "");
}

TEST(SeqColorsModel, DeleteStaysInsideTheThemeFolder) {
  TThemeDirs dirs;
  // It lies one level above the theme folder, exactly where "../x" plus ".sqt" would lead.
  const fs::path outside = dirs.Root / "x.sqt";
  Touch(outside);
  // A name that climbs out of the folder names a file inside it instead.
  EXPECT_FALSE(DeleteSeqThemePreset(dirs.Themes.string(), "../x"));
  EXPECT_TRUE(fs::exists(outside));
  // A preset that is a link to a file elsewhere is not followed.
  fs::create_symlink(outside, dirs.Themes / "link.sqt");
  EXPECT_FALSE(DeleteSeqThemePreset(dirs.Themes.string(), "link"));
  EXPECT_TRUE(fs::exists(outside));
  // A missing preset deletes nothing; a real one goes.
  EXPECT_FALSE(DeleteSeqThemePreset(dirs.Themes.string(), "none"));
  EXPECT_FALSE(DeleteSeqThemePreset(dirs.Themes.string(), ""));
  Touch(dirs.Themes / "mine.sqt");
  // The name is trimmed here as it is on saving, so " mine " finds "mine.sqt".
  EXPECT_TRUE(DeleteSeqThemePreset(dirs.Themes.string(), " mine "));
  EXPECT_FALSE(fs::exists(dirs.Themes / "mine.sqt"));
}

TEST(SeqColorsModel, PresetSaveLoadSaveIsByteIdentical) {
  TThemeDirs dirs;
  TSeqTheme theme("");
  // The values include a zero, negative amounts, a switched-off flag and a changed font, so
  // different kinds of field take part in the round trip.
  theme.TracksBg = 0x102030;
  theme.SelMode = 7;
  theme.ClipsLinkBorder = 0;
  theme.QCButtonBorderOpt = -25;
  theme.AlternateAmt = -40;
  theme.GradientsOn = false;
  theme.ClipsFont.SetName("DejaVu Sans");
  theme.ClipsFont.SetSize(11);
  theme.ClipsFont.SetColor(0x00FF00);
  std::string error;
  ASSERT_TRUE(SaveSeqThemePreset(theme, dirs.Themes.string(), "one", error)) << error;
  TSeqTheme loaded("");
  ASSERT_GT(loaded.LoadFromFile((dirs.Themes / "one.sqt").string()), 0);
  EXPECT_EQ(loaded.TracksBg, 0x102030u);
  EXPECT_EQ(loaded.QCButtonBorderOpt, -25);
  ASSERT_TRUE(SaveSeqThemePreset(loaded, dirs.Themes.string(), "two", error)) << error;
  const std::string a = ReadAll(dirs.Themes / "one.sqt");
  // Two unreadable files would both read as empty and compare equal, so this check gives the next
  // one its meaning.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, ReadAll(dirs.Themes / "two.sqt"));
}
