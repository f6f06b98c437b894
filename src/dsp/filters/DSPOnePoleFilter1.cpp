/*
 * Derives coefficients from one shared pole and runs the recurrences on them, sample by sample or
 * over a block in place. Each Recalculate of a derived filter first calls its parent's, which
 * leaves the pole in WorkA and, for the band pair, a radius and an angle, and then fills the
 * weights that the processing methods read. Recalculating leaves the past samples alone, so a
 * sounding filter carries on from its old state.
 */
#include "dsp/filters/DSPOnePoleFilter1.h"

#include <cmath>

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// Clears y4 too: a cleared filter must not replay an old output.
void TDSPOnePoleFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  y1 = y2 = y3 = y4 = 0.0;
  x1 = x2 = 0.0;
}

void TDSPOnePoleFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(y1, y2, y3, y4, x1, x2);
}

void TDSPOnePoleFilter::Recalculate() {
  // The pole falls linearly with Cutoff: 2205 gives c of about 0.1 and a pole of about 0.9. It
  // stays inside the unit circle only for a Cutoff above 0 and below 44100.
  const double c = Cutoff * kInv22050_32;
  WorkCutoff = c * Context->HalfRate;
  WorkA = 1.0 - c;
}

// ---- low-pass: the previous output is the object's output value ---------------------

void TDSPOnePoleFilterLP::Recalculate() {
  TDSPOnePoleFilter::Recalculate();
  const double p = WorkA;
  // Input and feedback weights add up to 1, which gives unity gain at DC.
  c0 = 1.0 - p;
  d1 = p;
}

void TDSPOnePoleFilterLP::ProcessSample() { Output = c0 * Input + d1 * Output; }

void TDSPOnePoleFilterLP::ProcessBuffer(double* values) {
  double y = Output;
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    y = c0 * values[i] + d1 * y;
    values[i] = y;
  }
  Output = y;
  FlushDenormalState();
}

// ---- high-pass ------------------------------------------------------------------------

void TDSPOnePoleFilterHP::Recalculate() {
  TDSPOnePoleFilter::Recalculate();
  const double p = WorkA;
  // The two input weights cancel at DC; the halving gives unity gain at half the sample rate.
  c0 = (1.0 + p) / 2.0;
  c1 = -(1.0 + p) / 2.0;
  d1 = p;
}

void TDSPOnePoleFilterHP::ProcessSample() {
  Output = c0 * Input + c1 * x1 + d1 * Output;
  x1 = Input;
}

void TDSPOnePoleFilterHP::ProcessBuffer(double* values) {
  double y = Output;
  double px = x1;
  const int32_t n = Context->SamplesPerMs;
  for (int32_t i = 0; i < n; ++i) {
    // Kept aside because values[i] is overwritten below while the next step still needs the input.
    const double x = values[i];
    y = c0 * x + c1 * px + d1 * y;
    px = x;
    values[i] = y;
  }
  Output = y;
  x1 = px;
  FlushDenormalState();
}

// ---- four equal stages in one recurrence ------------------------------------------------

void TDSPOnePoleFilterLP4::Recalculate() {
  TDSPOnePoleFilter::Recalculate();
  const double p = WorkA;
  const double q = 1.0 - p;
  // The fourth power of the one-pole denominator, multiplied out. With p = 0.5 the weights are
  // 0.0625, 2, -1.5, 0.5 and -0.0625; their sum of 1 keeps unity gain at DC.
  c0 = q * q * q * q;
  d1 = 4.0 * p;
  d2 = -6.0 * p * p;
  d3 = 4.0 * p * p * p;
  d4 = -p * p * p * p;
}

void TDSPOnePoleFilterLP4::ProcessSample() {
  const double y = c0 * Input + d1 * y1 + d2 * y2 + d3 * y3 + d4 * y4;
  y4 = y3;
  y3 = y2;
  y2 = y1;
  y1 = y;
  Output = y;
}

void TDSPOnePoleFilterLP4::ProcessBuffer(double* values) {
  TDSPCustomFilter::ProcessBuffer(values);
  FlushDenormalState();
}

// ---- two-pole band filters -----------------------------------------------------------------

void TDSPOnePoleFilterB::Recalculate() {
  TDSPOnePoleFilter::Recalculate();
  R = 1.0 - 1.5 * Bandwidth;
  const double theta = TwoPiOverRate * WorkCutoff;
  CosTheta = std::cos(theta);
  // Chosen so that the band-reject has unity gain, and the band-pass zero gain, at DC.
  K = (1.0 - 2.0 * R * CosTheta + R * R) / (2.0 - 2.0 * CosTheta);
}

void TDSPOnePoleFilterB::ProcessSample() {
  const double x = Input;
  // Feedback is added here, whereas BiquadRun subtracts it, so d1 and d2 would need their signs
  // flipped there.
  const double y = c0 * x + c1 * x1 + c2 * x2 + d1 * y1 + d2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  Output = y;
}

void TDSPOnePoleFilterB::ProcessBuffer(double* values) {
  TDSPCustomFilter::ProcessBuffer(values);
  FlushDenormalState();
}

void TDSPOnePoleFilterBP::Recalculate() {
  TDSPOnePoleFilterB::Recalculate();
  // These weights complement the band-reject's: with equal settings and history the two outputs
  // add up to the input.
  c0 = 1.0 - K;
  c1 = 2.0 * (K - R) * CosTheta;
  c2 = R * R - K;
  d1 = 2.0 * R * CosTheta;
  d2 = -R * R;
}

void TDSPOnePoleFilterBR::Recalculate() {
  TDSPOnePoleFilterB::Recalculate();
  c0 = K;
  c1 = -2.0 * K * CosTheta;
  c2 = K;
  d1 = 2.0 * R * CosTheta;
  d2 = -R * R;
}
