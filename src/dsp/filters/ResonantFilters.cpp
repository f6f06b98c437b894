/*
 * Implements four-stage ladders and a two-state low-pass, all with resonance from feedback.
 * Recalculate turns the settings into working coefficients, then Step or Ladder advances the state
 * by one sample. ProcessSample and ProcessBuffer share that routine and state, so a stream can
 * switch between them. Each ladder subtracts its last stage's output from the previous sample,
 * which puts a one-sample delay in the loop. The buffer versions overwrite SamplesPerMs values in
 * place and flush denormals once at the end.
 */
#include "dsp/filters/ResonantFilters.h"

#include <cmath>

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// ---- four pole-zero stages with resonance feedback -------------------------------

T24DBResonantFilterLP::T24DBResonantFilterLP() {
  ResonanceMin = 0.001;
  ResonanceMax = 3.999;
  CutoffMin = 0.1;
  CutoffMax = 1.0;
  // During construction this call resolves to this class's own Recalculate, so the coefficients
  // are usable before any setter is called.
  Recalculate();
}

void T24DBResonantFilterLP::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  out1 = in1 = out2 = in2 = out3 = in3 = out4 = in4 = 0.0;
}

void T24DBResonantFilterLP::Recalculate() {
  const double t = RateTimes024;
  WorkCutoff = MapRange(Cutoff * kInv22050_32 * t, 0.001, t, 0.1, 1.0);
  MapResonance();
  const double f = 1.16 * WorkCutoff;
  WorkA = f;
  FSquared = f * f;
  FFourth = FSquared * FSquared;
  Decay = 1.0 - f;
  // Each stage has a DC gain of 1.3 / f, so four give 2.8561 / f^4. Multiplying by 0.35013 * f^4
  // brings the path without feedback to about 1 at every cutoff; the 0.3 in Step and this constant
  // belong together.
  InputGain = 0.35013 * FFourth;
  // Trims the feedback as the cutoff rises: at WorkCutoff 1, f is 1.16 and the factor is about
  // 0.80.
  WorkB = (1.0 - 0.15 * FSquared) * WorkResonance;
}

inline double T24DBResonantFilterLP::Step(double x) {
  const double v = (x - WorkB * out4) * InputGain;
  // Each stage reads its previous input before the next line replaces it, and passes its new
  // output on within the same sample.
  out1 = v + 0.3 * in1 + Decay * out1;
  in1 = v;
  out2 = out1 + 0.3 * in2 + Decay * out2;
  in2 = out1;
  out3 = out2 + 0.3 * in3 + Decay * out3;
  in3 = out2;
  out4 = out3 + 0.3 * in4 + Decay * out4;
  in4 = out3;
  return out4;
}

void T24DBResonantFilterLP::ProcessSample() { Output = Step(Input); }

void T24DBResonantFilterLP::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void T24DBResonantFilterLP::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  // Decaying feedback can leave the state in the denormal range, where arithmetic is slow on many
  // processors. A new state variable has to be added here as well as in ClearBuffers.
  KillDenormals(out1, in1, out2, in2, out3, in3, out4, in4);
}

// ---- ladder with cubic saturation --------------------------------------------------

namespace {
// The cubic x - x^3/6 maps a last-stage value beyond sqrt(12) to a larger one
// of the other sign, which the feedback grows further until it overflows.
// Holding the stage at that bound changes nothing below it.
constexpr double kCubicKnee = 3.4641016151377544;
}  // namespace

TCustom24dBResonantFilter::TCustom24dBResonantFilter() {
  CutoffMin = 0.001;
  CutoffMax = 1.0;
  ResonanceMin = 0.001;
  ResonanceMax = 0.88;
  MinMode = 0;
  MaxMode = 2;
  Mode = 0;
}

void TCustom24dBResonantFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  b0 = b1 = b2 = b3 = b4 = t1 = t2 = 0.0;
}

