// What the VST host card adds to a plug-in's own work: the test gain plug-in
// (reads the transport and automates its parameter every block) run through
// the card's block (ports to float buffers, try-locks, MIDI flush, start and
// stop calls, output gain, the automation post) against its bare
// processReplacing, 1-ms blocks at 44.1 kHz (44 frames). Target: at most 2 us
// added per block (0.2 % of real time). Reported per block.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cards/hosts/VstHostCard.h"
#include "designer/CardSums.h"
#include "engine/AudioLock.h"

namespace {

constexpr int kFrames = 44;

void SetUpOnce() {
  static const bool done = [] {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    InitVstHostUnit();
    return true;
  }();
  (void)done;
}

void BM_BareProcessReplacing(benchmark::State& state) {
  SetUpOnce();
  TVSTPlugin plugin;
  plugin.SetFormat(44100, kFrames);
  if (!plugin.LoadPlugin(ZARVO_BENCH_VST_GAIN)) {
    state.SkipWithError(plugin.LoadError().c_str());
    return;
  }
  std::vector<float> l(kFrames, 0.25f), r(kFrames, -0.25f), ol(kFrames), orr(kFrames);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  vst::AEffect* e = plugin.Effect;
  for (auto _ : state) {
    e->processReplacing(e, in, out, kFrames);
    benchmark::DoNotOptimize(out[0][0]);
  }
}
BENCHMARK(BM_BareProcessReplacing);

void BM_HostCardBlock(benchmark::State& state) {
  SetUpOnce();
  TDSPRateContext ctx{};
  UpdateRateContext(ctx, 44100, kFrames);
  auto card = std::make_unique<TInstrVSTMaster1>();
  card->OpenPlugin(ZARVO_BENCH_VST_GAIN);
  card->SetRateContext(&ctx);
  card->Initialize();
  if (!card->PluginLoaded()) {
    state.SkipWithError("the test plug-in does not load");
    return;
  }
  double* in = card->AudioInputs[0]->InputSum->MixBlock();
  int64_t blocks = 0;
  EnterAudioLock();
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) in[2 * i] = 0.25, in[2 * i + 1] = -0.25;
    benchmark::DoNotOptimize(card->Process());
    if ((++blocks & 4095) == 0) {
      // The automation posts the GUI thread would take meanwhile.
      state.PauseTiming();
      LeaveAudioLock();
      DeliverPostsToGui();
      EnterAudioLock();
      state.ResumeTiming();
    }
  }
  LeaveAudioLock();
  DeliverPostsToGui();
  card.reset();
}
BENCHMARK(BM_HostCardBlock);

}  // namespace
