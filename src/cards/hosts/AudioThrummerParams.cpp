// The sixteen-channel card's parameters: layout, declarations and placement,
// what a change does, the value texts, the controller map and the panels.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "cards/hosts/AudioThrummerCard.h"

namespace {

constexpr double kMilliSingle = static_cast<double>(0.001f);
constexpr double kMilli = 0.001;

struct TChannelRow {
  const char* Suffix;
  int16_t Kind;
  int32_t Min, Max, Default;
  uint8_t Flags;
  const char* Description;
};
// By TAudioThrummer::TChannelParam.
const TChannelRow kChannelRows[TAudioThrummer::kChannelParams] = {
    {"Vol", 75, -1502, 1502, 1000, 0, ""},
    {"Pan", 8, 0, 1000, 500, 0, ""},
    {"Flt1 On", 11, 0, 1, 0, 0, ""},
    {"Flt1 Type", 39, 0, 50, 0, 1, "Filter type"},
    {"Flt1 C", 59, 0, 1000, 900, 1, ""},
    {"Flt1 Q", 59, 1, 1000, 1, 1, "Filter Resonance or Q"},
    {"Flt1 B", 59, 1, 1000, 1, 1, "Filter Bandwidth - for bandpass and notch filters"},
    {"PitchShift Mode", 11, 0, 16, 0, 0, ""},
    {"PitchShift ShiftFrq", 83, 0, 1000, 400, 0, ""},
    {"PitchShift Coarse", 8, -48, 48, 0, 0, ""},
    {"PitchShift Fine", 83, -1000, 1000, 0, 0, ""},
    {"OutputIndex", 8, 0, 15, 0, 0, ""},
    {"ReverbAmt", 59, 0, 1000, 0, 0, ""},
    {"ChorusAmt", 59, 0, 1000, 0, 0, ""},
    {"DelayAmt", 59, 0, 1000, 0, 0, ""},
    {"DistAmt", 59, 0, 1000, 0, 0, ""},
    {"PhaserAmt", 59, 0, 1000, 0, 0, ""},
    {"XFilterAmt", 59, 0, 1000, 0, 0, ""},
};

struct TGlobalRow {
  const char* Name;
  int16_t Kind;
  int32_t Min, Max, Default;
  const char* Description;
  int Code;  // the controller code applied to every channel; 0 none
};
const TGlobalRow kGlobalRows[9] = {
    {"GlobalCutoff", 75, 0, 2000, 1000, "Adjust cutoff for all channels", 74},
    {"GlobalQ", 60, -1000, 1000, 0, "Adjust Q for all channels", 77},
    {"ChanFXMode", 8, 0, 16, 0, "", 0},
    {"ReverbLevel", 60, -1000, 1000, 0, "Global Reverb adjustment", 91},
    {"ChorusLevel", 60, -1000, 1000, 0, "Global Chorus adjustment", 93},
    {"PhaserLevel", 60, -1000, 1000, 0, "Global Phaser adjustment", 95},
    {"DelayLevel", 60, -1000, 1000, 0, "Global Delay adjustment", 88},
    {"DistLevel", 60, -1000, 1000, 0, "Global Distortion adjustment", 89},
    {"XFilterLevel", 60, -1000, 1000, 0, "Global XFilter adjustment", 90},
};

// The controller code of a channel's send amount k (kChReverb..kChXFilter).
constexpr int kSendCodes[6] = {91, 93, 88, 89, 95, 90};

}  // namespace

void TAudioThrummer::PrepareInitialize() {
  if (!UsesEffectChain) {
    UsesEffectChain = true;
    for (int32_t s = 0; s < kChainSlotCount; ++s)
      ChainSlotMap[static_cast<size_t>(s)] =
          static_cast<int16_t>(s < 315 ? kFirstChainParam + s : kLateChainFirst + s - 315);
    RegisterShortNames();
  }
}

