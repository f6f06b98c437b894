/*
 * Splits component paths into names, turns raw language-file values into display text and reads
 * texts through a localizer, comparing each result with a fixed expectation. The path and value
 * tests call free functions and need no setup. The reading test keeps one localizer and loads one
 * source after another into it, so each group of checks depends on the load before it. The file
 * name test works in a temporary program folder, because the answer depends on what is on disk.
 */
#include <gtest/gtest.h>

#include "../base/ProgramHome.h"
#include "app/Localizer.h"

TEST(Localizer, PathsSplitIntoNamesWithIndices) {
  const struct {
    const char* Path;
    std::vector<TComponentPathName> Names;
  } cases[] = {
      {"Caption", {{"Caption", false, 0}}},
      {"mnuFile.Caption", {{"mnuFile", false, 0}, {"Caption", false, 0}}},
      {"mnuFile:Caption", {{"mnuFile", false, 0}, {"Caption", false, 0}}},
      {"Memo1.Lines[2]", {{"Memo1", false, 0}, {"Lines", true, 2}}},
      {"List1:Columns[0].Caption", {{"List1", false, 0}, {"Columns", true, 0}, {"Caption", false, 0}}},
      // Letters between the brackets: the name stays whole and is not indexed.
      {"Memo1.Lines[ab]", {{"Memo1", false, 0}, {"Lines[ab]", false, 0}}},
      {"Memo1.Lines[", {{"Memo1", false, 0}, {"Lines[", false, 0}}},
  };
  for (const auto& c : cases) {
    auto names = ParseComponentPath(c.Path);
    // Ends the test on a size mismatch, since the loop below indexes both vectors with the same i.
    ASSERT_EQ(names.size(), c.Names.size()) << c.Path;
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(names[i].Name, c.Names[i].Name) << c.Path;
      EXPECT_EQ(names[i].Indexed, c.Names[i].Indexed) << c.Path;
      EXPECT_EQ(names[i].Index, c.Names[i].Index) << c.Path;
    }
  }
}

TEST(Localizer, BackslashNBreaksTheLine) {
  // Just the pair backslash and n is replaced. A lone backslash at the end and the one before the
  // t of temp stay as they are.
  const struct {
    const char* Raw;
    const char* Shown;
  } cases[] = {{"zwei\\nWorte", "zwei\nWorte"}, {"a\\n\\nb", "a\n\nb"}, {"end\\", "end\\"}, {"c:\\temp", "c:\\temp"}};
  for (const auto& c : cases) EXPECT_EQ(LanguageValueText(c.Raw), c.Shown) << c.Raw;
}

TEST(Localizer, TextsComeFromTheFileElseTheirDefaults) {
  TFspLocalizer l;
  EXPECT_EQ(l.ReadString("Common", "STR_OPEN_PROJECT", "Open Project"), "Open Project");
  l.LoadLanguageFile(std::string(ZARVO_TEST_DATA) + "/app/Zarvo_German.lng");
  ASSERT_TRUE(l.IsOpen());
  // The literal is cut after \xb6 because a hex escape takes in every hex digit that follows, and
  // the f of "ffnen" is one.
  EXPECT_EQ(l.ReadString("Common", "STR_OPEN_PROJECT", "Open Project"), "Projekt \xc3\xb6" "ffnen");
  EXPECT_EQ(l.ReadString("Common", "STR_SAVE_AS", "Save As ..."), "Save As ...");
  auto values = l.SectionValues("MainForm");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].first, "Caption");
  EXPECT_EQ(values[2].first, "mnuFile:miExit.Caption");
  // A file written in Windows-1252 reads as the same text.
  l.LoadLanguageText("[Common]\r\nSTR_OPEN_PROJECT=Projekt \xf6" "ffnen\\njetzt\r\n");
  // ReadString hands back the raw value with backslash and n as two characters; SectionValues
  // below has turned them into a line break.
  EXPECT_EQ(l.ReadString("Common", "STR_OPEN_PROJECT", ""), "Projekt \xc3\xb6" "ffnen\\njetzt");
  EXPECT_EQ(l.SectionValues("Common")[0].second, "Projekt \xc3\xb6" "ffnen\njetzt");
  // A missing file opens empty: every text its default.
  l.LoadLanguageFile("/nonexistent/Zarvo_German.lng");
  EXPECT_TRUE(l.IsOpen());
  EXPECT_EQ(l.ReadString("Common", "STR_OPEN_PROJECT", "Open Project"), "Open Project");
}

TEST(Localizer, LanguageFileLivesInTheProgramFoldersSystemFolder) {
  TProgramHome home;
  EXPECT_EQ(LanguageFileName(home.Path, "German"), home.Path + "System/Zarvo_German.lng");
  home.Write("system/zarvo_german.LNG", "[MainForm]\n");
  // With a file present whose name differs in letter case, the spelling found on disk comes back
  // instead of the built one.
  EXPECT_EQ(LanguageFileName(home.Path, "German"), home.Path + "system/zarvo_german.LNG");
  EXPECT_EQ(LanguageFileName("", "German"), "");
}
