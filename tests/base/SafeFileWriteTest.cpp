/*
 * Saves files into a fresh scratch folder and then reads back the target's bytes, its mode and the
 * folder's names, to show that a save either replaces the target whole or leaves it as it was.
 * ErrorOf turns a save's outcome into a string, so the same save can run as another user or under
 * a file size limit and still hand its message to the checks. Cleanup of leftover temps goes by
 * name, age and lock, so the last tests age files with MakeOld or hold one with flock, then save
 * again to trigger it.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/SafeFileWrite.h"
#include "support/FileFaults.h"

namespace fs = std::filesystem;
using namespace filefaults;

namespace {

// Counts a name once if it fits the temp pattern or merely holds ".tmp", so a temp under some
// other naming scheme shows up too.
int CountTemps(const TScratchDir& d) {
  int n = 0;
  for (const auto& name : d.Names()) n += IsSafeWriteTempName(name) || name.find(".tmp") != std::string::npos;
  return n;
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A missing
// file reads as 0, which no test expects.
mode_t ModeOf(const std::string& f) {
  struct stat st {};
  ::stat(f.c_str(), &st);
  return st.st_mode & 07777;
}

// Two minutes back is old enough for cleanup to take a temp as abandoned; a fresh one is spared.
void MakeOld(const std::string& f) {
  timespec t[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  ::utimensat(AT_FDCWD, f.c_str(), t, AT_SYMLINK_NOFOLLOW);
}

// An empty result means the save succeeded, so a check that looks for text in the message also
// fails when no error came.
std::string ErrorOf(const std::string& file, const std::string& data) {
  std::string error;
  if (TryWriteFileSafely(file, data, &error)) return "";
  return error;
}

}  // namespace

TEST(SafeFileWrite, ReplacesTheFileAndKeepsItsMode) {
  TScratchDir d;
  Spit(d / "song.cmc", "old");
  ::chmod((d / "song.cmc").c_str(), 0600);
  WriteFileSafely(d / "song.cmc", "new bytes");
  EXPECT_EQ(Slurp(d / "song.cmc"), "new bytes");
  EXPECT_EQ(ModeOf(d / "song.cmc"), 0600u);
  EXPECT_EQ(CountTemps(d), 0);
}

TEST(SafeFileWrite, NewFileTakesTheUmask) {
  TScratchDir d;
  // 0666 without the bits of 027 gives 0640. The umask belongs to the whole process, so it is put
  // back before the check.
  mode_t old = ::umask(027);
  WriteFileSafely(d / "fresh.ini", "x");
  ::umask(old);
  EXPECT_EQ(ModeOf(d / "fresh.ini"), 0640u);
}

TEST(SafeFileWrite, WritesThroughLinksAndKeepsThem) {
  struct TCase {
    const char* what;
    bool relative;
    bool dangling;
  };
  for (TCase c : {TCase{"absolute link", false, false}, TCase{"relative link", true, false},
                  TCase{"dangling link", false, true}}) {
    SCOPED_TRACE(c.what);
    TScratchDir d;
    fs::create_directory(d / "real");
    if (!c.dangling) Spit(d / "real/song.cmc", "old");
    // The relative target counts from the link's folder, not from the working directory. In the
    // dangling case the save has to create the target.
    fs::create_symlink(c.relative ? "real/song.cmc" : d / "real/song.cmc", d / "link.cmc");
    WriteFileSafely(d / "link.cmc", "new");
    EXPECT_TRUE(fs::is_symlink(d / "link.cmc"));
    EXPECT_EQ(Slurp(d / "real/song.cmc"), "new");
    EXPECT_EQ(Slurp(d / "link.cmc"), "new");
    EXPECT_EQ(d.Names().size(), 2u);  // the link and the folder: no temp beside the link
    EXPECT_EQ(fs::directory_iterator(d / "real") == fs::directory_iterator(), false);
    // Just the song itself: no temp stays beside the real file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(d / "real"), fs::directory_iterator()), 1);
  }
}

TEST(SafeFileWrite, LinkLoopIsAnError) {
  TScratchDir d;
  fs::create_symlink(d / "b", d / "a");
  fs::create_symlink(d / "a", d / "b");
  std::string error = ErrorOf(d / "a", "x");
  EXPECT_NE(error.find(d / "a"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ELOOP)), std::string::npos) << error;
}

// Root ignores permission bits; the routine honours them for everyone, and an
// unprivileged child checks that access() agrees.
TEST(SafeFileWrite, RefusesWriteProtectedFileAndFolder) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "read-only folder" : "read-only file");
    TScratchDir d;
    fs::create_directory(d / "p");
    ::chmod((d / "p").c_str(), 0777);
    // The file is made while its folder is still writable. Then one thing alone is protected: a
    // 0444 file in a 0777 folder, or a 0666 file in a 0555 folder.
    Spit(d / "p/song.cmc", "old");
    ::chmod((d / "p/song.cmc").c_str(), folder ? 0666 : 0444);
    if (folder) ::chmod((d / "p").c_str(), 0555);
    ::chmod(d.Path.c_str(), 0755);
    for (bool nobody : {false, true}) {
      std::string error = nobody ? RunAsNobody([&] { return ErrorOf(d / "p/song.cmc", "new"); })
                                 : ErrorOf(d / "p/song.cmc", "new");
      EXPECT_NE(error.find(d / "p/song.cmc"), std::string::npos) << error;
      EXPECT_NE(error.find("write protected"), std::string::npos) << error;
      EXPECT_EQ(Slurp(d / "p/song.cmc"), "old");
      EXPECT_EQ(std::distance(fs::directory_iterator(d / "p"), fs::directory_iterator()), 1);
    }
    EXPECT_THROW(WriteFileSafely(d / "p/song.cmc", "new"), EFileWriteProtected);
  }
}

TEST(SafeFileWrite, UnprivilegedUserCannotReplaceAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the file";
  TScratchDir d;
  ::chmod(d.Path.c_str(), 0777);
  // Renaming over a file needs write permission on the folder only, and this one is 0777. The
  // refusal must therefore come from the file's own 0644 mode.
  Spit(d / "song.cmc", "old");
  ::chmod((d / "song.cmc").c_str(), 0644);
  std::string error = RunAsNobody([&] { return ErrorOf(d / "song.cmc", "new"); });
  EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
  EXPECT_EQ(Slurp(d / "song.cmc"), "old");
  EXPECT_EQ(CountTemps(d), 0);
}

TEST(SafeFileWrite, FailingWriterLeavesOldFileAndNoTemp) {
  TScratchDir d;
  Spit(d / "clip.clp", "old");
  // The writer's own exception must come through with its type, after three bytes were already
  // written.
  EXPECT_THROW(WriteFileSafely(d / "clip.clp", [](TStream& s) {
                 s.WriteBuffer("abc", 3);
                 throw EStreamError("stop");
               }),
               EStreamError);
  EXPECT_EQ(Slurp(d / "clip.clp"), "old");
  EXPECT_EQ(CountTemps(d), 0);
}

TEST(SafeFileWrite, FullDiskNamesFileAndReasonAndKeepsOldFile) {
  TScratchDir d;
  Spit(d / "song.cmc", "old");
  // The limit stops the 200000 bytes at 4096 with EFBIG, a write failing part way without a disk
  // that is really full.
  std::string error = RunWithFileSizeLimit(4096, [&] {
    return ErrorOf(d / "song.cmc", std::string(200000, 'x'));
  });
  EXPECT_NE(error.find(d / "song.cmc"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(Slurp(d / "song.cmc"), "old");
  EXPECT_EQ(CountTemps(d), 0);
}

TEST(SafeFileWrite, SeekingWriterPatchesEarlierBytes) {
  TScratchDir d;
  WriteFileSafely(d / "f.bin", [](TStream& s) {
    s.WriteBuffer("....", 4);
    std::string big(100000, 'b');
    s.WriteBuffer(big.data(), big.size());
    s.SetPosition(0);
    s.WriteBuffer("HEAD", 4);
    // Back to the end, 100004: without this END would land at byte 4. HEAD overwrites the dots and
    // adds nothing, so the total is 4 + 100000 + 3.
    s.SetPosition(s.GetSize());
    s.WriteBuffer("END", 3);
  });
  std::string got = Slurp(d / "f.bin");
  ASSERT_EQ(got.size(), 100007u);
  EXPECT_EQ(got.substr(0, 4), "HEAD");
  EXPECT_EQ(got.substr(got.size() - 3), "END");
}

TEST(SafeFileWrite, LongUtf8NameCanBeSaved) {
  TScratchDir d;
  // 124 two-byte letters and the extension make 252 bytes, near Linux's limit of 255 for one name.
  // A temp named after the song plus a suffix such as ".tmp1234" would need 260 and fail.
  std::string name;
  while (name.size() < 248) name += "\xC3\xA9";  // é
  name += ".cmc";
  ASSERT_EQ(name.size(), 252u);
  WriteFileSafely(d / name, "song");
  EXPECT_EQ(Slurp(d / name), "song");
  EXPECT_EQ(CountTemps(d), 0);
}

TEST(SafeFileWrite, KilledWriteKeepsOldFileAndNextSaveRemovesTheOrphan) {
  TScratchDir d;
  Spit(d / "song.cmc", "old");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The hook runs when the new bytes are in the temp file but not yet renamed. The child reports
    // through the pipe and then sleeps, so the kill always lands in that gap.
    SetSafeWriteBeforeRenameHook([&](const std::string&) {
      ssize_t ignored = ::write(fds[1], "!", 1);
      (void)ignored;
      for (;;) ::pause();
    });
    TryWriteFileSafely(d / "song.cmc", "new");
    ::_exit(1);
  }
  ::close(fds[1]);
  char c = 0;
  // Waits for the child to reach the hook. With the parent's write end closed, a child that ends
  // early gives 0 here instead of a hang.
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  ::close(fds[0]);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  EXPECT_EQ(Slurp(d / "song.cmc"), "old");
  std::string orphan;
  for (const auto& n : d.Names())
    if (IsSafeWriteTempName(n)) orphan = n;
  ASSERT_FALSE(orphan.empty()) << "the kill should leave the temp file behind";
  EXPECT_EQ(Slurp(d / orphan), "new");

  // A fresh one may belong to a write that is just starting: it stays.
  WriteFileSafely(d / "song.cmc", "newer");
  EXPECT_TRUE(fs::exists(d / orphan));
  MakeOld(d / orphan);
  WriteFileSafely(d / "song.cmc", "newest");
  EXPECT_FALSE(fs::exists(d / orphan));
  EXPECT_EQ(Slurp(d / "song.cmc"), "newest");
  EXPECT_EQ(d.Names().size(), 1u);
}

TEST(SafeFileWrite, LeftoverCleanupTouchesOnlyItsOwnUnheldFiles) {
  TScratchDir d;
  // Each name misses the pattern in one way: too short, another prefix, a tail, no leading dot, an
  // underscore. All are aged, so only the name can save them.
  const char* foreign[] = {".zarvo-abc.tmp", "song.cmc.tmp1234", ".zarvo-ABCDEF.tmpx", "zarvo-ABCDEF.tmp",
                           ".zarvo-AB_DEF.tmp"};
  for (const char* n : foreign) {
    Spit(d / n, "keep");
    MakeOld(d / n);
  }
  Spit(d / ".zarvo-Held01.tmp", "held");
  MakeOld(d / ".zarvo-Held01.tmp");
  int held = ::open((d / ".zarvo-Held01.tmp").c_str(), O_RDONLY);
  // This file fits the pattern and is old, so the lock alone protects it. flock goes with the open
  // file, so it also holds against another open in this same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  fs::create_directory(d / ".zarvo-Dir001.tmp");
  MakeOld(d / ".zarvo-Dir001.tmp");

  WriteFileSafely(d / "song.cmc", "x");
  for (const char* n : foreign) EXPECT_TRUE(fs::exists(d / n)) << n;
  EXPECT_TRUE(fs::exists(d / ".zarvo-Held01.tmp"));
  EXPECT_TRUE(fs::exists(d / ".zarvo-Dir001.tmp"));
  ::close(held);
  // Closing the descriptor released the lock, so this save may remove the file.
  WriteFileSafely(d / "song.cmc", "y");
  EXPECT_FALSE(fs::exists(d / ".zarvo-Held01.tmp"));
}

TEST(SafeFileWrite, TempNamePattern) {
  // Exactly six letters or digits belong between prefix and suffix; the next name has five.
  EXPECT_TRUE(IsSafeWriteTempName(".zarvo-aZ09xy.tmp"));
  EXPECT_FALSE(IsSafeWriteTempName(".zarvo-aZ09x.tmp"));
  EXPECT_FALSE(IsSafeWriteTempName(".zarvo-aZ09xy.tmp~"));
  EXPECT_FALSE(IsSafeWriteTempName("song.cmc.tmp123"));
}
