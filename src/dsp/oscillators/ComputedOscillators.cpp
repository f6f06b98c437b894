/*
 * Renders each wave from a running phase, one sample per tick or a whole slice or block at once.
 * The slice paths copy phase and increment into locals, step them with a single subtraction per
 * wrap and store the phase back at the end, so the next call continues where this one stopped.
 * Sines go through dsp::SinCycles or its array form. The coupled-form pair and the band-limited
 * saw run on state of their own and only move the base phase along.
 */
#include "dsp/oscillators/ComputedOscillators.h"

#include <cmath>

#include "dsp/FastSine.h"
#include "dsp/SignalTables.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kPi = 3.141592653589793238463;

// Fraction of a phase known to be positive and bounded (the slice paths).
inline double FracPos(double x) { return x - static_cast<double>(static_cast<int64_t>(x)); }

// The shared slice loop of the computed waves: value(phase) x amplitude.
template <class F>
inline void RenderSlice(TDSPBaseOscillator& o, double* out, F value) {
  // The loop subtracts at most one period per sample and the waves may use FracPos, which
  // truncates toward zero, so the phase has to be in range before the first sample.
  o.KeepPhaseBounded();
  const int32_t n = o.Context->SamplesPerMs;
  const double inc = o.Increment, amp = o.Amplitude, limit = o.PhaseLimit, period = o.WrapPeriod;
  double p = o.Phase;
  for (int32_t k = 0; k < n; ++k) {
    out[k] = amp * value(p);
    p += inc;
    p = p > limit ? p - period : p;
  }
  o.Phase = p;
}

// v[k] = sin(2 pi v[k]) for k < n.
inline void SineOfPhases(double* v, int32_t n) { dsp::SinCyclesArray(v, v, n); }

// Steps the phases of n sines (at most 8) steps times as Advance does, kept
// in locals with their steps interleaved so that no sine waits on another's
// additions; seen(j, k, p) gets sine j's phase before its step k.
template <class F>
inline void StepPhasesInterleaved(TSineOsc1* const* osc, int32_t n, int32_t steps, F seen) {
  // Room for eight sines; RenderRuns cuts n to that and AdvancePhases passes groups no larger.
  double p[8], inc[8], limit[8], period[8];
  for (int32_t j = 0; j < n; ++j) {
    p[j] = osc[j]->Phase;
    inc[j] = osc[j]->Increment;
    limit[j] = osc[j]->PhaseLimit;
    period[j] = osc[j]->WrapPeriod;
  }
  for (int32_t k = 0; k < steps; ++k)
    for (int32_t j = 0; j < n; ++j) {
      seen(j, k, p[j]);
      p[j] += inc[j];
      if (p[j] > limit[j]) {
        p[j] -= period[j];
        if (!(p[j] <= limit[j] && p[j] >= limit[j] - 2.0 * period[j])) {
          // ReduceRunaway works on the member, so the local phase goes out and comes back.
          osc[j]->Phase = p[j];
          osc[j]->ReduceRunaway();
          p[j] = osc[j]->Phase;
        }
      }
    }
  for (int32_t j = 0; j < n; ++j) osc[j]->Phase = p[j];
}

}  // namespace

TDSPGenOsc::TDSPGenOsc() {
  // Passing 32 drops the phase by 30 whole cycles: 32.25 becomes 2.25, with the same fraction and
  // still positive, as FracPos needs.
  PhaseLimit = 32.0;
  WrapPeriod = 30.0;
}

// ---- saw -------------------------------------------------------------------------

void TSawOsc1::ProcessBuffer(double* values) {
  // The half-cycle shift makes the wave rise through zero at phase 0; phase 0.75 gives 2 * 0.25 -
  // 1 = -0.5.
  RenderSlice(*this, values, [](double p) { return 2.0 * FracPos(p + 0.5) - 1.0; });
}

void TSawOsc1::ProcessBlock() {
  if (!OutputBuffer || !AmplitudeBuffer || !IncrementBuffer) return;
  KeepPhaseBounded();
  const int32_t n = Context->BlockSize;
  double p = Phase;
  for (int32_t k = 0; k < n; ++k) {
    OutputBuffer[k] = AmplitudeBuffer[k] * (2.0 * Frac(p) - 1.0);
    p += IncrementBuffer[k];
    if (p >= PhaseLimit) {
      // WrapPhase acts on the member, so the local copy is written out before it and read again
      // after it.
      Phase = p;
      WrapPhase();
      p = Phase;
    }
  }
  Phase = p;
}

