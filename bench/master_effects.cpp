// The four effect cards the live benchmarks put before the master (reverb,
// chorus, equaliser, delay: bench/LiveCallbackBench.h) at their defaults,
// 44.1 kHz, 64-frame blocks: the time of each block (the monotonic clock,
// read in a few ns; the thread's CPU clock takes a system call of about a
// microsecond), the mean, the 99.9th percentile and the worst, in these cases:
//   signal: steady noise;
//   tail:   after 3 s of noise, an input that decays by 60 dB a second
//           through the smallest numbers a double holds (denormals) into
//           exact zeros, the source still sounding (as a reverb before the
//           card rings out), then 10 s of zeros;
//   cold:   steady noise, the caches filled with other data between blocks
//           (64 MB read: on a shared machine, other programs and the instrument
//           card's voices leave little of a card's lines cached from one of
//           its blocks to the next);
//   change: every 16th block (about 23 ms: an editor knob's pace) starts
//           with one parameter change posted as the knob posts it (each own
//           parameter in turn, two values apart), over noise; the figures
//           are those of the blocks with a change (the blocks between them
//           as the counter between_ns); what a change builds off the audio
//           thread is built between blocks, outside the timing.
// Run: build/release/bench/master_effects
// Figures of December 19 2026, release build, one core of 15 shared with
// other builds (load 7-12), median of 5 runs, us per block, before -> after
// the cards' rework (the lines stepped a stretch at a time, positions moved
// on instead of taken modulo, lengths zeroing only what a shorter one left):
// signal FreeVerb 4.8 -> 3.8-4.4, Chorus 2.4 -> 1.2, 3BandEQ 0.86 (as was),
// Delay 0.65 (as was); cold FreeVerb 38 -> 27, Chorus 24 -> 19 (EQ and
// Delay 14-17: the card frame's own misses); tail as signal for each card
// (no cost of denormals on this machine's processor); change blocks
// Chorus 8.7 -> 2.3 (99.9th 322 -> 120), Delay 16.4 -> 6.8 (99.9th 263 ->
// 212; between the changes 0.7 -> 1.7 while a shorter length's leftovers
// are zeroed). In the live benchmark's callback (perf samples of its
// thread) the four cards took 24 us per 64-frame callback before, 15 after.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cards/base/SynthcardEffectBase1.h"
#include "NoiseSourceCard.h"
#include "cards/registry/EffectCards.h"
#include "engine/AudioLock.h"

namespace {

double NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr int32_t kRate = 44100, kFrames = 64;
constexpr int64_t kBlocksPerSecond = kRate / kFrames;

struct TServices {
  TServices() {
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
  }
};

// -60 dB a second: from 0.5 through the denormals to zero in about 13 s.
const double kTailDecay = std::pow(10.0, -3.0 / kRate);

struct TRig {
  explicit TRig(const char* unit) {
    static TServices services;
    for (const TEffectCardInfo& e : EffectCardTable())
      if (std::string(e.Unit) == unit) Fx = e.Factory();
    UpdateRateContext(Context, kRate, kFrames);
    Src.RackId = 1;
    Fx->RackId = 2;
    Src.SetRateContext(&Context);
    Fx->SetRateContext(&Context);
    Fx->HostMessage(kHostIdle, nullptr, 0, 0, 0);
    Fx->Initialize();
    Fx->ApplyParams(false);
    DeliverPostsToGui();
    TAudioLockGuard lock;
    Src.ConnectOutput(0, 0, false, 1.0, Fx->GetCardHandle());
    Fx->ConnectInput(0, 0, false, 1.0, Src.GetCardHandle());
  }
  ~TRig() {
    TAudioLockGuard lock;
    Fx.reset();
  }
  // One block of source and card; the card's time.
  double Block() {
    TAudioLockGuard lock;
    Src.Process();
    const double t0 = NowNs();
    Fx->Process();
    const double ns = NowNs() - t0;
    benchmark::DoNotOptimize(Fx->AudioOutputs[0]->OutputSum->OutputBlock());
    return ns;
  }
  void Run(int64_t blocks) {
    for (int64_t b = 0; b < blocks; ++b) Block();
  }

