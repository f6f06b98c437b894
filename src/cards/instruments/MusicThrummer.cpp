/*
 * Runs a sampler instrument card with sixteen MIDI channels, each with its own parameter block,
 * editor page and levels for six effect sends. Static tables describe one channel, and
 * DeclareParams and ArrangeEditor repeat it per channel. A parameter edit enters at CtrlChanged,
 * ChannelParamChanged stores it in the channel's record, and for many parameters
 * ChannelControllerChanged then merges it with the current MIDI controller values into the voice
 * parameters. Program changes are written as parameters and take the same route. Name and display
 * updates caused on the real-time thread are posted and finished in OnPost.
 */
#include "cards/instruments/MusicThrummer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "base/MenuModel.h"
#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "base/TextTrim.h"
#include "dsp/FilterTypeIndex.h"
#include "plugin/ParamRow.h"
#include "sampler/SamplerEngine.h"

namespace {

// NaN fails both comparisons and comes back unchanged.
double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

using K = TParamKind;

// Limits and default are in stored units, not in the units the sound code uses: a volume of 500
// becomes 0.5 when ChannelParamChanged divides it by 1000.
struct TChannelParamInfo {
  const char* Suffix;
  TParamKind Kind;
  int32_t Min, Max, Default;
  const char* Caption;  // null: no control
  const char* Description;
};

// The row number is the parameter's offset in its channel's block, so the order must agree with
// the kCh constants and with kChannelPlaces; moving a row here alone would give parameters the
// wrong range and control. The caption's last sign tells how a value is combined: "A*" multiplies
// the attack factor, "S+" is added to the sustain offset.
const TChannelParamInfo kChannelParams[kThrummerChannelParams] = {
    {" Vol", K::Thousandths, 0, 2000, 500, "Volume", ""},
    {" Pan", K::Bipolar, 0, 1000, 500, "Pan", ""},
    {" Bank", K::SamplerBank, 0, 127, 0, "MIDI Bank", ""},
    {" IsPerc", K::OnOff, 0, 1, 0, "Percussion Banks", ""},
    {" Patch", K::SamplerProgram, 0, 127, 0, "MIDI Program", ""},
    {" Crs", K::Number, -60, 60, 0, "Coarse", ""},
    {" Fn", K::Number, -100, 100, 0, "Fine", ""},
    {" VolEnvAtk", K::FaderGain, 0, 2000, 1000, "A*", ""},
    {" VolEnvDcy", K::FaderGain, 0, 2000, 1000, "D*", ""},
    {" VolEnvSus", K::Bipolar, -1000, 1000, 0, "S+", ""},
    {" VolEnvRls", K::FaderGain, 0, 2000, 1000, "R*", ""},
    {" ModEnvAtk", K::FaderGain, 0, 2000, 1000, "A*", ""},
    {" ModEnvDcy", K::FaderGain, 0, 2000, 1000, "D*", ""},
    {" ModEnvSus", K::Bipolar, -1000, 1000, 0, "S+", ""},
    {" ModEnvRls", K::FaderGain, 0, 2000, 1000, "R*", ""},
    {" FltC", K::FaderGain, 0, 2000, 1000, "Cutoff*", ""},
    {" FltQ", K::Bipolar, -1000, 1000, 0, "Q+", ""},
    {" ModFltEnv", K::Bipolar, -1000, 1000, 0, "FltEnv+", ""},
    {" ModFrq", K::FaderGain, 0, 2000, 1000, "Frq*", ""},
    {" ModAmt", K::Bipolar, -1000, 1000, 0, "Mod+", ""},
    {" ModHold", K::FaderGain, 0, 2000, 1000, "Hold", ""},
    {" ModModDepth", K::FaderGain, 0, 1667, 1000, "Depth", "Depth of modulation wheel and modamt"},
    {" ModModPitch", K::FaderGain, -1667, 1667, 900, "ToPitch", "Mod->Pitch"},
    {" ModModPan", K::Bipolar, -1000, 1000, 0, "ToPan", "Mod->Pan"},
    {" ModModVol", K::Bipolar, -1000, 1000, 0, "To Vol", "Mod->Volume"},
    {" ModModCutoff", K::FaderGain, -1667, 1667, 0, "To Cutoff", "Mod->Cutoff"},
    {"Sample+", K::Normalised, 0, 1000, 0, "StartSample+", "Sample Start Offset"},
    {"PortaTime", K::Timecents, -13160, 12000, -13160, "Porta-Time", "Portamento or glide time"},
    {" MaxVoices", K::Number, 0, 120, 0, "MaxVoices", ""},
    {"LegatoOn", K::OnOff, 0, 1, 0, "Legato", ""},
    {"KeyToVolume", K::Bipolar, -1000, 1000, 0, "Key2Vol", ""},
    {"KeyToSpeed", K::Bipolar, -1000, 1000, 0, "Key2Spd", ""},
    {"VelToSpeed", K::Bipolar, -1000, 1000, 0, "Vel2Spd", ""},
    {"ReverbAmt", K::Normalised, 0, 1000, 0, "Reverb+", ""},
    {"ChorusAmt", K::Normalised, 0, 1000, 0, "Chorus+", ""},
    {"DelayAmt", K::Normalised, 0, 1000, 0, "Delay+", ""},
    {"DistAmt", K::Normalised, 0, 1000, 0, "Dist+", ""},
    {"PhaserAmt", K::Normalised, 0, 1000, 0, "Phaser+", ""},
    {"XFilterAmt", K::Normalised, 0, 1000, 0, "XFilter+", ""},
    {" FilterType", K::Number, 0, 255, 0, "Filter Type", ""},
    {" PitchBendRangeCrs", K::Number, 0, 127, 2, nullptr, ""},
    {" PitchBendRangeFine", K::Number, 0, 100, 0, nullptr, ""},
};

// Where channel parameter k sits: on the channel page (0), in "Mod Wheel"
// (1) or in "Modulation Envelope" (2), with its control kind; panel -1: no
// control. The
// channel page's rows (selectors, knobs, send boxes, filter and output) stand
// far enough apart for the captions drawn over them; the Mod Wheel's four
// boxes keep their 18-pixel column with their captions at their left.
struct TChannelPlace {
  int16_t Panel, Kind, Left, Top, Options;
};
constexpr int16_t kSelectorRow = 28, kKnobRow = 54, kSendRow = 98, kOutputRow = 124, kSubKnobRow = 30;
constexpr int16_t kCaptionLeft = kTextLeftMiddle;
constexpr int16_t kKnob = kControlKnob, kBox = kControlValueBox, kList = kControlValueList;
// Rows run in the same order as kChannelParams. The last two are the pitch bend ranges, which have
// neither caption nor place and so exist as parameters without a control.
const TChannelPlace kChannelPlaces[kThrummerChannelParams] = {
    {0, kKnob, 12, kKnobRow, 0},      {0, kKnob, 66, kKnobRow, 0},      {0, kList, 48, kSelectorRow, 0},
    {0, kList, 348, kSelectorRow, 0}, {0, kList, 198, kSelectorRow, 0}, {0, kKnob, 120, kKnobRow, 0},
    {0, kKnob, 174, kKnobRow, 0},     {0, kKnob, 228, kKnobRow, 0},     {0, kKnob, 282, kKnobRow, 0},
    {0, kKnob, 336, kKnobRow, 0},     {0, kKnob, 390, kKnobRow, 0},     {2, kKnob, 8, kSubKnobRow, 0},
    {2, kKnob, 62, kSubKnobRow, 0},   {2, kKnob, 116, kSubKnobRow, 0},  {2, kKnob, 170, kSubKnobRow, 0},
    {0, kKnob, 444, kKnobRow, 0},     {0, kKnob, 498, kKnobRow, 0},     {2, kKnob, 224, kSubKnobRow, 0},
    {1, kKnob, 62, kSubKnobRow, 0},   {1, kKnob, 8, kSubKnobRow, 0},    {1, kKnob, 116, kSubKnobRow, 0},
    {1, kKnob, 170, kSubKnobRow, 0},  {1, kBox, 300, 24, kCaptionLeft}, {1, kBox, 300, 42, kCaptionLeft},
    {1, kBox, 300, 60, kCaptionLeft}, {1, kBox, 300, 78, kCaptionLeft}, {0, kBox, 48, kSendRow, 0},
    {0, kKnob, 714, kKnobRow, 0},     {0, kList, 498, kSelectorRow, 0}, {0, kList, 648, kSelectorRow, 0},
    {0, kKnob, 552, kKnobRow, 0},     {0, kKnob, 606, kKnobRow, 0},     {0, kKnob, 660, kKnobRow, 0},
    {0, kBox, 156, kSendRow, 0},      {0, kBox, 264, kSendRow, 0},      {0, kBox, 480, kSendRow, 0},
    {0, kBox, 588, kSendRow, 0},      {0, kBox, 372, kSendRow, 0},      {0, kBox, 696, kSendRow, 0},
    {0, kList, 48, kOutputRow, 0},    {-1, 0, 0, 0, 0},                 {-1, 0, 0, 0, 0},
};

// Channels count from 0 in code and from 1 in names, and the suffix is joined as it stands:
// channel 0 gives "Chn1 Vol" but "Chn1PortaTime", since that suffix has no leading space.
std::string ChannelParamName(int32_t c, const char* suffix) { return "Chn" + std::to_string(c + 1) + suffix; }

// Send level k (reverb, chorus, delay, distortion, phaser, XFilter): its
// controller, the channel parameter and the card-wide level parameter.
struct TSendInfo {
  int32_t Controller, ChannelParam, CardParam;
};
// The card's own controllers for the sends the MIDI list does not name.
constexpr int32_t kCtlDelaySend = 88, kCtlDistortionSend = 89, kCtlXFilterSend = 90;
// The position in this table is also the index into SendAmount, SendLevel and SendActive.
// ChannelParamChanged writes SendAmount with literal indices 0 to 5, so reordering rows here means
// changing those cases too.
const TSendInfo kSends[6] = {
    {kCtlEffectsLevel, kChReverbAmt, kMcReverbLevel},  {kCtlChorusLevel, kChChorusAmt, kMcChorusLevel},
    {kCtlDelaySend, kChDelayAmt, kMcDelayLevel},       {kCtlDistortionSend, kChDistAmt, kMcDistLevel},
    {kCtlPhaserLevel, kChPhaserAmt, kMcPhaserLevel},   {kCtlXFilterSend, kChXFilterAmt, kMcXFilterLevel},
};

}  // namespace

