// Cost of the mono-synth family's heaviest renders at 44.1 kHz, 44-frame
// blocks, run under the audio lock as the rack runs them.
// BM_Pellomar20: eight held voices of twenty oscillators; reports the share
// of real time a block takes (target: below 15 %).
// BM_Wuxen3 / BM_FourSinePM: ns per voice-sample of the four-operator FM card
// against a plain four-sine phase-modulation loop (target: at most twice it).
// A voice's cost is what eight held voices cost over one: the card's effect
// chain runs once per block whatever the voices, so it is no voice's cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "cards/registry/CardRegistry.h"
#include "cards/voices/MonoSynthBase.h"
#include "engine/AudioLock.h"
#include "synthesis/DSPFMX.h"

namespace {

std::unique_ptr<TDSPPLuginX> MakeCard(const char* unit, TDSPRateContext& ctx) {
  InitAudioLocks();
  InitPostToGui();
  const TCardEntry* e = FindRegisteredCard(unit);
  return e ? e->Make(&ctx) : nullptr;
}

double NsPerBlock(TDSPPLuginX& card, int blocks) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    card.Process();
  }
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / blocks;
}

void Hold(TDSPPLuginX& card, int voices) {
  for (int v = 0; v < voices; ++v)
    card.MidiIn(TSynthCardEventData{0x90, static_cast<int16_t>(48 + v), 100, 0});
  NsPerBlock(card, 50);
}

void BM_Pellomar20(benchmark::State& state) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  auto card = MakeCard("Pellomar20", ctx);
  if (!card) {
    state.SkipWithError("no card");
    return;
  }
  Hold(*card, 8);
  for (auto _ : state) {
    TAudioLockGuard lock;
    card->Process();
  }
  const double ns = NsPerBlock(*card, 5000);
  state.counters["ns_per_block"] = ns;
  state.counters["realtime_percent"] = 100.0 * ns / (44.0 / 44100.0 * 1e9);
}
BENCHMARK(BM_Pellomar20);

void BM_Wuxen3(benchmark::State& state) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  auto card = MakeCard("Wuxen3", ctx);
  auto single = MakeCard("Wuxen3", ctx);
  if (!card || !single) {
    state.SkipWithError("no card");
    return;
  }
  const int voices = 8;
  Hold(*card, voices);
  Hold(*single, 1);
  for (auto _ : state) {
    TAudioLockGuard lock;
    card->Process();
  }
  const double busy = NsPerBlock(*card, 5000), one = NsPerBlock(*single, 5000);
  state.counters["ns_per_voice_sample"] = (busy - one) / ((voices - 1) * 44.0);
}
BENCHMARK(BM_Wuxen3);

// The reference: carrier and three modulators from the shared table, one
// phase modulation sum per sample, no envelopes or ramps.
void BM_FourSinePM(benchmark::State& state) {
  const double* s = GetFMSineTable();
  std::vector<double> out(44);
  double pc = 0, p1 = 0, p2 = 0, p3 = 0;
  const double dc = 650, d1 = 1300, d2 = 1950, d3 = 2600, depth = 2000;
  auto at = [s](double x) { return s[static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(x))) & 0xFFFFu]; };
  int64_t samples = 0;
  for (auto _ : state) {
    for (int i = 0; i < 44; ++i) {
      const double m = depth * (at(p1) + at(p2) + at(p3));
      out[static_cast<size_t>(i)] = at(pc + m);
      pc += dc, p1 += d1, p2 += d2, p3 += d3;
      if (pc >= 65536) pc -= 65536;
      if (p1 >= 65536) p1 -= 65536;
      if (p2 >= 65536) p2 -= 65536;
      if (p3 >= 65536) p3 -= 65536;
    }
    benchmark::DoNotOptimize(out.data());
    samples += 44;
  }
  state.counters["ns_per_voice_sample"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FourSinePM);

}  // namespace
