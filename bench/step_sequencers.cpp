// Cost of the step sequencers of one voice for one 1-ms slice (44 samples at
// 44.1 kHz): the two 32-step and four 64-step sequencers a synth voice owns,
// running a pattern at 120 BPM, against a hand-written loop that fills the
// same six slices with the same gain ramps (target: at most three times it).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "dsp/DSPCurves.h"
#include "synthesis/DSPSequencer.h"
#include "../tests/cards/voices/SeqTestCard.h"
#include "ui/xsMusic.h"

namespace {

struct TVoiceSequencers {
  TDSPRateContext Context;
  TSongClock Clock;
  std::array<TDSPSequencer, 2> Seq;
  std::array<TDSPSequencer64, 4> Seq64;

  TVoiceSequencers() {
    UpdateRateContext(Context, 44100, 44);
    SetSongClockTempo(Clock, 120.0);
    Clock.Running = 1;
    if (ChordTable.empty()) BuildChordTable();
    InitSharedDspTables();
    int n = 0;
    auto common = [&](TDSPSequencerBase& s) {
      s.SetRateContext(&Context);
      s.SetSongClock(&Clock);
      s.SeedRandom(static_cast<uint64_t>(++n));
      s.SetSteps(8);
      s.SetGateAmount(1.0);
      s.SetLevelAmount(1.0);
      s.SetEnvType(1);
      s.SetArpChord(1);
      s.SetArpMode(5);
      s.SetPitchMode(2);
      s.SetLevelMode(0);
      for (int i = 0; i < 8; ++i) s.SetStepPitch(i, (i * 5) % 13 - 6);
    };
    for (TDSPSequencer& s : Seq) common(s);
    for (TDSPSequencer64& s : Seq64) {
      common(s);
      s.SetSwing(0.6);
      s.SetStepEnvToLevel(0.5);
      for (int i = 0; i < 8; ++i) s.SetStepLengthCode(i, 1 + i % 8);
    }
    for (TDSPSequencer& s : Seq) s.Restart();
    for (TDSPSequencer64& s : Seq64) s.Restart();
  }
  void Slice() {
    for (TDSPSequencer& s : Seq) s.ProcessSample();
    for (TDSPSequencer64& s : Seq64) s.ProcessSample();
    Clock.SongPosition += 120.0 / 60000.0;
  }
};

void BM_VoiceSequencersSlice(benchmark::State& state) {
  auto v = std::make_unique<TVoiceSequencers>();
  for (auto _ : state) {
    v->Slice();
    benchmark::DoNotOptimize(v->Seq64[3].Buffer.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VoiceSequencersSlice);

// The reference: six slices of the gain formula with the gate and level
// targets ramped across the slice, new targets every slice.
void BM_HandGainRampSixSlices(benchmark::State& state) {
  std::array<std::array<double, 44>, 6> out{};
  std::array<double, 6> gate{}, level{};
  double t = 0.0;
  for (auto _ : state) {
    t += 0.001;
    for (size_t k = 0; k < 6; ++k) {
      const double g0 = gate[k], g1 = 0.5 + 0.5 * ((static_cast<int>(t * 8 + k) & 1));
      const double l0 = level[k], l1 = 0.1 * static_cast<double>(k);
      for (int s = 0; s < 44; ++s) {
        const double g = s * (1.0 / 44.0);
        const double gt = g0 + (g1 - g0) * g;
        const double lv = l0 + (l1 - l0) * g;
        out[k][static_cast<size_t>(s)] = (1.0 - (1.0 - gt) * 1.0) * (1.0 + lv * 1.0);
      }
      gate[k] = g1;
      level[k] = l1;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandGainRampSixSlices);

}  // namespace

// ---- the arpeggiator's note engine -------------------------------------------------------------------


// RunMarp with 32 sounding Marp voices, strummed chords and controller sends:
// one block (1 ms at 44.1 kHz). Goal: under 10 us per block.
namespace {

void BM_RunMarp32Voices(benchmark::State& state) {
  InitAudioLocks();
  InitPostToGui();
  TDSPRateContext context;
  UpdateRateContext(context, 44100, 44);
  TSeqTestCard card(&context, 0, true, 1);
  card.Set(TSeqTestCard::MarpParam(stepseq::kMarpOn), 1);
  card.Set(TSeqTestCard::MarpParam(stepseq::kMarpVoices), 32);
  card.Set(TSeqTestCard::MarpParam(stepseq::kMarpStrumChord), 3);
  card.Set(TSeqTestCard::MarpParam(stepseq::kMarpStrumSpacing), 20);
  card.Set(TSeqTestCard::MarpParam(stepseq::kMarpMod1Type), 1);
  card.Set(TSeqTestCard::MarpParam(stepseq::kMarpLen), 15);
  card.Run(2);
  for (int key = 40; key < 72; ++key) card.Note(key, 100);
  card.Run(2);
  card.Sent.clear();
  TAudioLockGuard lock;
  int32_t blocks = 0;
  for (auto _ : state) {
    card.RunMarp();
    if (++blocks % 4096 == 0) card.Sent.clear();
  }
  state.counters["busy"] = 0;
  for (const auto& v : card.MarpVoices) state.counters["busy"] += v->State != kVoiceFree;
}
BENCHMARK(BM_RunMarp32Voices);

}  // namespace
