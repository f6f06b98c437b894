// The rack's render road: RenderAudio per 1-ms slice at 44.1 kHz, the master
// alone and with 32 idle instrument cards wired to it. The difference per
// card is what an idle card costs each slice (goal: under 50 ns).
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/support/TestInstrument.h"
#include "cards/base/InstrumentCardBase.h"
#include "engine/AudioLock.h"
#include "rack/MasterCard.h"
#include "rack/Synth.h"

namespace {

struct TRack {
  explicit TRack(int cards) {
    static bool started = [] {
      InitAudioLocks();
      InitPostToGui();
      InitRateContexts();
      RegisterRackCard("BENCHINSTRUMENT.DLL", [](TDSPRateContext* c) -> std::unique_ptr<TDSPPLuginX> {
        return std::make_unique<TTestInstrument>(c);
      });
      return true;
    }();
    (void)started;
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    for (int i = 0; i < cards; ++i) {
      const int32_t id = Rack->NewCardId();
      Rack->AddSynthCard("BENCHINSTRUMENT.DLL", -1000, -1000, id, false);
      Rack->ConnectCards(id, 0, Rack->MasterSlot->Id, i % 2, 0, false);
    }
  }
  std::unique_ptr<TSynth> Rack;
};

void RenderSlices(benchmark::State& state) {
  TRack rack(static_cast<int>(state.range(0)));
  float slice[88] = {};
  TAudioLockGuard lock;
  // Past the cards' silence limit, so the idle cards have settled.
  for (int i = 0; i < 2 * kSilenceLimit; ++i) rack.Rack->RenderAudio(slice, 88);
  for (auto _ : state) {
    rack.Rack->RenderAudio(slice, 88);
    benchmark::DoNotOptimize(slice[0]);
  }
  state.counters["cards"] = static_cast<double>(state.range(0));
}
BENCHMARK(RenderSlices)->Arg(0)->Arg(32);

}  // namespace
