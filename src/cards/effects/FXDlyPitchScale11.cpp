/*
 * Shifts the pitch of each stereo channel with its own TDSPPitchBend1 and mixes the result with
 * the dry input. CtrlChanged gives both shifters the same tuning and window settings, so the
 * channels differ only in the signal they carry. ProcessAudio feeds them one sample at a time. A
 * new rate context is passed to both shifters, after which their settings are sent again.
 */
#include "cards/effects/FXDlyPitchScale11.h"

#include <iterator>

#include "base/RealTime.h"

namespace FXDlyPitchScale11 {

TFXDlyPitchScale11::TFXDlyPitchScale11() {
  Left.ShareRateContext();
  Right.ShareRateContext();
}

void TFXDlyPitchScale11::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = 2;
  const TParamRow rows[] = {
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Percent, .Min = 0, .Max = 200, .Default = 65,
       .Control = kControlKnob, .Panel = p, .X = 64, .Y = 34, .Caption = "Dry"},
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Percent, .Min = 0, .Max = 200, .Default = 65,
       .Control = kControlKnob, .Panel = p, .X = 16, .Y = 34, .Caption = "Wet"},
      {.Index = kCoarse, .Name = "Coarse tune", .Description = "Number of semi-tones to adjust the input signal by",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Cents, .Min = -3600, .Max = 3600, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 112, .Y = 34, .Caption = "Coarse"},
      {.Index = kFine, .Name = "Fine Tune", .Description = "Number of cents to adjust the tuning by .",
       .Kind = TParamKind::FineTune, .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0,
       .Control = kControlKnob, .Panel = p, .X = 160, .Y = 34, .Caption = "Fine"},
      {.Index = kFrequency, .Name = "Frequency", .Description = "Frequency of the delay tune modulator",
       .Kind = TParamKind::Hertz, .Unit = TParamUnit::Hz, .Min = 7, .Max = 127, .Default = 10,
       .Control = kControlKnob, .Panel = p, .X = 208, .Y = 34, .Caption = "Speed"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

// Base parameters, dry and wet reach the default case and change nothing in the shifters;
// UseMixParams has given dry and wet to the base class.
void TFXDlyPitchScale11::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  for (TDSPPitchBend1* s : {&Left, &Right}) {
    switch (index) {
      // Coarse steps are hundredths of a semitone: 1200 gives a shift of 12. Fine uses the same
      // factor, so 50 cents gives 0.5.
      case kCoarse: s->SetShift(v * 0.01); break;
      case kFine: s->SetFineShift(v * 0.01); break;
      // The step value is passed on unscaled, 7 to 127.
      case kFrequency: s->SetWindow(v); break;
      default: break;
    }
  }
}

// The base call must come first, since the shifters receive Context and not the pointer passed in.
void TFXDlyPitchScale11::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Left.SetRateContext(Context);
  Right.SetRateContext(Context);
  // The window and ratio follow the rate: set them again.
  if (Initialised())
    for (int32_t i : {kCoarse, kFine, kFrequency}) CtrlChanged(i);
}

void TFXDlyPitchScale11::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "PitchShift", 80); }

void TFXDlyPitchScale11::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  for (int32_t i = 0; i < BlockFrames(); ++i) {
    // Input must be set before ProcessSample, and Output is read only after it, so each output
    // frame holds the shifter's result for the same input frame.
    Left.Input = in[2 * i];
    Left.ProcessSample();
    Right.Input = in[2 * i + 1];
    Right.ProcessSample();
    out[2 * i] = in[2 * i] * dry + Left.Output * wet;
    out[2 * i + 1] = in[2 * i + 1] * dry + Right.Output * wet;
  }
}

}  // namespace FXDlyPitchScale11
