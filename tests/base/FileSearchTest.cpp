/*
 * Checks helpers that split paths, create folders and list names by pattern. Path parts are tested
 * on plain strings with both slash styles; the other tests work in a temporary folder that its
 * destructor removes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/FileSearch.h"

namespace fs = std::filesystem;

namespace {
struct TTempDir {
  std::string Path;
  TTempDir() {
    char tmpl[] = "/tmp/zarvo-fs-XXXXXX";
    Path = mkdtemp(tmpl);
  }
  ~TTempDir() { fs::remove_all(Path); }
  void Touch(const std::string& rel) const { std::ofstream(Path + "/" + rel) << "x"; }
};
}  // namespace

TEST(FileSearch, PathParts) {
  // With no match the result is the length of the string, not -1.
  EXPECT_EQ(LastPosOfAny("abc", "x"), 3);
  EXPECT_EQ(LastPosOfAny("", "x"), 0);
  EXPECT_EQ(FolderPartOf("song.mid"), "song.mid");
  EXPECT_EQ(FolderPartOf("C:song.mid"), "C:");
  EXPECT_EQ(FolderPartOf("/a/b/song.mid"), "/a/b/");
  EXPECT_EQ(ExtensionOf("song.mid"), "mid");
  // Extensions are cut to three characters.
  EXPECT_EQ(ExtensionOf("photo.jpeg"), "jpe");
  EXPECT_EQ(ExtensionOf("noext"), "");
  EXPECT_EQ(ExtensionOf("/x.y/.hidden"), "");
  EXPECT_EQ(ExtractFolderOf("C:\\Songs\\song.mid"), "song");
  EXPECT_EQ(ExtractFolderOf("/Songs/"), "");
  EXPECT_EQ(TailOfPath("C:\\a\\b\\c.txt", 2), "b\\c.txt");
  EXPECT_EQ(TailOfPath("a\\b", 1), "b");
  // The number counts separators from the end, and asking for more than the path has throws.
  EXPECT_THROW(TailOfPath("a\\b", 2), std::runtime_error);
  EXPECT_THROW(TailOfPath("/a/b", 0), std::runtime_error);
  EXPECT_EQ(FolderFileName("/Export/Mix", "wav"), "/Export/Mix/Mix.wav");
  EXPECT_EQ(FolderFileName("/Export/", "wav"), "/Export/.wav");
  EXPECT_EQ(FolderFileName("", "wav"), ".wav");
}

TEST(FileSearch, ForceFolderPathRefusesRelativePaths) {
  TTempDir d;
  EXPECT_FALSE(ForceFolderPath(""));
  EXPECT_FALSE(ForceFolderPath("Work/Wave"));
  EXPECT_FALSE(fs::exists("Work/Wave"));
  EXPECT_TRUE(ForceFolderPath(d.Path + "/a/b/c"));
  EXPECT_TRUE(IsExistingFolder(d.Path + "/a/b/c"));
  d.Touch("file");
  // A regular file stands where a folder is needed, so the path cannot be created.
  EXPECT_FALSE(ForceFolderPath(d.Path + "/file/sub"));
  EXPECT_FALSE(IsExistingFolder(d.Path + "/file"));
}

TEST(FileSearch, ListingAndCounting) {
  TTempDir d;
  for (auto n : {"a.xclip", "B.XCLIP", "c.wav"}) d.Touch(n);
  fs::create_directory(d.Path + "/sub");
  std::vector<std::string> list{"keep1", "keep2"};
  // CountFolderNames appends to the list and returns the number added, while ListFolderNames below
  // replaces what the list held.
  EXPECT_EQ(CountFolderNames(list, d.Path, "*.xclip"), 2);
  EXPECT_EQ(list.size(), 4u);
  ListFolderNames(d.Path + "/", "*.wav", list);
  EXPECT_EQ(list, std::vector<std::string>{"c.wav"});
  ListFolderNames(d.Path + "/missing/", "*", list);
  EXPECT_TRUE(list.empty());
  std::vector<std::string> noExt;
  ForEachLineOfFile(noExt, d.Path + "/*.");
  // Directory order is not fixed, so the names are sorted before comparing. The pattern "*." picks
  // names without an extension, which includes the two dot entries.
  std::sort(noExt.begin(), noExt.end());
  EXPECT_EQ(noExt, (std::vector<std::string>{".", "..", "sub"}));
}
