/*
 * Filters interleaved stereo through one recursive second-order section per channel and mixes the
 * result with the dry input. CtrlChanged turns knob values into decibels, a frequency and a
 * damping, and UpdateEqCoefficients turns those into the five coefficients that ProcessAudio reads
 * for both channels. The design also depends on the sample rate, so a new rate context repeats it.
 */
#include "cards/effects/FXEqualizer1.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace FXEqualizer1 {

namespace {
constexpr double kTiny = static_cast<double>(0.0000001f);
}

// The base call comes first because the design reads Context. Knob values that arrived before
// there was a usable context are kept in the fields and take effect here.
void TFXEqualizer1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  UpdateEqCoefficients();
}

void TFXEqualizer1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 16, 36, 65),
      DryOutRow(kDry, p, 62, 36, 35),
      {.Index = kLow, .Name = "Low", .Description = "Level for low frequencies",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = 0,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 118, .Y = 36, .Caption = "Lo"},
      {.Index = kMid, .Name = "Mid", .Description = "Level for middle frequencies",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = 0,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 164, .Y = 36, .Caption = "Mid"},
      {.Index = kHigh, .Name = "High", .Description = "Level for high frequencies",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = 0,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 210, .Y = 36, .Caption = "Hi"},
      {.Index = kFrequency, .Name = "Frequency", .Description = "Center Frequency of the equalizer",
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 1, .Max = 32767, .Default = 1000,
       .Control = kControlKnob, .Panel = p, .X = 266, .Y = 36, .Caption = "Frq"},
      {.Index = kQ, .Name = "Q", .Description = "Filter Resonance or Q",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 312, .Y = 36, .Caption = "Q"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXEqualizer1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    // The range of ±1024 becomes about ±15.06.
    case kLow: LowDb = v / 68.0; break;
    case kMid: MidDb = v / 68.0; break;
    case kHigh: HighDb = v / 68.0; break;
    case kFrequency: Frequency = v; break;
    // Q 100 gives a damping of 0.9 and Q 900 gives 0.1; a smaller damping makes the mid band
    // narrower.
    case kQ: Damping = std::fmax(1.0 - v * 0.001, kMinDamping); break;
    // Parameters such as dry and wet do not enter the design, so they skip the recalculation.
    default: return;
  }
  UpdateEqCoefficients();
}

void TFXEqualizer1::UpdateEqCoefficients() {
  if (!Context || Context->SampleRate <= 0) return;
  const double fs = Context->SampleRate;
  // The factor is ln 2 / 6, so every 6 dB doubles the gain: a knob at 408 gives 408 / 68 = 6 and a
  // gain of 2.
  GainLow = std::exp(LowDb * 0.115524530093324);
  GainMid = std::exp(MidDb * 0.115524530093324);
  GainHigh = std::exp(HighDb * 0.115524530093324);
  F0 = Frequency;
  // Keeps w / 2 below π/2, where the tangent has its pole and beyond which k would turn negative.
  // At 48000 Hz the limit is about 23881 Hz.
  if (F0 > fs / 2.01) F0 = fs / 2.01;
  const double w = static_cast<double>(6.2831854820251465f) * F0 / fs;
  const double k = 1.0 / std::tan(w / 2);
  const double a = k / Damping, b = k * k, n = 1.0 / (1.0 + a + b);
  A1 = (2 - 2 * b) * n;
  A2 = (1 - a + b) * n;
  // At 0 Hz the three B terms add up to 4 * GainLow * n and the denominator to 4 * n, which leaves
  // GainLow. With all three gains equal to G the B terms are G, G * A1 and G * A2, so the section
  // is a plain gain of G.
  B0 = (GainLow + a * GainMid + b * GainHigh) * n;
  B1 = (2 * GainLow - 2 * b * GainHigh) * n;
  B2 = (GainLow - a * GainMid + b * GainHigh) * n;
}

void TFXEqualizer1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "EQ", 90); }

void TFXEqualizer1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  // This path leaves Hist as it is, so the filter resumes from its old state when sound returns.
  if (!Sounding) {  // no wired source reported output
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  for (int32_t i = 0; i < n; ++i) {
    // Even positions are left and odd ones right, each with its own history.
    THistory& h = Hist[i & 1];
    const double x = in[i];
    double y = B0 * x + B1 * h.X1 + B2 * h.X2 - A1 * h.Y1 - A2 * h.Y2;
    // The flushed value is what goes into the history, so a decaying tail reaches exact zero and
    // does not linger as ever smaller numbers in the feedback.
    if (std::fabs(y) < kTiny) y = 0;
    h.X2 = h.X1;
    h.X1 = x;
    h.Y2 = h.Y1;
    h.Y1 = y;
    double o = dry * x + wet * y;
    if (std::fabs(o) < kTiny) o = 0;
    out[i] = o;
  }
}

}  // namespace FXEqualizer1