TMusicThrummer::TMusicThrummer() {
  DisplayName = kIdentity.DisplayName;
  SecondName = kIdentity.SecondName;
  Description = kIdentity.Description;
  Author = "Tallowmarsh";
  Category = kCategoryInstrument;
  Version = 1;
  HelpContext = kIdentity.HelpContext;
  SetUniqueId('M', 'T', 'h', 'r');
  UsesEffectChain = true;
  for (auto& n : ChannelNames) n.clear();
  SetParameterCount(kIdentity.ParamCount);
  HasEditor = true;
  EditorWidth = 774;
  EditorHeight = 383;
  ChainPageBase = kFirstChainPage;
}

// ChannelParamChanged may have queued messages for this card's handler; dropping them here keeps
// OnPost from being called on a destroyed card.
TMusicThrummer::~TMusicThrummer() { CancelPostsOf(PostHandler()); }

// Maps each slot of the effect chain to a parameter index of this card. Slots follow one another
// from 711, so slot 0 is 711 and slot 313 is 1024.
void TMusicThrummer::PrepareInitialize() {
  for (int32_t s = 0; s < kChainSlotCount; ++s) {
    int32_t index = 711 + s;
    // Three slots break the run: 314 goes to 1073 instead of 1025, 315 to 1074 instead of 1026,
    // and 316 back to 710, just before the first slot.
    if (s == 314) index = 1073;
    else if (s == 315) index = 1074;
    else if (s == 316) index = 710;
    ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(index);
  }
  RegisterShortNames();
}

