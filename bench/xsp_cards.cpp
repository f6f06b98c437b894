// Cost of the cards on the synthesizer layer at 44.1 kHz in 1-ms blocks (44 frames).
//
// BM_XspVoices: a numbered subtractive card with eight voices, in ns per
// voice-sample ((busy block - idle block) / (voices x 44)), and "ratio":
// that over the same figure of the template ladder's card with as many
// oscillators, measured in the same program. Target for Sorvane6: ratio <= 1.5.
// BM_BankChangeWhileChordsPlay: sixteen voices of Sorvane6 while every
// 20th block the audio thread changes a wave bank (the swap runs on this
// thread between blocks, as the GUI thread does it); "audio_allocations"
// counts the audio thread's allocations and must stay 0.
// BM_KeltridSixteenVoices: the phase-distortion card with sixteen held
// voices; "rt_share" is a block's time over the millisecond it plays
// (0.04 is 4 %), on this thread's processor clock so that a loaded machine's
// waits do not count. Target: under 10 %.
// BM_RoutableFmMatrix: OstrelFM with all 36 cells of its matrix in use, ns
// per voice-sample as above, against a hand-written loop of six sine
// oscillators phase-modulating each other through a 6 x 6 matrix
// ("hand_ns"). Target: ratio <= 2.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "base/RealTime.h"
#include "cards/instruments/Sorvane.h"
#include "cards/registry/CardRegistry.h"
#include "dsp/oscillators/TableOscillators.h"
#include "engine/AudioLock.h"

namespace {

constexpr int kBlock = 44;

struct TRig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Card;
  TRig(const char* unit, int32_t voicesParam, int voices) {
    InitAudioLocks();
    InitPostToGui();
    EnsureOscillatorWaveTables();
    UpdateRateContext(Context, 44100, kBlock);
    Card = FindRegisteredCard(unit)->Make(&Context);
    {
      TAudioLockGuard lock;
      Card->SetParamValue(voicesParam, voices);
    }
    if (auto* pool = dynamic_cast<TVoicePoolCardBase*>(Card.get())) pool->RebuildPool();
  }
  void Notes(int count) {
    for (int k = 0; k < count; ++k) Card->MidiIn(TSynthCardEventData{144, static_cast<int16_t>(40 + 3 * k), 100, 0});
  }
  void Block() {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    Card->Process();
  }
};

template <class F>
double NsPerBlock(F&& block, int blocks) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) block();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / blocks;
}

// ns per voice-sample of a card with eight held voices (and sustain held at full).
double PerVoiceSample(const char* unit, int32_t voicesParam, int32_t sustainParam) {
  constexpr int kVoices = 8;
  TRig card(unit, voicesParam, kVoices), idle(unit, voicesParam, kVoices);
  for (TRig* r : {&card, &idle}) {
    TAudioLockGuard lock;
    r->Card->SetParamValue(sustainParam, 127);
  }
  card.Notes(kVoices);
  NsPerBlock([&] { card.Block(); }, 200);
  NsPerBlock([&] { idle.Block(); }, 200);
  const double busy = NsPerBlock([&] { card.Block(); }, 20000);
  const double empty = NsPerBlock([&] { idle.Block(); }, 20000);
  return (busy - empty) / (kVoices * double(kBlock));
}

// The template cards' voices at 14 and envelope 1's sustain at 19; the XSP cards' at 14 and 19 too.
void BM_XspVoices(benchmark::State& state, const char* unit, const char* reference) {
  double mine = 0.0;
  for (auto _ : state) mine = PerVoiceSample(unit, 14, 19);
  const double theirs = PerVoiceSample(reference, 14, 19);
  state.counters["ns_per_voice_sample"] = mine;
  state.counters["template_ns"] = theirs;
  state.counters["ratio"] = theirs > 0 ? mine / theirs : 0.0;
}
BENCHMARK_CAPTURE(BM_XspVoices, Sorvane6, "Sorvane6", "InstrTemplate6OSC")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XspVoices, Sorvane3, "Sorvane3", "InstrTemplate3OSC")->Iterations(1)->Unit(benchmark::kMillisecond);

