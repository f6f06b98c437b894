/*
 * Implements the inexpensive filters, whose coefficients come from a few multiplications without
 * trigonometric calls. The simple family turns a cutoff into a per-sample step using RadPerHz and
 * MaxCutoffHz, which must be refreshed when the rate context changes. The pole family shares one
 * first-order recurrence and lets subclasses choose its three coefficients. The pinking filter
 * sums three fixed leaky integrators and a direct path.
 */
#include "dsp/filters/SimpleFilters.h"

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// ---- simple family ------------------------------------------------------------------

TCustomSimpleFilter::TCustomSimpleFilter() { UpdateRateValues(); }

void TCustomSimpleFilter::UpdateRateValues() {
  const double rate = Context->SampleRate;
  MaxCutoffHz = 0.125 * rate;
  RadPerHz = 6.28319 / rate;
}

void TCustomSimpleFilter::SetRateContext(TDSPRateContext* given) {
  // The base call comes first because UpdateRateValues reads the rate from Context.
  TDSPCustomFilter::SetRateContext(given);
  UpdateRateValues();
}

void TCustomSimpleFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  s = 0.0;
}

void TCustomSimpleFilter::ProcessSample() { Output = Input; }

void TCustomSimpleFilter::Recalculate() {
  // Settings up to 16384 spread linearly over an eighth of the sample rate. At 48000 Hz a Cutoff
  // of 8192 gives 3000 Hz and a WorkA of about 0.393; the top gives about 0.785, below the 1 at
  // which the one-pole would start to overshoot.
  double f = (Cutoff < 16384.0 ? Cutoff : 16384.0) * (1.0 / 16384.0) * MaxCutoffHz;
  if (f < 10.0)
    f = 10.0;
  else if (f > MaxCutoffHz)
    f = MaxCutoffHz;
  WorkCutoff = f;
  WorkA = RadPerHz * f;
}

void TCustomSimpleFilter::ProcessBuffer(double* values) { TDSPCustomFilter::ProcessBuffer(values); }

void TCustomSimpleFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormal(s);
}

void TDummyFilter::ProcessSample() { Output = Input; }

void TSimpleLP::ProcessSample() {
  const double y = s + (Input - s) * WorkA;
  s = y;
  Output = y;
}

void TSimpleLP::ProcessBuffer(double* values) {
  const double k = WorkA;
  double st = s;
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    st = st + (values[i] - st) * k;
    values[i] = st;
  }
  s = st;
  FlushDenormalState();
}

void TSimpleHP::ProcessSample() {
  // The output uses the low-pass state from before this sample's update. With WorkA 0.25, a unit
  // step from rest yields 1, then 0.75.
  const double y = Input - s;
  s = s + WorkA * y;
  Output = y;
}

void TSimpleHP::ProcessBuffer(double* values) {
  const double k = WorkA;
  double st = s;
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    const double y = values[i] - st;
    st = st + k * y;
    values[i] = y;
  }
  // The state has to be written back before the flush, which works on the member and not on the
  // local copy.
  s = st;
  FlushDenormalState();
}

void TSimpleFilter2::ClearBuffers() {
  TCustomSimpleFilter::ClearBuffers();
  s2 = 0.0;
}

void TSimpleFilter2::Recalculate() {
  TCustomSimpleFilter::Recalculate();
  // Damping of the two-pole loop, from the unmapped Resonance: 0 gives 2, and 1 gives no damping.
  WorkB = 2.0 * (1.0 - Resonance);
  // Replaces the base's cutoff mapping: here Cutoff is taken directly in Hz. At 48000 Hz a setting
  // of 3000 stays 3000, where the base would make it about 1099.
  double f = Cutoff;
  if (f < 10.0)
    f = 10.0;
  else if (f > MaxCutoffHz)
    f = MaxCutoffHz;
  WorkCutoff = f;
  WorkA = RadPerHz * f;
}

void TSimpleLP2Pole::ProcessSample() {
  const double k = WorkA;
  // s is the band-pass state and s2 the low-pass state. The low-pass step below uses the new d,
  // not the old s.
  const double d = s + (Input - (WorkB * s + s2)) * k;
  const double y = s2 + k * d;
  s2 = y;
  s = d;
  Output = y;
}

void TSimpleLP2Pole::ProcessBuffer(double* values) {
  TDSPCustomFilter::ProcessBuffer(values);
  FlushDenormalState();
}

void TSimpleFilter2::FlushDenormalState() {
  TCustomSimpleFilter::FlushDenormalState();
  KillDenormal(s2);
}

