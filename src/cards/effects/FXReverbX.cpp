#include "cards/effects/FXReverbX.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/RealTime.h"
#include "engine/AudioLock.h"

namespace FXReverbX {

TReverbX::TReverbX() {
  auto block = std::make_unique<TDSPReverbX>();
  Reverb = block.get();
  AdoptEffect(std::move(block));
}

TReverbX::~TReverbX() = default;

void TReverbX::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      {kTime, "Reverb Time", "Time", 59, 0, 1270, 1000, 0, 1, p, 90, 48, "Time", 0},
      {kDamp, "Reverb Damp", "Damping of high frequencies for reverb loop.", 59, 0, 1270, 800, 0, 1, p, 258, 48,
       "Damp", 0},
      {kPreDelay, "Reverb Delay", "A pre-delay for the reverb input signal.", 59, 0, 1270, 50, 0, 1, p, 146, 48, "Dly",
       0},
      {kFeedback, "Reverb Feedback", "The feedback for the reverb delay.", 60, -1000, 1000, 500, 0, 1, p, 314, 48,
       "FBK", 0},
      {kMode, "Reverb Mode", "Type of reverb.", 65, 0, 64, 0, 0, 25, p, 86, 2, "Type", 34},
      {kSize, "Reverb Size", "Size", 59, 0, 1270, 1000, 0, 1, p, 202, 48, "Size", 0},
      {kWet, "Reverb Wet Gain", "Reverb gain amount", 75, -1502, 1502, 1000, 0, 23, p, 266, 2, "Wet", 34},
      {kPan, "Reverb Pan", "Pan for reverb", 59, 0, 200, 100, 0, 23, p, 446, 2, "Pan", 34},
      {kMix, "Reverb Mix", "Dry Wet Balance", 59, 0, 200, 100, 0, 23, p, 176, 2, "Mix", 34},
      {kInvL, "Reverb InvL", "Invert left channel", 11, 0, 1, 0, 0, 25, p, 626, 2, "InvL", 34},
      {kInvR, "Reverb InvR", "Invert right channel", 11, 0, 1, 0, 0, 25, p, 536, 2, "InvR", 34},
      {kFilter1On, "Reverb Filter1 Power", "Power switch for reverb filter1.", 11, 0, 1, 0, 0, 25, p, 396, 36, "FLT1",
       0},
      {kFilter1Type, "Reverb Filter1 Type", "Type of filter. LP,HP etc...", 39, 0, 50, 0, 1, 25, p, 396, 54, "", 36},
      {kFilter1Cutoff, "Reverb Filter1 Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 1, 23, p, 396, 72, "C", 36},
      {kFilter1Q, "Reverb Filter1 Q", "Filter Resonance or Q", 59, 1, 1000, 1, 1, 23, p, 396, 90, "Q", 36},
      {kFilter1Band, "Reverb Filter1 Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1,
       1, 23, p, 396, 108, "B", 36},
      {kFilter2On, "Reverb Filter2 Power", "Power switch for second reverb filter.", 11, 0, 1, 0, 0, 25, p, 476, 36,
       "FLT2", 0},
      {kFilter2Type, "Reverb Filter2 Type", "Filter type", 39, 0, 50, 0, 1, 25, p, 476, 54, "", 36},
      {kFilter2Cutoff, "Reverb Filter2 Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 1, 23, p, 476, 72, "C", 36},
      {kFilter2Q, "Reverb Filter2 Q", "Filter Resonance or Q", 59, 1, 1000, 1, 1, 23, p, 476, 90, "Q", 36},
      {kFilter2Band, "Reverb Filter2 Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1,
       1, 23, p, 476, 108, "B", 36},
      {kDry, "Reverb Dry Gain", "Reverb dry gain amount", 75, -1502, 1502, 1000, 0, 23, p, 356, 2, "Dry", 34},
      {kInputAmount, "Reverb In Amt", "Input amount of effect", 75, 0, 1502, 1000, 0, 23, p, 120, 126, "Input Vol",
       36},
      {kDepth1, "Reverb Depth 1", "Depth of reverb", 8, 0, 128, 8, 0, 25, p, 250, 126, "Depth 1", 36},
      {kDepth2, "Reverb Depth 2", "Depth of reverb", 8, 0, 128, 4, 0, 25, p, 380, 126, "Depth 2", 36},
  };
  DeclareParamRows(rows, std::size(rows));
  // The decay knobs are drawn in the second style.
  for (int32_t i : {kTime, kDamp, kPreDelay, kFeedback, kSize})
    if (IsParamIndex(i)) Descriptor(i).StyleIndex = 2;
  LoadDefaults();
}

void TReverbX::ApplyMode(int32_t index) {
  if (IsRealTimeThread()) {
    (index == kMode ? ModePending_ : SizePending_).store(true);
    RequestRebuild();
    return;
  }
  TAudioLockGuard lock;
  if (index == kMode)
    Reverb->SetMode(static_cast<uint8_t>(std::clamp(GetParamInt(kMode), 0, 255)));
  else
    Reverb->SetSize(GetParamValue(kSize) * 0.1);
}

void TReverbX::ApplyFilterType(TDSPMultiFilter& filter, int32_t index) {
  if (IsRealTimeThread()) {
    if (static_cast<double>(GetParamInt(index)) == filter.FilterTypeValue) return;
    (index == kFilter1Type ? Type1Pending_ : Type2Pending_).store(true);
    RequestRebuild();
    return;
  }
  filter.SetFilterType(GetParamInt(index));
}

void TReverbX::RebuildOffThread() {
  if (ModePending_.exchange(false)) ApplyMode(kMode);
  if (SizePending_.exchange(false)) ApplyMode(kSize);
  if (Type1Pending_.exchange(false)) ApplyFilterType(*Reverb->Filter1, kFilter1Type);
  if (Type2Pending_.exchange(false)) ApplyFilterType(*Reverb->Filter2, kFilter2Type);
}

void TReverbX::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  TDSPReverbX& r = *Reverb;
  const double value = GetParamValue(index);
  auto filter = [&r](int32_t i) -> TDSPCustomFilter* {
    return (i < kFilter2On ? r.Filter1 : r.Filter2)->GetFilter();
  };
  switch (index) {
    case kTime: r.SetTime(value * 0.1); break;
    case kDamp: r.SetDamp(value * 0.1); break;
    case kPreDelay: r.SetPreDelay(value * 0.1); break;
    case kFeedback: r.SetFeedback(value * 0.001); break;
    case kMode: case kSize: ApplyMode(index); break;
    case kWet: r.SetWetGain(Fader(kWet)); break;
    case kPan: r.SetPan(value * 0.005); break;
    case kMix: r.SetMix(value * 0.005); break;
    case kInvL: r.SetInvertLeft(On(kInvL)); break;
    case kInvR: r.SetInvertRight(On(kInvR)); break;
    case kFilter1On: r.SetFilter1On(On(kFilter1On)); break;
    case kFilter2On: r.SetFilter2On(On(kFilter2On)); break;
    case kFilter1Type: ApplyFilterType(*r.Filter1, kFilter1Type); break;
    case kFilter2Type: ApplyFilterType(*r.Filter2, kFilter2Type); break;
    case kFilter1Cutoff: case kFilter2Cutoff:
      if (TDSPCustomFilter* f = filter(index)) f->SetCutoff(value);
      break;
    case kFilter1Q: case kFilter2Q:
      if (TDSPCustomFilter* f = filter(index)) f->SetResonance(value * 0.001);
      break;
    case kFilter1Band: case kFilter2Band:
      if (TDSPCustomFilter* f = filter(index)) f->SetBandwidth(value * 0.001);
      break;
    case kDry: r.SetDryGain(Fader(kDry)); break;
    case kInputAmount: r.SetInputAmount(FaderToGain(GetParamInt(kInputAmount) * 0.001)); break;
    case kDepth1: r.SetDepth1(static_cast<uint8_t>(std::clamp(GetParamInt(kDepth1), 0, 255))); break;
    case kDepth2: r.SetDepth2(static_cast<uint8_t>(std::clamp(GetParamInt(kDepth2), 0, 255))); break;
    default: break;
  }
}

bool TReverbX::GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const {
  int32_t index = -1;
  double v = 0.0;
  if (!LookupControllerParam(type, number, value, index, v)) {
    text = "---";
    return true;
  }
  if (index != kDepth1 && index != kDepth2) return TSynthcardFX::GetParamDisplay(type, number, value, text);
  const double r = std::nearbyint(v);
  text = r >= 0 && r <= (index == kDepth1 ? 8 : 4) ? std::to_string(static_cast<int>(r)) : "";
  return true;
}

}  // namespace FXReverbX
