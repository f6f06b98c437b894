/*
 * Maps card parameters onto a stereo reverb block that does the sound processing. CtrlChanged
 * scales each stored value and passes it to a setter, but mode, size and filter type go through
 * ApplyMode and ApplyFilterType, which behave differently by thread. On the audio thread they
 * raise a pending flag and request a rebuild; RebuildOffThread later clears the flag and calls the
 * same method again, which then does the work. The parameter itself is the only store for the
 * waiting value, so several quick changes end in one rebuild with the latest setting.
 */
#include "cards/effects/FXReverbX.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/RealTime.h"
#include "engine/AudioLock.h"

namespace FXReverbX {

TFXReverbX::TFXReverbX() {
  auto block = std::make_unique<TDSPReverbX>();
  // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
  // AdoptEffect receives ownership; Reverb only refers to the block and must not be deleted here.
  Reverb = block.get();
  AdoptEffect(std::move(block));
}

TFXReverbX::~TFXReverbX() = default;

void TFXReverbX::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  // The ranges here and the factors in CtrlChanged belong together: a maximum of 1270 with a
  // factor of 0.1 gives the block 127, and 200 with 0.005 gives 1. Changing a range without its
  // factor changes what the block receives.
  const TParamRow rows[] = {
      {.Index = kTime, .Name = "Reverb Time", .Description = "Time",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1270, .Default = 1000,
       .Control = kControlKnob, .Panel = p, .X = 90, .Y = 48, .Caption = "Time"},
      {.Index = kDamp, .Name = "Reverb Damp", .Description = "Damping of high frequencies for reverb loop.",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1270, .Default = 800,
       .Control = kControlKnob, .Panel = p, .X = 258, .Y = 48, .Caption = "Damp"},
      {.Index = kPreDelay, .Name = "Reverb Delay", .Description = "A pre-delay for the reverb input signal.",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1270, .Default = 50,
       .Control = kControlKnob, .Panel = p, .X = 146, .Y = 48, .Caption = "Dly"},
      {.Index = kFeedback, .Name = "Reverb Feedback", .Description = "The feedback for the reverb delay.",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 500,
       .Control = kControlKnob, .Panel = p, .X = 314, .Y = 48, .Caption = "FBK"},
      {.Index = kMode, .Name = "Reverb Mode", .Description = "Type of reverb.",
       .Kind = TParamKind::ReverbMode, .Unit = TParamUnit::Choice, .Min = 0, .Max = 64, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 86, .Y = 2, .Caption = "Type", .Options = kTextLeftMiddle},
      {.Index = kSize, .Name = "Reverb Size", .Description = "Size",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1270, .Default = 1000,
       .Control = kControlKnob, .Panel = p, .X = 202, .Y = 48, .Caption = "Size"},
      {.Index = kWet, .Name = "Reverb Wet Gain", .Description = "Reverb gain amount",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
       .Control = kControlValueBox, .Panel = p, .X = 266, .Y = 2, .Caption = "Wet", .Options = kTextLeftMiddle},
      {.Index = kPan, .Name = "Reverb Pan", .Description = "Pan for reverb",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 100,
       .Control = kControlValueBox, .Panel = p, .X = 446, .Y = 2, .Caption = "Pan", .Options = kTextLeftMiddle},
      {.Index = kMix, .Name = "Reverb Mix", .Description = "Dry Wet Balance",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 100,
       .Control = kControlValueBox, .Panel = p, .X = 176, .Y = 2, .Caption = "Mix", .Options = kTextLeftMiddle},
      {.Index = kInvL, .Name = "Reverb InvL", .Description = "Invert left channel",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 626, .Y = 2, .Caption = "InvL", .Options = kTextLeftMiddle},
      {.Index = kInvR, .Name = "Reverb InvR", .Description = "Invert right channel",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 536, .Y = 2, .Caption = "InvR", .Options = kTextLeftMiddle},
      {.Index = kFilter1On, .Name = "Reverb Filter1 Power", .Description = "Power switch for reverb filter1.",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 396, .Y = 36, .Caption = "FLT1"},
      {.Index = kFilter1Type, .Name = "Reverb Filter1 Type", .Description = "Type of filter. LP,HP etc...",
       .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0,
       .Randomisable = true,
       .Control = kControlValueList, .Panel = p, .X = 396, .Y = 54, .Caption = "", .Options = kTextRightMiddle},
      {.Index = kFilter1Cutoff, .Name = "Reverb Filter1 Cutoff", .Description = kCutoffDescription,
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 4096,
       .Randomisable = true,
       .Control = kControlValueBox, .Panel = p, .X = 396, .Y = 72, .Caption = "C", .Options = kTextRightMiddle},
      {.Index = kFilter1Q, .Name = "Reverb Filter1 Q", .Description = "Filter Resonance or Q",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Randomisable = true,
       .Control = kControlValueBox, .Panel = p, .X = 396, .Y = 90, .Caption = "Q", .Options = kTextRightMiddle},
      {.Index = kFilter1Band, .Name = "Reverb Filter1 Bandwidth",
       .Description = "Filter Bandwidth - for bandpass and notch filters",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Randomisable = true,
       .Control = kControlValueBox, .Panel = p, .X = 396, .Y = 108, .Caption = "B", .Options = kTextRightMiddle},
      {.Index = kFilter2On, .Name = "Reverb Filter2 Power", .Description = "Power switch for second reverb filter.",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 476, .Y = 36, .Caption = "FLT2"},
      {.Index = kFilter2Type, .Name = "Reverb Filter2 Type", .Description = "Filter type",
       .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0, .Max = 50, .Default = 0,
       .Randomisable = true,
       .Control = kControlValueList, .Panel = p, .X = 476, .Y = 54, .Caption = "", .Options = kTextRightMiddle},
      {.Index = kFilter2Cutoff, .Name = "Reverb Filter2 Cutoff", .Description = kCutoffDescription,
       .Kind = TParamKind::CutoffKhz, .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = 4096,
       .Randomisable = true,
       .Control = kControlValueBox, .Panel = p, .X = 476, .Y = 72, .Caption = "C", .Options = kTextRightMiddle},
      {.Index = kFilter2Q, .Name = "Reverb Filter2 Q", .Description = "Filter Resonance or Q",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Randomisable = true,
       .Control = kControlValueBox, .Panel = p, .X = 476, .Y = 90, .Caption = "Q", .Options = kTextRightMiddle},
      {.Index = kFilter2Band, .Name = "Reverb Filter2 Bandwidth",
       .Description = "Filter Bandwidth - for bandpass and notch filters",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 1,
       .Randomisable = true,
       .Control = kControlValueBox, .Panel = p, .X = 476, .Y = 108, .Caption = "B", .Options = kTextRightMiddle},
      {.Index = kDry, .Name = "Reverb Dry Gain", .Description = "Reverb dry gain amount",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = -1502, .Max = 1502, .Default = 1000,
       .Control = kControlValueBox, .Panel = p, .X = 356, .Y = 2, .Caption = "Dry", .Options = kTextLeftMiddle},
      {.Index = kInputAmount, .Name = "Reverb In Amt", .Description = "Input amount of effect",
       .Kind = TParamKind::FaderGain, .Unit = TParamUnit::Fader, .Min = 0, .Max = 1502, .Default = 1000,
       .Control = kControlValueBox, .Panel = p, .X = 120, .Y = 126, .Caption = "Input Vol", .Options = kTextRightMiddle},
      {.Index = kDepth1, .Name = "Reverb Depth 1", .Description = "Depth of reverb",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 128, .Default = 8,
       .Control = kControlValueList, .Panel = p, .X = 250, .Y = 126, .Caption = "Depth 1", .Options = kTextRightMiddle},
      {.Index = kDepth2, .Name = "Reverb Depth 2", .Description = "Depth of reverb",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 128, .Default = 4,
       .Control = kControlValueList, .Panel = p, .X = 380, .Y = 126, .Caption = "Depth 2", .Options = kTextRightMiddle},
  };
  // The rows are declared first, since the restyling below edits descriptors that this call sets
  // up.
  DeclareParamRows(rows, std::size(rows));
  // The decay knobs are drawn in the second style.
  for (int32_t i : {kTime, kDamp, kPreDelay, kFeedback, kSize})
    if (IsParamIndex(i)) Descriptor(i).StyleIndex = 2;
  LoadDefaults();
}

