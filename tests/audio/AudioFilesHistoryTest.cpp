/*
 * Checks the audio file history as a list in memory, as a saved file and as a menu that leaves out
 * files no longer on disk.
 */
#include "audio/AudioFilesHistory.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace audiotest;

TEST(AudioFilesHistory, KeepsNewestWithoutCaseDuplicates) {
  TAudioFilesHistory h;
  for (int i = 0; i < 24; ++i) h.Add("/a/f" + std::to_string(i) + ".wav");
  ASSERT_EQ(h.Items.size(), 23u);
  EXPECT_EQ(h.Items.front(), "/a/f23.wav");
  EXPECT_EQ(h.Items.back(), "/a/f1.wav");
  h.Add("/A/F10.WAV");
  EXPECT_EQ(h.Items.front(), "/A/F10.WAV");
  // f10 differs only in case, so the new entry replaces it. That alone would leave 23 entries; 22
  // means one more entry goes as well.
  EXPECT_EQ(h.Items.size(), 22u);
  int changes = 0;
  h.OnChange = [&](TAudioFilesHistory*) { ++changes; };
  h.Add("x");
  EXPECT_EQ(changes, 0);  // Add does not announce
  h.DoChange();
  EXPECT_EQ(changes, 1);
}

TEST(AudioFilesHistory, FileRoundTripAndMenuSkipsMissingFiles) {
  TTempDir dir;
  const std::string hist = dir / "history.txt";
  TAudioFilesHistory empty;
  EXPECT_FALSE(empty.LoadFromFile(hist));
  EXPECT_TRUE(empty.Items.empty());
  const std::string a = dir / "a.wav", b = dir / "b.wav";
  WriteBytes(a, {1});
  WriteBytes(b, {1});
  AddToAudioHistory(a, hist);
  AddToAudioHistory(b, hist);
  auto menu = AudioHistoryMenuEntries(hist);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].Caption, "b.wav");
  EXPECT_EQ(menu[0].Hint, b);
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  EXPECT_TRUE(AudioHistoryMenuEntries(hist).empty());
  TAudioFilesHistory h;
  ASSERT_TRUE(h.LoadFromFile(hist));
  // Deleting the two files empties the menu but not the stored list, which stays newest first.
  EXPECT_EQ(h.Items, (std::vector<std::string>{b, a}));
  h.FoldersMode = true;
  h.Items = {dir.Path()};
  // In folders mode the caption is the whole path, not just its last part.
  ASSERT_EQ(h.MenuEntries().size(), 1u);
  EXPECT_EQ(h.MenuEntries()[0].Caption, dir.Path());
}
