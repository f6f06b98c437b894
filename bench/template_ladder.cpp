// Cost of the template ladder's cards at 44.1 kHz in 1-ms blocks (44 frames).
//
// BM_LadderVoices: the three- and six-oscillator cards with eight voices, in
// ns per voice-sample ((busy block - idle block) / (voices x 44)), and
// "ratio": that over the same figure of the synth voices of as many
// oscillator slots (bench/instrument_voices.cpp's BM_SynthVoices, eight
// voices of the sine table, one ADSR). Target: ratio <= 2. "ratio_sine6"
// is the same against synth voices on the computed sine, the cards' default
// wave. Times are this thread's processor time.
// BM_LiteTwelveVoices: the lightweight card with twelve voices; "rt_share"
// is the block's time over the millisecond it plays (google benchmark
// prints it with a seconds unit: 0.04s is 4 %). Target: under 10 %.
// BM_TypeChurn16Voices: not a speed figure but the long run of the
// concurrency check: sixteen voices render 30 s of sound on an audio thread
// while this thread turns waves, filter and shape types at random (under the
// audio lock, as the framework applies a GUI change) and the audio thread's
// automation does the same; "finite" is 1 when every sample was a number.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>

#include "../tests/support/SynthVoiceInstrument.h"
#include "base/RealTime.h"
#include "cards/instruments/TemplateLadderCore.h"
#include "cards/registry/CardRegistry.h"
#include "dsp/oscillators/TableOscillators.h"
#include "engine/AudioLock.h"

namespace {

constexpr int kBlock = 44;
using templateladder::TRole;
using templateladder::TTemplateSynthCore;

struct TLadderRig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Card;
  explicit TLadderRig(const char* unit, int voices) {
    InitAudioLocks();
    InitPostToGui();
    EnsureOscillatorWaveTables();
    UpdateRateContext(Context, 44100, kBlock);
    Card = FindRegisteredCard(unit)->Make(&Context);
    auto* core = dynamic_cast<TTemplateSynthCore*>(Card.get());
    const int32_t voicesParam = core ? core->IndexOf(TRole::Voices) : 14;  // the lightweight card's "Voices" is 14
    {
      TAudioLockGuard lock;
      Card->SetParamValue(voicesParam, voices);
      Card->CtrlChanged(voicesParam);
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
  const double* Output() const { return Card->AudioOutputs[0]->OutputSum->OutputBlock(); }
};

// This thread's processor time per block: on a machine busy with other work
// wall time would charge the card and the reference with other threads' time.
template <class F>
double NsPerBlock(F&& block, int blocks) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  for (int b = 0; b < blocks; ++b) block();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  return ((t1.tv_sec - t0.tv_sec) * 1e9 + static_cast<double>(t1.tv_nsec - t0.tv_nsec)) / blocks;
}

// The synth voices' ns per voice-sample with `slots` oscillator slots and
// eight voices, every slot on `wave` (120 the sine table, 6 the computed sine).
double SynthVoicesReference(int slots, int wave = 120) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, kBlock);
  TSynthVoiceInstrument idle(&ctx, slots, 32, false, wave);
  TSynthVoiceInstrument card(&ctx, slots, 32, false, wave);
  for (TTestInstrument* c : {static_cast<TTestInstrument*>(&idle), static_cast<TTestInstrument*>(&card)}) {
    TAudioLockGuard lock;
    c->SetParamValue(TTestInstrument::kSustain, 1000);
    c->CtrlChanged(TTestInstrument::kSustain);
  }
  for (int v = 0; v < 8; ++v) card.Note(36 + v, 100);
  auto run = [](TTestInstrument& c) {
    return [&c] {
      TAudioLockGuard lock;
      c.Process();
    };
  };
  NsPerBlock(run(card), 200);
  NsPerBlock(run(idle), 200);
  return (NsPerBlock(run(card), 20000) - NsPerBlock(run(idle), 20000)) / (8.0 * kBlock);
}

