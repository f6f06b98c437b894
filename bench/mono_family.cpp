// Cost of the mono-synth family's heaviest renders at 44.1 kHz, 44-frame
// blocks, run under the audio lock as the rack runs them.
// BM_Pellomar20: eight held voices of twenty oscillators; reports the share
// of real time a block takes (target: below 15 %).
// BM_Wuxen3 / BM_FourSinePM: ns per voice-sample of the four-operator FM card
// against a plain four-sine phase-modulation loop (target: at most twice it).
// A voice's cost is what eight held voices cost over one: the card's effect
// chain runs once per block whatever the voices, so it is no voice's cost.
// BM_FMExtremes/<card>: the one- to three-modulator FM cards at every mode
// with amounts, routing cells and envelope-to-FM at their largest, keys 127
// and 0 held; worst_ratio is the dearest mode's block cost over the default
// patch's with the same keys (target: at most 2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cards/instruments/MonoFM.h"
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

void SetParam(TDSPPLuginX& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
  card.CtrlChanged(index);
}

void Keys(TDSPPLuginX& card, int velocity) {
  for (int16_t key : {127, 0}) card.MidiIn(TSynthCardEventData{0x90, key, static_cast<int16_t>(velocity), 0});
}

// Every FM amount, level and envelope-to-FM depth at its largest.
void SetExtremes(TDSPPLuginX& card, const std::string& unit) {
  if (unit == "Wuxen3") {
    for (int32_t i = 61; i <= 124; ++i) {
      if (i == 94 || (i >= 65 && i <= 67)) continue;
      const TParamDescriptor& d = card.Descriptor(i);
      if (d.Kind == 75 || d.Kind == 59) SetParam(card, i, d.MaxValue);
    }
    for (int32_t i : {73, 80, 87}) SetParam(card, i, 60);
    return;
  }
  auto* fm = dynamic_cast<TMonoFMCard*>(&card);
  for (int32_t i : {61, 62, 63}) SetParam(card, i, 1000);
  SetParam(card, TMonoFMCard::kMasterModFM, 1502);
  SetParam(card, TMonoFMCard::kCarrierAmp, 1502);
  for (int32_t k = 0; k < (unit == "Wuxen2" ? 2 : 1); ++k) {
    SetParam(card, fm->Mod(k).Amp, 1502);
    SetParam(card, fm->Mod(k).Env + TMonoFMCard::kEnvToModFM, 1502);
    SetParam(card, fm->Mod(k).Env + TMonoFMCard::kEnvToPitch, 1000);
    SetParam(card, fm->Mod(k).Env + TMonoFMCard::kEnvSustain, 127);
    SetParam(card, fm->Mod(k).Coarse, 60);
  }
  SetParam(card, kMsLfoToPitch, 1000);
  SetParam(card, kMsModEnvToPitch, 1000);
}

// This thread's processor time per block: the ratios below compare two
// renders, which a machine busy with other work would skew in wall time.
double CpuNsPerBlock(TDSPPLuginX& card, int blocks) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  for (int b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    card.Process();
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  return ((t1.tv_sec - t0.tv_sec) * 1e9 + static_cast<double>(t1.tv_nsec - t0.tv_nsec)) / blocks;
}

// Block cost of a held pair of keys, after a second of settling.
double HeldCost(TDSPPLuginX& card, int blocks) {
  Keys(card, 127);
  NsPerBlock(card, 1000);
  const double ns = CpuNsPerBlock(card, blocks);
  Keys(card, 0);
  NsPerBlock(card, 300);
  return ns;
}

void FMExtremes(benchmark::State& state, const char* unit) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  auto plain = MakeCard(unit, ctx);
  auto card = MakeCard(unit, ctx);
  if (!plain || !card || !dynamic_cast<TMonoSynthModBase*>(card.get())) {
    state.SkipWithError("no card");
    return;
  }
  constexpr int32_t kMode = TMonoFMCard::kFMMode;
  SetExtremes(*card, unit);
  const int32_t lastMode = static_cast<int32_t>(card->Descriptor(kMode).MaxValue);
  double worst = 0, worstMode = 0;
  for (auto _ : state) {
    const double base = HeldCost(*plain, 2000);
    for (int32_t mode = 0; mode <= lastMode; ++mode) {
      SetParam(*card, kMode, mode);
      const double ratio = HeldCost(*card, 1000) / base;
      if (ratio > worst) worst = ratio, worstMode = mode;
    }
  }
  state.counters["worst_ratio"] = worst;
  state.counters["worst_mode"] = worstMode;
}
BENCHMARK_CAPTURE(FMExtremes, wuxen1, "wuxen1")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FMExtremes, Wuxen2, "Wuxen2")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FMExtremes, Wuxen3, "Wuxen3")->Iterations(1)->Unit(benchmark::kMillisecond);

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