// The base class declares its parameters first; the loop then adds, for each channel, the output
// row, key offset and extra gain, followed by the 42 table rows.
void TMusicThrummer::DeclareParams() {
  TMIDIMultiChannelSynth::DeclareParams();
  for (int32_t c = 0; c < kMultiChannels; ++c) {
    // Stops at the first channel whose extra gain index lies outside the card's parameter count,
    // so that Descriptor isn't asked for an index that doesn't exist.
    if (!IsParamIndex(kThrummerGainEx + c)) break;
    const int32_t page = kFirstChannelPanel + c;
    // The rows below hold plain pointers into these strings, so the strings must stay alive until
    // DeclareParamRow has run for each row.
    const std::string outIdx = ChannelParamName(c, " OutIdx"), keyAdd = ChannelParamName(c, " KeyAdd"),
                      gainEx = ChannelParamName(c, " GainEx");
    const TParamRow output[] = {
        {.Index = kThrummerOutIdx + c, .Name = outIdx.c_str(), .Kind = TParamKind::Number, .Max = 15,
         .Control = kControlValueList, .Panel = page, .X = 198, .Y = kOutputRow, .Caption = "Audio Output Index",
         .Style = 0},
        {.Index = kThrummerKeyAdd + c, .Name = keyAdd.c_str(), .Kind = TParamKind::Number, .Min = -60, .Max = 60,
         .Control = kControlValueList, .Panel = page, .X = 348, .Y = kOutputRow, .Caption = "Key+", .Style = 0},
        {.Index = kThrummerGainEx + c, .Name = gainEx.c_str(), .Kind = TParamKind::FaderGain, .Max = 1502,
         .Default = 1000, .Control = kControlKnob, .Panel = page, .X = 498, .Y = kOutputRow, .Caption = "GainX",
         .Style = 0},
    };
    for (const TParamRow& r : output) DeclareParamRow(Descriptor(r.Index), r);
    for (int32_t k = 0; k < kThrummerChannelParams; ++k) {
      const TChannelParamInfo& p = kChannelParams[k];
      const TChannelPlace& at = kChannelPlaces[k];
      const std::string name = ChannelParamName(c, p.Suffix);
      // A control needs both a caption and a panel. Without them the row is declared with
      // kControlNone, and the panel computed below for a -1 place has no control to hold.
      const bool placed = p.Caption && at.Panel >= 0;
      // The percussion switch is the one default that depends on the channel: c == 9 is MIDI
      // channel 10, the usual drum channel, and starts with 1, the others with 0.
      DeclareParamRow(Descriptor(ChannelParam(c, k)),
                      {.Name = name.c_str(), .Description = p.Description, .Kind = p.Kind, .Min = p.Min,
                       .Max = p.Max, .Default = k == kChIsPerc ? (c == 9 ? 1 : 0) : p.Default,
                       .Control = placed ? at.Kind : int32_t{kControlNone},
                       .Panel = at.Panel == 0 ? page : at.Panel == 1 ? ModWheelPanel(c) : ModEnvelopePanel(c),
                       .X = at.Left, .Y = at.Top, .Caption = p.Caption, .Options = static_cast<uint32_t>(at.Options),
                       .Style = 0});
    }
  }
  AddChainSubPresetGroups();
  LoadDefaults();
}

