// The universal card at 44.1 kHz, 44-frame blocks, under the audio lock as
// the rack runs it.
// BM_UniversalTwelveVoices: twelve held voices of eight "X-Static"
// oscillators, the FM matrix on (each oscillator modulating the one below);
// rt_share is a block's share of real time (target: below 0.35).
// BM_UniversalControlUpdate: one voice's control update (update_ns, of which
// the layer's modulation run is modulate_ns) against a voice's share of the
// twelve-voice block (voice_ns, the update included); update_share is their
// ratio (target: below 0.15).
// Both time the benchmark thread's CPU time: on a loaded machine the time the
// thread waits for a core would count against the card otherwise.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "cards/registry/CardRegistry.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"

namespace {

double CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

std::unique_ptr<TDSPPLuginX> MakeCard(TDSPRateContext& ctx) {
  InitAudioLocks();
  InitPostToGui();
  const TCardEntry* e = FindRegisteredCard("PAMSynth2");
  return e ? e->Make(&ctx) : nullptr;
}

void Set(TDSPPLuginX& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
}

// Eight oscillators on, FM from each to the one below.
void EightWithFM(TDSPPLuginX& card) {
  for (int32_t n = 0; n < 8; ++n) Set(card, 176 + 759 * n, 1);
  Set(card, 6265, 1);
  for (int32_t c = 0; c < 7; ++c) Set(card, 6285 + 8 * c + c + 1, 400);
  DeliverPostsToGui();
}

double NsPerBlock(TDSPPLuginX& card, int blocks) {
  const double t0 = CpuNs();
  for (int b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    card.Process();
  }
  return (CpuNs() - t0) / blocks;
}

void Hold(TDSPPLuginX& card, int voices) {
  for (int v = 0; v < voices; ++v) card.MidiIn(TSynthCardEventData{0x90, static_cast<int16_t>(48 + v), 100, 0});
  NsPerBlock(card, 20);
  DeliverPostsToGui();
  NsPerBlock(card, 30);
}

// The card of eight FM oscillators holding twelve voices (null: skipped).
std::unique_ptr<TDSPPLuginX> TwelveVoices(benchmark::State& state, TDSPRateContext& ctx) {
  UpdateRateContext(ctx, 44100, 44);
  auto card = MakeCard(ctx);
  if (!card) {
    state.SkipWithError("no card");
    return nullptr;
  }
  EightWithFM(*card);
  Hold(*card, 12);
  return card;
}

void BM_UniversalTwelveVoices(benchmark::State& state) {
  TDSPRateContext ctx;
  auto card = TwelveVoices(state, ctx);
  if (!card) return;
  double ns = 0;
  int64_t blocks = 0;
  for (auto _ : state) {
    ns += NsPerBlock(*card, 100) * 100;
    blocks += 100;
  }
  const double blockNs = 1e9 * 44.0 / 44100.0;
  state.counters["rt_share"] = ns / static_cast<double>(blocks) / blockNs;
}
BENCHMARK(BM_UniversalTwelveVoices)->Unit(benchmark::kMillisecond);

void BM_UniversalControlUpdate(benchmark::State& state) {
  TDSPRateContext ctx;
  auto made = TwelveVoices(state, ctx);
  if (!made) return;
  auto& card = static_cast<TPAMSynth2&>(*made);
  TDSPPAMVoice3* voice = nullptr;
  for (auto& v : card.Voices)
    if (v->State != kVoiceFree) voice = static_cast<TDSPPAMVoice3*>(v.get());
  const auto timed = [](auto&& f) {
    const double t0 = CpuNs();
    for (int k = 0; k < 200; ++k) {
      TAudioLockGuard lock;
      f();
    }
    return (CpuNs() - t0) / 200;
  };
  double updateNs = 0, modulateNs = 0, voiceNs = 0;
  for (auto _ : state) {
    updateNs += timed([&] { card.VoiceControlUpdate(*voice); });
    modulateNs += timed([&] { card.VoiceModulate(*voice, *voice); });
    voiceNs += NsPerBlock(card, 100) / 12.0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["update_ns"] = updateNs / n;
  state.counters["modulate_ns"] = modulateNs / n;
  state.counters["voice_ns"] = voiceNs / n;
  state.counters["update_share"] = voiceNs > 0 ? updateNs / voiceNs : 0.0;
}
BENCHMARK(BM_UniversalControlUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
