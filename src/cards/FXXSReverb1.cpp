/*
 * Mixes the dry input with the output of one reverb kernel per channel, which can be fed through a
 * filter first. Most parameter changes go directly into MixValues, the filters or the kernels. Two
 * can wait: a filter type may need RebuildOffThread, and the reserved value stays behind a flag
 * until ResizeDelayBuffers runs at the start of a block.
 */
#include "cards/FXXSReverb1.h"

namespace FXXSReverb1 {

TSynthCardEffect::TSynthCardEffect() : TSynthcardReverb(0) {
  DisplayName = SecondName = "XSReverb";
  Description = "Multi Size Utility Reverb with pre-filter";
  Author = "Tallowmarsh";
  Version = 1;
  HelpContext = 1240;
  HasEditor = true;
  EditorWidth = 540;
  EditorHeight = 116;
  SetUniqueId('x', 's', 'R', 'v');
  SetParameterCount(kParamCount);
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
      {kDry, "Dry Out", "Amount of input signal to mix into the output", 46, 0, 200, 35, 0, 1, p, 96, 36, "Dry", 0},
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", 46, 0, 200, 65, 0, 1, p, 52, 36, "Wet", 0},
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
  // Lower indexes belong to the base, which has dealt with them in the call above.
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    // Percent to factor: the default 35 gives 0.35, and the top value 200 doubles the signal.
    // MixValues holds wet at 0, dry at 1 and feedback at 2, and ProcessAudio relies on that order.
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kSize:
      // The signed control becomes -1 to 1; the default 12 gives about 0.094.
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
    case kFilter: FilterSwitch = v > 0; break;
    // A new filter type is built off the audio thread and taken at a block start.
    case kFilterType:
      // A rebuild is requested only when SetType returns false; RebuildOffThread then hands the
      // work to Filters.ApplyPending.
      if (!Filters.SetType(v)) RequestRebuild();
      break;
    case kCutoff: Filters.SetCutoff(v); break;
    // Resonance, like bandwidth below, is set in thousandths: 1 to 1000 becomes 0.001 to 1.0.
    case kQ: Filters.SetResonance(v * 0.001); break;
    case kBandwidth: Filters.SetBandwidth(v * 0.001); break;
    default: break;
  }
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardReverb::SetRateContext(given);
  Filters.SetRateContext(Context);
  for (auto& k : Kernels) {
    k.SetRateContext(Context);
    // Must follow the new context, since the kernels' lengths are worked out from it.
    k.Recalculate();
  }
  UpdateTimedParams();
}

void TSynthCardEffect::RebuildOffThread() {
  TSynthcardReverb::RebuildOffThread();
  Filters.ApplyPending();
}

void TSynthCardEffect::ResizeDelayBuffers() {
  ResizePending.store(false);
  // The value is read when it is applied, not when it was changed, so several changes between two
  // blocks cost one update with the latest value.
  if (ReservedPending.exchange(false))
    for (auto& k : Kernels) k.SetReserved(GetParamInt(kReserved));
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t verb = AddPanelBelowTitle(layout, "XSReverb", 80);
  const int32_t filter = layout.AddPanel("Filter", verb);
  // Fetched after both panels have been added, so that no reference is held across a call that
  // changes the layout. The filter panel starts 278 units left of the main panel's right edge and
  // is 276 wide, which leaves a margin of 2.
  const TEditorPanel& v = layout.Panel(verb);
  layout.SetPanelRect(filter, v.Right() - 278, v.Top + 2, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TSynthCardEffect::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // Gains and the filter switch are read once, so a change made during the block is heard from the
  // next one.
  const double wet = MixValues[0], dry = MixValues[1];
  const bool filter = FilterSwitch;
  TDSPMultiFilter* pre[2] = {&Filters.L, &Filters.R};
  for (int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < 2; ++ch) {
      const double x = in[2 * i + ch];
      TQARNSReverb1& k = Kernels[ch];
      // Only the kernel's feed is filtered; the dry part below uses the untouched x. With the
      // defaults the output is 0.65 times the kernel's output plus 0.35 times x. While the switch
      // is off the filter is not run at all.
      k.Input = filter ? TFilterPair::Run(*pre[ch], x) : x;
      k.ProcessSample();
      out[2 * i + ch] = k.Output * wet + x * dry;
    }
  }
  CheckSilence(out);
}

std::unique_ptr<TDSPPLuginX> CreateCard() { return std::make_unique<TSynthCardEffect>(); }

}  // namespace FXXSReverb1
