/*
 * Runs audio through two-pole recursive filters, one sample at a time or in place over a block of
 * SamplesPerMs values. In each concrete filter, Recalculate turns the settings into coefficients,
 * and Step applies them and moves the state on by one sample. ProcessSample and ProcessBuffer
 * share that Step and its state. Recalculate has to run before the first sample and after a change
 * of settings, since Step only reads its results.
 */
#include "dsp/filters/StateVariableFilters.h"

#include <algorithm>
#include <cmath>

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// ---- state-variable family ----------------------------------------------------------

namespace {
// The soft limit b - b^3/1000 maps a band state beyond sqrt(2000) to a larger
// one of the other sign, and the next pass to a larger one still, until it
// overflows (a loud input at high resonance gets there). Holding the band at
// that bound changes nothing below it.
constexpr double kBandKnee = 44.721359549995796;

// Largest pole radius a setting may keep; a click then falls 120 dB in well
// under a second at 44.1 kHz.
constexpr double kMaxStateRadius = 0.9995;

// Pole radius of one sample of the core (both passes) with no input, the soft
// limit left out: it only ever takes energy away. The state is (Band, Low).
double StateRadius(int mode, double f, double q, int passes) {
  // A state value written as a weighted sum of the Band and Low the sample started with; running
  // the core on such rows yields its 2x2 matrix.
  struct TRow {
    double B, L;  // weights of the old Band and Low
  };
  auto add = [](TRow a, TRow b, double k) { return TRow{a.B + k * b.B, a.L + k * b.L}; };
  TRow band{1.0, 0.0}, low{0.0, 1.0}, v{0.0, 0.0};
  for (int pass = 0; pass < passes; ++pass) {
    // Mirrors the order of updates in Step: High from the old state, Band from the new High, Low
    // from the new Band. The two must change together.
    const TRow high = add(add(v, low, -1.0), band, -q);
    band = add(band, high, f);
    low = add(low, band, f);
    switch (mode) {
      case 1: v = high; break;
      case 2: v = band; break;
      case 3: v = add(high, low, 1.0); break;
      case 4: v = add(low, high, -1.0); break;
      default: v = low; break;
    }
  }
  // The eigenvalues are trace/2 +- sqrt(disc). A negative disc means a complex pair of magnitude
  // sqrt(det), with det above trace^2/4 and so positive; otherwise the larger of two real
  // magnitudes counts.
  const double trace = band.B + low.L, det = band.B * low.L - band.L * low.B;
  const double disc = 0.25 * trace * trace - det;
  if (disc < 0.0) return std::sqrt(det);
  const double s = std::sqrt(disc);
  return std::max(std::fabs(0.5 * trace + s), std::fabs(0.5 * trace - s));
}
}  // namespace

TCustomStateVariableFilter::TCustomStateVariableFilter() {
  CutoffMin = 0.001;
  CutoffMax = 0.999;
  ResonanceMin = 0.03;
  ResonanceMax = 0.999;
  MinMode = 0;
  MaxMode = 4;
  Mode = 0;
}

void TCustomStateVariableFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  High = Band = Low = Peak = Notch = 0.0;
}

void TCustomStateVariableFilter::Recalculate() {
  const double rate = Context->SampleRate;
  double w;
  // CutoffMin and CutoffMax enter the cutoff here only in Mode 4. In the other modes the rate
  // cancels: Mode 0 turns a Cutoff of 2800 into 2800 / 2.8 * 2.2e-5 = 0.022.
  if (Mode == 4) {
    w = MapRange(Cutoff, 0.0, 0.48 * rate, CutoffMin, CutoffMax) / (3.0 * rate) * (4e-6 * rate);
  } else {
    double k;
    switch (Mode) {
      case 1: k = 4e-6; break;
      case 2: k = 6e-6; break;
      case 3: k = 3.6e-6; break;
      default: k = 2.2e-5; break;
    }
    w = Cutoff / (2.8 * rate) * (k * rate);
  }
  WorkCutoff = w;
  MapResonance();
  // Step uses this value as damping, so it is mirrored within its range: with limits 0.03 and 0.4,
  // a mapped 0.4 becomes 0.03.
  WorkResonance = ResonanceMin + ResonanceMax - WorkResonance;
  MapBandwidth();
  Passes = 2;
  double t = std::exp((0.003875863833152 * w - 69.0) * 0.05776226504658) * RateTimes001;
  // The negated test catches NaN as well as zero; F divides by t.
  if (!(t > 0.0)) t = 0.001;
  WorkA = t;
  F = 2.0 * std::sin(RateTimesPi / (Passes * t));
  const double m = std::pow(WorkResonance, 0.1);
  Q2 = 2.0 * std::cos(kHalfPi32 * m);
  InputGain = Q2 == 0.0 ? 0.0 : std::sqrt(0.5 * Q2 + F32(0.01));
  // The peaking mode lives on its soft limit (its core grows at every
  // setting and the limit holds it); the others must not ring on.
  StateDamping = 1.0;
  if (Mode != 4) {
    const double radius = StateRadius(Mode, F, WorkResonance, Passes);
    // Scaling Band and Low by a factor scales the pole radius by the same factor, so a radius of
    // 1.05 gives 0.9995 / 1.05 = 0.952 and ends up on the limit.
    if (radius > kMaxStateRadius) StateDamping = kMaxStateRadius / radius;
  }
}