void TSquareOsc1::ProcessBuffer(double* values) {
  const double shape = Shape;
  // Shape is the high part of the cycle: at 0.5 a fraction of 0.25 gives 1, while 0.5 itself
  // already gives -1. A shape of 0 stays at -1 throughout.
  RenderSlice(*this, values, [shape](double p) { return shape > FracPos(p) ? 1.0 : -1.0; });
}

void TTriangleOsc1::ProcessBuffer(double* values) {
  const double shape = Shape;
  RenderSlice(*this, values, [shape](double p) { return Value(p, shape); });
}

void TTriangleOsc2::ProcessBuffer(double* values) {
  // Swings between 0.625 at fraction 0 and -0.625 at fraction 0.5, not between 1 and -1.
  RenderSlice(*this, values, [](double p) { return (std::fabs(FracPos(p) - 0.5) - 0.25) * 2.5; });
}

// ---- sine, cosine ------------------------------------------------------------------

// The phase is reduced exactly inside SinCycles, so a whole number of cycles
// more or less gives the same bits and no path needs its fraction first.
void TSineOsc1::ProcessSample() { Output = dsp::SinCycles(Phase); }

void TSineOsc1::ProcessBuffer(double* values) {
  KeepPhaseBounded();
  const int32_t n = Context->SamplesPerMs;
  const double inc = Increment, amp = Amplitude, limit = PhaseLimit, period = WrapPeriod;
  double p = Phase;
  for (int32_t k = 0; k < n; ++k) {
    // The output array first holds the phases, then their sines in place, then the scaled samples,
    // so no scratch buffer is needed.
    values[k] = p;
    p += inc;
    p = p > limit ? p - period : p;
  }
  Phase = p;
  SineOfPhases(values, n);
  for (int32_t k = 0; k < n; ++k) values[k] *= amp;
}

void TSineOsc1::ProcessBlock() {
  if (!OutputBuffer || !AmplitudeBuffer || !IncrementBuffer) return;
  const int32_t n = Context->BlockSize;
  // Sample by sample: the output may share its buffer with an input.
  for (int32_t k = 0; k < n; ++k) {
    OutputBuffer[k] = AmplitudeBuffer[k] * dsp::SinCycles(Phase);
    Phase += IncrementBuffer[k];
    WrapPhase();
  }
}

void TSineOsc1::RenderRuns(TSineOsc1* const* osc, double* const* values, int32_t n, int32_t count) {
  // Output is taken from v[count - 1] below, so an empty run has to leave here.
  if (count <= 0) return;
  n = n < 8 ? n : 8;
  StepPhasesInterleaved(osc, n, count, [values](int32_t j, int32_t k, double p) { values[j][k] = p; });
  for (int32_t j = 0; j < n; ++j) {
    TSineOsc1& o = *osc[j];
    double* v = values[j];
    SineOfPhases(v, count);
    const double amp = o.Amplitude;
    for (int32_t k = 0; k < count; ++k) v[k] *= amp;
    o.Output = v[count - 1];
  }
}

void TSineOsc1::TickWithOffsets(TSineOsc1* const* osc, const double* offsets, int32_t n) {
  double x[kMaxTickedSines] = {};
  n = n < kMaxTickedSines ? n : kMaxTickedSines;
  for (int32_t k = 0; k < n; ++k) x[k] = OscFinite(offsets[k]) ? osc[k]->Phase + offsets[k] : osc[k]->Phase;
  // As wide as the processor allows (the same bits as one at a time).
  dsp::SinCyclesArray(x, x, n);
  // Every phase and offset has been read by now, so writing Output and stepping the phases cannot
  // disturb a sine of the same tick.
  for (int32_t k = 0; k < n; ++k) {
    TSineOsc1& o = *osc[k];
    o.Output = x[k] * o.Amplitude;
    o.StepPhase();
  }
}

