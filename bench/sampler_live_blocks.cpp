// The live callback's pattern: N sounding General MIDI voices (FluidR3_GM,
// 44.1 kHz, the dense song's programs and chords, linear reader), each
// rendering one 1-ms block in turn, the next ones asked for ahead as the
// General MIDI card asks (the player two voices ahead, its zones one), and
// between two such blocks of all voices a sweep of memory as large as the
// last-level cache, as other programs take the caches while a callback
// thread sleeps between its periods. A block of all the voices then finds
// their state in memory, which is what a live block costs on a shared
// machine (the same voices with their state in the cache take a quarter).
// Reports thread CPU us per block of all the voices (median and 10th
// percentile over the rounds). SAMPLER_BENCH_VOICES=1..512 (145 unless
// asked: the dense song's voices at a step); LIVE_BLOCKS_SWEEP_MB (40).
//
// Figures (release build, pinned to one core of a shared 15-core VM, load
// 0.8-1.7, the two builds in turn, eight runs each), 145 voices: before the
// envelope's stage count lay beside its current stage (a block's ask for the
// next one read a line of each envelope that nothing else reads) and before
// the zone's values were told apart by address, median 142-217 us, 10th
// percentile 101-147 us; after, 139-205 us and 94-152 us, the median lower
// in all eight pairs (by 0.5-10 %, 5 % on average). Without the sweep 41-49
// us. Asking ahead for more of each block's lines (every line of its frames)
// made no block shorter: the misses the voices ask for at once already fill
// what the core can have on the way.
// December 21: the sample arena on huge pages (the loaded bank's 146 MB in
// 2 MB pages; the sweep takes the page walks' lines from the caches as well):
// nine runs each in turn on one core at load 0.3-1.7, median 350-436 us a
// block -> 326-400 us, lower in all nine pairs (11 % on average). Loading the
// bank (bench/sampler_bank_load, three in turn): 95-101 -> 77-84 ms wall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "SoundFontBank.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBankNumber = 1;
constexpr int kRounds = 6;
constexpr int kBlocksPerRound = 400;
constexpr int kReleaseAt = 300;

void BM_LiveBlocks(benchmark::State& state) {
  static TGmBench* s = new TGmBench;  // the bank's memory outlives every static
  if (!s->Load(kRate, kBankNumber)) {
    state.SkipWithError(s->Error.c_str());
    return;
  }
  const int voices = EnvInt("SAMPLER_BENCH_VOICES", 145, 1, 512);
  const size_t sweepBytes = static_cast<size_t>(EnvInt("LIVE_BLOCKS_SWEEP_MB", 40, 0, 1024)) << 20;
  std::vector<std::unique_ptr<TDSPSamplerInstr>> players;
  for (int v = 0; v < voices; ++v) {
    players.push_back(MakeGmPlayer(s->Engine, s->Context));
    players.back()->SetInterpolation(2);
  }
  const auto n = static_cast<size_t>(s->Context.BlockSize);
  std::vector<double> left(n), right(n), scratch(4 * n);
  std::vector<uint8_t> sweep(sweepBytes, 1);
  std::vector<double> took;
  took.reserve(static_cast<size_t>(kRounds * kBlocksPerRound));
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      StrikeDenseChords(players, round, kBankNumber);
      for (int b = 0; b < kBlocksPerRound; ++b) {
        if (b == kReleaseAt)
          for (auto& p : players) p->Release();
        for (size_t i = 0; i < sweep.size(); i += 64) ++sweep[i];
        const double t0 = ThreadSeconds();
        std::fill(left.begin(), left.end(), 0.0);
        std::fill(right.begin(), right.end(), 0.0);
        for (int v = 0; v < voices; ++v) {
          if (v + 2 < voices) players[static_cast<size_t>(v + 2)]->PrefetchPlayer();
          if (v + 1 < voices) players[static_cast<size_t>(v + 1)]->PrefetchZones();
          TDSPSamplerInstr& p = *players[static_cast<size_t>(v)];
          if (p.NoteState == kSamplerFinished) continue;
          p.SetNote(p.Key);
          p.RenderBlockAdded(left.data(), right.data(), 0.5, scratch.data());
        }
        took.push_back((ThreadSeconds() - t0) * 1e6);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
      }
    }
  }
  benchmark::DoNotOptimize(sweep.data());
  std::sort(took.begin(), took.end());
  const double median = took[took.size() / 2], p10 = took[took.size() / 10];
  state.counters["median_us_per_block"] = median;
  state.counters["p10_us_per_block"] = p10;
  std::printf("%d voices, %zu MB swept between blocks: %.1f us a block of them all (10th percentile %.1f us)\n",
              voices, sweepBytes >> 20, median, p10);
}
BENCHMARK(BM_LiveBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
