#include "cards/effects/FXMultiFilter1.h"

#include "base/RealTime.h"

namespace FXMultiFilter1 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Filters.SetRateContext(Context);
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      WetOutRow(kWet, p, 302, 26, 65),
      DryOutRow(kDry, p, 348, 26, 35),
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 1, 1, p, 144, 26, "C", 0},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1, 1, 1, p, 236, 26,
       "B", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 1, 1, 1, p, 190, 26, "Q", 0},
      {kType, "Filter Type", "Filter type", 39, 0, 50, 0, 1, 25, p, 66, 24, "Filter Type", 34},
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
    case kType:
      if (!Filters.SetType(v)) RequestRebuild();
      break;
    case kCutoff:
      Cutoff = v;
      Filters.SetCutoff(Cutoff);
      break;
    case kQ:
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

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Multi-Filter", 80); }

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  const int32_t n = 2 * BlockFrames();
  for (int32_t i = 0; i < n; i += 2) {
    out[i] = wet * TFilterPair::Run(Filters.L, in[i]) + dry * in[i];
    out[i + 1] = wet * TFilterPair::Run(Filters.R, in[i + 1]) + dry * in[i + 1];
  }
}

}  // namespace FXMultiFilter1
