/*
 * Sends each channel through an optional filter into its own reverb kernel and mixes the kernel's
 * output with the input. Size, feedback and absorption reach both kernels as soon as a parameter
 * changes. A new Reserved value is only flagged, and ResizeDelayBuffers passes it on at the start
 * of a block.
 */
#include "cards/effects/FXXSReverb1.h"

#include "base/RealTime.h"

namespace FXXSReverb1 {

TFXXSReverb1::TFXXSReverb1() : TIdentifiedCard(0) {
  UsesBaseLine = false;
  // The kernels run on the card's rate context; told only a rate, they would
  // write it into the shared default record and keep that record's other
  // values, so their lengths would depend on what ran before.
  for (auto& k : Kernels) k.ShareRateContext();
}

void TFXXSReverb1::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = 2, f = 3;
  const TParamRow rows[] = {
      DryOutRow(kDry, p, 96, 36, 100),
      WetOutRow(kWet, p, 52, 36, 65),
      {.Index = kSize, .Name = "Size", .Description = "Adjust to create reverbs of different sizes",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 12,
       .Control = 1, .Panel = p, .X = 140, .Y = 36, .Caption = "Size"},
      {.Index = kReserved, .Name = "Reserved", .Description = "Do Not Use",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 300, .Default = 100},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = 1, .Panel = p, .X = 8, .Y = 36, .Caption = "Fbk"},
      {.Index = kAbsorb, .Name = "Absorb", .Description = "How much of the sound to absorb",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 10, .Max = 22000, .Default = 2000,
       .Control = 1, .Panel = p, .X = 184, .Y = 36, .Caption = "Absorb"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth, .PowerName = "Filter On/Off", .PowerDescription = "On/OFF",
                      .PowerDefault = 1});
  LoadDefaults();
}

void TFXXSReverb1::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // A true result ends the call, so the switch below sees just the indices that were not taken as
  // filter parameters.
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kSize:
      // Size and feedback map -127 to 127 onto -1 to 1: the default size 12 gives about 0.094, the
      // default feedback 64 about 0.504.
      for (auto& k : Kernels) k.SetSize(v / 127.0);
      break;
    // The value itself is read later, so several changes between two blocks end in one SetReserved
    // call with the latest.
    case kReserved: ReservedPending.store(true); break;
    case kFeedback:
      MixValues[kMixFeedback] = v / 127.0;
      for (auto& k : Kernels) k.SetFeedback(MixValues[kMixFeedback]);
      break;
    case kAbsorb:
      AbsorbHz = v;
      for (auto& k : Kernels) k.SetAbsorb(v);
      break;
    default: break;
  }
}

// The base goes first, since the kernels are handed Context and not the argument. Recalculate has
// to follow SetRateContext in each kernel, so that it works from the new rate.
void TFXXSReverb1::SetRateContext(TDSPRateContext* given) {
  TSynthcardReverb::SetRateContext(given);
  for (auto& k : Kernels) {
    k.SetRateContext(Context);
    k.Recalculate();
  }
  UpdateTimedParams();
}

// Called by ProcessAudio ahead of its sample loop, so the kernels do not take a new Reserved value
// partway through a block. The card uses no base line, so ResizePending is just cleared.
void TFXXSReverb1::ResizeDelayBuffers() {
  ResizePending.store(false);
  if (ReservedPending.exchange(false))
    for (auto& k : Kernels) k.SetReserved(GetParamInt(kReserved));
}

void TFXXSReverb1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "XSReverb", 80, 276, 76);
}

void TFXXSReverb1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  // Read once, so the filter is on or off for a whole block.
  const bool filter = FilterSwitch;
  TDSPMultiFilter* pre[2] = {&Filters.L, &Filters.R};
  for (int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      const double x = in[2 * i + ch];
      TSchroederReverb& k = Kernels[ch];
      // The filter sits in front of the kernel only: the dry part below uses x as it came in.
      // While the switch is off, this loop does not run the filters at all.
      k.Input = filter ? TFilterPair::Run(*pre[ch], x) : x;
      k.ProcessSample();
      out[2 * i + ch] = k.Output * wet + x * dry;
    }
  }
  CheckSilence(out);
}

}  // namespace FXXSReverb1
