/*
 * Runs a stereo chorus over two circular delay lines, each read by two moving taps. Setters and
 * rate or tempo changes all end in ComputeLengths, which turns times into sample counts that
 * ProcessStereo then uses unchecked. For each slice ProcessStereo steps the four oscillators once,
 * glides the tap delays to the new targets, and writes input, feedback and cross feedback back
 * into the lines.
 */
#include "dsp/effects/Chorus.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/effects/EffectSupport.h"

namespace {

// r brought into [0, n) by a bounded rule; NaN gives 0.
inline double WrapPosition(double r, double n) {
  // The usual case leaves here at once, and the next line handles one wrap: -3 in a line of 100
  // becomes 97. Only positions further out pay for fmod.
  if (r >= 0.0 && r < n) return r;
  if (r < 0.0 && r + n >= 0.0) return r + n;
  double w = std::fmod(r, n);
  if (w < 0.0) w += n;
  // Written as a negated test so that NaN, which fails every comparison, also ends at 0.
  if (!(w >= 0.0 && w < n)) w = 0.0;
  return w;
}

// Reads between two samples by linear interpolation. At r = 97.25 it takes three quarters of
// sample 97 and one quarter of 98; in a line of 100, r = 99.5 blends sample 99 with sample 0.
inline double ReadLine(const double* line, int32_t length, double r) {
  auto j = static_cast<int32_t>(r);
  // A tiny negative position plus the length can round to the length itself. It is then read as
  // the last index with a fraction of 1, which gives sample 0.
  if (j >= length) j = length - 1;
  const int32_t j2 = j + 1 >= length ? 0 : j + 1;
  return line[j] + (r - j) * (line[j2] - line[j]);
}

}  // namespace

TChorus::TChorus() {
  for (auto& lfo : Lfos) lfo = std::make_unique<TDSPOscillator>();
}

TChorus::~TChorus() = default;

void TChorus::SetRateContext(TDSPRateContext* given) {
  TDSPStereoEffect::SetRateContext(given);
  for (auto& lfo : Lfos) {
    lfo->ShareRateContext();
    // The oscillators get the control-rate context because they step once per slice, not once per
    // sample.
    lfo->SetRateContext(ControlRateContext);
  }
  Recalculate();
}

void TChorus::AllocateBuffers() {
  TDSPStereoEffect::AllocateBuffers();
  // Room for 1050 ms: at 48 samples per ms that is 50400. It must be set before SizeLines and
  // ComputeLengths, which both use it.
  MaxLength = std::max(Context->SamplesPerMs * 1050, 2);
  SizeLines();
  ComputeLengths();
  ClearState();
}

void TChorus::SizeLines() {
  if (!LinesWanted()) {
    LineLeft = {};
    LineRight = {};
    return;
  }
  LineLeft.assign(static_cast<size_t>(MaxLength) + 2, 0.0);
  LineRight.assign(static_cast<size_t>(MaxLength) + 2, 0.0);
}

void TChorus::BuildLines() {
  if (HasWorkBuffers()) SizeLines();  // else AllocateBuffers builds them
}

void TChorus::FreeBuffers() {
  LineLeft = {};
  LineRight = {};
  TDSPStereoEffect::FreeBuffers();
}

void TChorus::ClearState() {
  std::fill(LineLeft.begin(), LineLeft.end(), 0.0);
  std::fill(LineRight.begin(), LineRight.end(), 0.0);
}

void TChorus::ComputeLengths() {
  const double s = Context->SamplesPerMs;
  const double unit = TimeUnit == 1 ? static_cast<double>(MsPerTick) : 1.0;
  // Before the first allocation MaxLength is 0, so both lines come out 1 sample long and setters
  // may already be called.
  const int32_t top = std::max(MaxLength - 1, 1);
  auto samples = [&](float v) { return fx::RoundEven(static_cast<double>(v) * unit * s); };
  // Held at 1 or more: a line of 0 samples would never let a read position settle.
  LineLengthLeft = fx::HoldInt(samples(LengthLeft), 1, top);
  LineLengthRight = fx::HoldInt(samples(LengthRight), 1, top);
  // A tap's base delay stays inside its line, whatever size is asked for. With 48 samples per ms,
  // a 5 ms line has 240 samples and the base stops at 239.
  TapBaseLeft = static_cast<float>(fx::HoldInt(samples(SizeLeft), 0, LineLengthLeft - 1));
  TapBaseRight = static_cast<float>(fx::HoldInt(samples(SizeRight), 0, LineLengthRight - 1));
  // A shortened line could leave the write position beyond its new end, so it starts again at 0.
  if (PositionLeft >= LineLengthLeft) PositionLeft = 0;
  if (PositionRight >= LineLengthRight) PositionRight = 0;
}

void TChorus::Recalculate() {
  TDSPStereoEffect::Recalculate();
  ComputeLengths();
}

void TChorus::TempoChanged() {
  TDSPStereoEffect::TempoChanged();
  Recalculate();
}

