/*
 * Pins down the small helpers for text, numbers, bits and files, then the searches that find a
 * file whose stored path no longer holds. The file tests work in a TProgramHome, a temporary
 * folder that goes away with the test. Tests of the program's own folders call InitPaths after
 * that and DoneDataFolderTreeUnit at the end. Where a search may ask the user, ScopedHeadlessUi
 * answers from a queue filled beforehand and records the questions.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgramHome.h"
#include "base/FileUtils.h"
#include "base/StoredPaths.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"

using TKind = HeadlessUiServices::TCallKind;

TEST(FileUtils, TextAndNumberRoutines) {
  EXPECT_EQ(FloatToStrTrimmed("0.00", 12.5), "12.5");
  // A whole number keeps its point here, while TrimNumberText below turns "7.000" into a bare "7".
  EXPECT_EQ(FloatToStrTrimmed("0.00", 3), "3.");
  struct {
    const char* In;
    const char* Out;
  } trims[] = {{"2.500", "2.5"}, {"7.000", "7"}, {"100", "100"}, {".", "0"}};
  for (auto t : trims) EXPECT_EQ(TrimNumberText(t.In), t.Out) << t.In;
  // The length 7 is given because a plain literal would end at the NUL. The text is cut there and
  // the blank in front goes too.
  EXPECT_EQ(TrimAtNul(std::string(" ab\0cd ", 7)), "ab");
  EXPECT_EQ(HexToInt("1F"), 31);
  EXPECT_EQ(HexToInt("  ff "), 255);
  // G is no hex digit and adds nothing, so only the 1 counts.
  EXPECT_EQ(HexToInt("G1"), 1);
  EXPECT_EQ(HexToInt("123456789"), static_cast<int32_t>(0x23456789 + 0x1));  // the 9th digit wraps onto bit 0
  EXPECT_EQ(MakeValidFileName("a/b:c?"), "a_b_c_");
  EXPECT_EQ(ExtractFileTitle("C:\\x\\song.take.cmc"), "song.take");
  EXPECT_EQ(ExtractFileTitle(""), "");
  EXPECT_EQ(ChangeFileExtension("C:\\x\\song.cmc", ".mid"), "C:\\x\\song.mid");
  EXPECT_EQ(ChangeFileExtension("/x/song.cmc", ".mid"), "/x/song.mid");
  EXPECT_EQ(ChangeFileExtension("song.cmc", ".mid"), "song.mid");
}

TEST(FileUtils, BitArrays) {
  uint8_t bits[2] = {0, 0};
  SetBit(9, true, bits);
  SetBit(0, true, bits);
  // Bit 9 is bit 1 of byte 1 (9 = 8 + 1, lowest bit first), hence the value 2.
  EXPECT_EQ(bits[1], 2);
  EXPECT_TRUE(TestBit(9, bits));
  SetBit(0, false, bits);
  EXPECT_EQ(bits[0], 0);
  uint8_t dst[1] = {0xFF};
  // Copies 3 bits from source bit 8 on: bits 8, 9 and 10 are 0, 1, 0. They replace the low three
  // bits of 0xFF and the upper five stay, which gives 11111010, or 0xFA.
  CopyBits(bits, dst, 8, 3);
  EXPECT_EQ(dst[0], 0xFA);
}

// Each call makes a file of its own at once, with the stem and suffix asked for.
TEST(FileUtils, NewTemporaryFilesAreMadeEachWithItsOwnName) {
  TProgramHome home;
  const std::string a = NewTemporaryFile(home.Path, "zarvo-t-", ".raw");
  const std::string b = NewTemporaryFile(home.Path, "zarvo-t-", ".raw");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  for (const std::string& f : {a, b}) {
    EXPECT_EQ(f.rfind(home.Path + "zarvo-t-", 0), 0u) << f;
    EXPECT_EQ(f.substr(f.size() - 4), ".raw") << f;
    EXPECT_TRUE(std::filesystem::is_regular_file(f)) << f;
    EXPECT_EQ(FileSizeOf(f), 0) << f;
  }
  // A missing folder is not created; the empty name tells the caller that no file was made.
  EXPECT_EQ(NewTemporaryFile(home.Path + "missing/", "zarvo-t-", ".raw"), "");
}

TEST(FileUtils, UniqueNamesSizesAndDeleting) {
  TProgramHome home;
  home.Write("Take1.wav", "abc");
  // Take1.wav is taken, so the count moves on to 2.
  EXPECT_EQ(UniqueFileName("Take", home.Path, ".wav"), home.Path + "Take2.wav");
  EXPECT_EQ(UniqueFileName("Take", home.Path + "missing/", ".wav"), "AName.wav");
  EXPECT_EQ(FileSizeOf(home.Path + "Take1.wav"), 3);
  // A missing file has size 0, just like an empty one, so the size alone cannot tell them apart.
  EXPECT_EQ(FileSizeOf(home.Path + "none"), 0);
  home.Write("sub/keep.txt", "x");
  home.Write(".hidden/x", "x");
  std::vector<std::string> subs;
  ListSubFolders(subs, home.Path);
  // The list holds bare names without the path, and leaves out the folder whose name starts with a
  // dot.
  EXPECT_EQ(subs, std::vector<std::string>{"sub"});
  DeleteMatchingFiles(home.Path, "*.*");
  EXPECT_FALSE(home.Exists("Take1.wav"));
  // The pattern reaches only the files directly in the folder; those in subfolders stay.
  EXPECT_TRUE(home.Exists("sub/keep.txt"));
}

TEST(FileUtils, LocateFileSearchesSubfoldersDepthFirst) {
  TProgramHome home;
  home.Write("a/b/kick.wav", "x");
  // Only the file name of the lost path counts; its old folder need not exist. Without a hit the
  // path comes back unchanged.
  EXPECT_EQ(LocateFile("/gone/kick.wav", home.Path), home.Path + "a/b/kick.wav");
  EXPECT_EQ(LocateFile("/gone/snare.wav", home.Path), "/gone/snare.wav");
  // A link loop does not hang the search.
  std::filesystem::create_directory_symlink(home.Path + "a", home.Path + "a/b/loop");
  EXPECT_EQ(LocateFile("/gone/none.wav", home.Path), "/gone/none.wav");
  // No folder is no search: not the current folder, wherever the program was started.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(home.Path);
  EXPECT_EQ(LocateFile("/gone/kick.wav", ""), "/gone/kick.wav");
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(was);
}

TEST(FileUtils, MissingFileSearch) {
  TProgramHome home;
  InitPaths();
  home.Write("Waves/Drums/Kick.wav", "x");
  ScopedHeadlessUi ui;
  // Nested folders: the inner one is covered by the outer and not searched twice.
  std::vector<std::string> folders{home.Path + "Waves/", home.Path + "Waves/Drums/"};
  // The name is cut from a Windows path and compared without case; the result has the spelling
  // found on disk.
  EXPECT_EQ(LocateMissingFile("C:\\Old Place\\Samples\\kick.WAV", &folders, false), home.Path + "Waves/Drums/Kick.wav");
  EXPECT_EQ(ui->Count(TKind::FoundFiles), 0u);

  // Several hits: the user picks one in the found-files dialog.
  home.Write("Waves/Bass/kick.wav", "y");
  home.Write("Other/KICK.wav", "z");
  // Other/ is listed twice but gives one hit, so the dialog below shows two files and not three.
  std::vector<std::string> two{home.Path + "Waves/Bass/", home.Path + "Other/", home.Path + "Other/"};
  ui->QueueText(home.Path + "Other/KICK.wav");
  EXPECT_EQ(LocateMissingFile("D:\\kick.wav", &two, false), home.Path + "Other/KICK.wav");
  EXPECT_EQ(ui->Texts(TKind::FoundFiles),
            std::vector<std::string>{home.Path + "Waves/Bass/kick.wav|" + home.Path + "Other/KICK.wav"});
  // The queued answer was used up by the call before, and an empty queue counts as a cancelled
  // dialog.
  EXPECT_EQ(LocateMissingFile("D:\\kick.wav", &two, false), "");  // cancelled

  // Found nowhere: the user is asked and may pick the file by hand.
  ui->QueueYesNo(true);
  ui->QueueText(home.Path + "Other/KICK.wav");
  std::vector<std::string> none{home.Path + "Midi/"};
  EXPECT_EQ(LocateMissingFile("C:\\x\\snare.wav", &none, true), home.Path + "Other/KICK.wav");
  auto asked = ui->Texts(TKind::Confirm);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "The system needed file snare.wav but it did not exist in any of the program folders.\r\n Would you like to "
            "try to find it yourself ?");
  ui->QueueYesNo(false);
  EXPECT_EQ(LocateMissingFile("C:\\x\\snare.wav", &none, true), "");
  DoneDataFolderTreeUnit();
}

TEST(StoredPaths, WindowsPathsAreConvertedAndFoundWithoutCase) {
  TProgramHome home;
  InitPaths();
  home.Write("SamplerBanks/Piano/Grand.sf2", "x");
  EXPECT_EQ(StoredPathToLocal("C:\\Songs\\Kick.WAV"), "/Songs/Kick.WAV");
  EXPECT_EQ(StoredPathToLocal("/already/local"), "/already/local");
  // A drive letter without a slash after it still gives a path from the root.
  EXPECT_EQ(StoredPathToLocal("d:song.mid"), "/song.mid");
  // Folder names are matched without case as well, not just the file name.
  EXPECT_EQ(FindFileIgnoringCase(home.Path + "samplerbanks/PIANO/grand.SF2"), home.Path + "SamplerBanks/Piano/Grand.sf2");
  EXPECT_EQ(FindFileIgnoringCase(home.Path + "samplerbanks/none.sf2"), "");
  // A path of another machine finds the same file below our data root.
  EXPECT_EQ(ResolveStoredPath("C:\\Program Files\\Zarvo\\Samplerbanks\\piano\\GRAND.sf2"),
            home.Path + "SamplerBanks/Piano/Grand.sf2");
  EXPECT_EQ(ResolveStoredPath("C:\\Program Files\\Zarvo\\Waves\\gone.wav"), "");
  DoneDataFolderTreeUnit();
}
