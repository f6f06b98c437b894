// Applying the built-in delay to a stereo float wave with the wave object's
// effect pass (read, render, mix, write back) against the card's own render
// of the same frames in memory through the same host. Target: the pass <=
// 1.3 x the render. The argument is the length in seconds (600: 10 minutes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "base/Streams.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "rack/WaveEffectHost.h"

namespace {

constexpr uint32_t kRate = 44100;

// The first call sets up the engine and the wave folders, later ones just return the path. It has
// to run before a wave object or effect host is used.
std::string Folder() {
  static const std::string dir = [] {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    // Memory-backed storage is preferred, to keep disk speed out of the figures.
    const std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string d = base + "/zarvo-bench-wave-effect";
    std::filesystem::create_directories(d + "/temp");
    SetWaveFileFolders({d + "/", d + "/temp/", d + "/clipbfile.wav"});
    WaveEditOptions().AudioUndoEnabled = false;  // the pass alone, not its undo copy
    return d;
  }();
  return dir;
}

// The fixed seed gives the same noise on every run, so the file and the in-memory input of one
// length hold identical values.
std::vector<float> Noise(size_t values) {
  std::vector<float> v(values);
  uint32_t seed = 1;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits of the seed, centred on zero, give values from -0.25 to just below 0.25. The
    // first seed, 1015568748, shifts to 3967065 and yields about -0.132.
    x = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 25);
  }
  return v;
}

// The file is kept between runs and found by its length alone, so a change to the noise or the
// format shows only once the old file is deleted.
std::string Fixture(int64_t seconds) {
  const std::string wav = Folder() + "/src" + std::to_string(seconds) + ".wav";
  if (!std::filesystem::exists(wav)) {
    const size_t frames = static_cast<size_t>(seconds) * kRate;
    const std::vector<float> data = Noise(2 * frames);
    TWaveFormatEx f;
    MakeWaveFormat(kWaveFormatFloat, 2, kRate, 32, f);
    TFileStream out(wav, TFileMode::Create);
    WriteWaveHeader(out, f, static_cast<uint32_t>(data.size() * 4));
    out.WriteBuffer(data.data(), data.size() * 4);
  }
  return wav;
}

void BM_ApplyDelayToWave(benchmark::State& state) {
  const std::string src = Fixture(state.range(0));
  const uint32_t frames = static_cast<uint32_t>(state.range(0)) * kRate;
  // Opened once, outside the loop: each pass works on the result of the one before.
  TWaveFileObject wave;
  if (!wave.OpenFile(src)) {
    state.SkipWithError("the fixture did not open");
    return;
  }
  wave.SetSelection(0, frames);
  for (auto _ : state) {
    // Making the host and loading the card are timed here and in the in-memory benchmark alike, so
    // the ratio compares like with like.
    TWaveEffectHost host;
    if (!host.Load("FXDELAY2.DLL") || !wave.ApplyEffectOffline(host, {})) {
      state.SkipWithError("the pass failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_DelayCardRenderInMemory(benchmark::State& state) {
  (void)Folder();
  const uint32_t frames = static_cast<uint32_t>(state.range(0)) * kRate;
  const std::vector<float> input = Noise(2 * static_cast<size_t>(frames));
  std::vector<float> work;
  for (auto _ : state) {
    state.PauseTiming();
    // The render overwrites its buffer, so the input is restored each time, with the clock paused.
    work = input;
    state.ResumeTiming();
    TWaveEffectHost host;
    if (!host.Load("FXDELAY2.DLL")) {
      state.SkipWithError("the card did not load");
      return;
    }
    host.SetSampleRate(kRate);
    // The length is in frames, half the number of values in the buffer.
    host.Process(work.data(), static_cast<int32_t>(frames));
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

// Wall-clock time also counts waiting on files, which CPU time would miss.
BENCHMARK(BM_ApplyDelayToWave)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DelayCardRenderInMemory)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
