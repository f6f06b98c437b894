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

// A format-0 MIDI file of one middle C lasting ticks (96 per quarter, 120 BPM).
std::string OneNoteMidi(uint32_t ticks) {
  std::string track("\x00\x90\x3C\x64", 4);
  std::string delta(1, static_cast<char>(ticks & 0x7F));
  for (uint32_t v = ticks >> 7; v; v >>= 7) delta.insert(delta.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  track += delta + std::string("\x80\x3C\x00\x00\xFF\x2F\x00", 7);
  std::string file("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk", 18);
  for (int i = 3; i >= 0; --i) file += static_cast<char>(track.size() >> (8 * i) & 0xFF);
  return file + track;
}

// True when a folder holds a file whose name starts with prefix.
bool HasFileStarting(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

}  // namespace

// A record, and a render (of a MIDI file, through its General MIDI card).
TEST(BatchSettings, ChangesMadeDuringARunAreKept) {
  for (const bool render : {false, true}) {
    SCOPED_TRACE(render ? "render" : "record");
    if (render && !fs::exists(kSoundFont)) GTEST_SKIP() << kSoundFont << " is needed (scripts/setup)";
    char tmpl[] = "/tmp/zarvo-batchsettings-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path system = dir / "home" / "System";
    // Settings a program run left; a batch run reads them.
    fs::create_directories(system / "Config");
    for (const char* name : {"Zarvo_L.ini", "Config/SoundEngine.CFG", "Config/envXMetronome.env"})
      std::ofstream(system / name) << "[TEST]\nKEY=1\n";
    const fs::path temp = dir / "home" / "Work" / "Wave" / "temp";
    const fs::path mid = dir / "song.mid", out = dir / (render ? "song.wav" : "take.wav");
    std::ofstream(mid, std::ios::binary) << OneNoteMidi(120 * 2 * 96);  // two minutes
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("ZARVO_HOME", (dir / "home").c_str(), 1);
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
      if (render)
        execl(ZARVO_BATCH_EXE, ZARVO_BATCH_EXE, "render", mid.c_str(), out.c_str(), "--soundfont", kSoundFont,
              static_cast<char*>(nullptr));
      else
        execl(ZARVO_BATCH_EXE, ZARVO_BATCH_EXE, "record", "3", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once the take or the rendered target is being written the run is past
    // its start-up: every settings file is changed then.
    const bool underWay =
        WaitFor([&] { return render ? HasFileStarting(dir, ".zarvo-") : HasFileStarting(temp, "RecordTake"); });
    std::map<fs::path, std::string> changed;
    for (const auto& e : fs::recursive_directory_iterator(system)) {
      if (!e.is_regular_file()) continue;
      const std::string bytes = Slurp(e.path()) + "\n; changed meanwhile\n";
      std::ofstream(e.path(), std::ios::binary) << bytes;
      changed[e.path()] = bytes;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(underWay);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(out));
    // Each is as it was changed, and no settings file was made.
    EXPECT_EQ(changed.size(), 3u);
    for (const auto& [file, bytes] : changed) EXPECT_EQ(Slurp(file), bytes) << file;
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(system)) files += e.is_regular_file();
    EXPECT_EQ(files, changed.size());
    fs::remove_all(dir);
  }
}
