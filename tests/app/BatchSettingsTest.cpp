// zarvo-batch leaves the program's settings files alone: a change made to
// them while a batch command runs is still there when it has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(BatchSettings, ChangesMadeDuringARunAreKept) {
  char tmpl[] = "/tmp/zarvo-batchsettings-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  const fs::path system = dir / "home" / "System";
  // Settings a program run left; a batch run reads them.
  fs::create_directories(system / "Config");
  for (const char* name : {"Zarvo_L.ini", "Config/SoundEngine.CFG", "Config/envXMetronome.env"})
    std::ofstream(system / name) << "[TEST]\nKEY=1\n";
  const fs::path temp = dir / "home" / "Work" / "Wave" / "temp";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("ZARVO_HOME", (dir / "home").c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execl(ZARVO_BATCH_EXE, ZARVO_BATCH_EXE, "record", "3", (dir / "take.wav").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the take is being written the run is past its start-up: every
  // settings file is changed then.
  const bool recording = WaitFor([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temp, ec))
      if (e.path().filename().string().rfind("RecordTake", 0) == 0) return true;
    return false;
  });
  std::map<fs::path, std::string> changed;
  for (const auto& e : fs::recursive_directory_iterator(system)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = Slurp(e.path()) + "\n; changed meanwhile\n";
    std::ofstream(e.path(), std::ios::binary) << bytes;
    changed[e.path()] = bytes;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(recording);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Each is as it was changed, and no settings file was made.
  EXPECT_EQ(changed.size(), 3u);
  for (const auto& [file, bytes] : changed) EXPECT_EQ(Slurp(file), bytes) << file;
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(system)) files += e.is_regular_file();
  EXPECT_EQ(files, changed.size());
  fs::remove_all(dir);
}
