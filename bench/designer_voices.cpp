// The polyphonic design (note pitch into a sine, times an ADSR, summed by a
// voice combiner) with eight notes held: nanoseconds per voice and sample.
// Goal: at most 5.4, the cost of a stereo SoundFont voice-sample here.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/designer/modules/VoiceCombinerDesign.h"

namespace {

constexpr int32_t kBlock = 44;
constexpr int kVoices = 8;

void DesignVoices(benchmark::State& state) {
  TDSPRateContext context;
  UpdateRateContext(context, 44100, kBlock);
  TSPMaster master;
  master.SetRateContext(&context);
  const modules_test::TVoiceDesign d = modules_test::BuildVoiceDesign(*master.List(), kVoices, 5, 50, 0.7, 200);
  master.Recompile();
  for (int i = 0; i < kVoices; ++i) master.NoteOn(static_cast<int16_t>(48 + 3 * i), 100, 0);
  for (auto _ : state) {
    master.ProcessBlock(kBlock);
    benchmark::DoNotOptimize(d.Out->OutputBlock()[0]);
  }
  state.counters["ns_per_voice_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * kVoices,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DesignVoices);

}  // namespace