void TSineOsc1::AdvancePhases(TSineOsc1* const* osc, int32_t n, int32_t steps) {
  // Twenty sines go as groups of 8, 8 and 4.
  for (int32_t first = 0; first < n; first += 8)
    StepPhasesInterleaved(osc + first, n - first < 8 ? n - first : 8, steps, [](int32_t, int32_t, double) {});
}

void TCosineOsc1::ProcessSample() { Output = std::cos(kTwoPi * Phase); }

void TCosineOsc1::ProcessBuffer(double* values) {
  RenderSlice(*this, values, [](double p) { return std::cos(kTwoPi * FracPos(p)); });
}

// ---- parabola ------------------------------------------------------------------------

TParabolaOsc1::TParabolaOsc1() {
  // The parabola takes four phase units per cycle, so a phase of 2.5 wraps to -1.5, the same point
  // of the wave. The increment must be four times as large for the same pitch, which is two
  // octaves or 24 semitones.
  PhaseLimit = 2.0;
  WrapPeriod = 4.0;
  PitchOffset = 24.0;
}

void TParabolaOsc1::ProcessBuffer(double* values) {
  // Peaks of 1 and -1 lie at phase 1 and -1, and the value is zero at 0 and at both ends.
  RenderSlice(*this, values, [](double p) { return p * (2.0 - std::fabs(p)); });
}

// ---- coupled-form pair -----------------------------------------------------------------

void TSineCososc1::SetPitch(double note) {
  TDSPGenOsc::SetPitch(note);
  // With this factor each Step turns the pair by 2 pi Increment. For an increment of 0.25, K is
  // about 1.414 and four steps complete a cycle. K follows the increment, so it is renewed after
  // the base has set the pitch.
  K = 2.0 * std::sin(kPi * Increment);
}

void TSineCososc1::ResetPhase() {
  TDSPGenOsc::ResetPhase();
  // Step only mixes S and C, so from zero both would remain zero; one of them has to start
  // elsewhere.
  S = 0.5;
  C = 0.0;
}

void TSineOsc3::ProcessSample() {
  Step();
  // Checking after the step keeps a non-finite state out of Output; the zeroed pair then stays
  // silent until ResetPhase.
  Guard();
  Output = S * Amplitude;
}

void TSineOsc3::ProcessBuffer(double* values) {
  Guard();
  const int32_t n = Context->SamplesPerMs;
  // ProcessSample scales by Amplitude and Advance scales again, so the slice uses the square to
  // match: 0.5 gives a factor of 0.25.
  const double a2 = Amplitude * Amplitude;
  for (int32_t k = 0; k < n; ++k) {
    Step();
    values[k] = S * a2;
  }
  Phase += Increment * n;
  KeepPhaseBounded();
}

void TCosineOsc2::ProcessSample() {
  Step();
  Guard();
  Output = C * Amplitude;
}

void TCosineOsc2::ProcessBuffer(double* values) {
  Guard();
  const int32_t n = Context->SamplesPerMs;
  const double a = Amplitude;
  for (int32_t k = 0; k < n; ++k) {
    Step();
    values[k] = C * a;
  }
  Phase += Increment * n;
  KeepPhaseBounded();
}

// ---- band-limited saw --------------------------------------------------------------------

TDSPBlitOscillator::TDSPBlitOscillator() { InitBlitState(0.0, 0.0); }

// Restarts train and integrator. LastIncrement 0 makes the next NextValue begin a cycle. D sets
// how slowly the integrator forgets: a cutoff of 0.0001 gives about -0.9994, so nearly all of the
// previous output is kept, and a cutoff of 0 gives -1, which keeps all of it.
void TDSPBlitOscillator::InitBlitState(double rollOff, double cutoff) {
  TrainPhase = 0.0;
  LastIncrement = 0.0;
  P = 0.0;
  R = rollOff;
  PrevIn = 0.0;
  PrevOut = 0.0;
  const double k = std::tan(kPi * cutoff);
  D = -(1.0 - k) / (1.0 + k);
  B = 0.5;
}

