/*
 * Runs a second-order recurrence whose five coefficients come from a choice of design methods, and
 * derives low-pass, peak and formant filters from it. A parameter change reaches a leaf's
 * Recalculate, which turns Cutoff and Resonance into a frequency and shape and writes B0 to A2;
 * Step then applies them to each sample. The designs read rate values held by the object, so the
 * rate context has to be in place before they run.
 */
#include "dsp/filters/DSPFilters2.h"

#include <cmath>

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// Two straight lines that meet at pos 120, where the result is middle; kStep is 1/120. With 270,
// 400 and 800, pos 60 gives 335 and pos 180 gives 600. Nothing is clamped, so past 240 the second
// line runs on beyond last.
double InterpolateFormant(double pos, double first, double middle, double last) {
  constexpr double kStep = 0.008333333333333;
  if (pos < 120.0) return first + (middle - first) * pos * kStep;
  return middle + (last - middle) * (pos - 120.0) * kStep;
}

TBiquadFilter1Base::TBiquadFilter1Base() {
  CutoffMin = 0.01;
  CutoffMax = 256.0;
  ResonanceMin = 0.01;
  ResonanceMax = 265.0;
  UpdateRateValues();
}

void TBiquadFilter1Base::UpdateRateValues() {
  const double rate = Context->SampleRate;
  // Caps the warp angle at 0.4 pi, where the tangent is about 3.08, well short of its pole at a
  // right angle.
  WarpMaxHz = F32(0.4) * rate;
  FormantRate = F32(0.2) * rate;
}

void TBiquadFilter1Base::SetRateContext(TDSPRateContext* given) {
  TDSPCustomFilter::SetRateContext(given);
  UpdateRateValues();
}

void TBiquadFilter1Base::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  x1 = y1 = x2 = y2 = 0.0;
}

// Tiny outputs are gated to exactly 0 (a decaying tail stops there) and large
// ones limited: together they bound every output and state value.
inline double TBiquadFilter1Base::Step(double x) {
  // A1 and A2 are subtracted, so designs store the denominator's own signs, scaled to a leading 1.
  double y = (B0 * x + B1 * x1 + B2 * x2 - A2 * y2) - A1 * y1;
  if (y >= -0.00001 && y <= 0.00001)
    y = 0.0;
  else if (y > 900000.0)
    y = 900000.0;
  else if (y < -900000.0)
    y = -900000.0;
  // The older value moves first; the other order would lose it. y is stored after gating and
  // limiting, so the feedback sees the bounded value.
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

void TBiquadFilter1Base::ProcessSample() { Output = Step(Input); }

void TBiquadFilter1Base::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  // Works in place and leaves Output at its earlier value.
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TBiquadFilter1Base::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  // y1 and y2 need no flush: Step stores either 0 or a magnitude above 0.00001.
  KillDenormals(x1, x2);
}

double TBiquadFilter1Base::WarpFrequency(double f) { return std::tan((f < WarpMaxHz ? f : WarpMaxHz) * PiOverRate); }

double TBiquadFilter1Base::WarpFrequencyCot(double f) {
  // tan(pi/2 - a) equals 1/tan(a), so this is the reciprocal of WarpFrequency, with the same
  // ceiling.
  return std::tan(kHalfPi32 - (f < WarpMaxHz ? f : WarpMaxHz) * PiOverRate);
}

// Bilinear transform of (num0 + num1 s + num2 s^2) / (den0 + den1 s + den2 s^2) with s = (1 - 1/z)
// / (1 + 1/z). The den values must not sum to 0. For num 1, 0, 1 and den 1, 1, 1, d is 1/3, B0 and
// B2 are 2/3, B1 and A1 are 0 and A2 is 1/3.
void TBiquadFilter1Base::SetAnalogPrototype(double num0, double num1, double num2, double den0, double den1,
                                            double den2) {
  const double d = 1.0 / (den0 + den1 + den2);
  B0 = (num0 + num1 + num2) * d;
  B1 = 2.0 * (num0 - num2) * d;
  B2 = (num0 - num1 + num2) * d;
  A1 = 2.0 * (den0 - den2) * d;
  A2 = (den0 - den1 + den2) * d;
}

// The coefficients give a gain of `gain` at zero frequency and 1 at the half rate. It is a linear
// factor, not decibels, and must not be negative; q must not be 0. freq is not capped here, unlike
// in WarpFrequency.
void TBiquadFilter1Base::DesignHighShelf(double freq, double q, double gain, double rate) {
  const double k = std::tan(0.5 * kTwoPi32 * freq / rate);
  const double d = 1.0 / (1.0 + k / q + k * k);
  const double root = std::sqrt(2.0 * gain);
  B0 = (1.0 + k * root + gain * k * k) * d;
  B1 = 2.0 * (gain * k * k - 1.0) * d;
  B2 = (1.0 - k * root + gain * k * k) * d;
  A1 = 2.0 * (k * k - 1.0) * d;
  A2 = (1.0 - k / q + k * k) * d;
}

