// Filter throughput: the cookbook biquad on its slice loop and per sample, and
// the multi-mode filter's per-sample and per-slice dispatch against calling
// the same filter directly.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/MultiModeFilter.h"
#include "dsp/filters/DSPFiltersAll.h"

namespace {

// Runs the same second of a two-sine signal through the cookbook low-pass in four ways: in slices
// or sample by sample, called directly or behind the multi-mode filter. MakeBiquad and MakeMulti
// use the same cutoff and resonance, so the difference within a pair is the cost of the dispatch.
// Setup() holds the rate context and the signal shared by all four.
constexpr int kRate = 44100;
constexpr int kSamples = 44100;  // one second per iteration

struct TSetup {
  TSetup() {
    UpdateRateContext(Context, kRate, kRate / 1000);
    Signal.resize(kSamples);
    for (int i = 0; i < kSamples; ++i) Signal[static_cast<size_t>(i)] = std::sin(0.05 * i) + 0.3 * std::sin(0.71 * i);
  }
  TDSPRateContext Context;
  std::vector<double> Signal;
};

// Static, because the filters are given a pointer to its Context and the per-sample runs read
// Signal by reference.
TSetup& Setup() {
  static TSetup s;
  return s;
}

std::unique_ptr<TRBJFilterLP> MakeBiquad() {
  auto f = std::make_unique<TRBJFilterLP>();
  f->ShareRateContext();
  f->SetRateContext(&Setup().Context);
  f->Recalculate();
  f->SetCutoff(3000.0);
  f->SetResonance(0.3);
  return f;
}

void BM_CookbookBiquadSlices(benchmark::State& state) {
  auto f = MakeBiquad();
  // A working copy: ProcessBuffer filters in place, and the shared signal has to stay intact for
  // the other benchmarks.
  std::vector<double> buf = Setup().Signal;
  const int slice = Setup().Context.SamplesPerMs;
  for (auto _ : state) {
    // With slices of 44 samples the condition admits 1002 of them, 44088 samples, and stops before
    // a slice would run past the end of the buffer.
    for (int i = 0; i + slice <= kSamples; i += slice) f->ProcessBuffer(buf.data() + i);
    benchmark::DoNotOptimize(buf.data());
    state.PauseTiming();
    // Restores the input with the clock stopped, so each pass filters the original signal and not
    // its own result.
    buf = Setup().Signal;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_CookbookBiquadSlices);

// Per sample through the filter's own virtual routine.
void BM_CookbookBiquadDirect(benchmark::State& state) {
  auto owned = MakeBiquad();
  TDSPCustomFilter* f = owned.get();
  const std::vector<double>& in = Setup().Signal;
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) {
      f->Input = in[static_cast<size_t>(i)];
      f->ProcessSample();
      sum += f->Output;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_CookbookBiquadDirect);

std::unique_ptr<TDSPMultiFilter> MakeMulti() {
  auto m = std::make_unique<TDSPMultiFilter>();
  m->ShareRateContext();
  m->SetRateContext(&Setup().Context);
  m->SetFilterType(20.0);  // the cookbook low-pass
  // The type is chosen first, since cutoff and resonance are set on the filter that GetFilter
  // returns for it.
  m->GetFilter()->SetCutoff(3000.0);
  m->GetFilter()->SetResonance(0.3);
  return m;
}

// The same filter behind the multi-mode filter, per sample.
void BM_MultiModeDispatch(benchmark::State& state) {
  auto owned = MakeMulti();
  TDSPControl* m = owned.get();
  const std::vector<double>& in = Setup().Signal;
  double sum = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) {
      m->Input = in[static_cast<size_t>(i)];
      m->ProcessSample();
      sum += m->Output;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_MultiModeDispatch);

void BM_MultiModeSlices(benchmark::State& state) {
  auto m = MakeMulti();
  std::vector<double> buf = Setup().Signal;
  const int slice = Setup().Context.SamplesPerMs;
  for (auto _ : state) {
    for (int i = 0; i + slice <= kSamples; i += slice) m->ProcessBuffer(buf.data() + i);
    benchmark::DoNotOptimize(buf.data());
    state.PauseTiming();
    buf = Setup().Signal;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_MultiModeSlices);

}  // namespace
