/*
 * Sweeps, filters and delays one block of stereo audio in place. Each ProcessStereo call takes a
 * new coefficient per channel and glides to it from the one the last call stored, so that value,
 * the stage and feedback states and the output lines carry over between calls. AllocateBuffers
 * must have sized the lines first, or the block only passes the dry signal.
 */
#include "dsp/effects/Phaser.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/effects/EffectSupport.h"

TPhaser::TPhaser() {
  for (auto& lfo : Lfos) lfo = std::make_unique<TDSPOscillator>();
  ClearState();
}

TPhaser::~TPhaser() = default;

void TPhaser::SetRateContext(TDSPRateContext* given) {
  TDSPStereoEffect::SetRateContext(given);
  ClearState();
  for (auto& lfo : Lfos) {
    lfo->ShareRateContext();
    // The oscillators run at the control rate because Coefficient steps them once per
    // ProcessStereo call, not once per sample.
    lfo->SetRateContext(ControlRateContext);
  }
  Recalculate();
}

void TPhaser::AllocateBuffers() {
  TDSPStereoEffect::AllocateBuffers();
  // Room for the 254.5 ms limit of SetRightShift: at 44 samples per ms, 11220 against 11198.
  // ComputeShift caps lengths at MaxShift - 1, so it has to run after this.
  MaxShift = std::max(Context->SamplesPerMs * 255, 2);
  ShiftLineLeft.assign(static_cast<size_t>(MaxShift) + 20, 0.0);
  ShiftLineRight.assign(static_cast<size_t>(MaxShift) + 20, 0.0);
  ComputeShift();
  ClearState();
}

void TPhaser::FreeBuffers() {
  ShiftLineLeft = {};
  ShiftLineRight = {};
  TDSPStereoEffect::FreeBuffers();
}

void TPhaser::ClearState() {
  std::fill(std::begin(StageStateLeft), std::end(StageStateLeft), 0.0);
  std::fill(std::begin(StageStateRight), std::end(StageStateRight), 0.0);
  FeedbackStateLeft = FeedbackStateRight = 0.0;
  PreviousCoefficientLeft = PreviousCoefficientRight = 0.0;
  std::fill(ShiftLineLeft.begin(), ShiftLineLeft.end(), 0.0);
  std::fill(ShiftLineRight.begin(), ShiftLineRight.end(), 0.0);
}

void TPhaser::ComputeShift() {
  const double s = Context->SamplesPerMs;
  auto shifted = [&](int32_t& length, int32_t& position) {
    int64_t n = fx::RoundEven(std::fabs(RightShift) * s);
    if (n >= MaxShift) n = MaxShift - 1;
    length = static_cast<int32_t>(std::max<int64_t>(n, 1));
    // A position still inside the line is kept; one beyond a shortened line would index past the
    // wrap point.
    if (position >= length) position = 0;
  };
  if (std::fabs(RightShift) < 0.05) {
    ShiftLengthLeft = ShiftLengthRight = 1;
    ShiftPositionLeft = ShiftPositionRight = 0;
  } else if (RightShift >= 0.05) {
    ShiftLengthLeft = 1;
    ShiftPositionLeft = 0;
    shifted(ShiftLengthRight, ShiftPositionRight);
  } else {
    ShiftLengthRight = 1;
    ShiftPositionRight = 0;
    shifted(ShiftLengthLeft, ShiftPositionLeft);
  }
}

void TPhaser::Recalculate() {
  TDSPStereoEffect::Recalculate();
  ComputeShift();
}

void TPhaser::ResetModulation() {
  for (auto& lfo : Lfos) lfo->ResetPhase();
}

// Odd counts drop to the even one below, within 2..MaxStages: 7 becomes 6, 1 becomes 2, 200
// becomes 64. A count that differs from the field clears all state, even 7 when 6 is already set.
void TPhaser::SetStages(int32_t& field, uint8_t count) {
  if (count == field) return;
  int32_t v = std::min<int32_t>(count, MaxStages);
  if (v % 2 != 0) --v;
  if (v < 2) v = 2;
  field = v;
  ClearState();
}

void TPhaser::SetStagesLeft(uint8_t count) { SetStages(StagesLeft, count); }
void TPhaser::SetStagesRight(uint8_t count) { SetStages(StagesRight, count); }

namespace {
void SetClamped(double& field, float x, double lo, double hi) {
  double v = x;
  if (v == field || !fx::ClampInto(v, lo, hi)) return;
  field = v;
}
}  // namespace

