// Cost of one 1-ms block (44 frames at 44.1 kHz) of the one-unit cards with
// one held note: MonoSynth, MonoFM and MonoNoise against a hand-written loop
// of the same oscillator (saw, FM chain, held noise) and two-pole filter
// (target: at most twice that), and the drum card with four drums and the four-voice FM card with four
// voices (target: under 5 us per block). Reported per block.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "base/RealTime.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/registry/CardRegistry.h"
#include "dsp/effects/EffectSupport.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

namespace {

struct TBenchRig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Card;
  explicit TBenchRig(const char* unit) {
    InitAudioLocks();
    UpdateRateContext(Context, 44100, 44);
    Card = FindRegisteredCard(unit)->Make(&Context);
    Card->SetRateContext(&Context);
    if (!Card->Initialised()) Card->Initialize();
    Card->ApplyParams(false);
  }
  void Note(int key) { Card->MidiIn(TSynthCardEventData{144, static_cast<int16_t>(key), 100, 0}); }
};

void RunCard(benchmark::State& state, const char* unit, int notes) {
  TBenchRig rig(unit);
  for (int k = 0; k < notes; ++k) rig.Note(48 + 5 * k);
  int blocks = 0;
  for (auto _ : state) {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    // Drums and FM notes end; restart them out of the timed path's way once in a while.
    if (++blocks == 100) {
      blocks = 0;
      for (int k = 0; k < notes; ++k) rig.Note(48 + 5 * k);
    }
    rig.Card->Process();
    benchmark::DoNotOptimize(rig.Card->AudioOutputs[0]->OutputSum->OutputBlock());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MonoSynth(benchmark::State& s) { RunCard(s, "MonoSynth1Osc", 1); }
void BM_MonoFM(benchmark::State& s) { RunCard(s, "MonoFMSynth1Osc", 1); }
void BM_MonoNoise(benchmark::State& s) { RunCard(s, "MonoPerc1Osc", 1); }
void BM_DrumSynthFourDrums(benchmark::State& s) { RunCard(s, "InstrDrumTamdor1", 4); }
void BM_FMSynthFourVoices(benchmark::State& s) { RunCard(s, "InstrFMTobrinSuper", 4); }

// The reference: the saw of the mono synth and the same filter over one block.
void BM_HandLoopSawFilter(benchmark::State& state) {
  TDSPRateContext c;
  UpdateRateContext(c, 44100, 44);
  monocard::TTwoPole f;
  f.SetLowPass(2048, 1.2, c);
  double out[88];
  double phase = 0, inc = 220.0 / 44100;
  for (auto _ : state) {
    for (int i = 0; i < 44; ++i) {
      const double p = phase - std::floor(phase);
      double v = 2 * p - 1;
      if (std::fabs(v) > 0.5) v = v > 0 ? 2 : -2;
      phase += inc;
      const double y = f.Step(v) * 0.7;
      out[2 * i] = out[2 * i + 1] = y;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// The FM chain of four sines with the same filter.
void BM_HandLoopFmFilter(benchmark::State& state) {
  TDSPRateContext c;
  UpdateRateContext(c, 44100, 44);
  monocard::TTwoPole f;
  f.SetLowPass(2048, 1.2, c);
  double out[88];
  double phase = 0, inc = 220.0 / 44100;
  const double w = monocard::kTwoPi;
  for (auto _ : state) {
    for (int i = 0; i < 44; ++i) {
      const double s1 = std::sin(w * phase);
      const double s2 = std::sin(w * (phase + 0.3 * s1));
      const double s3 = std::sin(w * (phase + 0.2 * s2));
      double v = std::sin(w * (phase + 0.1 * s3));
      if (std::fabs(v) > 0.5) v = v > 0 ? 2 : -2;
      phase += inc;
      out[2 * i] = out[2 * i + 1] = f.Step(v) * 0.7;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// The noise card's oscillator: a random level held for each half cycle of
// its clock (key 48 runs the clock at note 108), with the same filter.
void BM_HandLoopNoiseFilter(benchmark::State& state) {
  TDSPRateContext c;
  UpdateRateContext(c, 44100, 44);
  monocard::TTwoPole f;
  f.SetLowPass(2048, 1.2, c);
  fx::TEffectRandom random;
  double out[88];
  double phase = 0, held = 0;
  const double inc = 440.0 * std::exp2((108 - 69) / 12.0) / 44100;
  uint8_t half = 1;
  for (auto _ : state) {
    for (int i = 0; i < 44; ++i) {
      const double p = phase - std::floor(phase);
      const uint8_t marker = p > 0.5 ? 0 : 2;
      if (marker != half) {
        held = 2.0 * random.Next() - 1.0;
        half = marker;
      }
      double v = held;
      if (std::fabs(v) > 0.5) v = v > 0 ? 2 : -2;
      phase += inc;
      out[2 * i] = out[2 * i + 1] = f.Step(v) * 0.7;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_MonoSynth);
BENCHMARK(BM_MonoFM);
BENCHMARK(BM_MonoNoise);
BENCHMARK(BM_HandLoopSawFilter);
BENCHMARK(BM_HandLoopFmFilter);
BENCHMARK(BM_HandLoopNoiseFilter);
BENCHMARK(BM_DrumSynthFourDrums);
BENCHMARK(BM_FMSynthFourVoices);