void TCustom24dBResonantFilter::Recalculate() {
  const double f = Cutoff * kInv22050_32;
  WorkCutoff = f;
  MapResonance();
  const double q = 1.0 - f;
  // For f = 0.5, q is 0.5, P is 0.7, WorkA is 0.4 and WorkB is 1.475 times WorkResonance. At f = 1
  // the resonance correction disappears.
  P = f + 0.8 * f * q;
  // Ties the pole to P so that each stage has a DC gain of 2P / (1 + WorkA) = 1.
  WorkA = 2.0 * P - 1.0;
  WorkB = WorkResonance * (1.0 + 0.5 * q * (1.0 - q + 5.6 * q * q));
}

inline double TCustom24dBResonantFilter::Ladder(double drivenInput) {
  const double k = WorkA;
  const double v = drivenInput - WorkB * b4;
  // t1 and t2 keep a stage's old output for the next stage, which needs both the new and the
  // previous value. t1 is reused for the old b3 once b2 has consumed the old b1, so the order of
  // these lines matters.
  t1 = b1;
  b1 = (v + b0) * P - k * b1;
  t2 = b2;
  b2 = (b1 + t1) * P - k * b2;
  t1 = b3;
  b3 = (b2 + t2) * P - k * b3;
  b4 = (b3 + t1) * P - k * b4;
  ClampDouble(b4, -kCubicKnee, kCubicKnee);
  // The saturated value is what gets stored, so it shapes the feedback and the fourth stage's next
  // step as well as the output. A value of 1 becomes about 0.833, while 0.1 loses under 0.2
  // percent.
  b4 = b4 - b4 * b4 * b4 * 0.166667;
  b0 = v;
  return v;
}

double TCustom24dBResonantFilter::ModeOutput(double v) const {
  switch (Mode) {
    case 0: return b4;
    case 1: return v - b4;
    case 2: return 3.0 * (b3 - b4);
    // An unknown mode yields silence, though the ladder state still advances.
    default: return 0.0;
  }
}

void TCustom24dBResonantFilter::ProcessSample() {
  // Scaling down by 1000 and back up leaves small signals at their level and sets where the cubic
  // starts to bend: an input of 1000 enters the ladder as 1.
  const double v = Ladder(0.001 * Input);
  Output = ModeOutput(v) * 1000.0;
}

// Picks the output at compile time, so the loop carries no switch. Mode is not consulted, and a
// kMode other than 0 or 1 gives the band-pass.
template <int kMode>
void TCustom24dBResonantFilter::RunFixed(double* values, double drive, double gain) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    const double v = Ladder(drive * values[i]);
    double y;
    if constexpr (kMode == 0)
      y = b4;
    else if constexpr (kMode == 1)
      y = v - b4;
    else
      y = 3.0 * (b3 - b4);
    values[i] = y * gain;
  }
  FlushDenormalState();
}

void TCustom24dBResonantFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(b0, b1, b2, b3, b4, t1, t2);
}

void TCustom24dBResonantFilter::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    const double v = Ladder(0.001 * values[i]);
    values[i] = ModeOutput(v) * 1000.0;
  }
  FlushDenormalState();
}

T24DBResonantFilterLP2::T24DBResonantFilterLP2() { Mode = 0; }

void T24DBResonantFilterLP2::ProcessSample() {
  // Drives the ladder ten times harder than the high-pass and band-pass versions, so saturation
  // sets in at a tenth of the input level. The gain of 100 must remain the inverse of this factor,
  // here and in ProcessBuffer.
  Ladder(0.01 * Input);
  Output = b4 * 100.0;
}

void T24DBResonantFilterLP2::ProcessBuffer(double* values) { RunFixed<0>(values, 0.01, 100.0); }

T24DBResonantFilterHP2::T24DBResonantFilterHP2() { Mode = 1; }

void T24DBResonantFilterHP2::ProcessSample() {
  const double v = Ladder(0.001 * Input);
  Output = (v - b4) * 1000.0;
}

void T24DBResonantFilterHP2::ProcessBuffer(double* values) { RunFixed<1>(values, 0.001, 1000.0); }