// range(0): oscillators (3 or 6); the unit by name.
void BM_LadderVoices(benchmark::State& state, const char* unit) {
  constexpr int kVoices = 8;
  TLadderRig card(unit, kVoices), idle(unit, kVoices);
  card.Notes(kVoices);
  NsPerBlock([&] { card.Block(); }, 200);
  NsPerBlock([&] { idle.Block(); }, 200);
  int blocks = 0;
  for (auto _ : state) {
    // The notes are struck again now and then, so released envelopes never idle the card.
    if (++blocks == 2000) {
      blocks = 0;
      state.PauseTiming();
      card.Card->MidiIn(TSynthCardEventData{176, 123, 0, 0});
      card.Notes(kVoices);
      state.ResumeTiming();
    }
    card.Block();
    benchmark::DoNotOptimize(card.Output());
  }
  const double busy = NsPerBlock([&] { card.Block(); }, 5000);
  const double empty = NsPerBlock([&] { idle.Block(); }, 5000);
  const double perVoiceSample = (busy - empty) / (kVoices * double(kBlock));
  const double reference = SynthVoicesReference(static_cast<int>(state.range(0)));
  state.counters["ns_per_voice_sample"] = perVoiceSample;
  state.counters["synth_voices_ns"] = reference;
  state.counters["ratio"] = reference > 0 ? perVoiceSample / reference : 0.0;
  // Beside it, the reference on the card's own default wave (the computed sine).
  const double sameWave = SynthVoicesReference(static_cast<int>(state.range(0)), kWaveSineComputed);
  state.counters["synth_voices_sine6_ns"] = sameWave;
  state.counters["ratio_sine6"] = sameWave > 0 ? perVoiceSample / sameWave : 0.0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_LadderVoices, DEDuzir3, "InstrTemplate3OSC")->Arg(3);
BENCHMARK_CAPTURE(BM_LadderVoices, VUZErizu3, "InstrVUZErizu3")->Arg(3);
BENCHMARK_CAPTURE(BM_LadderVoices, VOROzize6, "InstrTemplate6OSC")->Arg(6);
BENCHMARK_CAPTURE(BM_LadderVoices, VAZOzevo6, "InstrVAZOzevo6")->Arg(6);
BENCHMARK_CAPTURE(BM_LadderVoices, RUVEZorud6, "InstrRUVEZorud6")->Arg(6);

void BM_LiteTwelveVoices(benchmark::State& state) {
  TLadderRig rig("InstrLiteSynth1Osc", 12);
  rig.Notes(12);
  int blocks = 0;
  for (auto _ : state) {
    if (++blocks == 2000) {
      blocks = 0;
      state.PauseTiming();
      rig.Card->MidiIn(TSynthCardEventData{176, 123, 0, 0});
      rig.Notes(12);
      state.ResumeTiming();
    }
    rig.Block();
    benchmark::DoNotOptimize(rig.Output());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rt_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiteTwelveVoices);

void BM_TypeChurn16Voices(benchmark::State& state) {
  // The thin two-oscillator card: filter types at 38/48, waves at 29/30, the shape type at 71.
  TLadderRig rig("InstrZOVEzede2", 16);
  for (int32_t on : {37, 47, 69}) {
    TAudioLockGuard lock;
    rig.Card->SetParamValue(on, 1);
  }
  constexpr int kBlocks = 30000;  // 30 s of 1-ms blocks
  for (auto _ : state) {
    rig.Notes(16);
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::atomic<uint64_t> allocations{0};
    std::thread audio([&] {
      uint32_t x = 11;
      while (blocks.load() < kBlocks) {
        TAudioLockGuard lock;
        ZARVO_REALTIME_SCOPE();
        const uint64_t before = ThreadAllocationCount();
        x = x * 1664525u + 1013904223u;
        if (x % 7 == 0) rig.Card->SetParamValue(38 + 10 * ((x >> 8) & 1), (x >> 12) % 51);  // automation
        if (x % 11 == 0) rig.Card->SetParamValue(29 + ((x >> 8) & 1), (x >> 12) % 128);
        if (x % 13 == 0) rig.Card->SetParamValue(71, (x >> 12) % 51);
        rig.Card->Process();
        allocations += ThreadAllocationCount() - before;
        const double* b = rig.Output();
        for (int32_t f = 0; f < 2 * kBlock; ++f)
          if (!std::isfinite(b[f])) finite = false;
        ++blocks;
      }
    });
    uint32_t y = 5;
    while (blocks.load() < kBlocks) {
      y = y * 22695477u + 1u;
      {
        TAudioLockGuard lock;
        rig.Card->SetParamValue(38 + 10 * ((y >> 8) & 1), (y >> 12) % 51);
        rig.Card->SetParamValue(29 + ((y >> 9) & 1), (y >> 13) % 128);
        rig.Card->SetParamValue(71, (y >> 14) % 51);
      }
      DeliverPostsToGui();
      std::this_thread::yield();
    }
    audio.join();
    DeliverPostsToGui();
    state.counters["finite"] = finite.load() ? 1.0 : 0.0;
    state.counters["audio_allocations"] = static_cast<double>(allocations.load());
    state.counters["blocks"] = blocks.load();
  }
}
BENCHMARK(BM_TypeChurn16Voices)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
