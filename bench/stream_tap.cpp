// The stream-to-disk tap on the audio thread: one 1-ms slice of the master
// (88 values at 44.1 kHz) converted into the stream's buffer and handed to the
// writer's ring, against a hand-written convert-and-copy loop over the same
// slice. The goal: the tap within twice the plain loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/AudioLock.h"
#include "rack/StreamToDisk.h"

namespace {

constexpr int kValues = 88;
// A fresh file every 10,000 slices (1.76 MB): the 4 MiB ring never fills, so
// every slice pays the whole hand-over, whatever the disk does.
constexpr int64_t kSlicesPerFile = 10000;

std::vector<float> Slice() {
  std::vector<float> v(kValues);
  for (int i = 0; i < kValues; ++i) v[static_cast<size_t>(i)] = 0.8f * std::sin(0.07f * static_cast<float>(i));
  return v;
}

void BM_StreamBlock(benchmark::State& state) {
  InitAudioLocks();
  const std::string name = "/tmp/zarvo-bench-stream-" + std::to_string(::getpid()) + ".wav";
  const std::vector<float> slice = Slice();
  TStreamToDisk stream;
  stream.SetFileName(name);
  stream.SetSampleRate(44100);
  stream.SetMaxBlockValues(kValues);
  stream.SetBufferValues(512);
  stream.Start();
  int64_t n = 0;
  for (auto _ : state) {
    stream.StreamBlock(slice.data(), kValues);
    if (++n % kSlicesPerFile == 0) {
      state.PauseTiming();
      stream.Stop();
      stream.Start();
      state.ResumeTiming();
    }
  }
  stream.Stop();
  state.counters["dropped"] = static_cast<double>(stream.Dropped());
  std::remove(name.c_str());
}
BENCHMARK(BM_StreamBlock);

void BM_HandConvertCopy(benchmark::State& state) {
  const std::vector<float> slice = Slice();
  std::vector<int16_t> buffer(512 + kValues);
  size_t fill = 0;
  for (auto _ : state) {
    if (fill + kValues >= 512) fill = 0;
    for (int i = 0; i < kValues; ++i) {
      const double d = std::clamp(static_cast<double>(slice[static_cast<size_t>(i)]) * 32768.0, -32768.0, 32767.0);
      buffer[fill + static_cast<size_t>(i)] = static_cast<int16_t>(std::lrint(d));
    }
    fill += kValues;
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HandConvertCopy);

}  // namespace