// Each pass feeds its output to the next. Only Band and Low carry over to the next sample; High,
// Notch and Peak are worked out anew.
inline double TCustomStateVariableFilter::Step(double x) {
  double out = 0.0;
  double v = x * InputGain;
  const double damping = WorkResonance;
  for (int pass = 0; pass < Passes; ++pass) {
    KillDenormal(v);
    KillDenormal(Low);
    ClampDouble(Band, -kBandKnee, kBandKnee);
    // A Band of 10 becomes 9, and one at the bound, 44.72, becomes -44.72. The size cannot grow
    // here, provided the clamp comes first.
    Band = Band - Band * Band * Band * 0.001;
    High = v - Low - Band * damping;
    Band = Band + F * High;
    Low = Low + F * Band;
    Notch = High + Low;
    Peak = Low - High;
    switch (Mode) {
      case 1: out = High; break;
      case 2: out = Band; break;
      case 3: out = Notch; break;
      case 4: out = Peak; break;
      default: out = Low; break;
    }
    v = out;
  }
  // Applied after the last pass, because StateRadius measures the core over a whole sample; out is
  // already taken and stays unscaled.
  Band *= StateDamping;
  Low *= StateDamping;
  return out;
}

void TCustomStateVariableFilter::ProcessSample() { Output = Step(Input); }

void TCustomStateVariableFilter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TCustomStateVariableFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(High, Band, Low, Peak, Notch);
}

TStateVariableFilterLP::TStateVariableFilterLP() {
  Mode = 0;
  CutoffMin = 0.001;
  CutoffMax = 6000.0;
  ResonanceMin = 0.03;
  ResonanceMax = 0.4;
}

TStateVariableFilterHP::TStateVariableFilterHP() {
  Mode = 1;
  CutoffMin = 0.001;
  CutoffMax = 3100.0;
  ResonanceMin = 0.33;
  ResonanceMax = 0.55;
}

TStateVariableFilterBP::TStateVariableFilterBP() {
  Mode = 2;
  CutoffMin = 0.001;
  CutoffMax = 5000.0;
  ResonanceMin = 0.395;
  ResonanceMax = 0.55;
}

TStateVariableFilterNOTCH::TStateVariableFilterNOTCH() {
  Mode = 3;
  CutoffMin = 0.001;
  CutoffMax = 3333.0;
  ResonanceMin = 0.3;
  ResonanceMax = 0.65;
}

TStateVariableFilterPEAKING::TStateVariableFilterPEAKING() {
  Mode = 4;
  CutoffMin = 3000.0;
  CutoffMax = 5000.0;
  ResonanceMin = 0.7;
  ResonanceMax = 0.999;
}

// ---- IIR notch ----------------------------------------------------------------------

TIIRNotchFilter::TIIRNotchFilter() {
  CutoffMin = 10.001;
  CutoffMax = 16384.0;
  ResonanceMin = 0.001;
  ResonanceMax = 0.999;
}

void TIIRNotchFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  x1 = x2 = y = y1 = y2 = 0.0;
}

void TIIRNotchFilter::Recalculate() {
  const double w = RateScaledCutoff(Cutoff);
  WorkCutoff = w;
  MapResonance();
  const double r = WorkResonance;
  CosW = std::cos(TwoPiOverRate * w);
  // Gives a gain of 1 at the band edge farther from the notch: half the sample rate for CosW >= 0,
  // else zero frequency. CosW = 0 and r = 0.5 give 0.625, and both edges then pass 2 * 0.625 /
  // 1.25 = 1.
  Gain = r + (1.0 - r) * (1.0 - r) / (2.0 * (std::fabs(CosW) + 1.0));
  a1 = -2.0 * CosW * Gain;
  b1 = -2.0 * CosW * r;
  b2 = r * r;
}

inline double TIIRNotchFilter::Step(double x) {
  y = (x2 + x) * Gain + x1 * a1 - y1 * b1 - y2 * b2;
  y2 = y1;
  y1 = y;
  x2 = x1;
  x1 = x;
  double out = y;
  // Only the returned value is clamped; y1 keeps the full result, so the recursion itself stays
  // linear.
  ClampDouble(out, -32768.0, 32767.0);
  return out;
}