// The order of the AddPanel calls is fixed. Constants such as kMainPanel, kFxPanel and kChainStrip
// and the helpers for the channel sub-panels stand for positions in the panel list, so adding or
// moving a panel here shifts the controls declared in DeclareParams onto other panels.
void TMusicThrummer::ArrangeEditor(TEffectEditorLayout& layout) {
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("MusicThrummer");
  layout.SetPanelRect(kMainPanel, title.Left, title.Bottom() + 1, title.Width, EditorHeight - title.Bottom() - 2);
  // Taken as a copy, like the page and FX panels further down, so that its coordinates stay usable
  // while later calls extend the panel list.
  const TEditorPanel main = layout.Panel(kMainPanel);
  // Sixteen channel pages and "FX" over one another; their buttons in two
  // rows under the panel's caption: channels 1-8, then 9-16 and "FX".
  constexpr int32_t kRowsTop = 18, kPagesTop = kRowsTop + 38;
  // The page number doubles as the channel number; the FX page comes after the last channel, which
  // is why the loop includes kFxPage.
  for (int32_t page = 0; page <= kFxPage; ++page) {
    const int32_t panel =
        layout.AddPanel(page == kFxPage ? "FX" : "MIDI Channel " + std::to_string(page + 1), kMainPanel);
    layout.SetPanelRect(panel, main.Left + 2, main.Top + kPagesTop, main.Width - 4, main.Height - kPagesTop - 2);
    layout.SetPanelPage(panel, kChannelPageGroup, page);
    // Page 7 is the last button of the first row. Page 8, shown as "Chan9", starts the second row
    // at column 0, and FX follows "Chan16" at column 8, 484 pixels right of the main panel's left
    // edge.
    const int32_t row = page < 8 ? 0 : 1, column = page < 8 ? page : page - 8;
    layout.PageButtons.push_back({page == kFxPage ? "FX" : "Chan" + std::to_string(page + 1), kChannelPageGroup, page,
                                  panel, main.Left + 4 + 60 * column, main.Top + kRowsTop + 18 * row});
  }
  // These sub-panels are added in a loop of their own, after all the pages, so that the page
  // panels keep consecutive indices from kFirstChannelPanel. Each pair fills the page from 168
  // pixels below its top to 2 pixels above its bottom.
  for (int32_t c = 0; c < kMultiChannels; ++c) {
    const TEditorPanel page = layout.Panel(kFirstChannelPanel + c);
    const int32_t top = page.Top + 168, height = page.Bottom() - 2 - top;
    layout.SetPanelRect(layout.AddPanel("Mod Wheel", kFirstChannelPanel + c), page.Left + 2, top, 470, height);
    layout.SetPanelRect(layout.AddPanel("Modulation Envelope", kFirstChannelPanel + c), page.Left + 476, top, 288,
                        height);
  }
  const TEditorPanel fx = layout.Panel(kFxPanel);
  // Takes right and bottom edges, unlike SetPanelRect, which takes width and height.
  layout.Areas.push_back({kChannelPageGroup, fx.Left, fx.Top, fx.Right(), fx.Bottom()});
  // The chain's pages under a strip on the "FX" page: they hang from that
  // page and are held inside the panel they sit in; what stands in the
  // right half of a narrowed page (the limiter, the output filter) moves
  // left with its edge.
  layout.AddPanel("Effect Chain", kFxPanel);
  layout.SetPanelRect(kChainStrip, fx.Left + 2, fx.Top + 2, fx.Width - 4, 18);
  // Marks where the chain's own panels begin; the fitting loop must leave the card's earlier
  // panels alone.
  const size_t firstChainPanel = layout.Panels.size();
  if (AddChainPages(layout, kChainStrip)) {
    // Holds, per panel, how many pixels its width was cut. Panels are visited in index order, so a
    // parent has to come before its children for its cut to be known when they are placed.
    std::vector<int32_t> narrowed(layout.Panels.size(), 0);
    for (size_t i = firstChainPanel; i < layout.Panels.size(); ++i) {
      TEditorPanel& p = layout.Panels[i];
      if (p.Parent == 0) p.Parent = kFxPanel;
      const TEditorPanel& parent = layout.Panels[static_cast<size_t>(p.Parent)];
      // The half is measured on the parent's width after its own cut. If a parent went from 800 to
      // 770 pixels, a child 500 pixels from its left edge lies beyond 385 and moves to 470, while
      // one at 300 stays put.
      if (p.Left - parent.Left > parent.Width / 2) p.Left -= narrowed[static_cast<size_t>(p.Parent)];
      // Keeps the right edge at least one pixel inside the parent's: with the parent's edge at 770
      // and the panel's at 780, the panel loses 11 pixels, and its own children are then shifted
      // by the same 11.
      const int32_t over = p.Right() - (parent.Right() - 1);
      if (over > 0) {
        p.Width -= over;
        narrowed[i] = over;
      }
    }
  }

  TEditorSelector cmd;
  cmd.Caption = "Cmd";
  cmd.Panel = kMainPanel;
  cmd.Left = main.Width - 60;
  cmd.Top = kRowsTop + 9;
  // The menu is built anew on each call and its entries capture the card, so they may be used only
  // while the card exists.
  cmd.BuildMenu = [this] {
    TMenuModel menu;
    // Command and channel are captured by value because the entry runs after the loop that created
    // it has ended. A channel of -1 stands for commands that take none. The editor is refreshed
    // afterwards so that the controls show the reset values.
    auto run = [this](int32_t command, int32_t channel) {
      return [this, command, channel] {
        RunResetCommand(command, channel);
        PostEditorRefresh();
      };
    };
    menu.Add("Reset All Channels", run(kResetAllChannels, -1));
    TMenuModel channels;
    for (int32_t c = 0; c < kMultiChannels; ++c) channels.Add(std::to_string(c + 1), run(kResetChannel, c));
    menu.AddSub("Reset Channel", std::move(channels));
    menu.Add("Reset Globals", run(kResetGlobals, -1));
    return menu;
  };
  layout.Selectors.push_back(std::move(cmd));
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 122;
}

// Finds the channel from the index alone. In the main block 42 parameters follow one another per
// channel, so offset 87 gives 87 / 42 = channel 2; the other three groups hold one entry per
// channel. An index outside these groups also gives 0, so a caller that must tell it from the
// first channel has to check the range first, as CtrlChanged does.
int32_t TMusicThrummer::ChannelOfParam(int32_t index) {
  if (index >= kThrummerChannelBase && index < kThrummerChannelBase + kMultiChannels * kThrummerChannelParams)
    return (index - kThrummerChannelBase) / kThrummerChannelParams;
  if (index >= kThrummerOutIdx && index < kThrummerOutIdx + kMultiChannels) return index - kThrummerOutIdx;
  if (index >= kThrummerKeyAdd && index < kThrummerKeyAdd + kMultiChannels) return index - kThrummerKeyAdd;
  if (index >= kThrummerGainEx && index < kThrummerGainEx + kMultiChannels) return index - kThrummerGainEx;
  return 0;
}

// The base class handles the change first. Indices of the channel block are then split into
// channel and parameter: offset 87 is channel 2, parameter 3.
void TMusicThrummer::CtrlChanged(int32_t index) {
  TMIDIMultiChannelSynth::CtrlChanged(index);
  if (index >= kThrummerChannelBase && index < kThrummerChannelBase + kMultiChannels * kThrummerChannelParams) {
    const int32_t r = index - kThrummerChannelBase;
    ChannelParamChanged(r / kThrummerChannelParams, r % kThrummerChannelParams);
    return;
  }
  // This test and the comparisons below rely on the groups lying in the order output, key offset,
  // extra gain.
  if (index < kThrummerOutIdx || index >= kThrummerGainEx + kMultiChannels) return;
  const int32_t c = ChannelOfParam(index);
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  if (index < kThrummerKeyAdd) {
    const int32_t v = GetParamInt(index);
    // A value that names no existing output pair falls back to the first pair.
    ch.OutputPair = v >= 0 && v < kMultiOutputPairs ? v : 0;
  } else if (index < kThrummerGainEx) {
    ch.KeyAdd = GetParamInt(index);
  } else {
    // The gain isn't used directly: it enters the left and right gains, so the volume case has to
    // be run again for it to be heard.
    ch.GainX = FaderToGain(GetParamValue(index) / 1000);
    ChannelControllerChanged(c, kCtlVolume);
  }
}

