#include "cards/effects/FXEqualizer1.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace FXEqualizer1 {

namespace {
constexpr double kTiny = static_cast<double>(0.0000001f);
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  UpdateEqCoefficients();
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      WetOutRow(kWet, p, 16, 36, 65),
      DryOutRow(kDry, p, 62, 36, 35),
      {kLow, "Low", "Level for low frequencies", 60, -1024, 1024, 0, 1, 1, p, 118, 36, "Lo", 0},
      {kMid, "Mid", "Level for middle frequencies", 60, -1024, 1024, 0, 1, 1, p, 164, 36, "Mid", 0},
      {kHigh, "High", "Level for high frequencies", 60, -1024, 1024, 0, 1, 1, p, 210, 36, "Hi", 0},
      {kFrequency, "Frequency", "Center Frequency of the equalizer", 49, 1, 32767, 1000, 0, 1, p, 266, 36, "Frq", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 100, 0, 1, p, 312, 36, "Q", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; return;
    case kWet: MixValues[0] = v * 0.01; return;
    case kLow: LowDb = v / 68.0; break;
    case kMid: MidDb = v / 68.0; break;
    case kHigh: HighDb = v / 68.0; break;
    case kFrequency: Frequency = v; break;
    case kQ: Damping = std::fmax(1.0 - v * 0.001, kMinDamping); break;
    default: return;
  }
  UpdateEqCoefficients();
}

void TSynthCardEffect::UpdateEqCoefficients() {
  if (!Context || Context->SampleRate <= 0) return;
  const double fs = Context->SampleRate;
  GainLow = std::exp(LowDb * 0.115524530093324);
  GainMid = std::exp(MidDb * 0.115524530093324);
  GainHigh = std::exp(HighDb * 0.115524530093324);
  F0 = Frequency;
  if (F0 > fs / 2.01) F0 = fs / 2.01;
  const double w = static_cast<double>(6.2831854820251465f) * F0 / fs;
  const double k = 1.0 / std::tan(w / 2);
  const double a = k / Damping, b = k * k, n = 1.0 / (1.0 + a + b);
  A1 = (2 - 2 * b) * n;
  A2 = (1 - a + b) * n;
  B0 = (GainLow + a * GainMid + b * GainHigh) * n;
  B1 = (2 * GainLow - 2 * b * GainHigh) * n;
  B2 = (GainLow - a * GainMid + b * GainHigh) * n;
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "EQ", 90); }

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  if (!Sounding) {  // no wired source reported output
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  for (int32_t i = 0; i < n; ++i) {
    THistory& h = Hist[i & 1];
    const double x = in[i];
    double y = B0 * x + B1 * h.X1 + B2 * h.X2 - A1 * h.Y1 - A2 * h.Y2;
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
