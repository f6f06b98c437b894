/*
 * Checks range edits on plain byte files, where counting contents make a lost or shifted byte show
 * up in the comparison. A table drives deletes and inserts, an exclusively opened file must turn
 * other users away, and a forked child is killed during or after an edit. The files live in a
 * temporary directory per test, and the bytes read back from disk decide the result.
 */
#include "audio/WaveFileStream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <numeric>

#include "AudioTestSupport.h"
#include "base/UiServices.h"

using namespace audiotest;

namespace {
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> b(n);
  std::iota(b.begin(), b.end(), 0);
  return b;
}
}  // namespace

TEST(WaveFileStream, RangeEditsTable) {
  TTempDir dir;
  ScopedHeadlessUi ui;
  const std::string f = dir / "f.wav";
  struct TCase {
    const char* Name;
    bool Insert;
    int Bits;
    int64_t Start, End;
    size_t Size;
    std::vector<uint8_t> Expected;
  };
  auto tail = [](size_t from) {
    auto all = Counting(100);
    return std::vector<uint8_t>(all.begin() + static_cast<long>(from), all.end());
  };
  auto ins = [](size_t at, size_t n, uint8_t v) {
    auto all = Counting(100);
    all.insert(all.begin() + static_cast<long>(at), n, v);
    return all;
  };
  auto head = [](size_t to) {
    auto all = Counting(100);
    all.resize(to);
    return all;
  };
  // End is exclusive: deleting 0 to 44 of 100 bytes leaves 56, the first of value 44. Inserted
  // bytes are silence for the width, 128 for 8-bit and 0 for 16-bit.
  const std::vector<TCase> cases = {
      {"delete 0..43", false, 16, 0, 44, 56, tail(44)},
      {"delete to the end cuts", false, 16, 90, 100, 90, head(90)},
      {"delete past the end is clamped", false, 16, 90, 5000, 90, head(90)},
      {"insert 10 into 8-bit", true, 8, 44, 54, 110, ins(44, 10, 128)},
      {"insert 10 into 16-bit", true, 16, 44, 54, 110, ins(44, 10, 0)},
      {"insert at the end does nothing", true, 16, 100, 110, 100, Counting(100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(f, Counting(100));
    // Both functions take the end before the start. The insert that changes nothing must still
    // return true.
    ASSERT_TRUE(c.Insert ? InsertFileSpace(f, c.Bits, c.End, c.Start) : DeleteFileRange(f, c.End, c.Start));
    const auto b = ReadBytes(f);
    EXPECT_EQ(b.size(), c.Size);
    EXPECT_EQ(b, c.Expected);
  }
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary copy left
}

TEST(WaveFileStream, ExclusiveHolderKeepsOthersOut) {
  TTempDir dir;
  ScopedHeadlessUi ui;
  const std::string f = dir / "held.wav";
  WriteBytes(f, Counting(64));
  TWaveFileStream holder(f, wfmOpenReadWrite | wfmShareExclusive);
  ASSERT_TRUE(holder.Valid());
  TWaveFileStream other(f, wfmOpenRead | wfmShareDenyNone);
  EXPECT_FALSE(other.Valid());
  uint8_t b[4];
  EXPECT_EQ(other.Read(b, 4), 0u);
  ASSERT_FALSE(ui->Calls().empty());
  EXPECT_NE(ui->Calls().back().Text.find("is already opened by another application."), std::string::npos);
  // The edit must be refused while holder is alive, and the file must keep its 64 bytes.
  EXPECT_FALSE(DeleteFileRange(f, 10, 0));
  EXPECT_EQ(ReadBytes(f), Counting(64));
  TWaveFileStream missing(dir / "none.wav", wfmOpenRead);
  EXPECT_FALSE(missing.Valid());
  EXPECT_NE(ui->Calls().back().Text.find("IOError"), std::string::npos);
}

// A process killed in the middle of an edit leaves the old file or the new one.
TEST(WaveFileStream, KilledEditLeavesOldOrNewFile) {
  TTempDir dir;
  const std::string f = dir / "k.wav";
  const auto old = Counting(200);
  auto edited = old;
  edited.erase(edited.begin() + 10, edited.begin() + 60);
  for (int stage = 0; stage < 2; ++stage) {
    WriteBytes(f, old);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ScopedHeadlessUi ui;
      // Set after the fork, so the hook exists in the child alone. Stage 0 dies before the rename
      // and leaves the old bytes; stage 1 finishes the edit first.
      if (stage == 0) SetRangeEditBeforeRenameHook([](const std::string&) { raise(SIGKILL); });
      DeleteFileRange(f, 60, 10);
      // Ends the child without running destructors or the rest of the test in a second process.
      raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(f), stage == 0 ? old : edited) << "stage " << stage;
  }
}