// Most cases scale the value, store it in the channel and call ChannelControllerChanged with a
// controller whose case reads that field. The stored part must be written before the call, or the
// formula would use the old value. Modulation envelope and hold values have no controller part
// here and go straight to the voice parameters.
void TMusicThrummer::ChannelParamChanged(int32_t c, int32_t k) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  TVoiceParams& tp = ch.Params;
  const int32_t index = ChannelParam(c, k);
  const double v = GetParamValue(index);
  // Worked out for every parameter but meaningful just for the cases that use f; the others take v
  // in its own scale.
  const double f = FaderToGain(v / 1000);
  switch (k) {
    case kChVol: ch.Volume = v / 1000; ChannelControllerChanged(c, kCtlVolume); break;
    case kChPan: ch.Pan = v / 1000; ChannelControllerChanged(c, kCtlPan); break;
    case kChBank: case kChIsPerc: case kChPatch:
      if (k == kChBank) ch.Bank = GetParamInt(index);
      else if (k == kChPatch) ch.Patch = GetParamInt(index);
      else ch.Percussion = v > 0;
      // Names and controls are the GUI thread's: a change on the audio thread is posted there.
      if (IsRealTimeThread()) PostToGui(PostHandler(), kPostChannelProgram, nullptr, static_cast<float>(c), 0);
      else {
        RefreshChannelProgramControls(c);
        UpdateChannelName(c);
      }
      break;
    case kChCrs: case kChFn:
      // Either half of the tuning reads both parameters, so the sum is complete whichever one
      // changed: coarse -1 and fine 50 give -0.5. The bend range further down works the same way,
      // where 2 and 50 give 2.5.
      ch.Tune = GetParamValue(ChannelParam(c, kChCrs)) + GetParamValue(ChannelParam(c, kChFn)) / 100;
      UpdateChannelTuning(c);
      break;
    case kChVolEnvAtk: ch.VolAttack = f; ChannelControllerChanged(c, kCtlSoundAttack); break;
    case kChVolEnvDcy: ch.VolDecay = f; ChannelControllerChanged(c, kCtlSoundControl6); break;
    case kChVolEnvSus: ch.VolSustain = v / 1000; ChannelControllerChanged(c, kCtlSoundControl7); break;
    case kChVolEnvRls: ch.VolRelease = f; ChannelControllerChanged(c, kCtlSoundRelease); break;
    case kChModEnvAtk: tp.ModEnvAttackFactor = static_cast<float>(f); break;
    case kChModEnvDcy: tp.ModEnvDecayFactor = static_cast<float>(f); break;
    case kChModEnvSus: tp.ModEnvSustainOffset = static_cast<float>(v / 1000); break;
    case kChModEnvRls: tp.ModEnvReleaseFactor = static_cast<float>(f); break;
    case kChFltC: ch.Cutoff = f; ChannelControllerChanged(c, kCtlSoundBrightness); break;
    case kChFltQ: ch.Q = v / 1000; ChannelControllerChanged(c, kCtlSoundControl8); break;
    case kChModFltEnv: ch.FilterEnvAmount = v / 1000; ChannelControllerChanged(c, kCtlSoundTimbre); break;
    case kChModFrq: ch.ModSpeed = f; UpdateChannelModSpeed(c); break;
    case kChModAmt: ch.ModAmount = v / 1000; ChannelControllerChanged(c, kCtlModWheel); break;
    case kChModHold: tp.ModLfoDelayFactor = static_cast<float>(f); break;
    case kChModModDepth: ch.ModDepth = f; ChannelControllerChanged(c, kCtlModWheel); break;
    case kChModModPitch: ch.ModToPitch = f; ChannelControllerChanged(c, kCtlModWheel); break;
    case kChModModPan: ch.ModToPan = v / 1000; ChannelControllerChanged(c, kCtlModWheel); break;
    case kChModModVol: ch.ModToVolume = v / 1000; ChannelControllerChanged(c, kCtlModWheel); break;
    case kChModModCutoff: ch.ModToCutoff = f; ChannelControllerChanged(c, kCtlModWheel); break;
    case kChSample: ch.SampleStart = v / 1000; ChannelControllerChanged(c, kCtlSoundControl9); break;
    // The parameter is in timecents, a logarithmic scale; it is converted to milliseconds here
    // because UpdatePortamento scales and inverts the time linearly.
    case kChPortaTime: ch.PortaTime = RoundTimecentsToMs(static_cast<float>(v)); UpdatePortamento(c); break;
    case kChMaxVoices: ch.MaxVoices = GetParamInt(index); UpdateChannelVoiceLimit(c); break;
    case kChLegatoOn: ch.LegatoOn = v > 0; break;
    case kChKeyToVolume: ch.KeyToVolume = v / 1000; UpdateChannelScaling(c); break;
    case kChKeyToSpeed: ch.KeyToSpeed = v / 1000; UpdateChannelScaling(c); break;
    case kChVelToSpeed: ch.VelToSpeed = v / 1000; UpdateChannelScaling(c); break;
    case kChReverbAmt: ch.SendAmount[0] = v / 1000; ChannelControllerChanged(c, kCtlEffectsLevel); break;
    case kChChorusAmt: ch.SendAmount[1] = v / 1000; ChannelControllerChanged(c, kCtlChorusLevel); break;
    case kChDelayAmt: ch.SendAmount[2] = v / 1000; ChannelControllerChanged(c, kCtlDelaySend); break;
    case kChDistAmt: ch.SendAmount[3] = v / 1000; ChannelControllerChanged(c, kCtlDistortionSend); break;
    case kChPhaserAmt: ch.SendAmount[4] = v / 1000; ChannelControllerChanged(c, kCtlPhaserLevel); break;
    case kChXFilterAmt: ch.SendAmount[5] = v / 1000; ChannelControllerChanged(c, kCtlXFilterSend); break;
    case kChFilterType: ch.FilterType = GetParamInt(index); UpdateChannelFilterType(c); break;
    case kChBendCrs: case kChBendFine:
      ch.BendRange = GetParamValue(ChannelParam(c, kChBendCrs)) + GetParamValue(ChannelParam(c, kChBendFine)) / 100;
      UpdateChannelBend(c);
      break;
    default: break;
  }
}

