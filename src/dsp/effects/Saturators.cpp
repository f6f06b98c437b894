/*
 * Shapes samples by hard thresholds or by a parabolic knee, with no memory between samples. The
 * distortion works from its members in ProcessSample and from port buffers in the block and voice
 * routines. The saturators cache two products of knee and level, so their setters end in
 * Recalculate. The parabolic saturator splits its level into a positive and a negative stage and
 * runs them in series.
 */
#include "dsp/effects/Saturators.h"

#include <cmath>

#include "dsp/effects/EffectSupport.h"

// ---- threshold distortion ---------------------------------------------------------

void TDSPDistortion1::ProcessSample() {
  const double x = Input;
  double d = x;
  if (x < NegativeThreshold)
    d = NegativeClamp;
  else if (x > PositiveThreshold)
    d = PositiveClamp;
  // Gain crossfades from dry to clamped. With threshold and clamp at 0.5, an input of 0.8 at gain
  // 0.5 gives 0.4 + 0.25 = 0.65. Between the thresholds d equals x, so the gain makes no
  // difference.
  Output = (1.0 - Gain) * x + Gain * d;
}

// Ports 1 and 2 are the positive and negative thresholds, 3 and 4 the matching clamps, 5 the gain.
// The member parameters are not consulted.
double TDSPDistortion1::PortSample(int32_t i) const {
  const double x = Inputs[0][i];
  double d = x;
  if (x < Inputs[2][i])
    d = Inputs[4][i];
  else if (x > Inputs[1][i])
    d = Inputs[3][i];
  const double g = Inputs[5][i];
  return (1.0 - g) * x + g * d;
}

void TDSPDistortion1::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) OutputBuffer[i] = PortSample(i);
}

void TDSPDistortion1::ProcessVoiceSample() {
  const int32_t v = CurrentVoiceIndex;
  Output = PortSample(v);
  if (OutputBuffer) OutputBuffer[v] = Output;
}

// ---- saturators -------------------------------------------------------------------

void TDSPSaturator::SetKnee(double k) {
  Knee = k;
  Recalculate();
}

void TDSPSaturator::SetLevel(double level) {
  Level = level;
  Recalculate();
}

void TDSPSaturator::Recalculate() {
  TwoMinusKnee = 2.0 - Knee;
  KneeStart = Knee * Level;
}

// The curve meets the straight part at k L with slope 1 and the ceiling at (2 - k) L with slope 0,
// so neither joint has a corner. For level 1 and knee 0.5, an input of 1 gives (0.25 - 2) / -2 =
// 0.875.
double TDSPSaturator::Parabola(double x) const {
  const double denominator = 4.0 * Level * (Knee - 1.0);
  // An empty knee (k = 1) or a zero level never reaches here with sane values;
  // any other combination the single stages may be given ends at the level.
  if (denominator == 0.0) return Level;
  return (KneeStart * KneeStart + x * (x - 2.0 * TwoMinusKnee * Level)) / denominator;
}

void TDSPSaturator::ProcessSample() {
  const double x = Input;
  if (x > TwoMinusKnee * Level)
    Output = Level;
  else if (x > KneeStart)
    Output = Parabola(x);
  else
    Output = x;
}

void TDSPNegativeSaturator::ProcessSample() {
  const double x = Input;
  if (x > TwoMinusKnee * Level)
    Output = x > KneeStart ? x : Parabola(x);
  else
    Output = Level;
}

TDSPParabolicSaturator::TDSPParabolicSaturator()
    : Positive_(std::make_unique<TDSPPositiveSaturator>()), Negative_(std::make_unique<TDSPNegativeSaturator>()) {}

TDSPParabolicSaturator::~TDSPParabolicSaturator() = default;

void TDSPParabolicSaturator::SetLevel(double x) {
  if (!fx::ClampInto(x, 0.1, 4.0)) return;
  Level = x;
  Recalculate();
}

void TDSPParabolicSaturator::SetKnee(double x) {
  if (!fx::ClampInto(x, 0.0, 1.0)) return;
  Knee = x;
  Recalculate();
}

void TDSPParabolicSaturator::SetBias(double x) {
  if (!fx::ClampInto(x, -1.0, 1.0)) return;
  Bias = x;
  Recalculate();
}

// Bias moves the two ceilings in opposite directions: level 1 with bias 0.2 gives 1.2 and -0.8. At
// bias 1 the negative ceiling is 0, which removes everything below zero.
void TDSPParabolicSaturator::Recalculate() {
  Positive_->SetLevel((1.0 + Bias) * Level);
  Positive_->SetKnee(Knee);
  Negative_->SetLevel(-(1.0 - Bias) * Level);
  Negative_->SetKnee(Knee);
}

// The order works because the positive stage passes negative input unchanged and the negative
// stage passes positive input unchanged.
void TDSPParabolicSaturator::ProcessSample() {
  Positive_->Input = Input;
  Positive_->ProcessSample();
  Negative_->Input = Positive_->Output;
  Negative_->ProcessSample();
  Output = Negative_->Output;
}
