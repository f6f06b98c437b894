// Cost of a chord's note starts: the dense song's chord (the sixteen
// channels' programs of bench/export_vs_fluidsynth, three keys each, FluidR3_GM
// at 44.1 kHz, 1-ms blocks) started on 48 players, each with its first block
// (where the filters are first set), in the sampler's own calls as the General
// MIDI card makes them. Reports thread CPU time per note start (best of the
// repetitions): warm, the same chord again and again, and cold, after the
// caches were swept by a pass over 64 MB (the live case: the other voices'
// blocks run between two chords). NOTE_START_ROUNDS=N starts the chord N
// times an iteration (50 unless asked), for a profiler's samples.
// December 19, this round: a slot's lines are asked for at once when a note
// takes it, a mono zone leaves its right filters alone, a twin's envelopes
// are not set up (they never run), an envelope stage a start leaves as it is
// is not read, and the next pair's preset zone and record are asked for
// ahead. The machine (15 cores of a virtual machine, load 10-30 from other
// builds) gave the same figures within its noise, base and this build in
// turn: warm 82-137 -> 77-126 us, cold 252-440 -> 227-345 us (in the runs
// side by side 320-430 -> 300-320). What the noise does not move: the note
// starts of 9 cold chords under callgrind (NOTE_START_ROUNDS=3, BM_ChordStartCold,
// --toggle-collect='TDSPSamplerInstr::StartNote()', D1 32 KB, last level
// 1 MB as this machine's L2): 4.42 -> 3.87 M instructions, last-level misses
// 75.1 k -> 53.1 k reads and 23.2 k -> 20.6 k writes (a quarter fewer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SoundFontBank.h"
#include "base/Streams.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBankNumber = 1;
// The dense song's programs and chord roots by channel (channel 10 the drums).
constexpr std::array<int, 16> kPrograms = {0, 48, 19, 52, 89, 4, 40, 56, 61, 0, 24, 33, 71, 91, 95, 49};
constexpr std::array<int, 16> kRoots = {60, 55, 48, 67, 62, 64, 72, 57, 53, 0, 59, 43, 69, 50, 65, 58};
constexpr std::array<int, 3> kDrums = {36, 38, 42};

struct TNote {
  int Bank, Program, Key, Velocity;
  bool Percussion;
};

struct TShared : TGmBench {
  std::vector<TNote> Chord;
  std::vector<std::unique_ptr<TDSPSamplerInstr>> Players;
  std::vector<double> Sweep;
};

TShared& Shared() {
  static TShared* s = new TShared;  // the bank's sample memory outlives no static
  return *s;
}

bool Prepare(TShared& s) {
  if (s.Loaded) return s.Error.empty();
  if (!s.Load(kRate, kBankNumber)) return false;
  for (size_t c = 0; c < kPrograms.size(); ++c) {
    static constexpr int kTriad[3] = {0, 4, 7};
    for (int d = 0; d < 3; ++d) {
      const bool drums = c == 9;
      s.Chord.push_back({drums ? 128 : 0, drums ? 0 : kPrograms[c], drums ? kDrums[static_cast<size_t>(d)] : kRoots[c] + kTriad[d] - 5,
                         50 + static_cast<int>(c * 11) % 70, drums});
    }
  }
  for (size_t i = 0; i < s.Chord.size(); ++i) s.Players.push_back(MakeGmPlayer(s.Engine, s.Context));
  s.Sweep.assign(size_t{8} << 20, 1.0);
  return true;
}

void StartChord(TShared& s) {
  for (size_t i = 0; i < s.Chord.size(); ++i) {
    const TNote& n = s.Chord[i];
    TDSPSamplerInstr& p = *s.Players[i];
    p.SetProgramIfChanged(n.Bank, n.Program, kBankNumber, n.Percussion, false);
    p.ResetContinuation();
    p.Amplitude = 1.0;
    p.ApplyPendingProgram();
    p.SetVelocity(n.Velocity);
    p.SetKey(n.Key);
    p.SetNote(n.Key);
    p.StartNote();
    p.RenderBlock();
  }
}

int Rounds() { return EnvInt("NOTE_START_ROUNDS", 50, 1, std::numeric_limits<int>::max()); }

void Run(benchmark::State& state, bool cold) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  double best = 1e9, sink = 0.0;
  for (auto _ : state) {
    for (int round = 0, rounds = Rounds(); round < rounds; ++round) {
      if (cold)
        for (size_t i = 0; i < s.Sweep.size(); i += 8) sink += s.Sweep[i]++;
      const double t0 = ThreadSeconds();
      StartChord(s);
      best = std::min(best, ThreadSeconds() - t0);
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["us_per_start"] = best * 1e6 / static_cast<double>(s.Chord.size());
  state.counters["us_per_chord"] = best * 1e6;
  state.counters["player_bytes"] = static_cast<double>(s.Players.front()->StateBytes());
  state.counters["zone_slots"] = s.Players.front()->Capacity();
}

void BM_ChordStartWarm(benchmark::State& state) { Run(state, false); }
void BM_ChordStartCold(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_ChordStartWarm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChordStartCold)->Unit(benchmark::kMillisecond)->Iterations(3);
