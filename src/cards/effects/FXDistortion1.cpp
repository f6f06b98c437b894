#include "cards/effects/FXDistortion1.h"

#include "base/RealTime.h"

namespace FXDistortion1 {

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      WetOutRow(kWet, p, 32, 32, 65),
      DryOutRow(kDry, p, 76, 32, 65),
      {kGain, "Gain", "Amount of gain to apply to wet out during mixing", 46, 0, 512, 128, 0, 1, p, 120, 32, "Gain", 0},
      {kMaxThreshold, "Max Threshold", "Amplitudes which rise above this level will be reset", 46, -512, 512, 32, 0, 1,
       p, 184, 32, "+Lim", 0},
      {kMinThreshold, "Min Threshold", "Amplitudes which fall below this value will be reset", 46, -512, 512, -16, 0, 1,
       p, 292, 32, "-Lim", 0},
      {kMaxReset, "Max Reset", "Value to reset input signal to when amplitude exceeds Max Threshold", 46, -512, 512, 64,
       0, 1, p, 228, 32, "+To", 0},
      {kMinReset, "Min Reset", "Value to reset input signal to when amplitude is below Min threshold", 46, -512, 512,
       -32, 0, 1, p, 336, 32, "-To", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  const double c = static_cast<double>(0.01f);
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kGain: Clip.Gain = v * c * 2; break;
    case kMaxThreshold: Clip.ThresholdMax = v * c; break;
    case kMaxReset: Clip.ResetMax = v * c; break;
    case kMinThreshold: Clip.ThresholdMin = v * c; break;
    case kMinReset: Clip.ResetMin = v * c; break;
    default: break;
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Distortion", 80); }

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  const TClipRule clip = Clip;
  const int32_t n = 2 * BlockFrames();
  for (int32_t i = 0; i < n; ++i) out[i] = dry * in[i] + wet * clip(in[i]);
  CheckSilence(out);
}

}  // namespace FXDistortion1
