/*
 * Runs a stereo signal through two nonlinear four-stage filter channels and mixes the result with
 * the clipped input. CtrlChanged turns parameter steps into working values and clears Valid when
 * the coefficients are stale; ProcessAudio then calls UpdateCoefficients before it cuts the block
 * into slices. ProcessSlice measures the level, mutes near silence and otherwise calls Frame for
 * both channels. The channels have separate stage memory but share the level, the drive and the
 * gliding BounceState.
 */
#include "cards/effects/FXRKFilter1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace FXRKFilter1 {

TFXRKFilter1::TFXRKFilter1() {
  ResetFilterState();
}

void TFXRKFilter1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  ResetFilterState();
  // W depends on the context's sample rate, so the next block must work it out again.
  Valid = false;
}

void TFXRKFilter1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 8, 34, 65),
      DryOutRow(kDry, p, 56, 34, 35),
      {.Index = kCutoff, .Name = "Cutoff", .Description = "Cutoff amount",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 4096, .Default = 4096,
       .Control = kControlKnob, .Panel = p, .X = 104, .Y = 34, .Caption = "C"},
      {.Index = kBounceFreq, .Name = "Bounce Frequency",
       .Description = "Bounce Frequency - Don't go to low with this !",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 127, .Default = 48,
       .Control = kControlKnob, .Panel = p, .X = 200, .Y = 34, .Caption = "Bounce"},
      {.Index = kBounceAmt, .Name = "Bounce Amount", .Description = "Bounce Amount - High for smoother sound",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 127, .Default = 19,
       .Control = kControlKnob, .Panel = p, .X = 248, .Y = 34, .Caption = "Bounce*"},
      {.Index = kAsymAmt, .Name = "Assymmetry Amount", .Description = "Assymmetry - How much assymetry to use",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 127, .Default = 1,
       .Control = kControlKnob, .Panel = p, .X = 296, .Y = 34, .Caption = "Q-Assym"},
      {.Index = kAsymSep, .Name = "Assymmetry Separation",
       .Description = "Assymmetry Separation - Makes the sound of the resonance smoother",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 127, .Default = 1,
       .Control = kControlKnob, .Panel = p, .X = 344, .Y = 34, .Caption = "Q-Sep"},
      {.Index = kQ, .Name = "Q", .Description = "Q or Resonance",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 4096, .Default = 1,
       .Control = kControlKnob, .Panel = p, .X = 152, .Y = 34, .Caption = "Q"},
      {.Index = kTone1, .Name = "Tone1", .Description = "Tone1",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 600, .Default = 300,
       .Control = kControlKnob, .Panel = p, .X = 392, .Y = 34, .Caption = "Tone1"},
      {.Index = kTone2, .Name = "Tone2", .Description = "Tone2",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 275, .Max = 3000, .Default = 600,
       .Control = kControlKnob, .Panel = p, .X = 440, .Y = 34, .Caption = "Tone2"},
      {.Index = kTone3, .Name = "Tone3", .Description = "Tone3",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 2000, .Default = 1000,
       .Control = kControlKnob, .Panel = p, .X = 488, .Y = 34, .Caption = "Tone3"},
      {.Index = kClip, .Name = "Tone3", .Description = "Clip",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 2000, .Default = 990,
       .Control = kControlKnob, .Panel = p, .X = 536, .Y = 34, .Caption = "Clip"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXRKFilter1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kCutoff: Cutoff = v / 256.0; break;
    case kQ: Q = v / 2048.0; break;
    case kBounceFreq: BounceFreq = v; break;
    case kBounceAmt: BounceAmt = v * 0.125; break;
    case kAsymAmt: AsymAmt = v / 64.0; break;
    case kAsymSep: AsymSep = v / 64.0; break;
    case kTone1: Tone1 = v * static_cast<double>(0.01f); break;
    // H weights the Runge-Kutta sum: the default 600 gives 1/6, the classical weight. The minimum
    // of 275 keeps the divisor away from zero and H below 0.364.
    case kTone2: H = 1.0 / (v * 0.01); break;
    case kTone3: Tone3 = v; break;
    case kClip: ClipLevel = v * static_cast<double>(0.001f); break;
    default: break;
  }
  // The range takes in cutoff and Q, which UpdateCoefficients reads. Tone and clip values are used
  // directly in the frame loop and need no new coefficients.
  if (index >= kCutoff && index <= kAsymSep) Valid = false;
}

void TFXRKFilter1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "AnalogFilter", 80); }

// Clears the stage memory and the level but leaves BounceState alone, so its glide goes on from
// where it stood.
void TFXRKFilter1::ResetFilterState() {
  Level = 0;
  Silent = true;
  Ch[0] = TRKChannel{};
  Ch[1] = TRKChannel{};
}

void TFXRKFilter1::UpdateCoefficients() {
  Scale = 12.0;
  // Full cutoff, 4096 / 256 = 16, makes F 192 and W 24 at 44100 Hz. At 88200 Hz W halves to 12,
  // which makes up for twice as many steps per second.
  F = Cutoff * Scale;
  const double p = F == 0.0 ? 0.0 : std::pow(F, 1.2);
  Drive = p * Q * 0.1;
  // Equals Drive at the lowest Q step, 1/2048. ProcessSlice uses it as a floor, so a quiet input
  // cannot pull the feedback below that.
  DriveMin = p * 0.1 / 2048;
  // The rack's output rate: the card runs on the rack's context.
  W = 0.125 * F * 44100.0 / Context->SampleRate;
  Valid = true;
}

