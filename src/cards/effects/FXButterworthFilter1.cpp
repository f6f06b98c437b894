/*
 * Runs a two-pole low-pass or high-pass on both channels and mixes it with the dry signal.
 * CtrlChanged stores settings and marks the design Dirty; ProcessAudio redesigns before its loop,
 * so several knob changes between blocks cost one redesign. ModulationTick runs every SamplesPerMs
 * frames and, while modulation is on, moves the cutoff along a sine and redesigns at once. Both
 * channels share the coefficients but keep separate histories.
 */
#include "cards/effects/FXButterworthFilter1.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"

namespace FXButterworthFilter1 {

namespace {
constexpr double kPi = static_cast<double>(3.1415927410125732f);
constexpr double kTwoPi = 2 * M_PI;
}  // namespace

void TFXButterworthFilter1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  // Makes the next block start with a tick instead of finishing a count begun at the old rate.
  Counter = -1;
  if (Initialised()) {
    CtrlChanged(kModSpd);  // the step depends on the control rate
    Dirty = true;
  }
}

void TFXButterworthFilter1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 246, 26, 65),
      DryOutRow(kDry, p, 292, 26, 65),
      {.Index = kModAmt, .Name = "ModAmt", .Description = "Cutoff Modulation Amount",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 348, .Y = 26, .Caption = "Mod+"},
      {.Index = kModSpd, .Name = "ModSpd", .Description = "Cutoff Modulation Speed",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = p, .X = 394, .Y = 26, .Caption = "Mod*"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = p, .Type = kType, .Cutoff = kCutoff, .Q = kQ, .TypeDescription = "Filtertype",
                      .TypeMax = 1, .CutoffDefault = 522, .QDescription = "Resonance", .QMax = 1300,
                      .QDefault = 100});
  LoadDefaults();
}

void TFXButterworthFilter1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kType:
      Mode = static_cast<uint8_t>(v);
      Dirty = true;
      break;
    case kCutoff:
      Cutoff = v;
      Dirty = true;
      break;
    case kQ:
      // Higher Q means less damping: 100 gives 1.2, and 1300 comes out at about zero.
      Damping = std::max(1.3 - v * static_cast<double>(0.001f), 0.0);
      Dirty = true;
      break;
    case kModAmt:
      // The swing in hertz to either side of the cutoff: 1000 gives 3000 Hz, and a negative amount
      // starts the sweep downwards.
      ModAmount = 3.0 * v;
      ModOn = ModAmount != 0.0;
      break;
    case kModSpd:
      // Speed runs in semitones, so 12 steps double it: 125 gives 6.875 times InvControlRate and
      // 137 gives 13.75 times. The result is in radians per tick, and without a context the old
      // step stays.
      if (Context)
        PhaseStep = 6.875 * std::pow(std::pow(2.0, static_cast<double>(0.0833333358168602f)), v - 125) *
                    Context->InvControlRate;
      break;
    default: break;
  }
}

void TFXButterworthFilter1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Butterworth Filter", 80); }

void TFXButterworthFilter1::ModulationTick() {
  Offset = 0;
  if (ModOn) {
    // The sine is read before the phase moves on, so this tick uses the phase left by the previous
    // one.
    Offset = ModAmount * std::sin(Phase);
    Phase += PhaseStep;
    if (Phase > kTwoPi) Phase -= kTwoPi;  // a whole turn: the sine goes on smoothly
  }
  Fc = Cutoff + Offset;
  if (ModOn) UpdateFilterCoefficients();
  Counter = 0;
}

void TFXButterworthFilter1::UpdateFilterCoefficients() {
  Dirty = false;
  const double fs = Context->SampleRate;
  const int32_t half = Context->SampleRate / 2, spm = Context->SamplesPerMs;
  double b1, a1;
  double v;
  if (Mode == 0) {
    // Measuring from half the rate turns the tangent below into a cotangent, as the low-pass form
    // needs: at 48000 Hz a cutoff of 1000 gives v = 23000 and k of about 15.26. The inner max
    // keeps the upper bound from falling below 50, since std::clamp requires ordered bounds.
    v = std::clamp(half - Fc, 50.0, std::max(50.0, static_cast<double>(half - 20 * spm)));
  } else {
    v = std::clamp(Fc, 25.0, static_cast<double>(half));
  }
  const double k = std::tan(kPi * v / fs);
  const double b = k * k, a = k * Damping, n = 1.0 / (1.0 + a + b);
  // Mode 0 puts both zeros at half the rate, a low-pass with gain 1 at 0 Hz. The other branch puts
  // them at 0 Hz, a high-pass.
  if (Mode == 0) {
    b1 = 2 * n;
    a1 = 2 * (1 - b) * n;
  } else {
    b1 = -2 * n;
    a1 = 2 * (b - 1) * n;
  }
  B0 = n;
  B1 = b1;
  B2 = n;
  A1 = a1;
  A2 = (1 - a + b) * n;
}

void TFXButterworthFilter1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // The tick comes before the Dirty test: if it redesigns, it clears Dirty and the work isn't done
  // twice.
  if (Counter == -1) ModulationTick();
  if (Dirty) {
    // Adds the latest Offset, so a knob turned during a sweep doesn't throw the cutoff back to the
    // centre.
    Fc = Cutoff + Offset;
    UpdateFilterCoefficients();
  }
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames(), spm = Context->SamplesPerMs;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  for (int32_t i = 0; i < frames; ++i) {
    // A tick can fall inside a block, so the coefficients may change between two frames but never
    // between the channels of one.
    if (Counter >= spm) ModulationTick();
    ++Counter;
    for (int ch = 0; ch < 2; ++ch) {
      const double x = in[2 * i + ch];
      // Reads the old histories, so the shifts below must follow it, older slot first.
      const double y = B0 * x + B1 * X1[ch] + B2 * X2[ch] - A1 * Y1[ch] - A2 * Y2[ch];
      X2[ch] = X1[ch];
      X1[ch] = x;
      Y2[ch] = Y1[ch];
      Y1[ch] = y;
      out[2 * i + ch] = wet * y + dry * x;
    }
  }
}

}  // namespace FXButterworthFilter1
