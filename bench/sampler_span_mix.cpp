// A one-thread span of N sounding General MIDI voices (FluidR3_GM, 44.1 kHz,
// the dense song's programs and chords, linear reader, the notes struck at
// each round and released two thirds into it, so attacks, decays and
// releases run): each voice renders its
// blocks of the span one after another into the span's main pair, as the GM
// card's one-thread span does. Two ways, in alternating rounds on one thread:
//   interleaved: the block into a small interleaved buffer, then split into
//     the pair times the voice gain (the card's path before the straight add);
//   straight: RenderBlockAdded, the zones' values added into the pair at once.
// Reports thread CPU ns per voice-block of each (best round) and
// straight / interleaved; the two pairs must agree to the bit (else the bench
// fails). SAMPLER_BENCH_VOICES=1..512 (128 unless asked).
//
// Figures (release build, pinned to one core of a shared 15-core VM, load 4-6;
// the two ways share every round's load, so their ratio holds where the ns move):
//   128 voices: interleaved 405 ns, straight 393 ns a voice-block: 0.970
//   256 voices: interleaved 445 ns, straight 434 ns a voice-block: 0.976
// On the dense song itself (30 s, one thread, the voices of each span sent one
// way or the other at random in one render) the straight add takes 0.969-0.974
// of the interleaved way's time a zone-block (the same render sent both ways
// alike: 0.991-0.999).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "SoundFontBank.h"
#include "cards/voices/SplitAdd.h"
#include "engine/DSPBase.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"


namespace {

constexpr int kRate = 44100;
constexpr int kBankNumber = 1;
constexpr int kSpanBlocks = 100;
constexpr int kRounds = 6;
constexpr int kSpansPerRound = 20;

int Voices() {
  static const int n = EnvInt("SAMPLER_BENCH_VOICES", 128, 1, 512);
  return n;
}

using TShared = TGmBench;

TShared& Shared() {
  static TShared* s = new TShared;  // the bank's memory outlives every static
  return *s;
}

bool Prepare(TShared& s) { return s.Load(kRate, kBankNumber); }

class TRig {
 public:
  explicit TRig(TShared& s) : S(s) {
    for (int v = 0; v < Voices(); ++v) {
      Players.push_back(MakeGmPlayer(s.Engine, s.Context));
      Players.back()->SetInterpolation(2);
    }
    const auto n = static_cast<size_t>(s.Context.BlockSize);
    Block.resize(2 * n);
    Left.assign(n * kSpanBlocks, 0.0);
    Right.assign(n * kSpanBlocks, 0.0);
  }

  void Strike(int round) { StrikeDenseChords(Players, round, kBankNumber); }
  void Release() {
    for (auto& p : Players) p->Release();
  }

  // One span: every voice's blocks in turn, added into the span's pair.
  // Answers the voice-blocks rendered.
  int64_t Span(bool straight) {
    int64_t rendered = 0;
    std::fill(Left.begin(), Left.end(), 0.0);
    std::fill(Right.begin(), Right.end(), 0.0);
    const int32_t n = S.Context.BlockSize;
    for (size_t v = 0; v < Players.size(); ++v) {
      TDSPSamplerInstr& p = *Players[v];
      const double gain = 0.5 + 0.01 * static_cast<double>(v % 40);
      for (int b = 0; b < kSpanBlocks && p.NoteState != kSamplerFinished; ++b, ++rendered) {
        if (b > 0) p.StateInCache();
        if (b + 1 < kSpanBlocks) p.NextBlockFollows();
        p.SetNote(p.Key);
        double* left = Left.data() + static_cast<size_t>(b) * n;
        double* right = Right.data() + static_cast<size_t>(b) * n;
        if (straight) {
          p.RenderBlockAdded(left, right, gain, Block.data());
        } else {
          p.RenderBlockInto(Block.data());
          voicemix::SplitAdd(Block.data(), gain, left, right, n);
        }
      }
    }
    benchmark::DoNotOptimize(Left.data());
    benchmark::DoNotOptimize(Right.data());
    return rendered;
  }

  TShared& S;
  std::vector<std::unique_ptr<TDSPSamplerInstr>> Players;
  std::vector<double> Block, Left, Right;
};

void BM_SpanMix(benchmark::State& state) {
  TShared& s = Shared();
  if (!Prepare(s)) {
    state.SkipWithError(s.Error.c_str());
    return;
  }
  TRig interleaved(s), straight(s);
  double best[2] = {1e300, 1e300};
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double spent[2] = {0.0, 0.0};
      int64_t blocks = 0;
      for (TRig* r : {&interleaved, &straight}) r->Strike(round);
      for (int k = 0; k < kSpansPerRound; ++k) {
        // Held for most of the round, then released: the release runs too.
        if (k == kSpansPerRound * 2 / 3)
          for (TRig* r : {&interleaved, &straight}) r->Release();
        for (int which = 0; which < 2; ++which) {
          TRig& r = which ? straight : interleaved;
          const double c0 = ThreadSeconds();
          const int64_t rendered = r.Span(which == 1);
          spent[which] += ThreadSeconds() - c0;
          if (which == 0) blocks += rendered;
        }
        for (size_t i = 0; i < interleaved.Left.size(); ++i)
          if (std::bit_cast<uint64_t>(interleaved.Left[i]) != std::bit_cast<uint64_t>(straight.Left[i]) ||
              std::bit_cast<uint64_t>(interleaved.Right[i]) != std::bit_cast<uint64_t>(straight.Right[i])) {
            state.SkipWithError("the two ways' sums differ");
            return;
          }
      }
      for (int which = 0; which < 2; ++which)
        best[which] = std::min(best[which], spent[which] * 1e9 / static_cast<double>(std::max<int64_t>(blocks, 1)));
    }
  }
  state.counters["interleaved_ns_per_voice_block"] = best[0];
  state.counters["straight_ns_per_voice_block"] = best[1];
  state.counters["straight_over_interleaved"] = best[1] / best[0];
  std::printf("%d voices: interleaved %.0f ns, straight %.0f ns a voice-block: %.3f\n", Voices(), best[0], best[1],
              best[1] / best[0]);
}
BENCHMARK(BM_SpanMix)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