namespace {
// One classical Runge-Kutta step of y' = g(y) with weight h; the slopes are kept.
template <typename G>
double RungeKutta(double y, double h, std::array<double, 4>& k, G g) {
  // The slopes assume a step of one sample, and h scales only the final sum. For a constant slope
  // s the sum is 6s, so h = 1/6 moves y by s and h = 1/3 by 2s.
  k[0] = g(y);
  k[1] = g(y + 0.5 * k[0]);
  k[2] = g(y + 0.5 * k[1]);
  k[3] = g(y + k[2]);
  return y + h * (k[0] + 2 * k[1] + 2 * k[2] + k[3]);
}
}  // namespace

double TFXRKFilter1::Frame(TRKChannel& c, double x, double b, double drive) {
  const double w = W, h = H;
  const double y4 = c.Y4;
  // y4 is still the previous frame's output, so the loop closes with one sample of delay. A
  // positive y4 shrinks the exponential and passes nearly the full drive; a negative one enlarges
  // it and weakens the feedback.
  const double feedback = drive * y4 / (1.0 + AsymAmt * std::exp(-y4 * Tone1 * AsymSep));
  c.Y1 = RungeKutta(c.Y1, h, c.K[0], [&](double y) { return ((x - y) * w - feedback) * 0.001; });
  const double y1 = c.Y1;
  c.Y2 = RungeKutta(c.Y2, h, c.K[1], [&](double y) { return w * (y1 - y) * 0.001; });
  c.Bounce = -0.1 * y4 * b;
  const double u = c.Bounce, u2 = u * u;
  // The fifth power keeps the sign of u, which is opposite to y4, so this term pushes back against
  // the output. With y4 = 1 and b = 4, u is -0.4 and the term -0.01024; doubling y4 makes it 32
  // times larger.
  c.Drive = (u2 * u2 * u + c.Y2) * Tone3 * BounceAmt;
  const double y2 = c.Y2, e = c.Drive;
  c.Y3 = RungeKutta(c.Y3, h, c.K[2], [&](double y) { return (w * (y2 - y) + e) * 0.001; });
  const double y3 = c.Y3;
  c.Y4 = RungeKutta(c.Y4, h, c.K[3], [&](double y) { return w * (y3 - y) * 0.001; });
  return c.Y4;
}

void TFXRKFilter1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  if (!Valid) UpdateCoefficients();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // The level rule runs per millisecond, so longer blocks sound like 1-ms ones.
  const int32_t frames = BlockFrames(), slice = Context->SamplesPerMs > 0 ? Context->SamplesPerMs : frames;
  for (int32_t at = 0; at < frames; at += slice)
    ProcessSlice(in + 2 * at, out + 2 * at, std::min(slice, frames - at));
}

void TFXRKFilter1::ProcessSlice(const double* in, double* out, int32_t frames) {
  // The old level enters the sum like one more frame, so it fades by the slice length. With 44
  // silent frames per slice, 0.44 goes to 0.01, then 0.00023, then 0.000005, and the third slice
  // mutes.
  double sum = Level;
  for (int32_t i = 0; i < frames; ++i) sum += (std::fabs(in[2 * i]) + std::fabs(in[2 * i + 1])) * 0.5;
  Level = frames > 0 ? sum / frames : 0.0;
  if (Level < 0.00001) {
    if (!Silent) ResetFilterState();
    Silent = true;
    // Written every silent slice: after a bypassed block the buffer holds input.
    std::memset(out, 0, 2 * static_cast<size_t>(frames) * sizeof(double));
    return;
  }
  Silent = false;
  double drive = (std::fmin(Level, 1.0) * 0.99 + 0.01) * Drive;
  if (drive < DriveMin) drive = DriveMin;
  const double target = BounceFreq / 12.0;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], clip = ClipLevel;
  for (int32_t i = 0; i < frames; ++i) {
    // One step per frame serves both channels, so it stays outside the channel loop. From the
    // initial 12 to the default target 48 / 12 = 4 takes about 16000 frames; muted slices return
    // earlier and do not move it.
    if (BounceState > target) BounceState -= 0.0005;
    else if (BounceState < target) BounceState += 0.0005;
    for (int ch = 0; ch < 2; ++ch) {
      double x = in[2 * i + ch];
      // The clipped x also feeds the dry part of the mix, so the limit, 0.99 by default, holds
      // there too.
      if (x > clip) x = clip;
      else if (x < -clip) x = -clip;
      TRKChannel& c = Ch[ch];
      double y = Frame(c, x, BounceState, drive);
      // A loop driven past any sensible level (or to a non-number) starts again from rest.
      if (!(std::fabs(y) < kRunaway) || !(std::fabs(c.Y3) < kRunaway)) {
        // The negated test also catches NaN, since an ordered comparison with NaN is false. Only
        // this channel restarts; the other keeps its state.
        c = TRKChannel{};
        y = 0.0;
      }
      out[2 * i + ch] = y * wet + x * dry;
    }
  }
}

}  // namespace FXRKFilter1