void TBiquadFilter1Base::DesignLowShelf(double freq, double q, double gain, double rate) {
  // The complementary angle mirrors the other shelf: gain is 1 at zero frequency and `gain` at the
  // half rate.
  const double k = std::tan(0.5 * (kPi32 - kTwoPi32 * freq / rate));
  const double d = 1.0 / (1.0 + k / q + k * k);
  const double root = std::sqrt(2.0 * gain);
  B0 = (1.0 + k * root + gain * k * k) * d;
  B1 = 2.0 * (1.0 - gain * k * k) * d;
  B2 = (1.0 - k * root + gain * k * k) * d;
  A1 = 2.0 * (1.0 - k * k) * d;
  A2 = (1.0 - k / q + k * k) * d;
}

// The response is boost * gain at freq and falls to gain at zero frequency and the half rate. gain
// scales the B side alone, so it leaves the poles where they are.
void TBiquadFilter1Base::DesignPeak(double freq, double q, double boost, double rate, double gain) {
  const double k = std::tan(0.5 * kTwoPi32 * freq / rate);
  const double d = 1.0 / (1.0 + k / q + k * k);
  B0 = (1.0 + k * boost / q + k * k) * d * gain;
  B1 = 2.0 * (k * k - 1.0) * d * gain;
  B2 = (1.0 - k * boost / q + k * k) * d * gain;
  A1 = 2.0 * (k * k - 1.0) * d;
  A2 = (1.0 - k / q + k * k) * d;
}

void TBiquadFilter1Base::DesignLowPass1(double f) {
  const double x = WarpFrequency(f);
  SetAnalogPrototype(x, 0.0, 0.0, x, 1.0, 0.0);
}

void TBiquadFilter1Base::DesignHighPass1(double f) {
  const double x = WarpFrequency(f);
  SetAnalogPrototype(0.0, 1.0, 0.0, x, 1.0, 0.0);
}

void TBiquadFilter1Base::DesignShelf1(double f) {
  const double x = WarpFrequency(f);
  SetAnalogPrototype(0.0, 1.0, 1.0, 0.0, 2.0 * x, 2.0);
}

void TBiquadFilter1Base::DesignAllPass1(double f) {
  const double x = WarpFrequency(f);
  SetAnalogPrototype(1.0, -x, 0.0, 1.0, x, 0.0);
}

void TBiquadFilter1Base::DesignAllPass2(double f, double y) {
  const double x = WarpFrequency(f);
  const double r = x * x + y * y;
  // Poles at -x ± iy and zeros mirrored at x ± iy give unit gain at every frequency, changing
  // phase only. y is already a prototype value, not Hz.
  SetAnalogPrototype(r, -2.0 * x, 1.0, r, 2.0 * x, 1.0);
}

void TBiquadFilter1Base::DesignBandPass(double freq, double bandwidth, double rate) {
  const double x = WarpFrequencyCot(freq);
  const double w = kTwoPi32 * bandwidth / rate;
  // Gain is 1 at freq and 0 at both ends. x uses the object's own rate, so the rate argument has
  // to agree with it.
  SetAnalogPrototype(0.0, x * w, 0.0, 1.0, x * w, x * x);
}

void TBiquadFilter1Base::DesignNotch(double f) {
  const double x = WarpFrequency(f);
  SetAnalogPrototype(1.0, 0.0, 1.0, 1.0, x, 1.0);
}

void TBiquadFilter1Base::SetIntegrator() {
  // A running sum: inputs 1, 1, 1 give 1, 2, 3, until the limit in Step holds it.
  B0 = 1.0;
  A1 = -1.0;
  A2 = 0.0;
  B1 = 0.0;
  B2 = 0.0;
}

void TBiquadFilter1Base::DesignLowPass2(double f, double peak) {
  const double x = WarpFrequencyCot(f);
  // peak has to exceed 1: below it the root is NaN, and at 1 both t and u vanish. A peak of 1.25
  // gives t = 0.6 and u = 0.48.
  const double t = std::sqrt(peak * peak - 1.0) / peak;
  const double u = 2.0 * t * (1.0 - t);
  SetAnalogPrototype(1.0, 0.0, 0.0, 1.0, x * u, t * x * x);
}

void TBiquadFilter1Base::DesignHighPass2(double ratio, double peak) {
  const double x = WarpFrequencyCot(Context->HalfRate / ratio);
  const double t = std::sqrt(peak * peak - 1.0) / peak;
  const double u = 2.0 * t * (1.0 - t);
  SetAnalogPrototype(0.0, 0.0, 1.0, t * x * x, x * u, 1.0);
}

