/*
 * Turns the coarse and fine knobs into one frequency ratio and runs each channel of a block
 * through its own shifter. The mix goes to both shifters as soon as its knob changes, while a
 * ratio is kept in Ratio until ProcessAudio finds RatioDirty set.
 */
#include "cards/effects/FXSTKPitShift.h"

#include <cmath>
#include <iterator>

#include "base/RealTime.h"

namespace FXSTKPitShift {

TFXSTKPitShift::TFXSTKPitShift() {
  Left.ShareRateContext();
  Right.ShareRateContext();
}

void TFXSTKPitShift::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = 2;
  const TParamRow rows[] = {
      {.Index = kMix, .Name = "Mix", .Description = "Dry/Wet Mix",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = p, .X = 112, .Y = 34, .Caption = "Dry/Wet"},
      {.Index = kCoarse, .Name = "Coarse", .Description = "Number of semitones to shift by",
       .Kind = TParamKind::CoarseTune, .Unit = TParamUnit::Semitones, .Min = -36, .Max = 36, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 16, .Y = 34, .Caption = "Coarse"},
      {.Index = kFine, .Name = "Fine", .Description = "Number of cents to add to coarse amt.",
       .Kind = TParamKind::FineTune, .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 64, .Y = 34, .Caption = "Fine"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXSTKPitShift::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index == kMix) {
    // The factor is 1/127 in single precision: 127 gives 1 apart from rounding, the default 64
    // about 0.504.
    Mix = GetParamInt(kMix) * static_cast<double>(0.007874015718698502f);
    Left.SetEffectMix(Mix);
    Right.SetEffectMix(Mix);
  } else if (index == kCoarse || index == kFine) {
    // The exponent is in octaves: coarse 7 with fine 0 gives 2^(7/12), about 1.498, and coarse -12
    // gives 0.5. Both knobs are read whichever one moved.
    Ratio = std::pow(2.0, (GetParamInt(kCoarse) + GetParamInt(kFine) * 0.01) / 12.0);
    // Stored after Ratio, so a block that takes the flag finds the ratio that was written before
    // it.
    RatioDirty.store(true);
  }
}

// The shifters come back at their own mix and ratio: the card's go to them again.
void TFXSTKPitShift::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Left.SetRateContext(Context);
  Right.SetRateContext(Context);
  Left.SetEffectMix(Mix);
  Right.SetEffectMix(Mix);
  RatioDirty.store(true);
}

void TFXSTKPitShift::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "PitchShift2", 80); }

void TFXSTKPitShift::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // The exchange clears the flag as it reads it, so a later knob change sets it again for the next
  // block.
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
