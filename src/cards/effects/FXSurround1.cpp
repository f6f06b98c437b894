/*
 * Runs each sample through its channel's filter, recombines the filtered part with the remainder
 * and adds the dry input. CtrlChanged hands the filter knobs to ApplyFilterParam, and
 * RebuildOffThread has the filter pair take up what is pending. ProcessAudio does not call
 * ApplyPending itself; it just runs the filters.
 */
#include "cards/effects/FXSurround1.h"

#include "base/RealTime.h"

namespace FXSurround1 {

TFXSurround1::TFXSurround1() : TIdentifiedCard(0) {
  UsesBaseLine = false;
}

void TFXSurround1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  // ProcessAudio reads its two levels from MixValues, which no method of this class writes: the
  // base is told here which parameters they belong to.
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 8, 36, 65, true),
      DryOutRow(kDry, p, 52, 36, 35, true),
      {.Index = kFilterType, .Name = "Filter Type", .Description = "Filter type",
       .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0,
       .Randomisable = true,
       .Control = 25, .Panel = p, .X = 70, .Y = 4, .Caption = "Flt", .Options = 36},
      {.Index = kBandwidth, .Name = "Bandwidth", .Description = "Filter Bandwidth - for bandpass and notch filters",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 184, .Y = 36, .Caption = "B"},
      {.Index = kQ, .Name = "Q", .Description = "Filter Resonance or Q",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 140, .Y = 36, .Caption = "Q"},
      {.Index = kCutoff, .Name = "Cutoff", .Description = kCutoffDescription,
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 4096,
       .Randomisable = true,
       .Control = 1, .Panel = p, .X = 96, .Y = 36, .Caption = "C"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXSurround1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  // Lower indices are the base's own, dealt with in the call above.
  if (index < kBaseParamCount) return;
  ApplyFilterParam(kFilterParams, index, GetParamInt(index));
}

void TFXSurround1::RebuildOffThread() { Filters.ApplyPending(); }

void TFXSurround1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Surround", 80);
}

void TFXSurround1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // Copied once, so both levels hold for the whole block.
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double l = TFilterPair::Run(Filters.L, inL);
    // The bracket comes to 2l - inL. With input 1 and l 0.8 the wet part is 0.6; where the filter
    // passes nothing it is -inL, the input inverted.
    out[2 * i] = dry * inL + wet * (l - (inL - l));
    const double r = TFilterPair::Run(Filters.R, inR);
    // With the remainder added, the bracket comes back to inR apart from rounding: input 1 and r
    // 0.8 give 1. Changing the sign here as well would put both channels in phase again.
    out[2 * i + 1] = dry * inR + wet * (r + (inR - r));
  }
}

}  // namespace FXSurround1
