// Normalising a 10-minute stereo 16-bit file with the wave object (open makes
// the work copy, the pass, the save) against "sox -D in.wav out.wav gain -n"
// on the same file in the same run. Target: the object <= 1.5 x sox. Also
// the reverse pass alone, which reads and writes every frame once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/WaveFile.h"
#include "base/UiServices.h"

namespace {

std::string Folder() {
  static const std::string dir = [] {
    const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string d = base + "/zarvo-bench-wave";
    std::filesystem::create_directories(d + "/temp");
    SetWaveFileFolders({d + "/", d + "/temp/", d + "/clipbfile.wav"});
    return d;
  }();
  return dir;
}

const std::string& Fixture() {
  static const std::string f = [] {
    const std::string wav = Folder() + "/src.wav";
    if (!std::filesystem::exists(wav) &&
        std::system(("sox -D -n -r 44100 -c 2 -b 16 '" + wav + "' synth 600 sine 300-3000 sine 440 gain -8").c_str()) != 0)
      std::abort();
    return wav;
  }();
  return f;
}

void BM_NormalizeWithSox(benchmark::State& state) {
  const std::string out = Folder() + "/sox-out.wav";
  const std::string cmd = "sox -D '" + Fixture() + "' '" + out + "' gain -n";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sox failed");
  std::filesystem::remove(out);
}

void BM_NormalizeWithWaveObject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  const std::string out = Folder() + "/obj-out.wav";
  for (auto _ : state) {
    TWaveFileObject w;
    if (!w.OpenFile(Fixture()) || !w.Normalize(0, w.FrameCount()) || !w.SaveToFile(out))
      state.SkipWithError("normalize failed");
  }
  std::filesystem::remove(out);
}

void BM_ReversePass(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TWaveFileObject w;
  if (!w.OpenFile(Fixture())) state.SkipWithError("open failed");
  for (auto _ : state)
    if (!w.Reverse(0, w.FrameCount())) state.SkipWithError("reverse failed");
}

}  // namespace

BENCHMARK(BM_NormalizeWithSox)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NormalizeWithWaveObject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReversePass)->Unit(benchmark::kMillisecond)->UseRealTime();