void TAudioThrummer::DeclareParams() {
  TAudioChannelBase::DeclareParams();
  if (!IsParamIndex(kParamTotal - 1)) return;
  for (int g = 0; g < 9; ++g) {
    const TGlobalRow& r = kGlobalRows[g];
    DeclareParam(r.Kind, Descriptor(kGlobalCutoff + g), r.Name, 0, r.Default, r.Min, r.Max, r.Description);
  }
  // The left column 6 pixels further in than stored, so "Chan FX Mode",
  // drawn left of its box, stays inside the panel.
  constexpr int32_t kLeft = 80;
  PlaceControl(Descriptor(kChanFXMode), 25, PanelFxMain, kLeft, 6, 0, "Chan FX Mode", 34);
  PlaceControl(Descriptor(kGlobalCutoff), 23, PanelFxMain, kLeft, 21, 0, "Global Cutoff", 34);
  PlaceControl(Descriptor(kGlobalQ), 23, PanelFxMain, kLeft, 36, 0, "Global Q", 34);
  static const char* const kPlus[6] = {"Reverb++", "Chorus++", "Phaser++", "Delay++", "Dist++", "XFilter++"};
  for (int k = 0; k < 6; ++k)
    PlaceControl(Descriptor(kReverbLevel + k), 23, PanelFxMain, kLeft + 128, 6 + 15 * k, 0, kPlus[k], 34);

  for (int c = 0; c < kChannelCount; ++c) {
    const std::string prefix = "Ch" + std::to_string(c + 1);
    for (int k = 0; k < kChannelParams; ++k) {
      const TChannelRow& r = kChannelRows[k];
      DeclareParam(r.Kind, Descriptor(ChannelParam(c, k)), prefix + r.Suffix, r.Flags, r.Default, r.Min, r.Max,
                   r.Description);
    }
    const int32_t ch = PanelChannel(c), flt = PanelChanFilter(c), pitch = PanelChanPitch(c);
    auto place = [&](int k, int kind, int32_t panel, const char* caption, int top, int left, int field, int width) {
      PlaceControl(Descriptor(ChannelParam(c, k)), kind, panel, left, top, field, caption,
                   static_cast<uint32_t>(width));
    };
    place(kChOutput, 25, ch, "Output", 4, 106, 1, 34);  // "Output" clear of the panel's title
    place(kChVol, 1, ch, "Vol", 46, 8, 1, 0);
    place(kChPan, 1, ch, "Pan", 46, 54, 1, 0);
    place(kChReverb, 23, ch, "Reverb+", 24, 150, 0, 34);
    place(kChChorus, 23, ch, "Chorus+", 39, 150, 0, 34);
    place(kChPhaser, 23, ch, "Phaser+", 54, 150, 0, 34);
    place(kChDelay, 23, ch, "Delay+", 24, 240, 0, 34);
    place(kChDist, 23, ch, "Dist+", 39, 240, 0, 34);
    place(kChXFilter, 23, ch, "XFilter+", 54, 240, 0, 34);
    place(kChFltOn, 25, flt, "", 4, 54, 1, 34);
    place(kChFltType, 25, flt, "Type", 4, 154, 1, 34);
    place(kChFltCutoff, 1, flt, "C", 46, 22, 1, 0);
    place(kChFltQ, 1, flt, "Q", 46, 68, 1, 0);
    place(kChFltBandwidth, 1, flt, "B", 46, 114, 1, 0);
    place(kChPitchMode, 25, pitch, "Mode", 4, 126, 0, 34);
    place(kChPitchCoarse, 1, pitch, "Coarse", 40, 14, 1, 0);
    place(kChPitchFine, 1, pitch, "Fine", 40, 68, 1, 0);
    place(kChPitchSpeed, 1, pitch, "ShiftSpd", 40, 122, 1, 0);
  }
}

void TAudioThrummer::CtrlChanged(int32_t index) {
  TAudioChannelBase::CtrlChanged(index);
  if (index < kGlobalCutoff || index >= kLateChainFirst) return;
  const int32_t v = GetParamInt(index);
  if (index < kFirstChannelParam) {
    const int g = index - kGlobalCutoff;
    switch (index) {
      case kGlobalCutoff: GlobalCutoff = FaderToGain(v * kMilliSingle); break;
      case kGlobalQ: GlobalQ = v * kMilliSingle; break;
      case kChanFXMode: ChanFXMode = static_cast<uint8_t>(v); break;
      case kReverbLevel: ReverbLevel = v * kMilliSingle; break;
      case kChorusLevel: ChorusLevel = v * kMilliSingle; break;
      case kPhaserLevel: PhaserLevel = v * kMilliSingle; break;
      case kDelayLevel: DelayLevel = v * kMilliSingle; break;
      case kDistLevel: DistLevel = v * kMilliSingle; break;
      default: XFilterLevel = v * kMilliSingle; break;
    }
    if (const int code = kGlobalRows[g].Code)
      for (int c = 0; c < kChannelCount; ++c) ApplyChannelController(c, code);
    return;
  }
  const int c = (index - kFirstChannelParam) / kChannelParams;
  const int k = (index - kFirstChannelParam) % kChannelParams;
  TChannelState& s = Channels[static_cast<size_t>(c)];
  switch (k) {
    case kChVol:
      s.Level = static_cast<float>(FaderToGain(v * kMilliSingle));
      ApplyChannelController(c, 7);
      break;
    case kChPan:
      s.Pan = static_cast<float>(v * kMilliSingle);
      ApplyChannelController(c, 10);
      break;
    case kChFltOn: s.FilterOn = v >= 1; break;
    case kChFltType:
      if (SameFilterType(*s.FilterLeft, *s.FilterRight, v)) break;
      if (!DeferTypeChange(index)) {
        s.FilterLeft->SetFilterType(v);
        s.FilterRight->SetFilterType(v);
      }
      break;
    case kChFltCutoff: {
      const double x = v * kMilliSingle;
      s.Cutoff = static_cast<float>(x * x * 22000);
      ApplyChannelController(c, 74);
      break;
    }
    case kChFltQ:
      s.Q = static_cast<float>(v * kMilliSingle);
      ApplyChannelController(c, 77);
      break;
    case kChFltBandwidth: SetFilterValue(*s.FilterLeft, *s.FilterRight, kSetBandwidth, v * kMilli); break;
    case kChPitchMode: s.PitchMode = v; break;
    case kChPitchSpeed: case kChPitchCoarse: case kChPitchFine: ApplyChannelBend(c); break;
    case kChOutput: s.OutputIndex = v >= 0 && v < kOutputPorts ? v : 0; break;
    default:
      s.SendAmount[static_cast<size_t>(k - kChReverb)] = static_cast<float>(v * kMilliSingle);
      ApplyChannelController(c, kSendCodes[k - kChReverb]);
      break;
  }
}

