#include "cards/effects/FXSurround1.h"

namespace FXSurround1 {

TSynthCardEffect::TSynthCardEffect() : TIdentifiedCard(0) {
  UsesBaseLine = false;
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      WetOutRow(kWet, p, 8, 36, 65, true),
      DryOutRow(kDry, p, 52, 36, 35, true),
      {kFilterType, "Filter Type", "Filter type", 39, 0, 50, 0, 1, 25, p, 70, 4, "Flt", 36},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1, 1, 1, p, 184, 36,
       "B", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 1, 1, 1, p, 140, 36, "Q", 0},
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 1, 1, p, 96, 36, "C", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    default: break;
  }
}

void TSynthCardEffect::RebuildOffThread() { Filters.ApplyPending(); }

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Surround", 80);
}

void TSynthCardEffect::ProcessAudio() {
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const double wet = MixValues[0], dry = MixValues[1];
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double l = TFilterPair::Run(Filters.L, inL);
    out[2 * i] = dry * inL + wet * (l - (inL - l));
    const double r = TFilterPair::Run(Filters.R, inR);
    out[2 * i + 1] = dry * inR + wet * (r + (inR - r));
  }
}

}  // namespace FXSurround1