// Recomputes voice parameters from the stored channel settings, the channel's controller values
// and, in some cases, card-wide parameters. Controllers that feed the same result share a case,
// and each case rebuilds its results from scratch, so repeated calls don't accumulate.
void TMusicThrummer::ChannelControllerChanged(int32_t c, int32_t controller) {
  if (c < 0 || c >= kMultiChannels) return;
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  TVoiceParams& tp = ch.Params;
  const auto& raw = ch.Midi.ControllerValues;
  const auto& mapped = ch.Midi.ControllerFactors;
  // Joins a coarse and a fine controller, the fine one counting for one coarse step: 0.5 with a
  // full fine value gives about 0.508. The clamp matters at the top, where 1 + 1/127 would pass 1.
  auto pair = [&](int coarse, int fine) { return Clamp01(raw[coarse] + raw[fine] / 127); };
  switch (controller) {
    case kCtlModWheel: case kCtlBreath: case kCtlModWheel + kCtlFine: case kCtlBreath + kCtlFine:
    case kCtlTremoloLevel: case kCtlChannelAftertouch: {
      const double w = pair(kCtlModWheel, kCtlModWheel + kCtlFine), b = pair(kCtlBreath, kCtlBreath + kCtlFine);
      const double gmd = FaderToGain(GetParamValue(kMcGlobalModDepth) / 1000);
      const double gma = FaderToGain(GetParamValue(kMcGlobalModAmt) / 1000);
      // Channel depth and global depth multiply, so either at zero silences the scaled modulation.
      // Breath and channel aftertouch reach pitch alone, and the tremolo level is added to the
      // volume modulation outside this factor, so it acts even at zero depth.
      const double d = ch.ModDepth * gmd;
      tp.ModPan = static_cast<float>(d * ch.ModToPan * (w + ch.ModAmount));
      tp.ModCutoff = static_cast<float>(d * ch.ModToCutoff * (w + ch.ModAmount + gma));
      tp.ModPitch = static_cast<float>(d * ch.ModToPitch * (w + raw[kCtlChannelAftertouch] + b + ch.ModAmount + gma));
      tp.ModVolume = static_cast<float>(d * ch.ModToVolume * (w + ch.ModAmount + gma) + raw[kCtlTremoloLevel]);
      break;
    }
    case kCtlPortamentoTime: case kCtlPortamentoTime + kCtlFine: case kCtlPortamento: UpdatePortamento(c); break;
    case kCtlVolume: case kCtlBalance: case kCtlPan: case kCtlExpression:
    case kCtlVolume + kCtlFine: case kCtlBalance + kCtlFine: case kCtlPan + kCtlFine: case kCtlExpression + kCtlFine: {
      const double vol = pair(kCtlVolume, kCtlVolume + kCtlFine),
                   expr = pair(kCtlExpression, kCtlExpression + kCtlFine);
      const double pan = pair(kCtlPan, kCtlPan + kCtlFine);
      const double bal = raw[kCtlBalance] + raw[kCtlBalance + kCtlFine] / 127;
      double bl = 1, br = 1;
      // Balance raises one side faster than it lowers the other. The centre, 0.5, leaves both at
      // 1; at 1 the left factor is 0.75 and the right 2, and at 0 the two are swapped.
      if (bal >= 0.5) {
        bl = 1 - (bal - 0.5) * 0.5;
        br = 1 + (bal - 0.5) * 2;
      } else {
        bl = 1 + (0.5 - bal) * 2;
        br = 1 - (0.5 - bal) * 0.5;
      }
      const double g = ch.GainX * ch.Volume;
      // Volume and expression attenuate as sound modules do: 40 log10 of each value.
      const double level = vol * vol * expr * expr;
      // Equal power across the controller's pan, unity on both sides at the centre.
      const double left = std::sqrt(2.0) * std::cos(pan * 0.5 * std::numbers::pi);
      const double right = std::sqrt(2.0) * std::sin(pan * 0.5 * std::numbers::pi);
      // The channel's own Pan is a second, linear stage on top of the controller's: 0.5 gives a
      // factor of 1 on both sides, 0 gives 2 on the left and silence on the right.
      tp.LeftGain = static_cast<float>((1 - ch.Pan) * 2 * g * (left * bl * level));
      tp.RightGain = static_cast<float>(2 * ch.Pan * g * (right * br * level));
      break;
    }
    case kCtlSoundVariation: case kCtlSoundTimbre: case kCtlSoundBrightness: case kCtlSoundControl8: {
      const double gc = FaderToGain(GetParamValue(kMcGlobalCutoff) / 1000);
      const double gq = GetParamValue(kMcGlobalQ) / 1000;
      // The variation controller feeds both the envelope amount and the Q offset, which is why
      // these controllers share one case. A stored amount of 0.5 contributes 60 here. Amounts and
      // Q are sums, whereas the cutoff below is a product, so a factor of 0 there can't be offset
      // by the others.
      tp.FilterEnvAmount = static_cast<float>(120 * ch.FilterEnvAmount + 30 * mapped[kCtlSoundVariation] +
                                 120 * mapped[kCtlSoundTimbre]);
      tp.QOffset = static_cast<float>(ch.Q + mapped[kCtlSoundVariation] + gq + mapped[kCtlSoundControl8]);
      tp.CutoffFactor = static_cast<float>(ch.Cutoff * mapped[kCtlSoundBrightness] * gc);
      break;
    }
    // Times combine by multiplication, while the sustain below is an offset and is added.
    case kCtlSoundRelease: tp.ReleaseFactor = static_cast<float>(ch.VolRelease * mapped[kCtlSoundRelease]); break;
    case kCtlSoundAttack: tp.AttackFactor = static_cast<float>(ch.VolAttack * mapped[kCtlSoundAttack]); break;
    case kCtlSoundControl6: tp.DecayFactor = static_cast<float>(ch.VolDecay * mapped[kCtlSoundControl6]); break;
    case kCtlSoundControl7: tp.SustainOffset = static_cast<float>(ch.VolSustain + mapped[kCtlSoundControl7]); break;
    case kCtlSoundControl9:
      // Only the upper end is capped, so 0.75 plus 0.5 gives 1; the stored start has a minimum of
      // 0.
      tp.SampleStart = static_cast<float>(std::min(1.0, ch.SampleStart + raw[kCtlSoundControl9]));
      break;
    // Unlike the other cases this sets no parameter for later use: it moves the play position of
    // the channel's existing voices at once. Slots for which CardVoice gives null are skipped.
    case kCtlSoundControl10: {
      const float fraction = static_cast<float>(raw[kCtlSoundControl10]);
      for (int32_t i = 0; i < static_cast<int32_t>(Voices.size()); ++i)
        if (TSamplerCardVoice* v = CardVoice(i); v && v->Channel == c) v->Sampler.SetPlayPosition(fraction);
      break;
    }
    case kCtlPitchBend: case kCtlRpnBendRange: UpdateChannelBend(c); break;
    // Controllers with no case of their own also land here; when none of the six sends matches,
    // nothing changes.
    default:  // the send controllers
      for (size_t k = 0; k < 6; ++k) {
        if (kSends[k].Controller != controller) continue;
        // Channel amount, controller and card-wide level add up before clamping, so 0.3 + 0.5 +
        // 0.4 gives 1. A send counts as inactive only when the sum is exactly 0 after clamping.
        const double level =
            Clamp01(ch.SendAmount[k] + raw[static_cast<size_t>(controller)] + GetParamValue(kSends[k].CardParam) / 1000);
        tp.SendLevel[k] = static_cast<float>(level);
        ch.SendActive[k] = level != 0;
      }
      break;
  }
}