std::string TAudioThrummer::ParamDisplay(int32_t type, int32_t number, double value) const {
  int32_t index = -1;
  double v = 0.0;
  if (!LookupControllerParam(type, number, value, index, v)) return "---";
  const long r = std::lround(v);
  if (index == kChanFXMode) return r == 0 ? "None" : r == 1 ? "Global" : r == 2 ? "PerChan" : "";
  if (index >= kFirstChannelParam && index < kLateChainFirst) {
    const int k = (index - kFirstChannelParam) % kChannelParams;
    if (k == kChPitchMode) return r == 0 ? "Off" : r == 1 ? "On" : "";
    if (k == kChOutput)
      return r >= 0 && r <= 5 ? std::to_string(2 * r + 1) + "+" + std::to_string(2 * r + 2) : std::string();
  }
  return TAudioChannelBase::ParamDisplay(type, number, value);
}

void TAudioThrummer::InitControllerMap(TParamCtrlMap& map) {
  TAudioChannelBase::InitControllerMap(map);
  for (int cc : {88, 89, 90}) map.AddMapping(ctrlkind::kCC, kTargetInternal, cc, cc);
  map.ClearMappings(ctrlkind::kCC, 72);
  map.ClearMappings(ctrlkind::kCC, 73);
  static const std::pair<int, const char*> kLabels[] = {
      {74, "Cutoff"}, {77, "Q"}, {89, "DistLevel"}, {88, "DelayLevel"}, {90, "XFilterLevel"}};
  for (const auto& [cc, label] : kLabels)
    if (TCCMapping* m = map.GetMappings(ctrlkind::kCC, cc)) m->Label = label;
  for (int c = 0; c < kChannelCount; ++c)
    for (int k : {kChFltOn, kChFltCutoff, kChFltQ, kChFltBandwidth, kChPitchMode, kChPitchSpeed, kChPitchCoarse,
                  kChPitchFine, kChOutput}) {
      const int32_t number = map.NextFreeNumber(ctrlkind::kNRPN);
      if (number >= 0) map.AddMapping(ctrlkind::kNRPN, kTargetParameter, ChannelParam(c, k), number);
    }
}

// ---- panels --------------------------------------------------------------------------------

void TAudioThrummer::ArrangeEditor(TEffectEditorLayout& layout) {
  TAudioChannelBase::ArrangeEditor(layout);
  const TEditorPanel main = layout.TitlePanel();
  for (int j = 0; j < 8; ++j) {
    const int32_t pair = layout.AddPanel("");
    layout.SetPanelRect(pair, main.Left + 2, main.Bottom() + PanelTopGap + 1, main.Width - 4, 204);
    const TEditorPanel p = layout.Panel(pair);
    for (int i = 0; i < 2; ++i) {
      const int c = 2 * j + i;
      const int32_t ch = layout.AddPanel("Channel" + std::to_string(c + 1), pair);
      layout.SetPanelRect(ch, p.Left, p.Top + (i == 0 ? 2 : 102), p.Width, 98);
      const TEditorPanel chp = layout.Panel(ch);
      layout.SetPanelRect(layout.AddPanel("Filter", ch), chp.Left + 308, chp.Top + 2, 234, 94);
      layout.SetPanelRect(layout.AddPanel("PitchShift", ch), chp.Left + 308 + 234 + 2, chp.Top + 2, 200, 94);
    }
  }
  // "Main" shows the strip, "Ch1+2" .. "Ch15+16" the pairs, in the row under the title.
  const int32_t top = main.Bottom() + 2;
  layout.PageButtons.push_back({"Main", kPairPageGroup, 0, PanelAudioChannel, 2, top});
  for (int j = 0; j < 8; ++j)
    layout.PageButtons.push_back({"Ch" + std::to_string(2 * j + 1) + "+" + std::to_string(2 * j + 2), kPairPageGroup,
                                  j + 1, PanelPair(j), 61 + 59 * j, top});
  layout.SetPanelPage(PanelAudioChannel, kPairPageGroup, 0);
  for (int j = 0; j < 8; ++j) layout.SetPanelPage(PanelPair(j), kPairPageGroup, j + 1);
  // The region the row switches: the strip and the pairs.
  const TEditorPanel ac = layout.Panel(PanelAudioChannel);
  layout.Areas.push_back({kPairPageGroup, ac.Left, ac.Top, ac.Right(), ac.Bottom()});
  layout.Panels[static_cast<size_t>(PanelFxMain)].Caption.clear();
}
