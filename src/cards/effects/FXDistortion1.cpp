/*
 * Clips each input sample against two adjustable limits and mixes the result with the dry signal.
 * Parameter changes arrive in CtrlChanged, which turns the integer steps into the levels held in
 * Clip; ProcessAudio copies that rule at the start of a block and applies it to the whole block.
 * Dry and wet are handed to the base class through UseMixParams and are read back from MixValues.
 */
#include "cards/effects/FXDistortion1.h"

#include "base/RealTime.h"

namespace FXDistortion1 {

void TFXDistortion1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 32, 32, 65),
      DryOutRow(kDry, p, 76, 32, 65),
      {.Index = kGain, .Name = "Gain", .Description = "Amount of gain to apply to wet out during mixing",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 512, .Default = 128,
       .Control = kControlKnob, .Panel = p, .X = 120, .Y = 32, .Caption = "Gain"},
      {.Index = kMaxThreshold, .Name = "Max Threshold",
       .Description = "Amplitudes which rise above this level will be reset",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -512, .Max = 512, .Default = 32,
       .Control = kControlKnob, .Panel = p, .X = 184, .Y = 32, .Caption = "+Lim"},
      {.Index = kMinThreshold, .Name = "Min Threshold",
       .Description = "Amplitudes which fall below this value will be reset",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -512, .Max = 512, .Default = -16,
       .Control = kControlKnob, .Panel = p, .X = 292, .Y = 32, .Caption = "-Lim"},
      {.Index = kMaxReset, .Name = "Max Reset",
       .Description = "Value to reset input signal to when amplitude exceeds Max Threshold",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -512, .Max = 512, .Default = 64,
       .Control = kControlKnob, .Panel = p, .X = 228, .Y = 32, .Caption = "+To"},
      {.Index = kMinReset, .Name = "Min Reset",
       .Description = "Value to reset input signal to when amplitude is below Min threshold",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = -512, .Max = 512, .Default = -32,
       .Control = kControlKnob, .Panel = p, .X = 336, .Y = 32, .Caption = "-To"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXDistortion1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // Widened from float, so the factor is a hair under 0.01 and the levels are not exact decimals.
  const double c = static_cast<double>(0.01f);
  switch (index) {
    // Gain counts double: the default 128 gives about 2.56 and the top step 512 about 10.24.
    case kGain: Clip.Gain = v * c * 2; break;
    case kMaxThreshold: Clip.ThresholdMax = v * c; break;
    case kMaxReset: Clip.ResetMax = v * c; break;
    case kMinThreshold: Clip.ThresholdMin = v * c; break;
    case kMinReset: Clip.ResetMin = v * c; break;
    default: break;
  }
}

void TFXDistortion1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Distortion", 80); }

void TFXDistortion1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const TClipRule clip = Clip;
  // Left and right alternate in the buffer, and the rule keeps nothing from one sample to the
  // next, so one loop serves both channels.
  const int32_t n = 2 * BlockFrames();
  // With Clip at its initial values, an input of 0.2 is gained to 0.512, passes 0.32 and becomes
  // 0.64; 0.1 is gained to 0.256 and passes unchanged.
  for (int32_t i = 0; i < n; ++i) out[i] = dry * in[i] + wet * clip(in[i]);
  CheckSilence(out);
}

}  // namespace FXDistortion1