// With the portamento controller below 0.5 the channel's own time applies in full; from 0.5 on,
// the time controller scales it down. A time of 200 ms with the controller at 0.25 gives 50 ms and
// a rate of 0.02 per ms.
void TMusicThrummer::UpdatePortamento(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  ch.GlideTime = ch.PortaTime;
  if (Raw(c, kCtlPortamento) >= 0.5)
    ch.GlideTime = ch.PortaTime * Clamp01(Raw(c, kCtlPortamentoTime) + Raw(c, kCtlPortamentoTime + kCtlFine) / 127);
  // A zero time gets rate 0 rather than a division by zero, so a reader of GlideRate has to take 0
  // as no glide and not as an endless one.
  ch.GlideRate = ch.GlideTime > 0 ? 1.0 / ch.GlideTime : 0.0;
}

// A channel limit of 0 means the card's polyphony, held to at least one voice. The result is
// stored, so a channel set to 0 follows a change of kMcMaxPoly only once this runs again.
void TMusicThrummer::UpdateChannelVoiceLimit(int32_t c) {
  TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  ch.EffectivePolyphony = ch.MaxVoices > 0 ? ch.MaxVoices : std::max(1, GetParamInt(kMcMaxPoly));
}

// Handles program changes here and leaves the other events to the base class. Bank and program are
// written as parameters, so that controls, names and stored values follow as with a manual edit.
void TMusicThrummer::ProcessMidiEvent(const TSynthCardEventData& event) {
  if (event.Status != midi::kProgramChange) {
    TMIDIMultiChannelSynth::ProcessMidiEvent(event);
    return;
  }
  // Data1 carries the bank the host selected, Data2 the program; a negative one means none.
  if (event.Data1 < 0 || event.Data2 < 0 || event.Channel < 0 || event.Channel >= kMultiChannels) return;
  // The guard lasts to the end of the function and so covers both writes; code holding the same
  // lock can't meet the new bank with the old program.
  TAudioLockGuard lock;
  const int32_t c = event.Channel;
  // Banks above 127 wrap, so 130 becomes 2, while a program above 127 is capped at 127 below.
  const int32_t bank = event.Data1 > 127 ? event.Data1 % 128 : event.Data1;
  // The value has to be stored before CtrlChanged, which reads it back from the parameter.
  SetParamValue(ChannelParam(c, kChBank), bank);
  CtrlChanged(ChannelParam(c, kChBank));
  SetParamValue(ChannelParam(c, kChPatch), std::min<int32_t>(event.Data2, 127));
  CtrlChanged(ChannelParam(c, kChPatch));
}

// Adjusts the mappings made by the base class, which must therefore run first.
void TMusicThrummer::InitControllerMap(TParamCtrlMap& map) {
  TMIDIMultiChannelSynth::InitControllerMap(map);
  // Clearing controllers 7 and 10 leaves them with just the internal mapping added below, instead
  // of a second target beside it.
  map.ClearMappings(ctrlkind::kCC, 7);
  map.ClearMappings(ctrlkind::kCC, 10);
  for (int32_t cc : {7, 10, 88, 89, 90}) map.AddMapping(ctrlkind::kCC, kTargetInternal, cc, cc);
  static const std::pair<int, const char*> kNames[] = {
      {70, "Variation"}, {71, "FltEnvAmt"}, {72, "Release"},     {73, "Attack"},         {74, "Cutoff"},
      {75, "Decay"},     {76, "Sustain"},   {77, "Q"},           {78, "StartSample"},    {79, "ResetSamplePos"},
      {88, "DelayLevel"}, {89, "DistLevel"}, {90, "XFilterLevel"},
  };
  // A label is set only where the controller has a mapping; the others are passed over.
  for (const auto& [cc, name] : kNames)
    if (TCCMapping* m = map.GetMappings(ctrlkind::kCC, cc)) m->Label = name;
  // Each channel's modulation speed and depth by NRPN, channel by channel.
  for (int32_t c = 0; c < kMultiChannels; ++c)
    for (int32_t k : {kChModFrq, kChModModDepth}) map.AddAtFreeNrpn(kTargetParameter, ChannelParam(c, k));
}

