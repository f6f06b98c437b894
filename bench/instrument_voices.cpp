// Cost of a sounding voice of the test instrument (sine voices through one
// ADSR on the voice-pool card base) at 44.1 kHz, 44-frame blocks, run under
// the audio lock as the rack runs it. Reported as ns per voice-sample:
// (block time - idle block time) / (voices x samples). Target: <= 4 ns.
// BM_SynthVoices does the same for synth voices of 3 or 6 oscillator slots
// (one ADSR), each slot playing the computed sine (wave 6) or the sine table
// (wave 120); it also reports ns per oscillator-sample.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "../tests/support/SynthVoiceInstrument.h"
#include "../tests/support/TestInstrument.h"
#include "engine/AudioLock.h"

namespace {

double NsPerBlock(TTestInstrument& card, int blocks) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    card.Process();
  }
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / blocks;
}

void BM_InstrumentVoices(benchmark::State& state) {
  InitAudioLocks();
  InitPostToGui();
  const int voices = static_cast<int>(state.range(0));
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TTestInstrument idle(&ctx, 32);
  TTestInstrument card(&ctx, 32);
  for (TTestInstrument* c : {&idle, &card}) {
    TAudioLockGuard lock;
    c->SetParamValue(TTestInstrument::kSustain, 1000);
  }
  for (int v = 0; v < voices; ++v) card.Note(36 + v, 100);
  NsPerBlock(card, 200);
  NsPerBlock(idle, 200);
  if (card.BusyVoices() != voices) state.SkipWithError("voices did not start");
  double total = 0.0;
  int64_t blocks = 0;
  for (auto _ : state) {
    TAudioLockGuard lock;
    card.Process();
    benchmark::DoNotOptimize(card.Output());
  }
  blocks = state.iterations();
  (void)total;
  const double busy = NsPerBlock(card, 20000);
  const double empty = NsPerBlock(idle, 20000);
  state.counters["ns_per_block"] = busy;
  state.counters["idle_ns_per_block"] = empty;
  state.counters["ns_per_voice_sample"] = (busy - empty) / (voices * 44.0);
  state.SetItemsProcessed(blocks * voices * 44);
}

// range(0): oscillator slots per voice (3 or 6), range(1): voices sounding,
// range(2): the slots' wave.
void BM_SynthVoices(benchmark::State& state) {
  InitAudioLocks();
  InitPostToGui();
  const int slots = static_cast<int>(state.range(0));
  const int voices = static_cast<int>(state.range(1));
  const int wave = static_cast<int>(state.range(2));
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TSynthVoiceInstrument idle(&ctx, slots, 32, false, wave);
  TSynthVoiceInstrument card(&ctx, slots, 32, false, wave);
  for (TTestInstrument* c : {static_cast<TTestInstrument*>(&idle), static_cast<TTestInstrument*>(&card)}) {
    TAudioLockGuard lock;
    c->SetParamValue(TTestInstrument::kSustain, 1000);
    c->CtrlChanged(TTestInstrument::kSustain);
  }
  for (int v = 0; v < voices; ++v) card.Note(36 + v, 100);
  NsPerBlock(card, 200);
  NsPerBlock(idle, 200);
  if (card.BusyVoices() != voices) state.SkipWithError("voices did not start");
  for (auto _ : state) {
    TAudioLockGuard lock;
    card.Process();
    benchmark::DoNotOptimize(card.Output());
  }
  const double busy = NsPerBlock(card, 20000);
  const double empty = NsPerBlock(idle, 20000);
  const double perVoiceSample = (busy - empty) / (voices * 44.0);
  state.counters["ns_per_block"] = busy;
  state.counters["idle_ns_per_block"] = empty;
  state.counters["ns_per_voice_sample"] = perVoiceSample;
  state.counters["ns_per_osc_sample"] = perVoiceSample / slots;
  state.SetItemsProcessed(state.iterations() * voices * 44);
}

}  // namespace

BENCHMARK(BM_InstrumentVoices)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_SynthVoices)
    ->ArgNames({"slots", "voices", "wave"})
    ->Args({6, 1, 120})
    ->Args({6, 8, 120})
    ->Args({6, 32, 120})
    ->Args({3, 8, 120})
    ->Args({6, 8, 6})
    ->Args({6, 32, 6});