// ns per voice-sample of six sine oscillators phase-modulating each other through a full matrix.
double HandMatrixPerVoiceSample() {
  constexpr int kSamples = 1 << 20;
  std::array<double, 6> phase{}, step{}, y{}, level{};
  std::array<std::array<double, 6>, 6> w{};
  for (size_t k = 0; k < 6; ++k) {
    step[k] = (110.0 + 37.0 * static_cast<double>(k)) / 44100.0;
    level[k] = 0.9;
    for (size_t a = 0; a < 6; ++a) w[k][a] = 0.05 + 0.01 * static_cast<double>(a + k);
  }
  const auto t0 = std::chrono::steady_clock::now();
  double sink = 0.0;
  for (int j = 0; j < kSamples; ++j) {
    std::array<double, 6> u;
    for (size_t b = 0; b < 6; ++b)
      u[b] = w[b][0] * y[0] + w[b][1] * y[1] + w[b][2] * y[2] + w[b][3] * y[3] + w[b][4] * y[4] + w[b][5] * y[5];
    for (size_t b = 0; b < 6; ++b) {
      y[b] = level[b] * std::sin(6.283185307179586 * (phase[b] + u[b]));
      phase[b] += step[b];
      if (phase[b] >= 1.0) phase[b] -= 1.0;
    }
    sink += y[0];
  }
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(sink);
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / kSamples;
}

void BM_RoutableFmMatrix(benchmark::State& state) {
  constexpr int kVoices = 8;
  double mine = 0.0;
  for (auto _ : state) {
    TRig card("OstrelFM6", 14, kVoices), idle("OstrelFM6", 14, kVoices);
    for (TRig* r : {&card, &idle}) {
      TAudioLockGuard lock;
      r->Card->SetParamValue(19, 127);
      for (int32_t c = 190; c < 226; ++c) r->Card->SetParamValue(c, 500 + 10 * (c % 7));
    }
    card.Notes(kVoices);
    NsPerBlock([&] { card.Block(); }, 200);
    NsPerBlock([&] { idle.Block(); }, 200);
    const double busy = NsPerBlock([&] { card.Block(); }, 20000);
    const double empty = NsPerBlock([&] { idle.Block(); }, 20000);
    mine = (busy - empty) / (kVoices * double(kBlock));
  }
  const double hand = HandMatrixPerVoiceSample();
  state.counters["ns_per_voice_sample"] = mine;
  state.counters["hand_ns"] = hand;
  state.counters["ratio"] = hand > 0 ? mine / hand : 0.0;
}
BENCHMARK(BM_RoutableFmMatrix)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BankChangeWhileChordsPlay(benchmark::State& state) {
  TRig rig("Sorvane6", 14, 16);
  auto* card = dynamic_cast<sorvane::TSorvaneCore*>(rig.Card.get());
  rig.Notes(16);
  uint64_t allocations = 0;
  int blocks = 0, bank = 0;
  for (auto _ : state) {
    {
      TAudioLockGuard lock;
      ZARVO_REALTIME_SCOPE();
      const uint64_t before = ThreadAllocationCount();
      if (++blocks % 20 == 0) card->SetParamValue(card->BankParam(1 + blocks / 20 % 6), (bank = 1 - bank));
      card->Process();
      allocations += ThreadAllocationCount() - before;
    }
    DeliverPostsToGui();
  }
  state.counters["audio_allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_BankChangeWhileChordsPlay);

void BM_KeltridSixteenVoices(benchmark::State& state) {
  TRig rig("KeltridA", 14, 16);
  {
    TAudioLockGuard lock;
    rig.Card->SetParamValue(19, 127);
  }
  rig.Notes(16);
  NsPerBlock([&] { rig.Block(); }, 200);
  const auto cpuNs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
  };
  double ns = 0.0;
  for (auto _ : state) {
    const double t0 = cpuNs();
    for (int b = 0; b < 5000; ++b) rig.Block();
    ns = (cpuNs() - t0) / 5000;
  }
  state.counters["rt_share"] = ns / 1e6;
  state.counters["ns_per_voice_sample"] = ns / (16.0 * kBlock);
}
BENCHMARK(BM_KeltridSixteenVoices)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
