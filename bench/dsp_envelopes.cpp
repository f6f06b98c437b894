// Envelope render routines: the ADSR's one-millisecond renderer over a whole
// note, the gate envelopes' per-sample block routine over one, the multi-stage envelope's millisecond routine with its per-sample
// ramp, and the multi-point evaluation on short and long curves.
#include <benchmark/benchmark.h>

#include <type_traits>
#include <vector>

#include "dsp/DSPCurves.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace {

// One note through an envelope: triggered, stepped while held, released, stepped on.
template <class TEnvelope, class TStep>
void PlayNote(TEnvelope& e, int held, int released, TStep step) {
  e.Trigger(1.0);
  for (int i = 0; i < held; ++i) step();
  e.Release();
  for (int i = 0; i < released; ++i) step();
}

// One note: 10 ms attack, 200 ms decay, 1 s of sustain, 300 ms release at 44.1 kHz.
void BM_ADSRProcessBuffer(benchmark::State& state) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TDSPADSR e;
  e.Context = &ctx;
  e.SetAttack(10);
  e.SetDecay(200);
  e.SetSustain(0.5);
  e.SetRelease(300);
  std::vector<double> buf(44);
  constexpr int kHeld = 1210, kReleased = 320;
  for (auto _ : state) {
    PlayNote(e, kHeld, kReleased, [&] { e.ProcessBuffer(buf.data()); });
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * (kHeld + kReleased) * 44);
}
BENCHMARK(BM_ADSRProcessBuffer);

// The per-sample block routine over one note in 64-sample blocks: 10 ms
// attack, 200 ms decay (with a 50 ms break where there is one), held for
// 1.2 s, 300 ms release at 44.1 kHz.
template <class TEnvelope>
void BM_GateEnvelopeBlocks(benchmark::State& state) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 64);
  TEnvelope e;
  e.Context = &ctx;
  e.SetUseBuffers(true);
  e.AllocateBuffers();
  e.SetAttack(10);
  e.SetDecay(200);
  e.SetSustain(0.5);
  e.SetRelease(300);
  if constexpr (std::is_base_of_v<TDSPEnvelopeEx, TEnvelope>) {
    e.SetBreakLevel(0.6);
    e.SetBreakTime(50);
  }
  constexpr int kHeld = 830, kReleased = 210;  // blocks
  for (auto _ : state) {
    PlayNote(e, kHeld, kReleased, [&] { e.ProcessBlock(); });
    benchmark::DoNotOptimize(e.OutputBuffer);
  }
  state.SetItemsProcessed(state.iterations() * (kHeld + kReleased) * 64);
}
BENCHMARK(BM_GateEnvelopeBlocks<TDSPADSR>);
BENCHMARK(BM_GateEnvelopeBlocks<TDSPADREnvelope>);
BENCHMARK(BM_GateEnvelopeBlocks<TDSPDSREnvelope>);
BENCHMARK(BM_GateEnvelopeBlocks<TDSPDBDREnvelope>);

// The delay-hold envelope ticked once a millisecond over the same note.
void BM_DelayHoldEnvelopeMs(benchmark::State& state) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TDSPADHADSR e;
  e.Context = &ctx;
  e.SetDelayTime(5);
  e.SetAttack(10);
  e.SetHoldTime(20);
  e.SetDecay1Time(50);
  e.SetAttack2Time(30);
  e.SetDecay(200);
  e.SetSustain(0.5);
  e.SetRelease(300);
  e.SetLoopMode(6);
  constexpr int kHeld = 1210, kReleased = 320;
  for (auto _ : state) {
    PlayNote(e, kHeld, kReleased, [&] { e.TickMillisecond(); });
    benchmark::DoNotOptimize(e.Level);
  }
  state.SetItemsProcessed(state.iterations() * (kHeld + kReleased));
}
BENCHMARK(BM_DelayHoldEnvelopeMs);

// A ramp stage (per-sample gain folded into a stereo buffer) every millisecond.
void BM_EnvStagesRampMs(benchmark::State& state) {
  InitSharedDspTables();
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TEnvStages e;
  e.SetRateContext(&ctx);
  e.SetStageCount(3);
  e.Stage(0).Setup(eskAttackCurve, false, false, 0.0f, 1.0f, 0);
  e.Stage(0).SetLength(1000);
  e.Stage(1).Setup(eskLinearRamp, false, false, 1.0f, 0.0f, 0);
  e.Stage(1).SetLength(1000);
  e.Stage(2).Setup(eskLinearRamp, false, false, 0.0f, 0.0f, 0);
  e.Stage(2).SetLength(10);
  e.SetReleaseStage(2);
  e.SetStageMode(2);
  e.Recalculate();
  std::vector<double> left(44, 0.5), right(44, 0.5);
  for (auto _ : state) {
    e.Trigger();
    for (int ms = 0; ms < 2000; ++ms) e.ProcessStereo(left.data(), right.data());
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  state.SetItemsProcessed(state.iterations() * 2000 * 44);
}
BENCHMARK(BM_EnvStagesRampMs);

// ValueAt on a curve of n points: the cost per call must not grow with n.
void BM_MultiPointEnvValueAt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMultiPointEnvSettings settings;
  InitMultiPointEnvelopeSettings(settings);
  TMultiPointEnvelopeData e;
  e.SetSettings(&settings);
  e.BeginUpdate();
  e.Clear();
  for (int i = 0; i < n; ++i) e.AddPoint(static_cast<float>(i * 10), (i % 7) / 7.0f);
  e.EndUpdate();
  TMultiPointEnvPlayer p;
  InitMultiPointEnvPlayer(p);
  p.Envelope = &e;
  MultiPointEnvResetPlayer(&e, &p);
  const float end = static_cast<float>((n - 1) * 10);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      e.ValueAt(p);
      if (p.Position >= end) e.Locate(p, 0.0f);  // stay inside the curve
    }
    benchmark::DoNotOptimize(p.Output);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MultiPointEnvValueAt)->Arg(2)->Arg(2000);

}  // namespace