void TPhaser::SetFeedbackLeft(float x) { SetClamped(FeedbackLeft, x, -1.0, 1.0); }
void TPhaser::SetFeedbackRight(float x) { SetClamped(FeedbackRight, x, -1.0, 1.0); }
void TPhaser::SetCrossLeftRight(float x) { SetClamped(CrossLeftRight, x, -1.0, 1.0); }
void TPhaser::SetCrossRightLeft(float x) { SetClamped(CrossRightLeft, x, -1.0, 1.0); }
void TPhaser::SetPhaseLeft(float x) { SetClamped(PhaseLeft, x, 0.0, 1.0); }
void TPhaser::SetPhaseRight(float x) { SetClamped(PhaseRight, x, 0.0, 1.0); }
void TPhaser::SetDepthLeft(float x) { SetClamped(DepthLeft, x, 0.0, 1.0); }
void TPhaser::SetDepthRight(float x) { SetClamped(DepthRight, x, 0.0, 1.0); }

void TPhaser::SetRightShift(float ms) {
  double v = ms;
  if (v == RightShift || !fx::ClampInto(v, -254.5, 254.5)) return;
  RightShift = v;
  Recalculate();
}

// SweepScale is about 1 / (e^2 - 1), so m = 1 gives w = 1. Depth 0 leaves the constant 1 - phase;
// depth 0.5, phase 0.5 and m = 1 give 1 - 0.25 - 0.25 = 0.5.
double TPhaser::Coefficient(TDSPOscillator& lfo, double phase, double depth, double previous) const {
  lfo.ProcessSample();
  const double m = lfo.GetAmplitude() + 0.25 * lfo.Output;
  const double w = (std::exp(2.0 * m) - 1.0) * SweepScale;
  const double a = 1.0 - (1.0 - depth) * phase - depth * (1.0 - phase) * w;
  // Tested before the clamp, which would let NaN through to be stored for the next block.
  if (std::isnan(a)) return previous;
  return std::clamp(a, 0.0, 1.0);
}

void TPhaser::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (ShiftLineLeft.empty() || !HasWorkBuffers()) {
    PassDry(left, right);
    return;
  }
  const double aL = Coefficient(*Lfos[0], PhaseLeft, DepthLeft, PreviousCoefficientLeft);
  const double aR = Coefficient(*Lfos[1], PhaseRight, DepthRight, PreviousCoefficientRight);
  const double dL = (aL - PreviousCoefficientLeft) * InverseFrames;
  const double dR = (aR - PreviousCoefficientRight) * InverseFrames;
  double cL = PreviousCoefficientLeft, cR = PreviousCoefficientRight;
  const int32_t f = Frames();
  const double* n = Noise();
  double* lineL = ShiftLineLeft.data();
  double* lineR = ShiftLineRight.data();
  const int32_t stagesL = std::min(StagesLeft, MaxStages);
  const int32_t stagesR = std::min(StagesRight, MaxStages);
  for (int32_t i = 0; i < f; ++i) {
    cL += dL;
    cR += dR;
    double xL = InputGain * left[i] + FeedbackStateLeft + n[i];
    double xR = InputGain * right[i] + FeedbackStateRight + n[i];
    // One state per all-pass stage: with coefficient 0.5 and an empty state, input 1 gives y = 1
    // and output -0.5; a following input of 0 gives 1 - 0.5 * 0.5 = 0.75.
    for (int32_t k = 0; k < stagesL; ++k) {
      const double state = StageStateLeft[k];
      const double y = state * cL + xL;
      xL = state - cL * y;
      StageStateLeft[k] = fx::BoundLoop(y);
    }
    for (int32_t k = 0; k < stagesR; ++k) {
      const double state = StageStateRight[k];
      const double y = state * cR + xR;
      xR = state - cR * y;
      StageStateRight[k] = fx::BoundLoop(y);
    }
    // Both sums take the unmixed xL and xR, so the order of these two lines does not matter.
    const double yL = xL + CrossRightLeft * xR;
    const double yR = xR + CrossLeftRight * xL;
    FeedbackStateLeft = fx::BoundLoop(yL * FeedbackLeft);
    FeedbackStateRight = fx::BoundLoop(yR * FeedbackRight);
    // Reading before writing makes a line of length n delay by n samples. The input enters the
    // line before left[i] is overwritten, so dry and wet are delayed together.
    const double tL = lineL[ShiftPositionLeft];
    lineL[ShiftPositionLeft] = DrySilent ? yL * WetLeft : DryLeft * left[i] + yL * WetLeft;
    left[i] = tL;
    const double tR = lineR[ShiftPositionRight];
    lineR[ShiftPositionRight] = DrySilent ? yR * WetRight : DryRight * right[i] + yR * WetRight;
    right[i] = tR;
    if (++ShiftPositionLeft >= ShiftLengthLeft) ShiftPositionLeft = 0;
    if (++ShiftPositionRight >= ShiftLengthRight) ShiftPositionRight = 0;
  }
  // The exact target is stored, not the running cL, so rounding in the glide does not build up
  // over blocks.
  PreviousCoefficientLeft = aL;
  PreviousCoefficientRight = aR;
}
