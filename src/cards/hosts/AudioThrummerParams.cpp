// The sixteen-channel card's parameters: layout, declarations and placement,
// what a change does, the value texts, the controller map and the panels.
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "cards/hosts/AudioThrummerCard.h"
#include "plugin/ParamRow.h"

namespace {

// Two slightly different thousandths. The single-precision one is a little above 0.001, so 1000
// times it lands just over 1.0; the exact one serves only the filter bandwidth here. Exchanging
// them shifts the resulting values by a tiny amount.
constexpr double kMilliSingle = static_cast<double>(0.001f);
constexpr double kMilli = 0.001;

using K = TParamKind;
using T = TInstrAudioThrummer1;
// By TInstrAudioThrummer1::TChannelParam; Name is the suffix after "Ch<n>".
const TParamRow kChannelRows[T::kChannelParams] = {
    {.Index = T::kChVol, .Name = "Vol", .Kind = K::FaderGain, .Min = -1502, .Max = 1502, .Default = 1000},
    {.Index = T::kChPan, .Name = "Pan", .Kind = K::Number, .Min = 0, .Max = 1000, .Default = 500},
    {.Index = T::kChFltOn, .Name = "Flt1 On", .Kind = K::OnOff, .Min = 0, .Max = 1, .Default = 0},
    {.Index = T::kChFltType, .Name = "Flt1 Type", .Description = "Filter type", .Kind = K::FilterType, .Min = 0,
     .Max = 50, .Default = 0, .Randomisable = true},
    {.Index = T::kChFltCutoff, .Name = "Flt1 C", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 900,
     .Randomisable = true},
    {.Index = T::kChFltQ, .Name = "Flt1 Q", .Description = "Filter Resonance or Q", .Kind = K::Normalised, .Min = 1,
     .Max = 1000, .Default = 1, .Randomisable = true},
    {.Index = T::kChFltBandwidth, .Name = "Flt1 B", .Description = "Filter Bandwidth - for bandpass and notch filters",
     .Kind = K::Normalised, .Min = 1, .Max = 1000, .Default = 1, .Randomisable = true},
    {.Index = T::kChPitchMode, .Name = "PitchShift Mode", .Kind = K::OnOff, .Min = 0, .Max = 16, .Default = 0},
    {.Index = T::kChPitchSpeed, .Name = "PitchShift ShiftFrq", .Kind = K::Thousandths, .Min = 0, .Max = 1000,
     .Default = 400},
    {.Index = T::kChPitchCoarse, .Name = "PitchShift Coarse", .Kind = K::Number, .Min = -48, .Max = 48, .Default = 0},
    {.Index = T::kChPitchFine, .Name = "PitchShift Fine", .Kind = K::Thousandths, .Min = -1000, .Max = 1000,
     .Default = 0},
    {.Index = T::kChOutput, .Name = "OutputIndex", .Kind = K::Number, .Min = 0, .Max = 15, .Default = 0},
    {.Index = T::kChReverb, .Name = "ReverbAmt", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 0},
    {.Index = T::kChChorus, .Name = "ChorusAmt", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 0},
    {.Index = T::kChDelay, .Name = "DelayAmt", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 0},
    {.Index = T::kChDist, .Name = "DistAmt", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 0},
    {.Index = T::kChPhaser, .Name = "PhaserAmt", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 0},
    {.Index = T::kChXFilter, .Name = "XFilterAmt", .Kind = K::Normalised, .Min = 0, .Max = 1000, .Default = 0},
};

// The rows must stay in index order without gaps, because kGlobalCodes is sized by this table and
// looked up with index - kGlobalCutoff. Parameter 345, the delay level, gives entry 6, which is
// kCodeDelaySend.
const TParamRow kGlobalRows[] = {
    {.Index = T::kGlobalCutoff, .Name = "GlobalCutoff", .Description = "Adjust cutoff for all channels",
     .Kind = K::FaderGain, .Min = 0, .Max = 2000, .Default = 1000},
    {.Index = T::kGlobalQ, .Name = "GlobalQ", .Description = "Adjust Q for all channels", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
    {.Index = T::kChanFXMode, .Name = "ChanFXMode", .Kind = K::Number, .Min = 0, .Max = 16, .Default = 0},
    {.Index = T::kReverbLevel, .Name = "ReverbLevel", .Description = "Global Reverb adjustment", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
    {.Index = T::kChorusLevel, .Name = "ChorusLevel", .Description = "Global Chorus adjustment", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
    {.Index = T::kPhaserLevel, .Name = "PhaserLevel", .Description = "Global Phaser adjustment", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
    {.Index = T::kDelayLevel, .Name = "DelayLevel", .Description = "Global Delay adjustment", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
    {.Index = T::kDistLevel, .Name = "DistLevel", .Description = "Global Distortion adjustment", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
    {.Index = T::kXFilterLevel, .Name = "XFilterLevel", .Description = "Global XFilter adjustment", .Kind = K::Bipolar,
     .Min = -1000, .Max = 1000, .Default = 0},
};
// The controller code each global row applies to every channel; 0 none.
constexpr int kGlobalCodes[std::size(kGlobalRows)] = {
    T::kCodeCutoff,    T::kCodeQ,         0, T::kCodeReverbSend, T::kCodeChorusSend, T::kCodePhaserSend,
    T::kCodeDelaySend, T::kCodeDistSend, T::kCodeXFilterSend};

// The controller code of a channel's send amount k (kChReverb..kChXFilter).
constexpr int kSendCodes[6] = {T::kCodeReverbSend, T::kCodeChorusSend,  T::kCodeDelaySend,
                               T::kCodeDistSend,   T::kCodePhaserSend, T::kCodeXFilterSend};

}  // namespace

// The UsesEffectChain test makes a repeated call harmless to the slot map. Slot 0 lands on
// parameter 24 and later slots follow on, except that kSlotDistVolTrackAmount goes to 636 and the
// slot after it to 637, behind the last channel's block.
void TInstrAudioThrummer1::PrepareInitialize() {
  if (!UsesEffectChain) {
    UsesEffectChain = true;
    for (int32_t s = 0; s < kChainSlotCount; ++s)
      // The two slots added last sit after the channels.
      ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(
          s < kSlotDistVolTrackAmount ? kFirstChainParam + s : kLateChainFirst + s - kSlotDistVolTrackAmount);
    RegisterShortNames();
  }
}

void TInstrAudioThrummer1::DeclareParams() {
  TAudioChannelBase::DeclareParams();
  // Without the highest index, 637, only the base's parameters are declared. Past this test every
  // index used below has a descriptor.
  if (!IsParamIndex(kParamTotal - 1)) return;
  DeclareParamRows(*this, kGlobalRows);
  // The left column 6 pixels further in than stored, so "Chan FX Mode",
  // drawn left of its box, stays inside the panel.
  constexpr int32_t kLeft = 80;
  PlaceControl(Descriptor(kChanFXMode), 25, PanelFxMain, kLeft, 6, 0, "Chan FX Mode", 34);
  PlaceControl(Descriptor(kGlobalCutoff), 23, PanelFxMain, kLeft, 21, 0, "Global Cutoff", 34);
  PlaceControl(Descriptor(kGlobalQ), 23, PanelFxMain, kLeft, 36, 0, "Global Q", 34);
  // In the order of the parameters from kReverbLevel on, which the loop relies on: k = 3 is
  // kDelayLevel, placed at top 51. A channel's own sends are numbered in another order, with
  // phaser after distortion.
  static const char* const kPlus[6] = {"Reverb++", "Chorus++", "Phaser++", "Delay++", "Dist++", "XFilter++"};
  for (int k = 0; k < 6; ++k)
    PlaceControl(Descriptor(kReverbLevel + k), 23, PanelFxMain, kLeft + 128, 6 + 15 * k, 0, kPlus[k], 34);

  for (int c = 0; c < kChannelCount; ++c) {
    const std::string prefix = "Ch" + std::to_string(c + 1);
    // Every channel declares the same table under its own prefix, so the third channel's filter
    // switch is called "Ch3Flt1 On".
    for (const TParamRow& r : kChannelRows) {
      const std::string name = prefix + r.Name;
      // A copy, so the shared table keeps its relative indexes. For c = 2, kChPan becomes 348 + 18
      // * 2 + 1 = 385.
      TParamRow row = r;
      row.Index = ChannelParam(c, r.Index);
      // The composed name is a local string that ends with this pass, so the row has to be
      // declared within it.
      row.Name = name.c_str();
      DeclareParamRow(Descriptor(row.Index), row);
    }
    // These panel numbers are worked out, not looked up, and hold only while ArrangeEditor adds
    // its panels in the matching order.
    const int32_t ch = PanelChannel(c), flt = PanelChanFilter(c), pitch = PanelChanPitch(c);
    // Takes top before left, the reverse of PlaceControl, and the field before the caption. The
    // "Vol" call with 46, 8 therefore puts the control at left 8, top 46.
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

// The base sees every change first. Indexes below 339 and the two late chain slots from 636 end
// there; what remains is split into the global rows and the channel blocks.
void TInstrAudioThrummer1::CtrlChanged(int32_t index) {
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
    // The stored value is already new here, so each channel's mix is worked out again from it.
    // ChanFXMode has code 0 and needs no such pass, since ProcessAudio and ProcessEffectChain read
    // the mode themselves.
    if (const int code = kGlobalCodes[g])
      for (int c = 0; c < kChannelCount; ++c) ApplyChannelController(c, code);
    return;
  }
  // Index 400 is 52 past the first channel parameter, which gives c = 2 and k = 16, the phaser
  // send of the channel named "Ch3".
  const int c = (index - kFirstChannelParam) / kChannelParams;
  const int k = (index - kFirstChannelParam) % kChannelParams;
  TChannelState& s = Channels[static_cast<size_t>(c)];
  switch (k) {
    case kChVol:
      s.Level = static_cast<float>(FaderToGain(v * kMilliSingle));
      // Code 7 is volume, and code 10 below is pan. Both have the base recompute the channel's
      // gains, so they are applied after the new setting is stored.
      ApplyChannelController(c, 7);
      break;
    case kChPan:
      s.Pan = static_cast<float>(v * kMilliSingle);
      ApplyChannelController(c, 10);
      break;
    case kChFltOn: s.FilterOn = v >= 1; break;
    case kChFltType:
      // Nothing is done when both filters already have the type, so setting the same value again
      // does not build them anew.
      if (SameFilterType(*s.FilterLeft, *s.FilterRight, v)) break;
      // On the audio thread the change is handed over under this parameter's index, and both
      // filters keep their present type for now. Elsewhere the pair is changed at once, left and
      // right together.
      if (!DeferTypeChange(index)) {
        s.FilterLeft->SetFilterType(v);
        s.FilterRight->SetFilterType(v);
      }
      break;
    case kChFltCutoff: {
      // Squaring gives the lower frequencies more of the knob's travel: 500 comes to about 5500
      // and the default 900 to about 17820. The result is only the channel's setting; controller
      // and global factor are applied in ApplyChannelController.
      const double x = v * kMilliSingle;
      s.Cutoff = static_cast<float>(x * x * 22000);
      ApplyChannelController(c, kCodeCutoff);
      break;
    }
    case kChFltQ:
      s.Q = static_cast<float>(v * kMilliSingle);
      ApplyChannelController(c, kCodeQ);
      break;
    // Bandwidth follows neither a controller nor a global parameter, so it goes straight to the
    // filters.
    case kChFltBandwidth: SetFilterValue(*s.FilterLeft, *s.FilterRight, kSetBandwidth, v * kMilli); break;
    case kChPitchMode: s.PitchMode = v; break;
    // Any of the three sets the whole bend again, because ApplyChannelBend reads them all from the
    // parameters.
    case kChPitchSpeed: case kChPitchCoarse: case kChPitchFine: ApplyChannelBend(c); break;
    // The parameter runs to 15 but there are six ports, so 6 and above are stored as 0, the main
    // output.
    case kChOutput: s.OutputIndex = v >= 0 && v < kOutputPorts ? v : 0; break;
    // Left for the six sends, k = 12 to 17. Their order must match TChannelSend and kSendCodes:
    // kChDelay gives 2, which is kSendDelay and kCodeDelaySend. A channel parameter added without
    // its own case would end up here with a wrong array index.
    default:
      s.SendAmount[static_cast<size_t>(k - kChReverb)] = static_cast<float>(v * kMilliSingle);
      ApplyChannelController(c, kSendCodes[k - kChReverb]);
      break;
  }
}

// Resolves the parameter only to pick out the few with texts of their own; all others go to the
// base with the original arguments. A number that resolves to nothing shows "---".
std::string TInstrAudioThrummer1::ParamDisplay(int32_t type, int32_t number, double value) const {
  int32_t index = -1;
  double v = 0.0;
  if (!LookupControllerParam(type, number, value, index, v)) return "---";
  const long r = std::lround(v);
  // Modes from 3 up act like 2 in the audio code but have an empty text.
  if (index == kChanFXMode) return r == 0 ? "None" : r == 1 ? "Global" : r == 2 ? "PerChan" : "";
  if (index >= kFirstChannelParam && index < kLateChainFirst) {
    const int k = (index - kFirstChannelParam) % kChannelParams;
    if (k == kChPitchMode) return r == 0 ? "Off" : r == 1 ? "On" : "";
    // Output r covers the stereo pair 2r + 1 and 2r + 2, so 0 reads "1+2" and 5 reads "11+12".
    // Higher values show nothing.
    if (k == kChOutput)
      return r >= 0 && r <= 5 ? std::to_string(2 * r + 1) + "+" + std::to_string(2 * r + 2) : std::string();
  }
  return TAudioChannelBase::ParamDisplay(type, number, value);
}

void TInstrAudioThrummer1::InitControllerMap(TParamCtrlMap& map) {
  TAudioChannelBase::InitControllerMap(map);
  // The delay, distortion and XFilter send codes, each mapped to itself as an internal target,
  // which is the number ApplyChannelController switches on.
  for (int cc : {88, 89, 90}) map.AddMapping(ctrlkind::kCC, kTargetInternal, cc, cc);
  // Done after the base has filled the map, so that its mappings for 72 and 73 do not remain.
  map.ClearMappings(ctrlkind::kCC, 72);
  map.ClearMappings(ctrlkind::kCC, 73);
  static const std::pair<int, const char*> kLabels[] = {
      {74, "Cutoff"}, {77, "Q"}, {89, "DistLevel"}, {88, "DelayLevel"}, {90, "XFilterLevel"}};
  // A controller without a mapping is passed over and gets no label.
  for (const auto& [cc, label] : kLabels)
    if (TCCMapping* m = map.GetMappings(ctrlkind::kCC, cc)) m->Label = label;
  // Nine parameters per channel ask for 144 numbers in all; volume, pan, filter type and the sends
  // are left out. Numbers are given out in loop order, so inserting or moving an entry changes the
  // number of every one after it.
  for (int c = 0; c < kChannelCount; ++c)
    for (int k : {kChFltOn, kChFltCutoff, kChFltQ, kChFltBandwidth, kChPitchMode, kChPitchSpeed, kChPitchCoarse,
                  kChPitchFine, kChOutput}) {
      const int32_t number = map.NextFreeNumber(ctrlkind::kNRPN);
      // A negative number means none was free, and the parameter then stays without a mapping.
      if (number >= 0) map.AddMapping(ctrlkind::kNRPN, kTargetParameter, ChannelParam(c, k), number);
    }
}

// ---- panels --------------------------------------------------------------------------------

void TInstrAudioThrummer1::ArrangeEditor(TEffectEditorLayout& layout) {
  // The base's panels and chain pages must exist first, as the numbers from kFirstPairPanel on are
  // counted after them.
  TAudioChannelBase::ArrangeEditor(layout);
  const TEditorPanel main = layout.TitlePanel();
  for (int j = 0; j < 8; ++j) {
    // Each pass adds seven panels: the pair, then channel, "Filter" and "PitchShift" twice.
    // PanelPair, PanelChannel and the two helpers built on it assume exactly this order;
    // PanelChannel(3) is PanelPair(1) + 4.
    const int32_t pair = layout.AddPanel("");
    layout.SetPanelRect(pair, main.Left + 2, main.Bottom() + PanelTopGap + 1, main.Width - 4, 204);
    // Read after the rectangle is set, because both channels are placed from it. They start 2 and
    // 102 below its top and are 98 high, so the second ends at 200 of the 204.
    const TEditorPanel p = layout.Panel(pair);
    for (int i = 0; i < 2; ++i) {
      const int c = 2 * j + i;
      const int32_t ch = layout.AddPanel("Channel" + std::to_string(c + 1), pair);
      layout.SetPanelRect(ch, p.Left, p.Top + (i == 0 ? 2 : 102), p.Width, 98);
      const TEditorPanel chp = layout.Panel(ch);
      // The first 308 of the width stay free for the channel's own controls. The filter panel then
      // ends at 542, and the shifter panel runs from 544 to 744.
      layout.SetPanelRect(layout.AddPanel("Filter", ch), chp.Left + 308, chp.Top + 2, 234, 94);
      layout.SetPanelRect(layout.AddPanel("PitchShift", ch), chp.Left + 308 + 234 + 2, chp.Top + 2, 200, 94);
    }
  }
  // "Main" shows the strip, "Ch1+2" .. "Ch15+16" the pairs, in the row under the title.
  const int32_t top = main.Bottom() + 2;
  layout.PageButtons.push_back({"Main", kPairPageGroup, 0, PanelAudioChannel, 2, top});
  // Pair j is page j + 1, as page 0 is the strip; the SetPanelPage calls below must use the same
  // numbers. The buttons start at 61 and step by 59, which puts "Ch15+16" at 474.
  for (int j = 0; j < 8; ++j)
    layout.PageButtons.push_back({"Ch" + std::to_string(2 * j + 1) + "+" + std::to_string(2 * j + 2), kPairPageGroup,
                                  j + 1, PanelPair(j), 61 + 59 * j, top});
  layout.SetPanelPage(PanelAudioChannel, kPairPageGroup, 0);
  for (int j = 0; j < 8; ++j) layout.SetPanelPage(PanelPair(j), kPairPageGroup, j + 1);
  // The region the row switches: the strip and the pairs.
  const TEditorPanel ac = layout.Panel(PanelAudioChannel);
  layout.Areas.push_back({kPairPageGroup, ac.Left, ac.Top, ac.Right(), ac.Bottom()});
  // Removes the caption the base gave this panel, whose first controls DeclareParams places only 6
  // below the top.
  layout.Panels[static_cast<size_t>(PanelFxMain)].Caption.clear();
}