void TChorus::ResetModulation() {
  // The tap targets are kept, so the next slice glides from the old delays to the restarted ones
  // instead of jumping.
  for (auto& lfo : Lfos) lfo->ResetPhase();
}

void TChorus::SetLengthLeft(float x) {
  if (std::isnan(x)) return;
  LengthLeft = x;
  ComputeLengths();
}
void TChorus::SetLengthRight(float x) {
  if (std::isnan(x)) return;
  LengthRight = x;
  ComputeLengths();
}
void TChorus::SetSizeLeft(float x) {
  if (std::isnan(x)) return;
  SizeLeft = x;
  ComputeLengths();
}
void TChorus::SetSizeRight(float x) {
  if (std::isnan(x)) return;
  SizeRight = x;
  ComputeLengths();
}

namespace {
void SetUnit(double& field, float x) {
  double v = x;
  // Works on a copy, so a value ClampInto turns down leaves the field as it was.
  if (v == field || !fx::ClampInto(v, -1.0, 1.0)) return;
  field = v;
}
}  // namespace

void TChorus::SetFeedbackLeft(float x) { SetUnit(FeedbackLeft, x); }
void TChorus::SetFeedbackRight(float x) { SetUnit(FeedbackRight, x); }
void TChorus::SetCrossFeedbackLR(float x) { SetUnit(CrossFeedbackLR, x); }
void TChorus::SetCrossFeedbackRL(float x) { SetUnit(CrossFeedbackRL, x); }

void TChorus::StepOscillators() {
  for (int k = 0; k < 4; ++k) {
    TDSPOscillator& lfo = *Lfos[k];
    lfo.ProcessSample();
    LfoOutput[k] = lfo.Output;
    // The target is a delay in milliseconds: amplitude 2 with output 1 gives 2.25.
    TapTarget[k] = lfo.GetAmplitude() + 0.25 * LfoOutput[k];
  }
}

void TChorus::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (LineLeft.empty() || !HasWorkBuffers()) {
    PassDry(left, right);
    return;
  }
  // An extra step gives the first glide a real starting point; otherwise it would sweep up from a
  // delay of 0.
  if (FirstSlice) {
    StepOscillators();
    FirstSlice = false;
  }
  for (int k = 0; k < 4; ++k) TapPrevious[k] = TapTarget[k];
  StepOscillators();

  const int32_t f = Frames();
  const double s = Context->SamplesPerMs;
  double c[4], d[4];
  for (int k = 0; k < 4; ++k) {
    const double base = k < 2 ? TapBaseLeft : TapBaseRight;
    c[k] = TapPrevious[k] * s + base;
    // Delay change per sample. From 2 to 2.25 ms at 48 samples per ms over 64 frames, that is 12 /
    // 64 = 0.1875. An empty slice must not divide by 0.
    d[k] = f > 0 ? (TapTarget[k] - TapPrevious[k]) * s / f : 0.0;
  }
  const double* n = Noise();
  double* lineL = LineLeft.data();
  double* lineR = LineRight.data();
  const int32_t lenL = LineLengthLeft, lenR = LineLengthRight;
  int32_t pL = PositionLeft, pR = PositionRight;
  for (int32_t i = 0; i < f; ++i) {
    const double inL = InputGain * left[i] + n[i];
    const double inR = InputGain * right[i] + n[i];
    for (int k = 0; k < 4; ++k) c[k] += d[k];
    // Both taps read before this sample is written, so a delay of 0 returns the oldest sample in
    // the line.
    const double avgL = (ReadLine(lineL, lenL, WrapPosition(pL - c[0], lenL)) +
                         ReadLine(lineL, lenL, WrapPosition(pL - c[1], lenL))) *
                        0.5;
    lineL[pL] = avgL * FeedbackLeft + inL;
    left[i] = DrySilent ? WetLeft * avgL : WetLeft * avgL + DryLeft * left[i];
    const double avgR = (ReadLine(lineR, lenR, WrapPosition(pR - c[2], lenR)) +
                         ReadLine(lineR, lenR, WrapPosition(pR - c[3], lenR))) *
                        0.5;
    lineR[pR] = avgR * FeedbackRight + inR;
    right[i] = DrySilent ? WetRight * avgR : WetRight * avgR + DryRight * right[i];
    // Feedback plus cross feedback may exceed 1: bounded far above full scale.
    const double t = lineL[pL];
    // The right line takes t, the left sample from before the exchange. With both samples 1 and
    // both cross amounts 0.5, each becomes 1.5; using the updated left would make the right 1.75.
    lineL[pL] = fx::BoundLoop(t + CrossFeedbackRL * lineR[pR]);
    lineR[pR] = fx::BoundLoop(lineR[pR] + t * CrossFeedbackLR);
    if (++pL >= lenL) pL = 0;
    if (++pR >= lenR) pR = 0;
  }
  PositionLeft = pL;
  PositionRight = pR;
}
