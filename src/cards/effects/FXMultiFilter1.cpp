/*
 * Filters an interleaved stereo block through a pair of filters and adds the dry input. Cutoff,
 * resonance and bandwidth changes go straight to the pair. A type that SetType does not take on
 * the spot goes to RequestRebuild, and RebuildOffThread then finishes it with ApplyPending.
 */
#include "cards/effects/FXMultiFilter1.h"

#include "base/RealTime.h"

namespace FXMultiFilter1 {

void TFXMultiFilter1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  // The filters get the card's own Context, not the pointer passed in, so the base call has to
  // come first.
  Filters.SetRateContext(Context);
}

void TFXMultiFilter1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 302, 26, 65),
      DryOutRow(kDry, p, 348, 26, 35),
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel(
      {.Panel = p, .Type = kType, .Cutoff = kCutoff, .Q = kQ, .Bandwidth = kBandwidth, .Randomisable = true});
  LoadDefaults();
}

void TFXMultiFilter1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kType:
      if (!Filters.SetType(v)) RequestRebuild();
      break;
    case kCutoff:
      Cutoff = v;
      Filters.SetCutoff(Cutoff);
      break;
    case kQ:
      // The parameter counts thousandths: 500 becomes 0.5.
      Resonance = v * 0.001;
      Filters.SetResonance(Resonance);
      break;
    case kBandwidth:
      Bandwidth = v * 0.001;
      Filters.SetBandwidth(Bandwidth);
      break;
    default: break;
  }
}

void TFXMultiFilter1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Multi-Filter", 80); }

void TFXMultiFilter1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const int32_t n = 2 * BlockFrames();
  // Left and right samples alternate, so 64 frames give n = 128 and i steps over whole frames.
  for (int32_t i = 0; i < n; i += 2) {
    out[i] = wet * TFilterPair::Run(Filters.L, in[i]) + dry * in[i];
    out[i + 1] = wet * TFilterPair::Run(Filters.R, in[i + 1]) + dry * in[i + 1];
  }
}

}  // namespace FXMultiFilter1
