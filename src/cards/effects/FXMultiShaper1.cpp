#include "cards/effects/FXMultiShaper1.h"

#include "base/RealTime.h"

namespace FXMultiShaper1 {

TSynthCardEffect::TSynthCardEffect() {
  // On the card's context: told only a rate, they would write it into the
  // shared default record.
  L.ShareRateContext();
  R.ShareRateContext();
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  for (TDSPMultiShaper1* s : {&L, &R}) {
    s->SetRateContext(Context);
    s->Recalculate();
  }
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      WetOutRow(kWet, p, 16, 34, 65),
      DryOutRow(kDry, p, 60, 34, 35),
      {kShape, "Shape", "Shape factor between 0 and 1 , the meaning of this is variable depending upon the shape type",
       59, 0, 1024, 512, 1, 1, p, 104, 34, "Amt", 0},
      {kType, "Shape Type", "Determines the shape function that will be used to shape the signal.", 38, 0, 50, 0, 0, 25,
       p, 168, 34, "Type", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    // The shaper of the new type is built in the shaper's spare slot: no allocation.
    case kType:
      L.SetType(v);
      R.SetType(v);
      break;
    case kShape:
      Shape = v / 1024.0;
      L.SetShape(Shape);
      R.SetShape(Shape);
      break;
    default: break;
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Multi-Shaper", 80); }

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  const int32_t n = 2 * BlockFrames();
  for (int32_t i = 0; i < n; i += 2) {
    L.Input = in[i];
    L.ProcessSample();
    out[i] = wet * L.Output + dry * in[i];
    R.Input = in[i + 1];
    R.ProcessSample();
    out[i + 1] = wet * R.Output + dry * in[i + 1];
  }
  CheckSilence(out);
}

}  // namespace FXMultiShaper1
