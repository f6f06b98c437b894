/*
 * Checks the process-wide settings file, the per-file accessors, the signed record files and the
 * text lists, mostly by writing through one way and reading back through another. One global file
 * is open at a time, shared by all ReadGlobal and WriteGlobal calls, so a test opens its own in a
 * temporary folder, whose destructor closes it again. A separate TIniFile on the same path shows
 * what has really reached the disk. Failures are provoked by a missing folder or a file size
 * limit, and their messages are collected by ScopedHeadlessUi.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <iterator>

#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;

namespace {

// Temporary folder for one test. The destructor closes the global file before it removes the
// folder, because the close may still write and waits for a write behind. Declare it first in a
// test, so that it is destroyed last.
struct TGlobalSettingsTempDir {
  fs::path Path;
  TGlobalSettingsTempDir() {
    // mkdtemp replaces the X letters in place, so this must be a writable array and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/zarvo-settings-XXXXXX";
    Path = mkdtemp(tmpl);
  }
  ~TGlobalSettingsTempDir() {
    CloseGlobalIni();
    fs::remove_all(Path);
  }
  std::string File(const char* n) const { return (Path / n).string(); }
};

using filefaults::Slurp;
using filefaults::Spit;

}  // namespace

TEST(GlobalSettings, WithoutFileReadsDefaultsAndDropsWrites) {
  // An earlier test may have left a file open; closing with none open does no harm.
  CloseGlobalIni();
  WriteGlobalInt("GLOBAL", "X", 5);
  // The 5 written above went nowhere, so the default 9 comes back.
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "X", 9), 9);
  EXPECT_EQ(ReadGlobalString("A", "B", "def"), "def");
  EXPECT_TRUE(ReadGlobalBool("A", "B", true));
}

TEST(GlobalSettings, RoundTripFlushesEveryWrite) {
  TGlobalSettingsTempDir d;
  std::string f = d.File("Zarvo_L.ini");
  OpenGlobalIni(f);
  WriteGlobalInt("GLOBAL", "AUDIOCLIPBUFLEN", 2048);
  WriteGlobalBool("Options", "DebugLog", true);
  // The value holds an equals sign itself; only the first one on the line divides key from value.
  WriteGlobalString("Options", "Name", "Grüße = x");
  // Already on disk before close: a crash loses nothing.
  TIniFile disk(f);
  EXPECT_EQ(disk.ReadInteger("global", "audioclipbuflen", 0), 2048);
  // A bool is stored as the text "1".
  EXPECT_EQ(disk.ReadString("OPTIONS", "DEBUGLOG", ""), "1");
  CloseGlobalIni();
  OpenGlobalIni(f);
  EXPECT_EQ(ReadGlobalInt("Global", "AudioClipBufLen", 0), 2048);
  EXPECT_TRUE(ReadGlobalBool("OPTIONS", "debuglog", false));
  EXPECT_EQ(ReadGlobalString("options", "name", ""), "Grüße = x");
}

// A window's place is written on a thread of its own; a write at once in
// between is not undone by the older text, and the close waits for it.
TEST(GlobalSettings, WritesBehindReachTheDiskAndNeverReplaceANewerText) {
  TGlobalSettingsTempDir d;
  const std::string f = d.File("Zarvo_L.ini");
  OpenGlobalIni(f);
  for (int i = 0; i < 20; ++i) {
    // Each round puts a write behind next to a write at once. Were an older text written last, the
    // file would end with a Mixer value below 19 or without the final amp of 100.
    WriteGlobalStringBehind("WINDOWPLACES", "Mixer", std::to_string(i) + ",0,350,330");
    WriteGlobalInt("GLOBAL", "MASTEROUTPUTAMP", i);
  }
  WriteGlobalStringBehind("WINDOWPLACES", "Rack", "1,2,3,4");
  WriteGlobalInt("GLOBAL", "MASTEROUTPUTAMP", 100);
  // Without this wait the Rack entry might not be on disk yet when the file is read below.
  WaitForGlobalIniWrites();
  TIniFile disk(f);
  EXPECT_EQ(disk.ReadString("WINDOWPLACES", "Mixer", ""), "19,0,350,330");
  EXPECT_EQ(disk.ReadInteger("GLOBAL", "MASTEROUTPUTAMP", -1), 100);
  EXPECT_EQ(disk.ReadString("WINDOWPLACES", "Rack", ""), "1,2,3,4");
  // No wait this time: the close alone has to bring this entry to the disk.
  WriteGlobalStringBehind("WINDOWPLACES", "Tempo", "5,6,7,8");
  CloseGlobalIni();
  EXPECT_EQ(TIniFile(f).ReadString("WINDOWPLACES", "Tempo", ""), "5,6,7,8");
}

// A write behind that failed is not lost in silence: the close writes the
// file again and the user hears why it could not.
TEST(GlobalSettings, AFailedWriteBehindIsReportedWhenTheFileIsWrittenNext) {
  TGlobalSettingsTempDir d;
  // The folder "gone" is never made, so every write of this file fails.
  const std::string f = d.File("gone/Zarvo_L.ini");
  ScopedHeadlessUi ui;
  OpenGlobalIni(f);
  WriteGlobalStringBehind("WINDOWPLACES", "Mixer", "1,2,3,4");
  WaitForGlobalIniWrites();
  // The failed write behind has shown no message so far; it is the close that reports it.
  EXPECT_TRUE(ui->Texts(HeadlessUiServices::TCallKind::Error).empty());
  CloseGlobalIni();
  const auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(f), std::string::npos) << errors[0];
}

// A process forked while a write behind is under way (the tests' children,
// a helper program's start) writes its own, and waits for nothing of its
// parent's.
TEST(GlobalSettings, AChildForkedDuringAWriteBehindWritesItsOwn) {
  TGlobalSettingsTempDir d;
  const std::string f = d.File("Zarvo_L.ini");
  OpenGlobalIni(f);
  for (int i = 0; i < 5; ++i) {
    WriteGlobalStringBehind("WINDOWPLACES", "Mixer", std::to_string(i) + ",2,3,4");
    // A fork copies only the calling thread. The parent's writing thread does not exist in the
    // child, so a child that waited for it would hang. The text returned by the lambda comes back
    // here as the answer.
    const std::string answer = filefaults::RunInChild([&] {
      const std::string own = d.File("child.ini");
      // Opens a second file while the parent's is still open in the copied state, and must not
      // wait for the parent's write.
      OpenGlobalIni(own);
      WriteGlobalStringBehind("WINDOWPLACES", "Rack", std::to_string(i) + ",6,7,8");
      CloseGlobalIni();
      return TIniFile(own).ReadString("WINDOWPLACES", "Rack", "");
    });
    EXPECT_EQ(answer, std::to_string(i) + ",6,7,8");
  }
  CloseGlobalIni();
  EXPECT_EQ(TIniFile(f).ReadString("WINDOWPLACES", "Mixer", ""), "4,2,3,4");
}

TEST(GlobalSettings, BadValuesGiveDefaultsAndGarbageLinesAreCounted) {
  TGlobalSettingsTempDir d;
  std::string f = d.File("Zarvo_L.ini");
  // Four lines are bad: the junk before the first section, the binary one, the header without its
  // bracket, and E=7, which then belongs to no section. A=abc is a proper line with a value that
  // is no number, so it is not counted.
  Spit(f, "junk before any section\n[GLOBAL]\nA=abc\nB= 42 \nC=$10\nD=99999999999\n\x01\x02 binary\n[broken\nE=7\n"
          "[Opt]\nFlag=yes\nOn=1\n");
  OpenGlobalIni(f);
  EXPECT_EQ(GlobalIniBadLineCount(), 4);
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "A", 3), 3);
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "B", 3), 42);
  // A dollar sign marks a hex number: $10 is 16.
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "C", 3), 16);
  // 99999999999 does not fit 32 bits, so the default is taken and not a wrapped number.
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "D", 3), 3);
  EXPECT_EQ(ReadGlobalInt("GLOBAL", "E", 3), 3);  // under a broken header
  EXPECT_FALSE(ReadGlobalBool("Opt", "Flag", false));
  EXPECT_TRUE(ReadGlobalBool("Opt", "On", false));
}

TEST(GlobalSettings, LongTextsAreCutAndReopenWritesTheFirstFile) {
  TGlobalSettingsTempDir d;
  std::string a = d.File("a.ini"), b = d.File("b.ini");
  OpenGlobalIni(a);
  WriteGlobalString("S", "K", std::string(300, 'x'));
  // Texts are cut to 255 bytes.
  EXPECT_EQ(ReadGlobalString("S", "K", "").size(), 255u);
  // Opening another file finishes the first one; its values do not carry over, so S/K is unset in
  // b.
  OpenGlobalIni(b);
  EXPECT_EQ(ReadGlobalString("S", "K", "none"), "none");
  EXPECT_NE(Slurp(a).find(std::string(255, 'x')), std::string::npos);
}

TEST(GlobalSettings, PerFileIntAccessors) {
  TGlobalSettingsTempDir d;
  std::string f = d.File("envScopeSettings.env");
  // These accessors name their file on each call and need no global file. A missing file gives the
  // default, and the write below creates it.
  EXPECT_EQ(ReadIniFileInt(f, "SCOPE", "Zoom", 4), 4);
  WriteIniFileInt(f, "SCOPE", "Zoom", 8);
  EXPECT_EQ(ReadIniFileInt(f, "scope", "zoom", 4), 8);
}

TEST(GlobalSettings, RecordFileWithWrongSignatureIsKept) {
  TGlobalSettingsTempDir d;
  std::string f = d.File("envAuthor.env");
  std::string body;
  EXPECT_FALSE(ReadSettingsRecordFile(f, "DEFAUTHR", body));
  Spit(f, "NOTRIGHTxxxx");
  EXPECT_FALSE(ReadSettingsRecordFile(f, "DEFAUTHR", body));
  ASSERT_TRUE(fs::exists(f));
  // All 12 bytes are still there: a file with a foreign signature is refused but neither emptied
  // nor deleted.
  EXPECT_EQ(fs::file_size(f), 12u);
  Spit(f, "DEF");  // shorter than a signature
  EXPECT_FALSE(ReadSettingsRecordFile(f, "DEFAUTHR", body));
  EXPECT_TRUE(fs::exists(f));
  // The length 6 is explicit because the body holds a NUL, which would otherwise end it after
  // "3.03".
  ASSERT_TRUE(WriteSettingsRecordFile(f, "DEFAUTHR", std::string("3.03\0\1", 6)));
  ASSERT_TRUE(ReadSettingsRecordFile(f, "DEFAUTHR", body));
  // The body comes back without the signature in front.
  EXPECT_EQ(body, std::string("3.03\0\1", 6));
}

TEST(GlobalSettings, TextListsRoundTrip) {
  TGlobalSettingsTempDir d;
  std::string f = d.File("envVstPath.pth");
  std::vector<std::string> l;
  EXPECT_FALSE(LoadTextList(f, l));
  ASSERT_TRUE(SaveTextList(f, {"/a b/c", "/d"}));
  // Adds Windows line ends; /e must come back without a carriage return, and no empty entry may
  // appear.
  Spit(f, Slurp(f) + "\r\n/e\r\n");
  ASSERT_TRUE(LoadTextList(f, l));
  EXPECT_EQ(l, (std::vector<std::string>{"/a b/c", "/d", "/e"}));
}


// A full disk stops the settings writes: the user hears of it once, with the
// file and the reason, and the file keeps its last good contents.
TEST(GlobalSettings, FailedWritesAreReportedOnceWithFileAndReason) {
  TGlobalSettingsTempDir d;
  std::string file = d.File("Zarvo_L.ini");
  Spit(file, "[GLOBAL]\nKept=1\n");
  std::string answer = filefaults::RunWithFileSizeLimit(2048, [&] {
    ScopedHeadlessUi ui;
    OpenGlobalIni(file);
    // Each key adds 46 or 47 bytes, so about 43 of them fit into 2048 bytes. Every later write
    // fails as well, yet just one message may appear.
    for (int i = 0; i < 200; ++i) WriteGlobalString("GLOBAL", "Key" + std::to_string(i), std::string(40, 'v'));
    auto errors = ui->Texts(HeadlessUiServices::TCallKind::Error);
    // The answer is the number of messages followed by their texts, so "1|" at its start means
    // exactly one.
    std::string r = std::to_string(errors.size());
    for (const auto& e : errors) r += "|" + e;
    return r;
  });
  EXPECT_EQ(answer.substr(0, 2), "1|") << answer;
  EXPECT_NE(answer.find(file), std::string::npos) << answer;
  // EFBIG is the error a write gets when it passes the file size limit.
  EXPECT_NE(answer.find(std::strerror(EFBIG)), std::string::npos) << answer;
  TIniFile back(file);
  EXPECT_EQ(back.ReadInteger("GLOBAL", "Kept", 0), 1);
  EXPECT_LE(fs::file_size(file), 2048u);
}

TEST(GlobalSettings, LinkedSettingsFileStaysALink) {
  TGlobalSettingsTempDir d;
  Spit(d.File("real.env"), "[A]\nB=1\n");
  ::chmod(d.File("real.env").c_str(), 0600);
  fs::create_symlink(d.File("real.env"), d.File("link.env"));
  // Renaming a new file over the link would leave a plain file in its place and real.env
  // unchanged. The write must reach the target and keep its 0600 mode.
  WriteIniFileInt(d.File("link.env"), "A", "B", 7);
  EXPECT_TRUE(fs::is_symlink(d.File("link.env")));
  EXPECT_EQ(ReadIniFileInt(d.File("real.env"), "A", "B", 0), 7);
  EXPECT_EQ(fs::status(d.File("real.env")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Found by fuzzing: "[\t\0]" named a section of blanks, written back as "[]",
// which reads as a bad line: its keys moved to no section on the next load.
TEST(GlobalSettings, HeaderOfBlanksIsABadLine) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/fuzz/blank-section-name.ini", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  TIniFile ini;
  ini.LoadFromText(text);
  for (const std::string& section : ini.ReadSections()) EXPECT_FALSE(section.empty());
  // Saving, loading and saving again must give the same text; a section that saves as "[]" would
  // break that.
  const std::string first = ini.SaveToText();
  TIniFile again;
  again.LoadFromText(first);
  EXPECT_EQ(again.SaveToText(), first);
  TIniFile plain;
  plain.LoadFromText("[ \t ]\nA=1\n[S]\nB=2\n");
  // Both the blank header and A=1 below it count, as the key has no section to go to.
  EXPECT_EQ(plain.BadLineCount(), 2);
  EXPECT_EQ(plain.ReadSections(), std::vector<std::string>{"S"});
}
