// The multi-synthesis oscillator at 44.1 kHz: the plain wave path against a
// hand-written linear-interpolating table reader, and a voice of eight
// oscillators with the FM matrix and two filters each, twelve voices.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/SignalTables.h"
#include "engine/DSPBase.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace {

// Sets up the signal tables and rate contexts before filling its own context for 44.1 kHz and 44
// frames. Oscillators keep a pointer to Ctx, so each benchmark declares this first and it outlives
// them.
struct TBenchRate {
  TDSPRateContext Ctx;
  TBenchRate() {
    InitSignalTables();
    InitRateContexts();
    UpdateRateContext(Ctx, 44100, 44);
  }
};

// Fills the shape with the same wave and length, basic wave 3 over 256 points, that
// BM_HandTableReader reads, so the two timings compare like with like.
void ShapeSettings(TPAMOscSettings& s) {
  s.Enabled = 1;
  s.OscCount = 0;
  s.Source = kPAMShape;
  TDSPPAMOsc::FillBasicWave(3, 256, s.ShapeTable.data());
}

void BM_PamStaticWave(benchmark::State& state) {
  TBenchRate rate;
  TPAMOscSettings s;
  ShapeSettings(s);
  TPAMNoteRecord note{69, 100};
  TDSPPAMOsc osc;
  // The oscillator is handed addresses of locals here; they are declared before it and so are
  // destroyed after it.
  osc.Settings = &s;
  osc.NoteRecord = &note;
  osc.SetRateContext(&rate.Ctx);
  std::vector<double> out(static_cast<size_t>(rate.Ctx.PaddedBlock));
  for (auto _ : state) {
    osc.SetNote(69);
    osc.Render(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // Items are samples, not blocks, which makes the rate comparable with the hand-written reader's.
  state.SetItemsProcessed(state.iterations() * rate.Ctx.SamplesPerMs);
}
BENCHMARK(BM_PamStaticWave);

void BM_HandTableReader(benchmark::State& state) {
  std::vector<double> table(257);
  TDSPPAMOsc::FillBasicWave(3, 256, table.data());
  // Guard point: at position 255 the interpolation reads entry 256, which must equal entry 0 for
  // the wave to join up.
  table[256] = table[0];
  std::vector<double> out(44);
  double x = 0;
  // Table positions per sample for 440 Hz, which is key 69: 256 * 440 / 44100 is about 2.554. As
  // this is below 256, one subtraction is enough to wrap x.
  const double step = 256.0 * 440.0 / 44100.0;
  for (auto _ : state) {
    for (int k = 0; k < 44; ++k) {
      x += step;
      if (x >= 256) x -= 256;
      const int i = static_cast<int>(x);
      // At x = 2.554, i is 2 and the result lies 0.554 of the way from entry 2 to entry 3.
      out[static_cast<size_t>(k)] = table[static_cast<size_t>(i)] + (x - i) * (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 44);
}
BENCHMARK(BM_HandTableReader);

// One slice (1 ms) of twelve voices of eight FM-linked oscillators with two filters each.
void BM_PamTwelveVoices(benchmark::State& state) {
  TBenchRate rate;
  constexpr int kVoices = 12, kOsc = 8;
  // One settings record per oscillator position, shared by all twelve voices, while each voice has
  // its own output buffers at v * kOsc + k: voice 2, oscillator 3 uses buffer 19. The vector must
  // not grow later, since the oscillators point into it.
  std::vector<TPAMOscSettings> settings(kOsc);
  std::vector<std::vector<double>> outputs(kVoices * kOsc, std::vector<double>(static_cast<size_t>(rate.Ctx.PaddedBlock)));
  std::vector<std::unique_ptr<TDSPPAMOsc>> oscs;
  TPAMNoteRecord note{60, 100};
  for (int k = 0; k < kOsc; ++k) {
    TPAMOscSettings& s = settings[static_cast<size_t>(k)];
    ShapeSettings(s);
    s.OscCount = kOsc;
    s.FMActive = 1;
    for (int m = 0; m < kOsc; ++m) {
      // Each oscillator is modulated by the seven others but not by itself.
      s.FMAmount[static_cast<size_t>(m)] = m == k ? 0 : 0.5;
      // Index of the last sample in a 44-sample block.
      s.LastSample[static_cast<size_t>(m)] = 43;
    }
    for (int f = 0; f < 2; ++f) {
      s.Filters[f].On = 1;
      s.Filters[f].Type = f == 0 ? 20 : 13;
      s.Filters[f].Cutoff = 2000;
      s.Filters[f].Q = 0.3;
    }
  }
  for (int v = 0; v < kVoices; ++v)
    for (int k = 0; k < kOsc; ++k) {
      auto o = std::make_unique<TDSPPAMOsc>();
      o->Settings = &settings[static_cast<size_t>(k)];
      o->NoteRecord = &note;
      o->SetRateContext(&rate.Ctx);
      o->Players[7].Output = 1.0f;
      o->WorkingCutoff[0] = o->WorkingCutoff[1] = 2000;
      oscs.push_back(std::move(o));
    }
  for (auto _ : state) {
    for (int v = 0; v < kVoices; ++v) {
      for (int k = 0; k < kOsc; ++k)
        settings[static_cast<size_t>(k)].PrevOutputs[static_cast<size_t>(k)] = outputs[static_cast<size_t>(v * kOsc + k)].data();
      for (int k = 0; k < kOsc; ++k) {
        // The shared settings still point at the previously rendered voice's buffers, so they are
        // turned to this voice's before each render. Buffers below k already hold this slice;
        // those from k up still hold the one before, or zeros on the first pass.
        for (int m = 0; m < kOsc; ++m)
          settings[static_cast<size_t>(k)].PrevOutputs[static_cast<size_t>(m)] = outputs[static_cast<size_t>(v * kOsc + m)].data();
        TDSPPAMOsc& o = *oscs[static_cast<size_t>(v * kOsc + k)];
        o.SetNote(48 + v + k * 0.1);
        o.Render(outputs[static_cast<size_t>(v * kOsc + k)].data());
      }
    }
    // Keeps the compiler from dropping or deferring the writes to the output buffers.
    benchmark::ClobberMemory();
  }
  // Real time share: one iteration is one millisecond of audio.
  state.counters["ms_per_ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The inverted rate is time spent over audio made: 250 microseconds per iteration gives 0.25, and
// 1 is the real-time limit.
BENCHMARK(BM_PamTwelveVoices);

// One slice of settings at the top of their ranges (the runaway cases).
void BM_PamHeavySlice(benchmark::State& state) {
  TBenchRate rate;
  TPAMOscSettings s;
  s.Enabled = 1;
  s.OscCount = 0;
  // The benchmark argument picks the case, and each is timed as its own run.
  switch (state.range(0)) {
    case 0:  // string: speed 32 on a 4-sample string, every sample updated
      s.Source = kPAMWhite;
      s.WGEnabled = 1;
      s.StringLength = 4;
      s.WGSpeedCrs = 32;
      s.Damp = 1;
      break;
    case 1:  // 2048-point harmonics table rebuilt every slice from 64 harmonics
      s.Source = kPAMDynamic;
      s.HarmonicsMode = 2;
      s.HarmonicsWaveLen = 2048;
      s.HarmonicsUseLen = 64;
      s.PAMUpdateFreq = 1;
      s.PAMUpdMode = 1;
      break;
    default:  // pipe with both lines and every stage on
      s.Source = kPAMShape;
      s.PipeEnabled = 1;
      s.PipeBMode = 2;
      s.FormantsOn = 1;
      s.DistMode = 1;
      s.DistType = 3;
      s.Func1 = 2;
      for (auto& f : s.Filters) f = {1, 20, 2000, 0.5, 0.5};
      break;
  }
  TPAMNoteRecord note{69, 100};
  TDSPPAMOsc osc;
  osc.Settings = &s;
  osc.NoteRecord = &note;
  osc.SetRateContext(&rate.Ctx);
  std::vector<double> out(static_cast<size_t>(rate.Ctx.PaddedBlock));
  for (auto _ : state) {
    osc.SetNote(69);
    osc.Render(out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PamHeavySlice)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
