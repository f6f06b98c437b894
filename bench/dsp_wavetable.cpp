// Table oscillator read with linear interpolation, and the curve lookups.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/DSPCurves.h"
#include "dsp/DSPWaveTables.h"

namespace {

void BM_TableOscillatorLinear(benchmark::State& state) {
  InitSharedDspTables();
  const int32_t wave = static_cast<int32_t>(state.range(0));
  int32_t length = 0;
  const double* table = GetWaveTable(wave, length);
  TWaveTableReader reader;
  reader.SetTable(table, length);
  // Scaling by the length that GetWaveTable filled in keeps the pitch the same for tables of
  // different sizes; 2048 entries would give 440 * 2048 / 44100 * 1.0137, a step of about 20.71.
  reader.SetIncrement(440.0 * length / 44100.0 * 1.0137);
  std::vector<double> out(256);
  for (auto _ : state) {
    reader.Render(out.data(), 256);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_TableOscillatorLinear)->Arg(6)->Arg(110)->Arg(105);

void BM_CurveRoutine(benchmark::State& state) {
  InitSharedDspTables();
  TCurveRoutine routine = nullptr;
  GetCurveRoutine(12, routine);
  std::vector<double> values(256);
  // Inputs run from 0 to 255/256, so exactly 1.0 is not timed.
  for (int i = 0; i < 256; ++i) values[i] = i / 256.0;
  for (auto _ : state) {
    for (double& v : values) {
      // Work on a copy, so that each pass feeds the routine the same 256 inputs, not its own
      // earlier results.
      double x = v;
      routine(x);
      benchmark::DoNotOptimize(x);
    }
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_CurveRoutine);

}  // namespace