// Handles kMode and, for any other index, kSize. It is entered twice for a change made on the
// audio thread: once to leave a flag, and once from RebuildOffThread to apply it.
void TFXReverbX::ApplyMode(int32_t index) {
  if (IsRealTimeThread()) {
    (index == kMode ? ModePending_ : SizePending_).store(true);
    // Requested after the flag is set, so the rebuild finds something to do.
    RequestRebuild();
    return;
  }
  // Reached only off the audio thread, because the branch above has returned. The lock covers the
  // whole replacement of the delay set, so audio processing that takes the same lock cannot meet
  // it half built.
  TAudioLockGuard lock;
  // The mode is clamped before narrowing to eight bits: 300 would become 255, where a bare cast
  // would wrap to 44. Size 1270 reaches the block as 127.
  if (index == kMode)
    Reverb->SetMode(static_cast<uint8_t>(std::clamp(GetParamInt(kMode), 0, 255)));
  else
    Reverb->SetSize(GetParamValue(kSize) * 0.1);
}

// The caller passes the filter and its matching type parameter together; the index selects both
// the value to read and the flag to raise, so a mismatched pair would update the wrong filter.
void TFXReverbX::ApplyFilterType(TDSPMultiFilter& filter, int32_t index) {
  if (IsRealTimeThread()) {
    // An unchanged type needs no new filter, so repeated controller messages with the same value
    // do not cause a rebuild. The comparison is with the type the filter has now, not with one
    // still waiting.
    if (static_cast<double>(GetParamInt(index)) == filter.FilterTypeValue) return;
    (index == kFilter1Type ? Type1Pending_ : Type2Pending_).store(true);
    RequestRebuild();
    return;
  }
  filter.SetFilterType(GetParamInt(index));
}

