#include "cards/effects/FXXSReverb1.h"

namespace FXXSReverb1 {

TSynthCardEffect::TSynthCardEffect() : TIdentifiedCard(0) {
  UsesBaseLine = false;
  // The kernels run on the card's rate context; told only a rate, they would
  // write it into the shared default record and keep that record's other
  // values, so their lengths would depend on what ran before.
  for (auto& k : Kernels) k.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  const int32_t p = 2, f = 3;
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, p, 96, 36, 35),
      WetOutRow(kWet, p, 52, 36, 65),
      {kSize, "Size", "Adjust to create reverbs of different sizes", 8, -127, 127, 12, 0, 1, p, 140, 36, "Size", 0},
      {kReserved, "Reserved", "Do Not Use", 8, 1, 300, 100, 0, -1, p, 0, 0, nullptr, 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, p, 8, 36, "Fbk", 0},
      {kAbsorb, "Absorb", "How much of the sound to absorb", 8, 10, 22000, 2000, 0, 1, p, 184, 36, "Absorb", 0},
      {kFilter, "Filter On/Off", "On/OFF", 11, 0, 1, 1, 0, 25, f, 66, 24, "Filter Power", 34},
      {kFilterType, "Filter Type", "Filter type", 39, 0, 50, 0, 0, 25, f, 66, 48, "Filter Type", 34},
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 0, 1, f, 144, 26, "C", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 1, 0, 1, f, 190, 26, "Q", 0},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1, 0, 1, f, 236, 26,
       "B", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kSize:
      for (auto& k : Kernels) k.SetSize(v / 127.0);
      break;
    case kReserved: ReservedPending.store(true); break;
    case kFeedback:
      MixValues[2] = v / 127.0;
      for (auto& k : Kernels) k.SetFeedback(MixValues[2]);
      break;
    case kAbsorb:
      AbsorbHz = v;
      for (auto& k : Kernels) k.SetAbsorb(v);
      break;
    default: break;
  }
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardReverb::SetRateContext(given);
  for (auto& k : Kernels) {
    k.SetRateContext(Context);
    k.Recalculate();
  }
  UpdateTimedParams();
}

void TSynthCardEffect::ResizeDelayBuffers() {
  ResizePending.store(false);
  if (ReservedPending.exchange(false))
    for (auto& k : Kernels) k.SetReserved(GetParamInt(kReserved));
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "XSReverb", 80, 276, 76);
}

void TSynthCardEffect::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const double wet = MixValues[0], dry = MixValues[1];
  const bool filter = FilterSwitch;
  TDSPMultiFilter* pre[2] = {&Filters.L, &Filters.R};
  for (int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      const double x = in[2 * i + ch];
      TQARNSReverb1& k = Kernels[ch];
      k.Input = filter ? TFilterPair::Run(*pre[ch], x) : x;
      k.ProcessSample();
      out[2 * i + ch] = k.Output * wet + x * dry;
    }
  }
  CheckSilence(out);
}

}  // namespace FXXSReverb1