T24DBResonantFilterBP2::T24DBResonantFilterBP2() { Mode = 2; }

void T24DBResonantFilterBP2::ProcessSample() {
  Ladder(0.001 * Input);
  Output = 3.0 * (b3 - b4) * 1000.0;
}

void T24DBResonantFilterBP2::ProcessBuffer(double* values) { RunFixed<2>(values, 0.001, 1000.0); }

// ---- ladder with a power-law resonance scale ---------------------------------------

T24DBResonantFilter3::T24DBResonantFilter3() {
  CutoffMin = 10.001;
  CutoffMax = 16384.0;
  ResonanceMin = 0.001;
  ResonanceMax = 1.0;
}

void T24DBResonantFilter3::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  y1 = y2 = y3 = y4 = oldx = oldy1 = oldy2 = oldy3 = 0.0;
}

void T24DBResonantFilter3::Recalculate() {
  const double top = 0.12 * Context->SampleRate;
  double w = Cutoff * kInv22050_32 * top;
  ClampDouble(w, 0.001, top);
  WorkCutoff = w;
  MapResonance();
  const double f = TwoOverRate * w;
  WorkA = f;
  K = 3.6 * f - 1.6 * f * f - 1.0;
  // Half of 1 + K gives each stage a DC gain of 2P / (1 + K) = 1.
  P = (1.0 + K) * 0.5;
  // A base of zero or less skips the power, which would be NaN for a negative base, and leaves the
  // loop without feedback.
  const double scale = f > 0.0 ? std::pow(f, (1.0 - P) * 1.386249) : 0.0;
  WorkB = scale * WorkResonance;
}

inline double T24DBResonantFilter3::Step(double x) {
  const double v = x - WorkB * y4;
  y1 = P * oldx + P * v - K * y1;
  y2 = P * y1 + P * oldy1 - K * y2;
  y3 = P * y2 + P * oldy2 - K * y3;
  y4 = P * y3 + P * oldy3 - K * y4;
  // The previous-value slots are updated only after all four stages have run, because stages two
  // to four still read the old ones.
  oldx = v;
  oldy1 = y1;
  oldy2 = y2;
  oldy3 = y3;
  return y4;
}

void T24DBResonantFilter3::ProcessSample() { Output = Step(Input); }

void T24DBResonantFilter3::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void T24DBResonantFilter3::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(y1, y2, y3, y4, oldx, oldy1, oldy2, oldy3);
}

// ---- two-state resonant low-pass ----------------------------------------------------

TXResonantFilter1::TXResonantFilter1() {
  CutoffMin = 0.001;
  CutoffMax = 0.999;
  ResonanceMin = 0.001;
  ResonanceMax = 0.999;
}

void TXResonantFilter1::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  buf0 = buf1 = 0.0;
}

void TXResonantFilter1::Recalculate() {
  WorkCutoff = Cutoff > 16384.0 ? 16384.0 : Cutoff;
  const double v = WorkCutoff * kInv22050_32 * RateTimes024;
  const double f = MapRange(v, 0.001, RateTimes024, 0.001, 0.999);
  WorkA = f;
  MapResonance();
  // Needs f below 1. With f and WorkResonance both 0.5 the result is 1.5; as f nears 1 the second
  // term grows steeply.
  Feedback = WorkResonance + WorkResonance / (1.0 - f);
}

inline double TXResonantFilter1::Step(double x) {
  const double f = WorkA;
  // The feedback acts on the difference between the two states, which vanishes for a constant
  // input, so DC gain stays 1. With f 0.5, Feedback 1.5 and a unit step from rest, buf1 goes 0.25,
  // then 0.59375.
  buf0 = buf0 + f * ((x - buf0) + Feedback * (buf0 - buf1));
  buf1 = buf1 + f * (buf0 - buf1);
  return buf1;
}

void TXResonantFilter1::ProcessSample() { Output = Step(Input); }

void TXResonantFilter1::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) values[i] = Step(values[i]);
  FlushDenormalState();
}

void TXResonantFilter1::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(buf0, buf1);
}
