// Drawing a 10-minute stereo 16-bit wave 1920 pixels wide: the whole file
// from the peak levels (target under 1 ms), and 64 frames per column from the
// samples in memory (target under 8 ms and within 1.5 x the plain min/max
// loop over the same samples, BM_HandMinMax64).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/WaveDraw.h"

namespace {

constexpr uint64_t kFrames = 600ull * 44100;
constexpr int32_t kWidth = 1920;
// 1920 × 64 = 122,880 frames, about 2.8 s of sound, so a view ending here gives each column
// exactly 64 frames.
constexpr uint64_t kHeld = kWidth * 64;  // frames kept in memory

// Depends on nothing but its arguments, so the samples held in memory and the bytes served to the
// peak builder agree frame for frame. The slow factor stays within 0 to 1, which keeps values
// inside ±12000 and clear of 16-bit overflow.
int16_t SampleAt(uint64_t frame, int channel) {
  const double t = static_cast<double>(frame) / 44100.0;
  return static_cast<int16_t>(12000 * std::sin(2 * M_PI * (channel ? 440 : 300) * t) * (0.5 + 0.5 * std::sin(t)));
}

class TBenchSource final : public IWaveDrawSource {
 public:
  TBenchSource() {
    Samples.resize(kHeld * 2);
    for (uint64_t f = 0; f < kHeld; ++f)
      for (int c = 0; c < 2; ++c) Samples[f * 2 + static_cast<uint64_t>(c)] = SampleAt(f, c);
    TWaveFormatEx format{1, 2, 44100, 176400, 4, 16, 0};
    // The peaks of the whole file, its bytes made as they are read.
    BuildPeaks(PeakData, [](uint64_t offset, void* buffer, size_t bytes) {
      // Offsets and sizes are in bytes, four to a stereo frame. A read of 4096 bytes at offset
      // 105,839,000 starts at frame 26,459,750, finds 250 frames left and returns 1000; a read
      // past the end returns 0.
      const uint64_t first = offset / 4, count = std::min<uint64_t>(bytes / 4, kFrames - std::min(kFrames, first));
      auto* out = static_cast<int16_t*>(buffer);
      for (uint64_t f = 0; f < count; ++f) {
        out[2 * f] = SampleAt(first + f, 0);
        out[2 * f + 1] = SampleAt(first + f, 1);
      }
      return static_cast<size_t>(count * 4);
    }, format, kFrames);
  }
  uint64_t Frames() const override { return kFrames; }
  int32_t Channels() const override { return 2; }
  const TPeakData* Peaks() const override { return &PeakData; }
  // The index counts interleaved values, not frames; past the held samples the answer is silence.
  float Sample(uint64_t index) override { return index < Samples.size() ? Samples[index] / 32767.0f : 0; }
  // Fills out as minimum and maximum of the left channel, then of the right. All four start at 0,
  // so the range includes the zero line, and a start beyond the held frames leaves them 0.
  void MinMax(uint64_t start, uint64_t count, float out[4]) override {
    out[0] = out[1] = out[2] = out[3] = 0;
    const uint64_t end = std::min<uint64_t>(start + count, kHeld);
    for (uint64_t f = start; f < end; ++f)
      for (int c = 0; c < 2; ++c) {
        const float v = Samples[f * 2 + static_cast<uint64_t>(c)] / 32767.0f;
        out[2 * c] = std::min(out[2 * c], v);
        out[2 * c + 1] = std::max(out[2 * c + 1], v);
      }
  }
  std::vector<int16_t> Samples;
  TPeakData PeakData;
};

// Built on first use and shared by the benchmarks. Callers fetch it before their timing loop,
// which keeps the costly peak building off the clock.
TBenchSource& Source() {
  static TBenchSource s;
  return s;
}

// Adds up coordinates instead of painting, so the time is that of working out the columns, and the
// sum gives the optimiser a result it must keep.
class TCountingSink final : public IWaveDrawSink {
 public:
  void Column(int32_t x, int32_t c, int32_t ya, int32_t yb) override { Sum += x + c + ya + yb; }
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { Sum += x0 + y0 + x1 + y1; }
  int64_t Sum = 0;
};

void Draw(benchmark::State& state, int64_t last) {
  TBenchSource& src = Source();
  TWaveDrawRequest rq;
  rq.Rect = {0, 0, kWidth, 400};
  rq.Last = last;
  for (auto _ : state) {
    TCountingSink sink;
    DrawWaveValues(src, sink, rq);
    benchmark::DoNotOptimize(sink.Sum);
  }
}

void BM_DrawWholeFileFromPeaks(benchmark::State& state) { Draw(state, static_cast<int64_t>(kFrames)); }
void BM_Draw64FramesPerColumn(benchmark::State& state) { Draw(state, static_cast<int64_t>(kHeld)); }

// The same columns by a plain loop: the floor the drawing is measured against.
void BM_HandMinMax64(benchmark::State& state) {
  const std::vector<int16_t>& s = Source().Samples;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t x = 0; x < kWidth; ++x) {
      float lo[2] = {0, 0}, hi[2] = {0, 0};
      // The last column ends at 1920 × 64, exactly the held frame count, so no bounds check is
      // needed.
      for (uint64_t f = static_cast<uint64_t>(x) * 64; f < static_cast<uint64_t>(x + 1) * 64; ++f)
        for (int c = 0; c < 2; ++c) {
          const float v = s[f * 2 + static_cast<uint64_t>(c)] / 32767.0f;
          lo[c] = std::min(lo[c], v);
          hi[c] = std::max(hi[c], v);
        }
      // Turns values into rows of a 400-high picture, the channels centred on rows 100 and 300:
      // 0.25 becomes row 75 on the left and 275 on the right.
      sum += std::lrint(100 - 100 * lo[0]) + std::lrint(100 - 100 * hi[0]) + std::lrint(300 - 100 * lo[1]) +
             std::lrint(300 - 100 * hi[1]);
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(BM_DrawWholeFileFromPeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw64FramesPerColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandMinMax64)->Unit(benchmark::kMillisecond);