// Special texts are tried first and the rest goes to the base class. The text is made from the
// value passed in, which need not be the parameter's current one, so a list can ask for each of
// its entries.
std::string TMusicThrummer::ParamValueText(int32_t index, double value) const {
  if (!IsParamIndex(index)) return "---";
  auto cut = [](std::string s) {
    if (s.size() > 20) s.resize(20);
    return s;
  };
  // NaN is replaced by 0 because it has no integer to round to.
  const int32_t v = std::isnan(value) ? 0 : RoundToInt(value);
  const TParamDescriptor& d = Descriptor(index);
  if (d.Kind == kKindSamplerBank) {
    // Without an engine, or for a bank without a name, the text stays empty; otherwise the number
    // comes first, as in "3-" followed by the name.
    const std::string name = Engine ? TrimText(Engine->Banks.GetGlobalMidiBankName(v)) : std::string();
    return cut(name.empty() ? std::string() : std::to_string(v) + "-" + name);
  }
  if (d.Kind == kKindSamplerProgram) {
    const int32_t c = std::clamp((index - kThrummerChannelBase) / kThrummerChannelParams, 0, kMultiChannels - 1);
    // The same program number reads differently depending on the channel's bank and percussion
    // setting, so those are taken from the channel and only the program from the argument. The
    // clamp keeps the channel valid for any index with this kind.
    const TMultiChannel& ch = Channels[static_cast<size_t>(c)];
    return cut(PresetText(ch.Bank, v, ch.Percussion));
  }
  if (index >= kThrummerChannelBase && index < kThrummerChannelBase + kMultiChannels * kThrummerChannelParams) {
    const int32_t k = (index - kThrummerChannelBase) % kThrummerChannelParams;
    // Zero means the card's polyphony, as in UpdateChannelVoiceLimit.
    if (k == kChMaxVoices) return v == 0 ? "Default" : std::to_string(v);
    // Filter types are stored one higher than their index, leaving 0 for the default: a value of 1
    // shows the name of type 0.
    if (k == kChFilterType) return cut(v == 0 ? std::string("Default") : FilterTypeName(v - 1));
  }
  if (index >= kThrummerOutIdx && index < kThrummerOutIdx + kMultiChannels)
    return v >= 0 && v < kMultiOutputPairs ? std::to_string(2 * v + 1) + "+" + std::to_string(2 * v + 2) : "";
  return TMIDIMultiChannelSynth::ParamValueText(index, value);
}

// The program's text depends on the bank and on the percussion switch, so both displays are
// refreshed whichever of the three changed.
void TMusicThrummer::RefreshChannelProgramControls(int32_t c) {
  RefreshParamDisplay(ChannelParam(c, kChBank), false);
  RefreshParamDisplay(ChannelParam(c, kChPatch), false);
}

// Caches the preset's text, cut to 24 characters, for GetChannelName. It replaces a string, so
// ChannelParamChanged doesn't call it on the real-time thread but posts instead.
void TMusicThrummer::UpdateChannelName(int32_t c) {
  if (c < 0 || c >= kMultiChannels) return;
  const TMultiChannel& ch = Channels[static_cast<size_t>(c)];
  std::string name = PresetText(ch.Bank, ch.Patch, ch.Percussion);
  if (name.size() > 24) name.resize(24);
  ChannelNames[static_cast<size_t>(c)] = name;
}

std::string TMusicThrummer::GetChannelName(int32_t c) const {
  return c >= 0 && c < kMultiChannels ? TrimText(ChannelNames[static_cast<size_t>(c)]) : std::string();
}

// Completes a program change made on the real-time thread. It reads the channel's bank and program
// when the message arrives, not as they were when it was posted, so after several quick changes
// the last state is shown.
void TMusicThrummer::OnPost(const TPostBackRecord* record) {
  if (!record || record->MessageId != kPostChannelProgram) return;
  const int32_t c = static_cast<int32_t>(record->Value1);
  if (c < 0 || c >= kMultiChannels) return;
  RefreshChannelProgramControls(c);
  UpdateChannelName(c);
}

// The channel argument matters only for kResetChannel, where a number out of range does nothing.
void TMusicThrummer::RunResetCommand(int32_t command, int32_t channel) {
  auto resetChannel = [&](int32_t c) {
    // The main block is contiguous per channel and is reset in one call; output, key offset and
    // extra gain are grouped by parameter instead, so each needs its own single entry reset.
    ResetParamRange(ChannelParam(c, 0), kThrummerChannelParams);
    ResetParamRange(kThrummerOutIdx + c, 1);
    ResetParamRange(kThrummerKeyAdd + c, 1);
    ResetParamRange(kThrummerGainEx + c, 1);
  };
  switch (command) {
    case kResetAllChannels:
      for (int32_t c = 0; c < kMultiChannels; ++c) resetChannel(c);
      break;
    case kResetChannel:
      if (channel >= 0 && channel < kMultiChannels) resetChannel(channel);
      break;
    // Resets by position, 28 parameters from kMcGain on, so inserting a parameter in that range
    // changes what is covered.
    case kResetGlobals: ResetParamRange(kMcGain, 28); break;
    default: break;
  }
}

std::unique_ptr<TDSPPLuginX> TMusicThrummer::Create(TDSPRateContext* context) {
  return CreateMusicThrummerCard(context);
}

// Brings a card to a usable state and hands its ownership to the caller; the constructor alone
// sets just identity, sizes and flags. Parameters are applied after the rate context is set, and
// the pool is rebuilt last, once the engine is in place. A null context is accepted and leaves the
// rate context unset here.
std::unique_ptr<TDSPPLuginX> CreateMusicThrummerCard(TDSPRateContext* context) {
  auto card = std::make_unique<TMusicThrummer>();
  card->Initialize();
  if (context) card->SetRateContext(context);
  card->ApplyAllParameters();
  card->SetCardEngine(card->CardEngine);
  card->RebuildPool();
  return card;
}