  TDSPRateContext Context{};
  TNoiseSource Src;
  std::unique_ptr<TDSPPLuginX> Fx;
};

// Each block's time; the mean, the 99.9th percentile and the worst. On a
// shared or virtual machine the worst block may count time the system took
// (an interrupt, the core given to another program); the percentile is the
// steadier figure.
struct TTimes {
  std::vector<double> Ns;
  void Add(double ns) { Ns.push_back(ns); }
  void Report(benchmark::State& state) {
    if (Ns.empty()) return;
    double sum = 0;
    for (double v : Ns) sum += v;
    std::sort(Ns.begin(), Ns.end());
    state.counters["ns_per_block"] = sum / static_cast<double>(Ns.size());
    state.counters["p999_block_ns"] = Ns[std::min(Ns.size() - 1, static_cast<size_t>(0.999 * static_cast<double>(Ns.size())))];
    state.counters["worst_block_ns"] = Ns.back();
  }
};

void BM_Signal(benchmark::State& state, const char* unit) {
  TRig rig(unit);
  rig.Run(3 * kBlocksPerSecond);
  TTimes t;
  for (auto _ : state)
    for (int64_t b = 0; b < kBlocksPerSecond; ++b) t.Add(rig.Block());
  t.Report(state);
}

// Reads more than the caches hold (reads: no written-back lines left to
// take the memory's time during the block).
void EvictCaches() {
  static const std::vector<double> scratch(1 << 23, 1.0);
  double sum = 0;
  for (size_t i = 0; i < scratch.size(); i += 8) sum += scratch[i];
  benchmark::DoNotOptimize(sum);
}

void BM_Cold(benchmark::State& state, const char* unit) {
  TRig rig(unit);
  rig.Run(3 * kBlocksPerSecond);
  TTimes t;
  for (auto _ : state)
    for (int64_t b = 0; b < 256; ++b) {
      EvictCaches();
      t.Add(rig.Block());
    }
  t.Report(state);
}

void BM_Tail(benchmark::State& state, const char* unit) {
  TTimes t;
  for (auto _ : state) {
    TRig rig(unit);
    rig.Run(3 * kBlocksPerSecond);
    rig.Src.Decay = kTailDecay;
    for (int64_t b = 0; b < 23 * kBlocksPerSecond; ++b) t.Add(rig.Block());
  }
  t.Report(state);
}

void BM_Change(benchmark::State& state, const char* unit) {
  TRig rig(unit);
  rig.Run(3 * kBlocksPerSecond);
  const int32_t own = rig.Fx->ParamCount() - kBaseParamCount;
  int64_t k = 0;
  TTimes changed, between;
  for (auto _ : state)
    for (int64_t b = 0; b < kBlocksPerSecond; ++b) {
      if (b % 16 == 0) {
        const int32_t index = kBaseParamCount + static_cast<int32_t>(k % own);
        rig.Fx->PostParamChange(index, (k / own) % 2 == 0 ? 0.4 : 0.6);
        ++k;
        changed.Add(rig.Block());
      } else {
        between.Add(rig.Block());
      }
      DeliverPostsToGui();
    }
  between.Report(state);
  const double b = state.counters["ns_per_block"];
  changed.Report(state);
  state.counters["between_ns"] = b;
}

const bool kRegistered = [] {
  for (const char* unit : {"FXFreeverb1", "FXChorus1", "FXEqualizer1", "FXDelay2"}) {
    benchmark::RegisterBenchmark((std::string("signal/") + unit).c_str(), BM_Signal, unit)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("cold/") + unit).c_str(), BM_Cold, unit)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("tail/") + unit).c_str(), BM_Tail, unit)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((std::string("change/") + unit).c_str(), BM_Change, unit)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
