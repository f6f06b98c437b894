// Effect blocks and delay kernels: the reverb against the stage calls it is
// made of, silence after sound (state primed in the denormal range) against
// white noise for every block and kernel, and the seven blocks in series at
// 48 kHz as a share of one core.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/SignalTables.h"
#include "dsp/effects/Chorus.h"
#include "dsp/effects/DelayBlock.h"
#include "dsp/effects/DelayLines.h"
#include "dsp/effects/Distortion.h"
#include "dsp/effects/Phaser.h"
#include "dsp/effects/ReverbBlock.h"
#include "dsp/effects/ReverbKernels.h"
#include "dsp/effects/Saturators.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "dsp/effects/XFilter.h"

namespace {

using TClock = std::chrono::steady_clock;

// Measures the effect blocks and delay kernels on a shared 48 kHz rate context. Block, Kernel and
// FullReverb build objects with common settings; BlockMaker, KernelMaker and ControlMaker wrap
// such building in factories, so a benchmark can make a fresh object whenever it needs clean
// state. Blocks are driven one millisecond slice at a time over a stereo pair of buffers, kernels
// one sample at a time through Input, ProcessSample and Output. The silence cases are registered
// from tables by a static initialiser, the other two by macro.
struct TRate {
  explicit TRate(int hz) {
    InitSignalTables();
    UpdateRateContext(Context, hz, hz / 1000);
  }
  TDSPRateContext Context;
};

// Factories hand out objects that point at this context, so it is static and stays at one address
// for the whole run.
TRate& Rate48() {
  static TRate r(48000);
  return r;
}

// Makes a block at mix 0.5 on the given rate. Settings of a single case are applied by the caller
// afterwards, so they override what is set here.
template <class T>
std::unique_ptr<T> Block(TRate& rate) {
  auto b = std::make_unique<T>();
  b->ShareRateContext();
  b->SetRateContext(&rate.Context);
  b->SetMix(0.5);
  return b;
}

// Same pattern for a delay kernel, with a length limit, delay time and feedback. These are
// starting values: the reverb comparison moves its combs to 25 to 40 and KernelMaker goes to 3.0.
template <class T>
std::unique_ptr<T> Kernel(TRate& rate) {
  auto k = std::make_unique<T>();
  k->ShareRateContext();
  k->SetRateContext(&rate.Context);
  k->Recalculate();
  k->SetMaxLength(2048);
  k->SetDelayTime(37.0);
  k->SetFeedback(0.7);
  return k;
}

std::unique_ptr<TDSPReverbX> FullReverb(TRate& rate) {
  auto b = Block<TDSPReverbX>(rate);
  b->SetSize(64);
  b->SetMode(2);
  b->SetTime(80);
  b->SetDamp(90);
  b->SetDepth1(8);
  b->SetDepth2(4);
  return b;
}

// ---- reverb against 16 damped combs and 8 all-passes per frame --------------------

void BM_ReverbVersusStageCalls(benchmark::State& state) {
  // One iteration sends the same 1000 slices of noise through the reverb and then through separate
  // kernels, and times each half on its own. A ratio below 1 means the reverb costs less than the
  // sum of its stage calls.
  TRate& rate = Rate48();
  auto reverb = FullReverb(rate);
  std::vector<std::unique_ptr<TDSPCombFilter2>> combs;
  std::vector<std::unique_ptr<TDSPAllPassFilter>> allpasses;
  for (int k = 0; k < 16; ++k) {
    combs.push_back(Kernel<TDSPCombFilter2>(rate));
    combs.back()->SetDelayTime(25.0 + k);
    combs.back()->SetDamping(0.5);
  }
  for (int k = 0; k < 8; ++k) {
    allpasses.push_back(Kernel<TDSPAllPassFilter>(rate));
    allpasses.back()->SetDelayTime(5.0 + k);
  }
  const int f = rate.Context.SamplesPerMs;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<double> source(static_cast<size_t>(f) * 1000);
  for (double& x : source) x = noise(gen);
  // The block itself says how long its buffers must be; that may exceed the f samples written per
  // slice.
  std::vector<double> l(static_cast<size_t>(reverb->BufferLength())), r(l.size());
  double reverbSeconds = 0.0, stageSeconds = 0.0, sink = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    auto t0 = TClock::now();
    for (int s = 0; s < 1000; ++s) {
      // Refilled for each slice because ProcessStereo leaves its output in the same buffers. The
      // copy is inside the timed part.
      for (int i = 0; i < f; ++i) l[i] = r[i] = source[static_cast<size_t>(s) * f + i];
      reverb->ProcessStereo(l.data(), r.data());
      sink += l[0];
    }
    auto t1 = TClock::now();
    for (size_t i = 0; i < source.size(); ++i) {
      // The combs run in parallel on the same input and are summed; the all-passes then run in
      // series, each fed with the previous output.
      double sum = 0.0;
      for (auto& c : combs) {
        c->Input = source[i];
        c->ProcessSample();
        sum += c->Output;
      }
      for (auto& a : allpasses) {
        a->Input = sum;
        a->ProcessSample();
        sum = a->Output;
      }
      sink += sum;
    }
    auto t2 = TClock::now();
    reverbSeconds += std::chrono::duration<double>(t1 - t0).count();
    stageSeconds += std::chrono::duration<double>(t2 - t1).count();
    frames += static_cast<int64_t>(source.size());
  }
  benchmark::DoNotOptimize(sink);
  state.counters["reverb_ns_per_frame"] = reverbSeconds * 1e9 / static_cast<double>(frames);
  state.counters["stages_ns_per_frame"] = stageSeconds * 1e9 / static_cast<double>(frames);
  state.counters["ratio"] = reverbSeconds / stageSeconds;
}
BENCHMARK(BM_ReverbVersusStageCalls)->Unit(benchmark::kMillisecond);

