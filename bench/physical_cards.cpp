// Cost of the physical-model cards at 44.1 kHz in 1-ms blocks (44 frames),
// twelve held voices.
//
// BM_FrameworkShare: what the framework adds around the models (control
// updates, envelopes, mix, filter) over the models' own rendering, both
// measured on the same held notes: "framework_share" = (card block - idle
// block - models) / models. Target: <= 0.5 for Flute, Bowed and ModalBar.
// BM_Mesh2DVoices: twelve Mesh2D voices, "realtime_fraction" = block time /
// block length. Target: < 0.25.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/RealTime.h"
#include "cards/instruments/PhysicalModelCards.h"
#include "cards/registry/CardRegistry.h"
#include "engine/AudioLock.h"

namespace {

constexpr int kBlock = 44, kVoices = 12;

struct TRig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Card;
  xseries::TXSeriesCore* Core = nullptr;
  explicit TRig(const char* unit) {
    InitAudioLocks();
    InitPostToGui();
    UpdateRateContext(Context, 44100, kBlock);
    Card = FindRegisteredCard(unit)->Make(&Context);
    Core = dynamic_cast<xseries::TXSeriesCore*>(Card.get());
    const int32_t sustain = Core->XspParam(xsp::kEnv1Sustain), sustain2 = Core->XspParam(xsp::kEnv2Sustain);
    {
      TAudioLockGuard lock;
      Card->SetParamValue(14, kVoices);
      Card->SetParamValue(sustain, Card->Descriptor(sustain).MaxValue);
      Card->SetParamValue(sustain2, Card->Descriptor(sustain2).MaxValue);
    }
    Core->RebuildPool();
  }
  void Notes() {
    for (int k = 0; k < kVoices; ++k) Card->MidiIn(TSynthCardEventData{144, static_cast<int16_t>(48 + 2 * k), 100, 0});
  }
  void Block() {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    Card->Process();
  }
  // The models of the sounding voices render one block, alone.
  void ModelsBlock() {
    for (auto& p : Core->Voices) {
      if (p->State == kVoiceFree) continue;
      auto& v = static_cast<TDSPSTK_Voice2&>(*p);
      for (int32_t n = 0; n < 2; ++n)
        if (TDSPSTK_Instrmnt* m = v.Model(n))
          for (int j = 0; j < kBlock; ++j) {
            m->ProcessSample();
            benchmark::DoNotOptimize(m->Output);
          }
    }
  }
};

template <class F>
double NsPerBlock(F&& block, int blocks) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) block();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / blocks;
}

void BM_FrameworkShare(benchmark::State& state, const char* unit) {
  double share = 0, models = 0, card = 0;
  for (auto _ : state) {
    TRig busy(unit), idle(unit), alone(unit);
    busy.Notes();
    alone.Notes();
    NsPerBlock([&] { busy.Block(); }, 100);
    NsPerBlock([&] { alone.Block(); }, 100);
    // The machine is shared: the fastest of several interleaved rounds of each.
    double b = 1e18, i = 1e18, m = 1e18;
    for (int round = 0; round < 8; ++round) {
      b = std::min(b, NsPerBlock([&] { busy.Block(); }, 500));
      i = std::min(i, NsPerBlock([&] { idle.Block(); }, 500));
      m = std::min(m, NsPerBlock([&] { alone.ModelsBlock(); }, 500));
    }
    card = b - i;
    models = m;
    share = (card - models) / models;
  }
  state.counters["framework_share"] = share;
  state.counters["models_ns_per_block"] = models;
  state.counters["card_ns_per_block"] = card;
}

void BM_Mesh2DVoices(benchmark::State& state) {
  double fraction = 0;
  for (auto _ : state) {
    TRig r("InstrMesh2D1");
    r.Notes();
    NsPerBlock([&] { r.Block(); }, 100);
    double best = 1e18;
    for (int round = 0; round < 8; ++round) best = std::min(best, NsPerBlock([&] { r.Block(); }, 500));
    fraction = best / (kBlock / 44100.0 * 1e9);
  }
  state.counters["realtime_fraction"] = fraction;
}

}  // namespace

BENCHMARK_CAPTURE(BM_FrameworkShare, Flute, "InstrFlute1")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameworkShare, Bowed, "InstrBowed1")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameworkShare, ModalBar, "InstrModalbar1")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh2DVoices)->Iterations(1)->Unit(benchmark::kMillisecond);
