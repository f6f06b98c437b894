#include "cards/effects/FXDlyPitchScale11.h"

#include <iterator>

#include "base/RealTime.h"

namespace FXDlyPitchScale11 {

TSynthCardEffect::TSynthCardEffect() {
  Left.ShareRateContext();
  Right.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = 2;
  const TEffectParamRow rows[] = {
      {kDry, "Dry Out", "Amount of input signal to mix into the output", 46, 0, 200, 65, 0, 1, p, 64, 34, "Dry", 0},
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", 46, 0, 200, 65, 0, 1, p, 16, 34, "Wet", 0},
      {kCoarse, "Coarse tune", "Number of semi-tones to adjust the input signal by", 46, -3600, 3600, 0, 0, 1, p, 112,
       34, "Coarse", 0},
      {kFine, "Fine Tune", "Number of cents to adjust the tuning by .", 26, -100, 100, 0, 0, 1, p, 160, 34, "Fine", 0},
      {kFrequency, "Frequency", "Frequency of the delay tune modulator", 45, 7, 127, 10, 0, 1, p, 208, 34, "Speed", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  for (TDSPPitchBend1* s : {&Left, &Right}) {
    switch (index) {
      case kCoarse: s->SetShift(v * 0.01); break;
      case kFine: s->SetFineShift(v * 0.01); break;
      case kFrequency: s->SetWindow(v); break;
      default: break;
    }
  }
  if (index == kDry) MixValues[1] = v * 0.01;
  if (index == kWet) MixValues[0] = v * 0.01;
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Left.SetRateContext(Context);
  Right.SetRateContext(Context);
  // The window and ratio follow the rate: set them again.
  if (Initialised())
    for (int32_t i : {kCoarse, kFine, kFrequency}) CtrlChanged(i);
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "PitchShift", 80); }

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  for (int32_t i = 0; i < BlockFrames(); ++i) {
    Left.Input = in[2 * i];
    Left.ProcessSample();
    Right.Input = in[2 * i + 1];
    Right.ProcessSample();
    out[2 * i] = in[2 * i] * dry + Left.Output * wet;
    out[2 * i + 1] = in[2 * i + 1] * dry + Right.Output * wet;
  }
}

}  // namespace FXDlyPitchScale11
