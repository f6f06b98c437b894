// zarvo-batch record: a take through the recording path, and a take cut off by SIGKILL.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/SafeFileWrite.h"
#include "support/FileFaults.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

struct TSongRecordBatchHome {
  fs::path Dir;
  TSongRecordBatchHome() {
    char tmpl[] = "/tmp/zarvo-recbatch-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    fs::create_directories(Dir / "home");
  }
  ~TSongRecordBatchHome() { fs::remove_all(Dir); }
  // Runs zarvo-batch with this home; answers the exit code and stderr.
  int Batch(const std::string& args, std::string& err, const std::string& environment = "") const {
    const fs::path errFile = Dir / "stderr.txt";
    const std::string cmd = environment + "ZARVO_HOME='" + (Dir / "home").string() + "' " + ZARVO_BATCH_EXE + " " + args +
                            " >/dev/null 2>'" + errFile.string() + "'";
    int status = std::system(cmd.c_str());
    std::ifstream f(errFile);
    err.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<fs::path> Files(const fs::path& folder, const std::string& prefix = "") const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }
};

// Frames, rate and the left channel's zero-crossing pitch of a 16-bit stereo file.
struct TWaveFacts {
  uint32_t Rate = 0;
  size_t Frames = 0;
  double PitchHz = 0;
};
TWaveFacts Measure(const fs::path& name) {
  std::ifstream f(name, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  TWaveFacts w;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size;
    std::memcpy(&size, &b[at + 4], 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0) std::memcpy(&w.Rate, &b[at + 12], 4);
    if (std::memcmp(&b[at], "data", 4) == 0) {
      int crossings = 0;
      int16_t prev = 0;
      for (size_t i = at + 8; i + 4 <= at + 8 + size && i + 4 <= b.size(); i += 4, ++w.Frames) {
        int16_t v;
        std::memcpy(&v, &b[i], 2);
        if (w.Frames > 0) crossings += (prev < 0) != (v < 0);
        prev = v;
      }
      if (w.Frames > 0 && w.Rate > 0) w.PitchHz = crossings / 2.0 / (static_cast<double>(w.Frames) / w.Rate);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

}  // namespace

TEST(SongRecordBatch, RecordsTheTakeToTheNamedFile) {
  TSongRecordBatchHome h;
  std::string err;
  const fs::path out = h.Dir / "take.wav";
  ASSERT_EQ(h.Batch("record 1 '" + out.string() + "' --tone 440", err), 0) << err;
  TWaveFacts w = Measure(out);
  EXPECT_EQ(w.Rate, 44100u);
  EXPECT_NEAR(static_cast<double>(w.Frames), 44100.0, 441.0);
  EXPECT_NEAR(w.PitchHz, 440.0, 1.0);
  // Nothing of the take is left behind beside the file.
  EXPECT_EQ(h.Files(h.Dir, "").size(), 3u);  // home, take.wav, stderr.txt
}

TEST(SongRecordBatch, BadArgumentsSayWhatIsWrong) {
  TSongRecordBatchHome h;
  std::string err;
  EXPECT_NE(h.Batch("record", err), 0);
  EXPECT_NE(err.find("usage: record SECONDS OUT.wav"), std::string::npos) << err;
  EXPECT_NE(h.Batch("record -2 '" + (h.Dir / "x.wav").string() + "'", err), 0);
  EXPECT_NE(err.find("length"), std::string::npos) << err;
  EXPECT_NE(h.Batch("record 1 '" + (h.Dir / "missing" / "x.wav").string() + "'", err), 0);
  EXPECT_NE(err.find("no such folder"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(h.Dir / "x.wav"));
}

TEST(SongRecordBatch, TakeKilledMidWayIsRecoveredAtTheNextStart) {
  TSongRecordBatchHome h;
  const fs::path temp = h.Dir / "home" / "Work" / "Wave" / "temp";
  const fs::path out = h.Dir / "long.wav";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("ZARVO_HOME", (h.Dir / "home").c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(ZARVO_BATCH_EXE, ZARVO_BATCH_EXE, "record", "60", out.c_str(), "--tone", "440", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Waits until the take on disk holds more than a second of audio with its sizes refreshed.
  const bool written = WaitFor([&] {
    for (const fs::path& take : h.Files(temp, "RecordTake"))
      if (Measure(take).Frames > 44100) return true;
    return false;
  }, 30000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(written) << "the take never reached the disk";
  EXPECT_FALSE(fs::exists(out));

  std::string err;
  ASSERT_EQ(h.Batch("info", err), 0) << err;
  EXPECT_NE(err.find("RecordTake"), std::string::npos) << err;
  auto recovered = h.Files(h.Dir / "home" / "Work" / "Wave" / "Recordings", "RecordTake");
  ASSERT_EQ(recovered.size(), 1u);
  TWaveFacts w = Measure(recovered[0]);
  EXPECT_GT(w.Frames, 44100u);
  EXPECT_NEAR(w.PitchHz, 440.0, 2.0);
  EXPECT_TRUE(h.Files(temp, "RecordTake").empty());
}

// OUT as the safe write leaves it, for the test's own user and an ordinary
// one (root ignores permission bits; the safe write does not): a
// write-protected take or folder is refused before recording with the old
// file and its mode kept, a link is written through and stays a link, and a
// kill at the rename leaves the old file whole, nothing beside it but the
// safe write's temporary and the take kept for the next start.
TEST(SongRecordBatch, TargetIsWrittenOnlyAsTheSafeWriteAllows) {
  enum TKind { kReadOnlyFile, kReadOnlyFolder, kLink, kKillAtRename };
  for (bool ordinary : {false, true})
    for (TKind kind : {kReadOnlyFile, kReadOnlyFolder, kLink, kKillAtRename}) {
      if (ordinary && !filefaults::RunningAsRoot()) continue;  // the same runs as above
      SCOPED_TRACE(std::string(ordinary ? "ordinary user, case " : "own user, case ") + std::to_string(kind));
      TSongRecordBatchHome h;
      fs::create_directory(h.Dir / "out");
      const fs::path real = h.Dir / "out" / "take.wav";
      {
        std::ofstream(real) << "old";
      }
      fs::path target = real;
      if (kind == kReadOnlyFile) fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
      if (kind == kLink) {
        target = h.Dir / "link.wav";
        fs::create_symlink(real, target);
      }
      if (ordinary) filefaults::GiveToOrdinaryUser({h.Dir.string()});
      if (kind == kReadOnlyFolder)
        fs::permissions(h.Dir / "out", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
      const auto modeBefore = fs::status(real).permissions();
      const std::string args = "record 0.2 '" + target.string() + "' --tone 440";
      const std::string prefix = kind == kKillAtRename ? filefaults::KillAtRenameShellPrefix((h.Dir / "out").string()) : "";
      const auto run = [&] {
        std::string err;
        const int code = h.Batch(args, err, prefix);
        return std::to_string(code) + "\n" + err;
      };
      const std::string answer = filefaults::RunScenario(run, ordinary);
      const int code = std::atoi(answer.c_str());
      const std::string err = answer.substr(answer.find('\n') + 1);
      fs::permissions(h.Dir / "out", fs::perms::owner_all);
      const std::string nowBytes = [&] {
        std::ifstream f(real);
        return std::string(std::istreambuf_iterator<char>(f), {});
      }();
      size_t besideOut = 0, temps = 0;
      for (const fs::path& p : h.Files(h.Dir / "out")) {
        ++besideOut;
        temps += IsSafeWriteTempName(p.filename().string());
      }
      if (kind == kLink) {
        EXPECT_EQ(code, 0) << err;
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_NEAR(Measure(real).PitchHz, 440.0, 5.0);
      } else if (kind == kKillAtRename) {
        EXPECT_TRUE(code == -1 || code == 128 + SIGKILL) << code << " " << err;
        EXPECT_EQ(nowBytes, "old");
        EXPECT_EQ(temps, 1u) << "the killed write's temporary, removed by a later save there";
        EXPECT_EQ(h.Files(h.Dir / "home" / "Work" / "Wave" / "temp", "RecordTake").size(), 1u)
            << "the take waits for the next start";
      } else {
        EXPECT_NE(code, 0);
        EXPECT_NE(err.find("write protected"), std::string::npos) << err;
        EXPECT_EQ(nowBytes, "old");
      }
      EXPECT_EQ(fs::status(real).permissions(), modeBefore);
      EXPECT_EQ(besideOut - temps, 1u);
    }
}

// Every name that appears beside OUT during a run: only OUT and the safe
// write's temporary, so a kill at any moment leaves no take there.
TEST(SongRecordBatch, NothingButOutAndTheSafeWriteTemporaryAppearsBesideOut) {
  TSongRecordBatchHome h;
  fs::create_directory(h.Dir / "out");
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (h.Dir / "out").c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::string err;
  ASSERT_EQ(h.Batch("record 0.2 '" + (h.Dir / "out" / "take.wav").string() + "'", err), 0) << err;
  std::vector<std::string> names;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      names.push_back(reinterpret_cast<inotify_event*>(p)->name);
  close(watch);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names)
    EXPECT_TRUE(name == "take.wav" || (name.rfind(".zarvo-", 0) == 0 && name.size() == 17)) << name;
}
