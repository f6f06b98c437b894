// Oscillator slices (table wave, "Saw", "Saw AA"), four cosines of the same
// argument range for comparison with "Saw AA", and the 1024-point FFT.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/FourierTransform.h"
#include "dsp/oscillators/DSPOscillator.h"
#include "engine/DSPBase.h"

namespace {

constexpr int kRate = 44100;
constexpr double kNote = 60.0;

void RunWave(benchmark::State& state, int wave) {
  TDSPRateContext context;
  UpdateRateContext(context, kRate, kRate / 1000);
  TDSPOscillator osc;
  osc.SetRateContext(&context);
  osc.SetWave(wave);
  osc.SetPitch(kNote + 0.37);
  osc.SetAmplitude(0.8);
  const int n = context.SamplesPerMs;
  std::vector<double> out(static_cast<size_t>(n) + 8);
  for (auto _ : state) {
    osc.ProcessBuffer(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_OscillatorTableWave(benchmark::State& state) { RunWave(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_OscillatorTableWave)->Arg(1)->Arg(60)->Arg(106);

void BM_OscillatorSaw(benchmark::State& state) { RunWave(state, kWaveSaw); }
BENCHMARK(BM_OscillatorSaw);

void BM_OscillatorSawAA(benchmark::State& state) { RunWave(state, kWaveSawAA); }
BENCHMARK(BM_OscillatorSawAA);

// Four std::cos per sample on the arguments the band-limited saw uses at this
// note: the train angle and its multiples up to the harmonic count.
void BM_FourCosinesSameRange(benchmark::State& state) {
  const double inc = 6.875 * std::exp2((kNote + 0.37 + 3.0) / 12.0) / kRate;
  const double m = std::floor(0.5 / inc) + 1.0;
  const int n = kRate / 1000;
  double phase = 0.0;
  std::vector<double> out(static_cast<size_t>(n));
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) {
      const double a = 6.283185307179586 * phase;
      out[static_cast<size_t>(k)] = std::cos(a) + std::cos(m * a) + std::cos((m - 1.0) * a) + std::cos(0.5 * m * a);
      phase += inc;
      if (phase >= 1.0) phase -= 1.0;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FourCosinesSameRange);

void BM_ForwardFFT1024(benchmark::State& state) {
  constexpr int n = 1024;
  std::vector<double> re(n), im(n, 0.0), outRe(n), outIm(n);
  for (int i = 0; i < n; ++i) re[static_cast<size_t>(i)] = std::sin(0.37 * i) + 0.2 * std::cos(1.3 * i);
  for (auto _ : state) {
    ForwardFFT(n, re.data(), im.data(), outRe.data(), outIm.data());
    benchmark::DoNotOptimize(outRe.data());
    benchmark::ClobberMemory();
  }
  // Butterflies: N/2 x log2 N.
  state.counters["ns_per_butterfly"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * (n / 2) * 10, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.SetItemsProcessed(state.iterations() * (n / 2) * 10);
}
BENCHMARK(BM_ForwardFFT1024);

}  // namespace
