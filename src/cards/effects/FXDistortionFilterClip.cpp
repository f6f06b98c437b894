/*
 * Runs stereo input through an optional filter, a clipping rule and a second optional filter, then
 * mixes it with the dry signal. CtrlChanged sorts each parameter: filter settings go to the pair
 * they belong to through ApplyFilter, while levels pass through FaderToGain into Clip or
 * MixValues. ProcessAudio reads those values once per block. A filter type that cannot be set at
 * once leads to a rebuild request, and RebuildOffThread then applies what is pending in both
 * pairs.
 */
#include "cards/effects/FXDistortionFilterClip.h"

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace FXDistortionFilterClip {

// The base call comes first because the filters are given Context, the member, and not the pointer
// passed in.
void TFXDistortionFilterClip::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Post.SetRateContext(Context);
  Pre.SetRateContext(Context);
}

void TFXDistortionFilterClip::DeclareParams() {
  TSynthcardFX::DeclareParams();
  struct TLevelRow {
    int32_t Index;
    const char* Name;
    const char* Description;
    float Min;
    int32_t IntMin, IntMax, Default;
    uint8_t Flags;
    int32_t X;
    const char* Caption;
  };
  const TLevelRow levels[] = {
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", -1502, 0, 200, 1000, 0, 32, "Wet"},
      {kDry, "Dry Out", "Amount of input signal to mix into the output", -1502, 0, 200, 1000, 0, 76, "Dry"},
      {kGain, "Gain", "Amount of gain to apply to wet out during mixing", 0, 0, 512, 1000, 0, 120, "Gain"},
      {kMaxThreshold, "Max Threshold", "Amplitudes which rise above this level will be reset", -1502, 1000, 512, 1000,
       1, 184, "+Lim"},
      {kMinThreshold, "Min Threshold", "Amplitudes which fall below this value will be reset", -1502, -512, 512, -1000,
       1, 292, "-Lim"},
      {kMaxReset, "Max Reset", "Value to reset input signal to when amplitude exceeds Max Threshold", -1502, -512, 512,
       1000, 1, 228, "+To"},
      {kMinReset, "Min Reset", "Value to reset input signal to when amplitude is below Min threshold", -1502, -512, 512,
       -1000, 1, 336, "-To"},
  };
  // A row holds two ranges: IntMin to IntMax for whole steps, and a value range of its own that
  // ends at 1502. Wet, dry and gain start that value range at 0; thresholds and resets start it at
  // -1502, so they can be negative. Only those four have Flags set and can be randomised.
  for (const TLevelRow& r : levels)
    DeclareParamRow(Descriptor(r.Index),
                    {.Name = r.Name, .Description = r.Description, .Kind = TParamKind::FaderGain, .Min = r.IntMin,
                     .Max = r.IntMax, .Default = r.Default, .Randomisable = r.Flags != 0, .OwnValueRange = true,
                     .ValueMin = r.Min, .ValueMax = 1502.0f, .Control = kControlKnob, .Panel = kMainPanel, .X = r.X,
                     .Y = 32, .Caption = r.Caption});
  const int32_t pre = kPrePanel, post = kPostPanel;
  const char* const qText = "Filter Resonance or Q";
  const char* const bText = "Filter Bandwidth - for bandpass and notch filters";
  const TParamRow rows[] = {
      {.Index = kPre, .Name = "Pre Filter", .Description = "Turns the Pre Filter on or off",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = pre, .X = 26, .Y = 24, .Caption = ""},
      {.Index = kPreType, .Name = "Pre Filter Type", .Description = "Filter type",
       .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0,
       .Control = kControlValueList, .Panel = pre, .X = 26, .Y = 54, .Caption = "Type"},
      {.Index = kPreCutoff, .Name = "Pre Filter Cutoff", .Description = kCutoffDescription,
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 4096,
       .Control = kControlKnob, .Panel = pre, .X = 94, .Y = 26, .Caption = "C"},
      {.Index = kPreQ, .Name = "Pre Filter Q", .Description = qText,
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Control = kControlKnob, .Panel = pre, .X = 140, .Y = 26, .Caption = "Q"},
      {.Index = kPreBandwidth, .Name = "Pre Filter Bandwidth", .Description = bText,
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Control = kControlKnob, .Panel = pre, .X = 186, .Y = 26, .Caption = "B"},
      {.Index = kPost, .Name = "Post Filter", .Description = "Turns the Post Filter on or off",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = post, .X = 26, .Y = 24, .Caption = ""},
      {.Index = kPostCutoff, .Name = "Post Filter Cutoff", .Description = kCutoffDescription,
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 4096,
       .Control = kControlKnob, .Panel = post, .X = 94, .Y = 26, .Caption = "C"},
      {.Index = kPostQ, .Name = "Post Filter Q", .Description = qText,
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Control = kControlKnob, .Panel = post, .X = 140, .Y = 26, .Caption = "Q"},
      {.Index = kPostBandwidth, .Name = "Post Filter Bandwidth", .Description = bText,
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Control = kControlKnob, .Panel = post, .X = 186, .Y = 26, .Caption = "B"},
      {.Index = kPostType, .Name = "Post Filter Type", .Description = "Filter type",
       .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0,
       .Control = kControlValueList, .Panel = post, .X = 26, .Y = 54, .Caption = "Type"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

// Tells the settings apart by their distance from the pair's type index, so type, cutoff, Q and
// bandwidth must keep consecutive indices in that order. For the post filter, kPostQ is 25 and
// kPostType 23, which gives case 2. An index below first gives a negative distance and ends in
// default.
bool TFXDistortionFilterClip::ApplyFilter(TFilterPair& pair, int32_t first, int32_t index, int32_t v) {
  switch (index - first) {
    case 0:
      // False from SetType means the change is still to be finished, so a rebuild is requested;
      // the index counts as handled either way.
      if (!pair.SetType(v)) RequestRebuild();
      return true;
    case 1: pair.SetCutoff(v); return true;
    // Steps 1 to 1000 become about 0.001 to 1; bandwidth below is scaled the same way.
    case 2: pair.SetResonance(v * static_cast<double>(0.001f)); return true;
    case 3: pair.SetBandwidth(v * static_cast<double>(0.001f)); return true;
    default: return false;
  }
}

void TFXDistortionFilterClip::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // The two pairs cover indices 14 to 17 and 23 to 26, which do not overlap, so at most one call
  // accepts the index. kMaxThreshold, 18, lies 4 past kPreType and 5 before kPostType, and both
  // calls refuse it.
  if (ApplyFilter(Pre, kPreType, index, v) || ApplyFilter(Post, kPostType, index, v)) return;
  // Levels use the parameter's own value rather than the integer v: 1000 is a fader position of
  // about 1.0 before FaderToGain. The two on/off switches below ignore f and test v.
  const double f = FaderToGain(GetParamValue(index) * static_cast<double>(0.001f));
  switch (index) {
    // This card does not call UseMixParams, so dry and wet are stored here, with the same fader
    // law as the other levels.
    case kDry: MixValues[kMixDry] = f; break;
    case kWet: MixValues[kMixWet] = f; break;
    case kGain: Clip.Gain = f; break;
    case kMaxThreshold: Clip.ThresholdMax = f; break;
    case kMaxReset: Clip.ResetMax = f; break;
    case kMinThreshold: Clip.ThresholdMin = f; break;
    case kMinReset: Clip.ResetMin = f; break;
    case kPre: PreOn = v > 0; break;
    case kPost: PostOn = v > 0; break;
    default: break;
  }
}

void TFXDistortionFilterClip::ArrangeEditor(TEffectEditorLayout& layout) {
  // Panels are added in the order in which kMainPanel, kPrePanel and kPostPanel number them; the
  // parameter rows refer to those numbers.
  const int32_t main = AddPanelBelowTitle(layout, "Distortion", 80);
  const int32_t pre = layout.AddPanel("Pre-Filter");
  const int32_t post = layout.AddPanel("Post-Filter");
  const TEditorPanel m = layout.Panel(main);
  // Two halves of this width and the gap of 2 between them fit under the main panel: a width of
  // 400 gives 198 + 2 + 198 = 398.
  const int32_t w = m.Width / 2 - 2;
  layout.SetPanelRect(pre, m.Left, m.Bottom() + 1, w, 80);
  layout.SetPanelRect(post, layout.Panel(pre).Right() + 2, m.Bottom() + 1, w, 80);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TFXDistortionFilterClip::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Set on every block, whatever the output holds; this loop makes no silence test.
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const FXDistortion1::TClipRule clip = Clip;
  // Local copies keep the filter routing the same for all frames of the block.
  const bool pre = PreOn, post = PostOn;
  const int32_t n = 2 * BlockFrames();
  for (int32_t i = 0; i < n; i += 2) {
    const double xl = in[i], xr = in[i + 1];
    // Each channel runs its own half of the pair, L or R, so the two never share a filter. A
    // filter that is off is not run at all. With Clip at its initial values, 1.5 becomes 1.0, -1.5
    // becomes -1.0 and 0.5 passes.
    double sl = clip(pre ? TFilterPair::Run(Pre.L, xl) : xl);
    double sr = clip(pre ? TFilterPair::Run(Pre.R, xr) : xr);
    if (post) {
      sl = TFilterPair::Run(Post.L, sl);
      sr = TFilterPair::Run(Post.R, sr);
    }
    out[i] = dry * xl + wet * sl;
    out[i + 1] = dry * xr + wet * sr;
  }
}

}  // namespace FXDistortionFilterClip
