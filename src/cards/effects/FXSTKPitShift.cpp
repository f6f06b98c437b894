#include "cards/effects/FXSTKPitShift.h"

#include <cmath>
#include <iterator>

#include "base/RealTime.h"

namespace FXSTKPitShift {

TSynthCardEffect::TSynthCardEffect() {
  Left.ShareRateContext();
  Right.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = 2;
  const TEffectParamRow rows[] = {
      {kMix, "Mix", "Dry/Wet Mix", 59, 0, 127, 64, 0, 1, p, 112, 34, "Dry/Wet", 0},
      {kCoarse, "Coarse", "Number of semitones to shift by", 29, -36, 36, 0, 0, 1, p, 16, 34, "Coarse", 0},
      {kFine, "Fine", "Number of cents to add to coarse amt.", 26, -100, 100, 0, 0, 1, p, 64, 34, "Fine", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index == kMix) {
    Mix = GetParamInt(kMix) * static_cast<double>(0.007874015718698502f);
    Left.SetEffectMix(Mix);
    Right.SetEffectMix(Mix);
  } else if (index == kCoarse || index == kFine) {
    Ratio = std::pow(2.0, (GetParamInt(kCoarse) + GetParamInt(kFine) * 0.01) / 12.0);
    RatioDirty.store(true);
  }
}

// The shifters come back at their own mix and ratio: the card's go to them again.
void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Left.SetRateContext(Context);
  Right.SetRateContext(Context);
  Left.SetEffectMix(Mix);
  Right.SetEffectMix(Mix);
  RatioDirty.store(true);
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "PitchShift2", 80); }

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (RatioDirty.exchange(false)) {
    AppliedRatio = Ratio;
    Left.SetShift(AppliedRatio);
    Right.SetShift(AppliedRatio);
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  for (int32_t i = 0; i < BlockFrames(); ++i) {
    Left.Input = in[2 * i];
    Left.ProcessSample();
    Right.Input = in[2 * i + 1];
    Right.ProcessSample();
    out[2 * i] = Left.Output;
    out[2 * i + 1] = Right.Output;
  }
}

}  // namespace FXSTKPitShift
