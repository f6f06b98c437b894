/*
 * Shapes the left and right samples of a block with one shaper per channel and mixes the result
 * with the dry input. Type and shape changes go to both shapers alike. The shapers work on the
 * card's rate context, which SetRateContext hands on after the base has taken it.
 */
#include "cards/effects/FXMultiShaper1.h"

#include "base/RealTime.h"

namespace FXMultiShaper1 {

TFXMultiShaper1::TFXMultiShaper1() {
  // On the card's context: told only a rate, they would write it into the
  // shared default record.
  L.ShareRateContext();
  R.ShareRateContext();
}

void TFXMultiShaper1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  for (TDSPMultiShaper1* s : {&L, &R}) {
    s->SetRateContext(Context);
    s->Recalculate();
  }
}

void TFXMultiShaper1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 16, 34, 65),
      DryOutRow(kDry, p, 60, 34, 35),
      {.Index = kShape, .Name = "Shape",
       .Description = "Shape factor between 0 and 1 , the meaning of this is variable depending upon the shape type",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1024, .Default = 512,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 104, .Y = 34, .Caption = "Amt"},
      {.Index = kType, .Name = "Shape Type",
       .Description = "Determines the shape function that will be used to shape the signal.",
       .Kind = TParamKind::ShapeType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 168, .Y = 34, .Caption = "Type"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXMultiShaper1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  // Lower indices belong to the base card, which has dealt with them in the call above.
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    // The shaper of the new type is built in the shaper's spare slot: no allocation.
    case kType:
      L.SetType(v);
      R.SetType(v);
      break;
    case kShape:
      // Steps 0 to 1024 become 0.0 to 1.0: the default 512 gives 0.5.
      Shape = v / 1024.0;
      L.SetShape(Shape);
      R.SetShape(Shape);
      break;
    default: break;
  }
}

void TFXMultiShaper1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Multi-Shaper", 80); }

void TFXMultiShaper1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const int32_t n = 2 * BlockFrames();
  for (int32_t i = 0; i < n; i += 2) {
    // A sample passes through the shaper's Input and Output fields, so Output has to be read after
    // ProcessSample and before the next frame overwrites it.
    L.Input = in[i];
    L.ProcessSample();
    out[i] = wet * L.Output + dry * in[i];
    R.Input = in[i + 1];
    R.ProcessSample();
    out[i + 1] = wet * R.Output + dry * in[i + 1];
  }
  // The check gets the finished mix, dry part included, so it must follow the loop.
  CheckSilence(out);
}

}  // namespace FXMultiShaper1