// ---- silence after sound against white noise ----------------------------------------

// Runs a block on white noise, then (after a tiny impulse that leaves its
// state in the denormal range) on silence; reports both costs and the ratio.
void SilenceVersusNoise(benchmark::State& state, const std::function<std::unique_ptr<TDSPStereoEffect>()>& make) {
  TRate& rate = Rate48();
  const int f = rate.Context.SamplesPerMs;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<double> source(static_cast<size_t>(f) * 500);
  for (double& x : source) x = noise(gen);
  double noiseSeconds = 0.0, silenceSeconds = 0.0;
  for (auto _ : state) {
    auto b = make();
    std::vector<double> l(static_cast<size_t>(b->BufferLength())), r(l.size());
    auto t0 = TClock::now();
    for (int s = 0; s < 500; ++s) {
      for (int i = 0; i < f; ++i) l[i] = r[i] = source[static_cast<size_t>(s) * f + i];
      b->ProcessStereo(l.data(), r.data());
    }
    auto t1 = TClock::now();
    // Drops the tail of the noise; otherwise the silent run would process decaying sound at
    // ordinary levels.
    b->ClearState();
    std::fill(l.begin(), l.end(), 0.0);
    std::fill(r.begin(), r.end(), 0.0);
    // In a loop with a gain of 0.7 this value needs 50 passes to fall below about 2.2e-308, the
    // smallest normal double.
    l[0] = r[0] = 1e-300;
    // This slice puts the impulse into the block's state and stays outside both timings.
    b->ProcessStereo(l.data(), r.data());
    auto t2 = TClock::now();
    for (int s = 0; s < 500; ++s) {
      // Cleared again before each slice, since the buffers hold the previous output, which would
      // otherwise be fed back in as input.
      std::fill(l.begin(), l.begin() + f, 0.0);
      std::fill(r.begin(), r.begin() + f, 0.0);
      b->ProcessStereo(l.data(), r.data());
    }
    auto t3 = TClock::now();
    noiseSeconds += std::chrono::duration<double>(t1 - t0).count();
    silenceSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  // Both parts run 500 slices, so the times compare directly: 1 means silence costs as much as
  // noise, and slow denormal arithmetic pushes it above 1.
  state.counters["silence_over_noise"] = silenceSeconds / noiseSeconds;
}

// The per-sample counterpart for kernels. Instead of clearing state it asks the factory for a
// second object, so make must return a new, equally configured one on each call.
void KernelSilenceVersusNoise(benchmark::State& state, const std::function<std::unique_ptr<TDSPControl>()>& make) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<double> source(48000);
  for (double& x : source) x = noise(gen);
  double noiseSeconds = 0.0, silenceSeconds = 0.0, sink = 0.0;
  for (auto _ : state) {
    auto k = make();
    auto t0 = TClock::now();
    for (double x : source) {
      k->Input = x;
      k->ProcessSample();
      sink += k->Output;
    }
    auto t1 = TClock::now();
    // A tiny impulse: every state it reaches sits in the denormal range.
    auto primed = make();
    primed->Input = 1e-305;
    primed->ProcessSample();
    auto t2 = TClock::now();
    for (size_t i = 0; i < source.size(); ++i) {
      primed->Input = 0.0;
      primed->ProcessSample();
      sink += primed->Output;
    }
    auto t3 = TClock::now();
    noiseSeconds += std::chrono::duration<double>(t1 - t0).count();
    silenceSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["silence_over_noise"] = silenceSeconds / noiseSeconds;
}

// Returns a factory that builds the block, applies set and hands it over as the base type. The
// lambda holds its own copy of set, so it can be called many times after this function has
// returned.
template <class T>
std::function<std::unique_ptr<TDSPStereoEffect>()> BlockMaker(std::function<void(T&)> set = {}) {
  return [set] {
    auto b = Block<T>(Rate48());
    if (set) set(*b);
    return std::unique_ptr<TDSPStereoEffect>(std::move(b));
  };
}

// Like BlockMaker, for delay kernels. The shorter delay of 3.0 makes the signal come round more
// often; set runs last and can change it again.
template <class T>
std::function<std::unique_ptr<TDSPControl>()> KernelMaker(std::function<void(T&)> set = {}) {
  return [set] {
    auto k = Kernel<T>(Rate48());
    k->SetDelayTime(3.0);
    if (set) set(*k);
    return std::unique_ptr<TDSPControl>(std::move(k));
  };
}

// For controls set up without the length, delay and feedback calls of Kernel. Recalculate runs
// before set, so the case's own settings come last.
template <class T>
std::function<std::unique_ptr<TDSPControl>()> ControlMaker(std::function<void(T&)> set = {}) {
  return [set] {
    auto k = std::make_unique<T>();
    k->ShareRateContext();
    k->SetRateContext(&Rate48().Context);
    k->Recalculate();
    if (set) set(*k);
    return std::unique_ptr<TDSPControl>(std::move(k));
  };
}

// Pairs each name with a factory and registers one benchmark per entry; a new case needs just a
// table line.
void RegisterSilenceBenchmarks() {
  const std::pair<const char*, std::function<std::unique_ptr<TDSPStereoEffect>()>> blocks[] = {
      {"reverb", [] { return std::unique_ptr<TDSPStereoEffect>(FullReverb(Rate48())); }},
      {"chorus", BlockMaker<TChorus>([](auto& b) {
         b.SetFeedbackLeft(0.7f);
         b.SetFeedbackRight(0.7f);
       })},
      {"delay", BlockMaker<TStereoDelay>([](auto& b) {
         b.SetFeedbackLeft(0.7f);
         b.SetFeedbackRight(0.7f);
         b.SetLeftFilterOn(true);
         b.FilterLeft->SetFilterType(2);
       })},
      {"phaser", BlockMaker<TPhaser>([](auto& b) {
         b.SetFeedbackLeft(0.7f);
         b.SetDepthLeft(1.0f);
       })},
      {"distortion", BlockMaker<TDistortion>([](auto& b) {
         b.SetTypeLeft(2);
         b.SetLeftFilter1On(true);
         b.FilterLeft1->SetFilterType(3);
       })},
      {"filter_bank", BlockMaker<TRotatingFilterBank>([](auto& b) {
         for (int k = 0; k < 4; ++k) b.StageLeft[k].Filter->SetFilterType(k + 1);
       })},
      {"equaliser", BlockMaker<TThreeBandEq>([](auto& b) {
         b.EqLeft->SetLowGain(6);
         b.EqRight->SetHighGain(6);
       })},
  };
  // Each lambda copies make, because the tables are locals and the benchmarks run after this
  // function has returned.
  for (const auto& [name, make] : blocks)
    benchmark::RegisterBenchmark((std::string("BM_SilenceVersusNoise/") + name).c_str(),
                                 [make](benchmark::State& s) { SilenceVersusNoise(s, make); })
        ->Unit(benchmark::kMillisecond);

  const std::pair<const char*, std::function<std::unique_ptr<TDSPControl>()>> kernels[] = {
      {"delay", KernelMaker<TDSPDelay>()},
      {"fractional", KernelMaker<TDSPFractionalDelay>()},
      {"comb", KernelMaker<TDSPCombFilter>()},
      {"comb2", KernelMaker<TDSPCombFilter2>([](auto& k) { k.SetDamping(0.6); })},
      {"comb_frac", KernelMaker<TDSPCombFilterFrac>()},
      {"comb2_frac", KernelMaker<TDSPCombFilter2Frac>([](auto& k) { k.SetDamping(0.6); })},
      {"allpass", KernelMaker<TDSPAllPassFilter>()},
      {"allpass2", KernelMaker<TDSPAllPassFilter2>()},
      {"allpass_frac", KernelMaker<TDSPAllPassFilterFrac>()},
      {"allpass2_frac", KernelMaker<TDSPAllPassFilter2Frac>()},
      {"waveguide", KernelMaker<TDSPWaveguideDelay>([](auto& k) { k.SetPitch(60); })},
      {"waveguide_fm2", KernelMaker<TDSPWaveGuideDelayFM2>([](auto& k) {
         k.SetPitch(60);
         k.SetOffset(3.5);
         k.SetProbability(0.9);
       })},
      {"schroeder", ControlMaker<TDSPSchroederReverb>([](auto& k) {
         k.SetTimeUnit(0);
         k.SetMaxLength(200);
         for (int c = 0; c < 4; ++c) {
           k.Comb(c).SetDelayTime(29.0 + 3 * c);
           k.Comb(c).SetFeedback(0.8);
         }
         k.Allpass(0).SetDelayTime(5);
         k.Allpass(1).SetDelayTime(1.7);
         k.Allpass(0).SetFeedback(0.7);
         k.Allpass(1).SetFeedback(0.7);
       })},
      {"xs_reverb", ControlMaker<TSchroederReverb>([](auto& k) {
         k.SetAbsorb(2000);
         k.SetSize(0.6);
         k.SetFeedback(0.5);
       })},
      {"parabolic_saturator", ControlMaker<TDSPParabolicSaturator>([](auto& k) {
         k.SetLevel(1);
         k.SetKnee(0.3);
       })},
      {"equaliser_kernel", ControlMaker<TDSP3BandEQ>([](auto& k) { k.SetLowGain(6); })},
  };
  for (const auto& [name, make] : kernels)
    benchmark::RegisterBenchmark((std::string("BM_KernelSilenceVersusNoise/") + name).c_str(),
                                 [make](benchmark::State& s) { KernelSilenceVersusNoise(s, make); })
        ->Unit(benchmark::kMillisecond);
}

// ---- the seven blocks in series at 48 kHz ----------------------------------------------

void BM_SevenBlocksInSeries48k(benchmark::State& state) {
  TRate& rate = Rate48();
  std::vector<std::unique_ptr<TDSPStereoEffect>> chain;
  chain.push_back(FullReverb(rate));
  // The extra pair of parentheses after each BlockMaker calls the factory at once, since one
  // object per block is enough for the whole run.
  chain.push_back(BlockMaker<TChorus>()());
  chain.push_back(BlockMaker<TStereoDelay>([](auto& b) { b.SetFeedbackLeft(0.5f); })());
  chain.push_back(BlockMaker<TPhaser>([](auto& b) { b.SetDepthLeft(1.0f); })());
  chain.push_back(BlockMaker<TDistortion>([](auto& b) { b.SetTypeLeft(2); })());
  chain.push_back(BlockMaker<TRotatingFilterBank>()());
  chain.push_back(BlockMaker<TThreeBandEq>([](auto& b) { b.EqLeft->SetLowGain(3); })());
  const int f = rate.Context.SamplesPerMs;
  std::vector<double> l(static_cast<size_t>(chain[0]->BufferLength())), r(l.size());
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  double seconds = 0.0;
  int64_t audioMs = 0;
  for (auto _ : state) {
    for (int s = 0; s < 1000; ++s) {  // one second of audio
      for (int i = 0; i < f; ++i) l[i] = r[i] = noise(gen);
      // The clock starts after the noise is generated, so its cost stays out of the sum.
      auto t0 = TClock::now();
      for (auto& b : chain) b->ProcessStereo(l.data(), r.data());
      seconds += std::chrono::duration<double>(TClock::now() - t0).count();
    }
    audioMs += 1000;
  }
  benchmark::DoNotOptimize(l.data());
  // Processing time over audio time: 0.02 s spent on 1000 ms of audio gives 2 percent.
  state.counters["core_percent"] = 100.0 * seconds / (audioMs / 1000.0);
}
BENCHMARK(BM_SevenBlocksInSeries48k)->Unit(benchmark::kMillisecond);

// The comma operator turns the void call into an initialiser, so registration happens during
// static initialisation, before main runs the benchmarks.
const bool gRegistered = (RegisterSilenceBenchmarks(), true);

}  // namespace