void TIIRNotchFilter::ProcessSample() { Output = Step(Input); }

void TIIRNotchFilter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TIIRNotchFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(x1, x2, y, y1, y2);
}

// ---- resonator ----------------------------------------------------------------------

TResonatorFilter2::TResonatorFilter2() {
  CutoffMin = 0.001;
  CutoffMax = 22050.0;
  BandwidthMin = 1.0;
  BandwidthMax = 22050.0;
}

// Clears its ringing too: a cleared resonator must not replay the last note.
void TResonatorFilter2::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  y1 = y2 = 0.0;
}

void TResonatorFilter2::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(y1, y2);
}

void TResonatorFilter2::Recalculate() {
  MapBandwidth();
  const double w = RateScaledCutoff(Cutoff);
  WorkCutoff = w;
  const double rate = Context->SampleRate;
  // R is the square of the pole radius and needs the bandwidth mapped above. A WorkBandwidth of
  // 100 at a rate of 44100 gives about 0.986.
  R = std::exp(-kTwoPi32 * WorkBandwidth / rate);
  // The factor 4R / (R + 1) puts the peak of the response on the cutoff angle itself, and a0
  // brings that peak to 1. Its root is real because 4R / (R + 1)^2 never exceeds 1.
  b1 = -(4.0 * R / (R + 1.0)) * std::cos(TwoPiOverRate * w);
  a0 = std::sqrt(1.0 - b1 * b1 / (4.0 * R)) * (1.0 - R);
}

inline double TResonatorFilter2::Step(double x) {
  const double out = a0 * x - b1 * y1 - R * y2;
  y2 = y1;
  y1 = out;
  return out;
}

void TResonatorFilter2::ProcessSample() { Output = Step(Input); }

void TResonatorFilter2::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

// ---- C filters ----------------------------------------------------------------------

TCustomCFilter::TCustomCFilter() {
  ResonanceMin = 1.0;
  ResonanceMax = 255.0;
  CutoffMin = 0.001;
  CutoffMax = 22050.0;
}

void TCustomCFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  y1 = y2 = x1 = x2 = 0.0;
}

void TCFilterXBP::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(y1, y2);
}

void TCFilterXBP::Recalculate() {
  MapResonance();
  // Dividing by 256 keeps the pole radius below 1: the upper limit 255 gives 0.996.
  const double r = WorkResonance * 0.00390625;
  const double w = RateScaledCutoff(Cutoff);
  WorkCutoff = w;
  const double cs = std::cos(TwoPiOverRate * w);
  // Cancels the gain of the poles at the cutoff angle, so a sine there passes at level 1. For cs =
  // 0 and r = 0.5 this is 0.5 * 1.5 = 0.75.
  c0 = (1.0 - r) * std::sqrt(r * (r - 4.0 * cs * cs + 2.0) + 1.0);
  d1 = 2.0 * r * cs;
  d2 = -r * r;
}

inline double TCFilterXBP::Step(double x) {
  const double out = c0 * x + d1 * y1 + d2 * y2;
  y2 = y1;
  y1 = out;
  return out;
}

void TCFilterXBP::ProcessSample() { Output = Step(Input); }

void TCFilterXBP::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TCFilterXPhaser::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(x1, x2, y1, y2);
}

void TCFilterXPhaser::Recalculate() {
  ClipLevel = 4.0 * Bandwidth + 0.25;
  const double r = 1.5 * Resonance + 0.4;
  const double w = RateScaledCutoff(Cutoff);
  WorkCutoff = w;
  const double angle = kTwoPi32 * w / Context->SampleRate;
  const double cs = std::cos(angle);
  const double sn = std::sin(angle);
  const double r2 = r * r;
  // The feed-forward terms are the feedback terms reversed: r^2, -2 r cs and 1, as cs^2 + sn^2 =
  // 1. That makes an all-pass, which shifts phase and keeps the level until the clip acts.
  c0 = r2;
  c1 = -2.0 * (cs / r) * r2;
  c2 = r2 * ((cs / r) * (cs / r) + (sn / r) * (sn / r));
  d1 = 2.0 * (r * cs);
  d2 = -((r * sn) * (r * sn) + (r * cs) * (r * cs));
}

inline double TCFilterXPhaser::Step(double x) {
  double out = c0 * x + c1 * x1 + c2 * x2 + d1 * y1 + d2 * y2;
  // Clipped before it goes into y1, unlike in the notch: with a pole radius above 1 the feedback
  // has to see the bounded value, or it would grow without end.
  ClampDouble(out, -ClipLevel, ClipLevel);
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = out;
  return out;
}

void TCFilterXPhaser::ProcessSample() { Output = Step(Input); }

void TCFilterXPhaser::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}
