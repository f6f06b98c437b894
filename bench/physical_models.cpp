// Cost of the physical models at 44.1 kHz: every kernel in ns per sample
// (one note held), the waveguide string card's cost per voice against a
// hand-written two-head delay-line loop (target: at most three times it),
// the tube card with twelve voices (target: under 25 % of real time) and the
// multistring card with nine notes (target: under 10 %). The cards run
// 1-ms blocks; "rt_share" is the block's time over the millisecond it plays
// (google benchmark prints it with a seconds unit: 0.04s is 4 %).

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

#include "base/RealTime.h"
#include "cards/registry/CardRegistry.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/oscillators/TableOscillators.h"
#include "dsp/physical/DSPSTKFM.h"
#include "dsp/physical/DSPSTKModal.h"
#include "dsp/physical/DSPSTKShakers.h"
#include "dsp/physical/DSPSTKStrings.h"
#include "dsp/physical/DSPSTKWind.h"
#include "engine/AudioLock.h"
#include "plugin/DSPPluginX.h"

namespace {

constexpr int kBlock = 44;

template <class TModel>
void BM_Kernel(benchmark::State& state) {
  EnsureOscillatorWaveTables();
  TDSPRateContext c;
  UpdateRateContext(c, 44100, kBlock);
  TModel model;
  model.SetRateContext(&c);
  model.NoteOn(220.0, 0.8);
  int samples = 0;
  for (auto _ : state) {
    // A struck or plucked model is struck again now and then, so it never idles into silence.
    if (++samples == 44100) {
      samples = 0;
      state.PauseTiming();
      model.NoteOn(220.0, 0.8);
      state.ResumeTiming();
    }
    model.ProcessSample();
    benchmark::DoNotOptimize(model.Output);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Kernel<TDSPSTK_Clarinet>);
BENCHMARK(BM_Kernel<TDSPSTK_Saxofony>);
BENCHMARK(BM_Kernel<TDSPSTK_Blowhole>);
BENCHMARK(BM_Kernel<TDSPSTK_BlowBotl>);
BENCHMARK(BM_Kernel<TDSPSTK_Flute>);
BENCHMARK(BM_Kernel<TDSPSTK_Brass>);
BENCHMARK(BM_Kernel<TDSPSTK_Plucked>);
BENCHMARK(BM_Kernel<TDSPSTK_StifKarp>);
BENCHMARK(BM_Kernel<TDSPSTK_Sitar>);
BENCHMARK(BM_Kernel<TDSPSTK_Bowed>);
BENCHMARK(BM_Kernel<TDSPSTK_Rhodey>);
BENCHMARK(BM_Kernel<TDSPSTK_Wurley>);
BENCHMARK(BM_Kernel<TDSPSTK_TubeBell>);
BENCHMARK(BM_Kernel<TDSPSTK_PercFlut>);
BENCHMARK(BM_Kernel<TDSPSTK_HevyMetl>);
BENCHMARK(BM_Kernel<TDSPSTK_BeeThree>);
BENCHMARK(BM_Kernel<TDSPSTK_FMVoices>);
BENCHMARK(BM_Kernel<TDSPSTK_ModalBar>);
BENCHMARK(BM_Kernel<TDSPSTK_BandedWG>);
BENCHMARK(BM_Kernel<TDSPSTK_Mesh2D>);
BENCHMARK(BM_Kernel<TDSPSTK_Shakers>);

struct TCardRig {
  TDSPRateContext Context;
  std::unique_ptr<TDSPPLuginX> Card;
  explicit TCardRig(const char* unit) {
    InitAudioLocks();
    EnsureOscillatorWaveTables();
    UpdateRateContext(Context, 44100, kBlock);
    Card = FindRegisteredCard(unit)->Make(&Context);
    Card->SetRateContext(&Context);
    if (!Card->Initialised()) Card->Initialize();
    Card->ApplyParams(false);
  }
  void Set(int32_t index, double value) {
    Card->SetParamValue(index, value);
    Card->CtrlChanged(index);
  }
  void Notes(int count) {
    for (int k = 0; k < count; ++k) Card->MidiIn(TSynthCardEventData{144, static_cast<int16_t>(40 + 3 * k), 100, 0});
  }
};

// Blocks of a card with `notes` notes; the notes are struck again every 200 blocks outside the timing.
void RunCard(benchmark::State& state, TCardRig& rig, int notes) {
  rig.Notes(notes);
  int blocks = 0;
  for (auto _ : state) {
    if (++blocks == 200) {
      blocks = 0;
      state.PauseTiming();
      rig.Card->MidiIn(TSynthCardEventData{176, 123, 0, 0});
      rig.Notes(notes);
      state.ResumeTiming();
    }
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    rig.Card->Process();
    benchmark::DoNotOptimize(rig.Card->AudioOutputs[0]->OutputSum->OutputBlock());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rt_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The string card with 1 and 12 voices: the difference over 11 is one voice's cost.
void BM_StringCardVoices(benchmark::State& state) {
  TCardRig rig("InstrBasicKPS1");
  rig.Set(14, 12);
  rig.Set(22, 8000);  // a long release keeps the voices busy
  RunCard(state, rig, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_StringCardVoices)->Arg(1)->Arg(12);

// The reference: one voice's string by hand: two interpolating heads, a
// random filter step and the panned sum, per 1-ms block.
void BM_HandLoopTwoHeads(benchmark::State& state) {
  std::array<double, 257> string{};
  for (size_t i = 0; i < string.size(); ++i) string[i] = std::sin(0.1 * static_cast<double>(i));
  fx::TEffectRandom random(7);
  const int32_t n = 256;
  double fp = 0, rp = 0, filter = 0, m = 0;
  const double step = 1.2771;
  double left[kBlock], right[kBlock];
  auto read = [&](double p) {
    const int32_t i = static_cast<int32_t>(p);
    const int32_t j = i + 1 >= n ? 0 : i + 1;
    return string[i] + (string[j] - string[i]) * (p - i);
  };
  for (auto _ : state) {
    for (int j = 0; j < kBlock; ++j) {
      if (random.Next() < 1.0001) {
        const int32_t w = static_cast<int32_t>(filter);
        const int32_t q = w == 0 ? n - 1 : w - 1;
        m = std::fabs(m) * 0.0 + string[w] + (string[q] - string[w]) * 0.5;
        string[w] = m;
      }
      fp += step;
      if (fp >= n) fp -= n;
      rp -= step;
      if (rp < 0) rp += n;
      const double f = read(fp), r = read(rp);
      filter += 1.0;
      if (filter >= n) filter -= n;
      left[j] = 0.5 * (f + r);
      right[j] = 0.5 * (f + r);
    }
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandLoopTwoHeads);

void BM_TubeCardTwelveVoices(benchmark::State& state) {
  TCardRig rig("InstrBasicTube1");
  rig.Set(14, 12);
  RunCard(state, rig, 12);
}
BENCHMARK(BM_TubeCardTwelveVoices);

void BM_MultistringNineNotes(benchmark::State& state) {
  TCardRig rig("InstrKPSSynthMulti1");
  RunCard(state, rig, 9);
}
BENCHMARK(BM_MultistringNineNotes);

}  // namespace