void TSimple1F2Pole::ClearBuffers() {
  TCustomSimpleFilter::ClearBuffers();
  s = 0.0;
  s2 = 0.0;
}

void TSimple1F2Pole::Recalculate() {
  DryMix = 0.4 * Resonance;
  LpMix = 1.0 - DryMix;
  const double c = (Cutoff < 16384.0 ? Cutoff : 16384.0) * (1.0 / 16384.0);
  // The first corner moves from 1 to 6 Hz and the second from 10 to 210 Hz as c goes from 0 to 1;
  // c = 0.5 gives 3.5 and 110 Hz. WorkCutoff and WorkA are not updated by this class.
  K1 = RadPerHz * (1.0 + 5.0 * c);
  double f2 = 10.0 + 200.0 * c;
  if (f2 < 10.0)
    f2 = 10.0;
  else if (f2 > MaxCutoffHz)
    f2 = MaxCutoffHz;
  K2 = RadPerHz * f2;
  OutGain = 30.0;
}

inline double TSimple1F2Pole::Step(double x) {
  s = s + (x - s) * K1;
  // The two mix weights add up to 1, so a constant input comes out multiplied by OutGain
  // regardless of Resonance.
  const double v = LpMix * s + DryMix * x;
  s2 = s2 + (v - s2) * K2;
  return OutGain * s2;
}

void TSimple1F2Pole::ProcessSample() { Output = Step(Input); }

void TSimple1F2Pole::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TSimple1F2Pole::FlushDenormalState() {
  TCustomSimpleFilter::FlushDenormalState();
  KillDenormal(s2);
}

// ---- pole family ----------------------------------------------------------------------

void TCustomPoleFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  x0 = x1 = y1 = 0.0;
}

// Stores only the normalised cutoff, 1 at most; subclasses call this first and then derive their
// coefficients from it.
void TCustomPoleFilter::Recalculate() { PoleCutoff = (Cutoff < 16384.0 ? Cutoff : 16384.0) * (1.0 / 16384.0); }

void TCustomPoleFilter::ProcessSample() {
  const double x = Input;
  const double y = b0 * x + b1 * x1 - a1 * y1;
  x1 = x;
  y1 = y;
  Output = y;
}

void TCustomPoleFilter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    x0 = values[i];
    const double y = b0 * x0 + b1 * x1 - a1 * y1;
    x1 = x0;
    y1 = y;
    values[i] = y;
  }
  FlushDenormalState();
}

void TCustomPoleFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(x0, x1, y1);
}

void TPoleDCBlockFilter::Recalculate() {
  TCustomPoleFilter::Recalculate();
  b0 = 1.0;
  b1 = -1.0;
  // The recurrence subtracts a1, so the negative sign puts the pole at a positive position: 0.8
  // for PoleCutoff 0 and 0.9 for 0.5. A higher setting narrows the notch at DC.
  a1 = -(0.2 * PoleCutoff + 0.8);
}

void TPoleAllpassFilter::Recalculate() {
  TCustomPoleFilter::Recalculate();
  // Using a for both b0 and a1, with b1 = 1, keeps the magnitude at 1. At PoleCutoff 0.5, a is 0
  // and the filter is a plain one-sample delay.
  const double a = 2.0 * PoleCutoff - 1.0;
  b0 = a;
  b1 = 1.0;
  a1 = a;
}

// ---- pinking filter -------------------------------------------------------------------

TPinkNoiseFilter::TPinkNoiseFilter() {
  CutoffMin = 0.01;
  CutoffMax = 4.0;
}

void TPinkNoiseFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  p0 = p1 = p2 = 0.0;
}

// WorkCutoff serves as a gain in Step, not as a frequency.
void TPinkNoiseFilter::Recalculate() { WorkCutoff = 4.0 * Cutoff * kInv22050_32; }

inline double TPinkNoiseFilter::Step(double x) {
  const double g = WorkCutoff;
  // The decay factors are fixed, so the shaped range moves with the sample rate. The gain g
  // weights p0 and p2 but neither p1 nor the direct path; with g = 1 a unit impulse from rest
  // first gives about 1.633.
  p0 = 0.99765 * p0 + 0.099046 * g * x;
  p1 = 0.963 * p1 + 0.2965164 * x;
  p2 = 0.57 * p2 + 1.0526913 * g * x;
  return p1 + p0 + p2 + 0.1848 * x;
}

void TPinkNoiseFilter::ProcessSample() { Output = Step(Input); }

void TPinkNoiseFilter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TPinkNoiseFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(p0, p1, p2);
}
