// A sine times a level into the stereo output, 44-sample blocks: the compiled
// design against the same chain written by hand with the kernels it uses.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/designer/support/TestModules.h"
#include "designer/CardSums.h"
#include "designer/DesignMaster.h"

namespace {

// At 44.1 kHz this is just under 1 ms. Both chains use it, which makes their times per sample
// comparable.
constexpr int32_t kBlock = 44;

// Out of line, as a kernel's block routine is: the inlined loop compiles to slower code here.
[[gnu::noinline]] void RenderSine(TWaveTableReader& reader, double* out, int32_t count) { reader.Render(out, count); }

// Builds the design once and times only ProcessBlock. The module types are registered before Add
// requests them by code.
void DesignChain(benchmark::State& state) {
  designer_test::RegisterTestModules();
  TDSPRateContext context;
  UpdateRateContext(context, 44100, kBlock);
  TSPMaster master;
  master.SetRateContext(&context);
  TSPList& l = *master.List();
  auto* out = designer_test::Add<TOutputChannelSum>(l, 1);
  auto* sine = designer_test::Add(l, designer_test::kSineCode);
  auto* level = designer_test::Add<designer_test::TTestLevel>(l, designer_test::kLevelCode);
  auto* mul = designer_test::Add(l, designer_test::kMultiplyCode);
  level->Value = 0.5;
  mul->ConnectInput(0, 0, sine);
  mul->ConnectInput(1, 0, level);
  // The one product feeds both inputs of the output, as the hand-written chain copies it to left
  // and right.
  out->ConnectInput(0, 0, mul);
  out->ConnectInput(1, 0, mul);
  // Compiled after the last connection and before the first block, outside the timing.
  master.Recompile();
  for (auto _ : state) {
    master.ProcessBlock(kBlock);
    benchmark::DoNotOptimize(out->OutputBlock()[0]);
  }
  // Rate and invert together give time per sample: 1,000 blocks are 44,000 samples, and if they
  // take 88 us the result is 2 ns.
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void HandChain(benchmark::State& state) {
  TDSPRateContext context;
  UpdateRateContext(context, 44100, kBlock);
  TWaveTableReader reader;
  int32_t length = 0;
  const double* table = GetWaveTable(kWaveSine, length);
  reader.SetTable(table, length);
  // Table positions to advance per output sample for 440 Hz; one pass through the table takes
  // about 100.2 samples.
  reader.SetIncrement(440.0 * length / 44100.0);
  TDSPMultiply2 mul;
  mul.ShareRateContext();
  mul.SetUseBuffers(true);
  mul.SetRateContext(&context);
  // Buffers have the context's padded length, and out holds two values per frame. The level is
  // filled with 0.5 once and not rewritten in the loop.
  std::vector<double> sine(static_cast<size_t>(context.PaddedBlock)), level(sine.size(), 0.5),
      out(2 * sine.size());
  // The kernel keeps raw pointers, so these vectors must not be resized afterwards. The sine has
  // to be rendered before RunBlock reads it.
  mul.Inputs[0] = sine.data();
  mul.Inputs[1] = level.data();
  for (auto _ : state) {
    RenderSine(reader, sine.data(), kBlock);
    mul.RunBlock();
    const double* m = mul.OutputBuffer;
    // Interleaves the mono product: sample 5 goes to out[10] and out[11].
    for (int32_t k = 0; k < kBlock; ++k) {
      out[static_cast<size_t>(2 * k)] = m[k];
      out[static_cast<size_t>(2 * k + 1)] = m[k];
    }
    benchmark::DoNotOptimize(out[0]);
  }
  state.counters["ns_per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(DesignChain);
BENCHMARK(HandChain);
