// The sample readers a block at a time (44 values, a millisecond at 44.1 kHz),
// as a voice reads its zone: linear (the default quality), Catmull-Rom and
// the six-point polynomial (the quality an audio export plays at), looped
// and not, at a step near the sample's own rate and at one an octave and a
// half up. Full-scale noise; values read a second in items_per_second.
// Figures (December 20, 2026, release build, one core of a shared 15-core
// virtual machine at load 1-2, time a block): linear 109 ns, Catmull-Rom
// 152-159 ns at the lower step; six points 1449-1485 ns one value at a time
// (the build before the vector forms), 186-189 ns with AVX-512 (eight at a
// time, the coefficients from 16-bit multiply-adds of frame pairs), 223-227
// ns with AVX2 alone (four at a time, the same multiply-adds); the values
// the same to the bit in all three. December 20, later: with the 16-bit
// multiply-adds in all 32 registers (AVX-512 BW; without it each one copied
// its operands into the lower 16) and two groups of eight side by side, the
// same host in turn: 143-178 ns -> 128-165 ns; 4,400 values a call, 3.29 ->
// 2.63 ns a value. With a block's last twelve as two groups too and the
// run's division left for runs near the end, at an hour the host ran
// faster: six points 125-132 ns -> 97-110 ns (linear 43-55, Catmull-Rom
// 67-74 ns). One window's loads and picks shared by two groups (steps up to
// 1.6) was tried: 5 % less time at 4,400 values a call, none seen here; left out.
// December 21, 2026: the six-point polynomial's steps in single precision
// (its coefficients, whole numbers below 2^24, stay exact; the worst rounding
// over full-scale windows is 0.023 of a 16-bit step) and a block's 44 outputs
// as six groups side by side instead of two: the build before and this one in
// turn, three rounds, mono six points 89-101 ns -> 68-84 ns a block; stereo
// (the AVX2 fours) 231-334 ns either way. Then the AVX2 runs eight at a
// time, two fours in the halves of each register (the same steps a lane):
// stereo 240-262 -> 162-168 ns; mono where the processor has no AVX-512
// (measured here with the AVX-512 run left out, three rounds in turn)
// 116-128 -> 87-104 ns. Stereo on AVX-512 as groups of eight (three side by
// side, each group's 32 frames loaded once and parted into the channels):
// 161-195 -> 133-166 ns, three rounds in turn.
// A stereo sample's six points (BM_StereoBlocks), before one value at a
// time, now four frames at a time (AVX2, each lane's eight frames parted into
// the channels): 1089-1152 ns -> 256-260 ns a block (linear 155-160 ns).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "synthesis/SampleReaders.h"

namespace {

constexpr int32_t kFrames = 200000, kBlock = 44;

const std::vector<int16_t>& Noise() {
  static const std::vector<int16_t> d = [] {
    std::vector<int16_t> v(kFrames + kReaderGuardFrames, 0);
    uint32_t r = 1;
    for (int32_t i = 0; i < kFrames; ++i) {
      r = r * 1664525u + 1013904223u;
      v[static_cast<size_t>(i)] = static_cast<int16_t>(r >> 16);
    }
    return v;
  }();
  return d;
}

// Arguments: interpolation, loop mode, step in thousandths.
void BM_MonoBlocks(benchmark::State& state) {
  const auto kind = static_cast<TInterpolation>(state.range(0));
  const int32_t mode = static_cast<int32_t>(state.range(1));
  const double step = static_cast<double>(state.range(2)) / 1000.0;
  const std::vector<int16_t>& d = Noise();
  const TSampleBounds b = PrepareBounds({0, kFrames, 1000, kFrames - 1000, mode}, kFrames);
  const TMonoReader read = SelectMonoReader(kind, mode);
  std::vector<double> out(kBlock);
  TReaderState s{10.0, 1, false};
  for (auto _ : state) {
    read(d.data(), b, step, s, out.data(), kBlock, 1.0 / 32768.0);
    if (s.Ended) s = TReaderState{10.0, 1, false};
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_MonoBlocks)
    ->ArgNames({"kind", "loop", "step_milli"})
    ->ArgsProduct({{static_cast<int64_t>(TInterpolation::Linear), static_cast<int64_t>(TInterpolation::CatmullRom),
                    static_cast<int64_t>(TInterpolation::Osculating6)},
                   {lmNone, lmLoop},
                   {1037, 2378}});

// A stereo sample's block (two interleaved channels), as a sampler zone of a
// stereo file reads it. Arguments as above.
void BM_StereoBlocks(benchmark::State& state) {
  const auto kind = static_cast<TInterpolation>(state.range(0));
  const int32_t mode = static_cast<int32_t>(state.range(1));
  const double step = static_cast<double>(state.range(2)) / 1000.0;
  const std::vector<int16_t>& d = Noise();  // read as frames of two values, the guard frames inside
  const int32_t frames = kFrames / 2 - kReaderGuardFrames;
  const TSampleBounds b = PrepareBounds({0, frames, 500, frames - 500, mode}, frames);
  const TStereoReader read = SelectStereoReader(kind, mode);
  std::vector<double> left(kBlock), right(kBlock);
  TReaderState s{10.0, 1, false};
  for (auto _ : state) {
    read(d.data(), b, step, s, left.data(), right.data(), kBlock, 1.0 / 32768.0);
    if (s.Ended) s = TReaderState{10.0, 1, false};
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}
BENCHMARK(BM_StereoBlocks)
    ->ArgNames({"kind", "loop", "step_milli"})
    ->ArgsProduct({{static_cast<int64_t>(TInterpolation::Linear), static_cast<int64_t>(TInterpolation::Osculating6)},
                   {lmNone, lmLoop},
                   {1037}});

}  // namespace