// ---- leaves -------------------------------------------------------------------------

namespace {
// The leaves' cutoff: up to 16384, moved to the actual rate.
double LeafCutoff(const TDSPCustomFilter& f, double cutoff) {
  // Capping before scaling keeps the result at or below about 0.743 of the half rate, whatever the
  // rate.
  return f.RateScaledCutoff(cutoff < 16384.0 ? cutoff : 16384.0);
}
}  // namespace

void TBiquadFilter14PoleLP::Recalculate() {
  MapResonance();
  double f = LeafCutoff(*this, Cutoff);
  if (f < 33.0) f = 33.0;
  WorkCutoff = f;
  // The 1.01 keeps peak above 1, so t stays positive even at the lowest resonance. A WorkResonance
  // of 120 gives a peak of about 2.83, t of 0.936 and u of 0.121.
  const double peak = std::sqrt(14.0 * WorkResonance * 0.004166666666667 + 1.01);
  const double t = std::sqrt(peak * peak - 1.0) / peak;
  const double u = 2.0 * t * (1.0 - t);
  const double x = 1.0 / std::tan(f * PiOverRate);
  // Same coefficients as DesignLowPass2, but x is a plain reciprocal without the WarpMaxHz
  // ceiling.
  const double d = 1.0 / (1.0 + x * u + t * x * x);
  B0 = d;
  B1 = 2.0 * d;
  B2 = d;
  A1 = (2.0 - 2.0 * t * x * x) * d;
  A2 = (1.0 - x * u + t * x * x) * d;
}

namespace {
double EqCutoff(const TDSPCustomFilter& f, double cutoff, double halfRate) {
  double w = LeafCutoff(f, cutoff);
  if (w >= halfRate) w = halfRate;
  if (w < 33.0) w = 33.0;
  return w;
}
}  // namespace

void TBiquadFilter14PoleEQ1::Recalculate() {
  MapResonance();
  const double f = EqCutoff(*this, Cutoff, Context->HalfRate);
  WorkCutoff = f;
  const double wr = WorkResonance;
  // Resonance narrows and raises the peak together: at 120, q is 11, boost 10 and gain 0.2, so the
  // centre reaches 2.
  DesignPeak(f, 1.0 + wr * F32(0.0833333358), 6.0 + wr * 0.03333333333333, Context->SampleRate,
             F32(0.4) / (1.0 + (240.0 - wr) * 0.008333333333333));
}

void TBiquadFilter14PoleEQ2::Recalculate() {
  MapResonance();
  const double f = EqCutoff(*this, Cutoff, Context->HalfRate);
  WorkCutoff = f;
  // Fixed shape: 4.5 at the centre and 0.5 far from it, at any resonance.
  DesignPeak(f, 8.0, 9.0, Context->SampleRate, 0.5);
}

TBiquadFilter1Vocal1::TBiquadFilter1Vocal1() {
  CutoffMin = F32(0.01);
  ResonanceMin = F32(0.01);
  CutoffMax = 6000.0;
  ResonanceMax = 6000.0;
}

void TBiquadFilter1Vocal1::Recalculate() {
  MapResonance();
  // At 44100, a Cutoff of 300 gives pos 120 and a 400 Hz peak. The 16384 cap matters: there pos is
  // about 6554 and the peak about 21845 Hz, just under the half rate that DesignPeak's tangent
  // must not reach.
  const double pos = (Cutoff < 16384.0 ? Cutoff : 16384.0) * kInv22050_32 * FormantRate;
  const double fr = InterpolateFormant(pos, 270.0, 400.0, 800.0);
  WorkCutoff = fr;
  const double wr = WorkResonance;
  DesignPeak(fr, wr * 0.02083333333333 + 2.0, wr * 0.04166666666667 + 6.0, Context->SampleRate, F32(0.3));
}

TBiquadFilter1Vocal2::TBiquadFilter1Vocal2() {
  CutoffMax = 8192.0;
  ResonanceMax = 5000.0;
}

void TBiquadFilter1Vocal2::Recalculate() {
  MapResonance();
  const double pos = (Cutoff < 16384.0 ? Cutoff : 16384.0) * kInv22050_32 * FormantRate;
  const double fr = InterpolateFormant(pos, 270.0, 400.0, 650.0);
  WorkCutoff = fr;
  const double wr = WorkResonance;
  // Halfway up the resonance range wr is about 2500, giving q near 46.6, boost near 162 and a
  // centre gain near 49.
  DesignPeak(fr, wr * 0.01785714285714 + 2.0, wr * 0.0625 + 6.0, Context->SampleRate, F32(0.3));
}