void TDSPBlitOscillator::StartCycle(double x) {
  // The overshoot is kept, so 1.003 continues at 0.003 and the pitch does not drift.
  if (TrainPhase >= 1.0) TrainPhase -= 1.0;
  if (!(TrainPhase >= 0.0 && TrainPhase < 1.0)) TrainPhase = 0.0;
  // Zero, negative and NaN increments become tiny, since the period is the reciprocal.
  if (!(x > 0.0)) x = 1e-12;
  LastIncrement = x;
  P = 1.0 / x;
  const double h = P * 0.5;
  // M counts the cosine terms, the constant one included, up to half the sample rate: an increment
  // of 0.01 gives a period of 100 samples, h = 50 and M = 51. W weights each term against the one
  // before, so that harmonic h ends near R.
  M = std::floor(h) + 1.0;
  W = R > 0.0 ? std::pow(R, 1.0 / h) : 0.0;
  WM = std::pow(W, M);
}

double TDSPBlitOscillator::NextValue() {
  // The increment is read only at the start of a cycle, so a pitch change waits for the next one
  // and M, W and P fit the whole cycle.
  if (TrainPhase >= 1.0 || LastIncrement == 0.0) StartCycle(Increment);
  const double th = kTwoPi * TrainPhase;
  const double c1 = std::cos(th);
  // Closed form of the sum of W^k cos(k th) for k from 0 to M - 1, so the cost does not grow with
  // the number of harmonics.
  const double num = 1.0 - WM * std::cos(M * th) - W * (c1 - WM * std::cos((M - 1.0) * th));
  const double den = (1.0 - 2.0 * W * c1 + W * W) * P;
  TrainPhase += LastIncrement;
  // The constant term divided by P equals LastIncrement; taking it off leaves a train without
  // offset, which the integrator would otherwise pile up.
  const double v = num / den - LastIncrement;
  double y = B * (v + PrevIn) - D * PrevOut;
  if (!OscFinite(y)) {
    // Never from valid settings; restart the integrator rather than latch.
    PrevIn = 0.0;
    PrevOut = 0.0;
    return 0.0;
  }
  PrevIn = v;
  PrevOut = y;
  return y;
}

void TDSPBlitOscillator::SetAmplitude(double a) {
  if (OscFinite(a)) Amplitude = 3.0 * a;
}

void TDSPBlitOscillator::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  CheckPitch(Inputs[0][0]);
  const int32_t n = Context->BlockSize;
  const double* amp = Inputs[1];
  for (int32_t k = 0; k < n; ++k) {
    OutputBuffer[k] = amp[k] * NextValue() * 3.0;
    Phase += Increment;
    WrapPhase();
  }
}

void TDSPBlitOscillator::ProcessVoiceSample() {
  const int32_t v = VoiceIndex();
  if (v < 0) return;
  CheckPitch(Inputs[0][v]);
  OutputBuffer[v] = NextValue() * Inputs[1][v];
  Phase += Increment;
  WrapPhase();
}

TBlitSawOsc1::TBlitSawOsc1() {
  PhaseLimit = 96.0;
  WrapPeriod = 48.0;
  Inputs[1] = const_cast<double*>(ThreeSignal);
  InitBlitState(0.5, 0.0001);
}

void TBlitSawOsc1::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  const double amp = Amplitude;
  for (int32_t k = 0; k < n; ++k) values[k] = NextValue() * amp;
  // The samples came from the train's own phase; the base phase catches up in one step.
  Phase += Increment * n;
  KeepPhaseBounded();
}

void TBlitSawOsc1::ProcessBlock() {
  if (!OutputBuffer || !AmplitudeBuffer || !IncrementBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) {
    OutputBuffer[k] = NextValue() * AmplitudeBuffer[k];
    Phase += IncrementBuffer[k];
    WrapPhase();
  }
}

void TBlitSawOsc1::SetBlitCutoff(double x) {
  // x != x is true only for NaN. An unchanged value leaves early because InitBlitState would
  // restart the running wave.
  if (x == CutoffParam || x != x) return;
  CutoffParam = x < 0.0001 ? 0.0001 : (x > 0.9999 ? 0.9999 : x);
  InitBlitState(RollOffParam, CutoffParam);
}

void TBlitSawOsc1::SetBlitRollOff(double x) {
  if (x == RollOffParam || x != x) return;
  // Above zero the harmonics keep some weight, and below one W stays under 1, so the denominator
  // in NextValue is not zero at the start of a cycle.
  RollOffParam = x < 0.0001 ? 0.0001 : (x > 0.9999 ? 0.9999 : x);
  InitBlitState(RollOffParam, CutoffParam);
}