// Each flag is cleared before its work begins. A change that arrives during the work raises the
// flag again and is picked up by the next rebuild; clearing it afterwards could lose that change.
void TFXReverbX::RebuildOffThread() {
  if (ModePending_.exchange(false)) ApplyMode(kMode);
  if (SizePending_.exchange(false)) ApplyMode(kSize);
  if (Type1Pending_.exchange(false)) ApplyFilterType(*Reverb->Filter1, kFilter1Type);
  if (Type2Pending_.exchange(false)) ApplyFilterType(*Reverb->Filter2, kFilter2Type);
}

void TFXReverbX::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  // Base parameters have already been handled by the call above, and an index outside the card's
  // range must not reach the value lookup below.
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  TDSPReverbX& r = *Reverb;
  const double value = GetParamValue(index);
  // Indices 21 to 25 select the first filter and 26 to 30 the second, so this split depends on the
  // two groups staying contiguous and in that order. The result may be null, which is why the
  // callers test it.
  auto filter = [&r](int32_t i) -> TDSPCustomFilter* {
    return (i < kFilter2On ? r.Filter1 : r.Filter2)->GetFilter();
  };
  switch (index) {
    // Time, damping and pre-delay share one scale: the default time of 1000 arrives as 100.
    case kTime: r.SetTime(value * 0.1); break;
    case kDamp: r.SetDamp(value * 0.1); break;
    case kPreDelay: r.SetPreDelay(value * 0.1); break;
    // The signed range -1000 to 1000 becomes -1 to 1, so negative settings feed back with inverted
    // sign; the default 500 gives 0.5.
    case kFeedback: r.SetFeedback(value * 0.001); break;
    case kMode: case kSize: ApplyMode(index); break;
    case kWet: r.SetWetGain(Fader(kWet)); break;
    // Pan and mix run from 0 to 1, and their default of 100 lands on the midpoint 0.5.
    case kPan: r.SetPan(value * 0.005); break;
    case kMix: r.SetMix(value * 0.005); break;
    case kInvL: r.SetInvertLeft(On(kInvL)); break;
    case kInvR: r.SetInvertRight(On(kInvR)); break;
    case kFilter1On: r.SetFilter1On(On(kFilter1On)); break;
    case kFilter2On: r.SetFilter2On(On(kFilter2On)); break;
    case kFilter1Type: ApplyFilterType(*r.Filter1, kFilter1Type); break;
    case kFilter2Type: ApplyFilterType(*r.Filter2, kFilter2Type); break;
    case kFilter1Cutoff: case kFilter2Cutoff:
      // Without a filter object the cutoff is simply not forwarded; the parameter still holds it.
      if (TDSPCustomFilter* f = filter(index)) f->SetCutoff(value);
      break;
    case kFilter1Q: case kFilter2Q:
      // Resonance and bandwidth start at 1 rather than 0, so within the declared range the filter
      // gets 0.001 to 1 and never zero.
      if (TDSPCustomFilter* f = filter(index)) f->SetResonance(value * 0.001);
      break;
    case kFilter1Band: case kFilter2Band:
      if (TDSPCustomFilter* f = filter(index)) f->SetBandwidth(value * 0.001);
      break;
    case kDry: r.SetDryGain(Fader(kDry)); break;
    // The fader position is scaled to 1.0 at the default 1000 before conversion to gain. Unlike
    // wet and dry, this range has no negative half.
    case kInputAmount: r.SetInputAmount(FaderToGain(GetParamInt(kInputAmount) * 0.001)); break;
    // Both depths are limited before the cast to eight bits, so an out-of-range value sticks at 0
    // or 255 instead of wrapping round.
    case kDepth1: r.SetDepth1(static_cast<uint8_t>(std::clamp(GetParamInt(kDepth1), 0, 255))); break;
    case kDepth2: r.SetDepth2(static_cast<uint8_t>(std::clamp(GetParamInt(kDepth2), 0, 255))); break;
    default: break;
  }
}

bool TFXReverbX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = -1;
  double v = 0.0;
  // Fills index and v from the controller address. When nothing matches, the text is dashes and
  // the result is still true, because a text has been supplied.
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "---";
    return true;
  }
  // Only the two depths have their own text; the base formats the rest from the original
  // arguments, not from the looked-up value.
  if (index != kDepth1 && index != kDepth2) return TSynthcardFX::GetParamDisplay(type, number, value, text);
  const double r = std::nearbyint(v);
  // Depth 1 shows numbers from 0 to 8 and depth 2 from 0 to 4; a larger value gives an empty text
  // although the parameter accepts up to 128. For depth 1, 7.6 rounds to 8 and shows "8", while 9
  // shows nothing.
  text = r >= 0 && r <= (index == kDepth1 ? 8 : 4) ? std::to_string(static_cast<int>(r)) : "";
  return true;
}

}  // namespace FXReverbX
