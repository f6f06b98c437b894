#include "cards/effects/FXChorus3.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXChorus3 {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

TFXChorus3::TFXChorus3() {
  Span = 100;
}

void TFXChorus3::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Counter = -1;
}

// The 100-ms lines follow the rate; base delay and amounts stay sample counts.
void TFXChorus3::UpdateTimedParams() { RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs); }

void TFXChorus3::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  // Each tap's modulator: its speed knob, and 46 to the left its amount.
  const auto speed = [p](int32_t tap, const char* name, const char* caption) {
    return TParamRow{.Index = kSpeed1 + tap, .Name = name, .Description = "Modulator Speed",
                     .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
                     .Control = kControlKnob, .Panel = p, .X = 146 + 92 * tap, .Y = 36, .Caption = caption};
  };
  const auto amount = [p](int32_t tap, const char* name, const char* caption) {
    return TParamRow{.Index = kAmount1 + tap, .Name = name, .Description = "Modulator Amount",
                     .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 100,
                     .Control = kControlKnob, .Panel = p, .X = 100 + 92 * tap, .Y = 36, .Caption = caption};
  };
  const TParamRow rows[] = {
      DryOutRow(kDry, p, 54, 36, 65),
      // Three taps near the input at 65 stood 7 dB over it.
      WetOutRow(kWet, p, 8, 36, 35),
      {.Index = kBaseDelay, .Name = "BaseDelay", .Description = "Modulator Speed",
       .Kind = TParamKind::TenthMs, .Unit = TParamUnit::TenthMs, .Min = 0, .Max = 999, .Default = 50,
       .Control = kControlKnob, .Panel = p, .X = 376, .Y = 36, .Caption = "BaseDly"},
      speed(0, "Mod1Spd", "M1Spd"),
      speed(1, "Mod2Spd", "M2Spd"),
      speed(2, "Mod3Spd", "M3Spd"),
      amount(0, "Mod1Amt", "M1Amt"),
      amount(1, "Mod2Amt", "M2Amt"),
      amount(2, "Mod3Amt", "M3Amt"),
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXChorus3::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  const double tenth = static_cast<double>(0.1f);
  if (index == kBaseDelay) BaseDelay = GetParamValue(kBaseDelay) * tenth;
  else if (index >= kSpeed1 && index < kSpeed1 + kTaps)
    Taps[static_cast<size_t>(index - kSpeed1)].Step = NoteToFreq(GetParamValue(index) - 128) * (1.0 / 10000);
  else if (index >= kAmount1 && index < kAmount1 + kTaps)
    Taps[static_cast<size_t>(index - kAmount1)].Amount = GetParamValue(index) * tenth;
}

void TFXChorus3::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Chorus3", 80);
}

void TFXChorus3::StepTaps(uint32_t w, uint32_t n) {
  for (TTap& t : Taps) {
    t.Delay = (std::sin(t.Phase) + 1.0) * t.Amount + BaseDelay;
    t.Read = WrapPosition(static_cast<double>(w) - t.Delay, n);
    // Whole turns only, so the sine runs on without a jump.
    t.Phase += t.Step;
    if (t.Phase >= kTwoPi) t.Phase = std::fmod(t.Phase, kTwoPi);
  }
  Counter = 0;
}

void TFXChorus3::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const int32_t spm = Context->SamplesPerMs;
  uint32_t w = static_cast<uint32_t>(WritePos);
  if (Counter < 0) StepTaps(w, n);
  for (int32_t i = 0; i < frames; ++i) {
    if (Counter >= spm) StepTaps(w, n);
    ++Counter;
    double yl = 0.0, yr = 0.0;
    for (TTap& t : Taps) {
      yl += ReadLine(dl, t.Read, n);
      yr += ReadLine(dr, t.Read, n);
      t.Read += 1.0;
      if (t.Read >= n) t.Read -= n;
    }
    const double inL = in[2 * i], inR = in[2 * i + 1];
    dl[w] = inL;
    dr[w] = inR;
    out[2 * i] = inL * dry + yl * wet;
    out[2 * i + 1] = inR * dry + yr * wet;
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXChorus3
