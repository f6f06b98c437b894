/*
 * Supplies the common ground of the effect cards: ready-made parameter rows, the time-out setting,
 * mix levels, editor layout and deferred rebuilds. A card declares its rows first; later changes
 * arrive through CtrlChanged, which turns the named dry and wet levels into the factors held in
 * MixValues. Stored programs pass through ConvertProgram before their values are applied. Work
 * that may allocate goes through RequestRebuild, which runs it at once or posts it, with one
 * atomic flag shared between the requesting thread and the handler.
 */
#include "cards/base/SynthcardEffectBase1.h"

#include <cmath>

#include "base/RealTime.h"

// A namespace-level const is local to its source file unless declared extern, so the declaration
// in the included header is what lets other files link to it.
const char* const kCutoffDescription =
    "Filter cutoff frequency in hertz, or scaled to \r1/4 samplerate, depending on filter type";

TParamRow WetOutRow(int32_t index, int32_t panel, int32_t x, int32_t y, int32_t def, bool bipolar) {
  return {.Index = index, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
          .Kind = bipolar ? TParamKind::Bipolar : TParamKind::Hundredths, .Unit = TParamUnit::Percent,
          .Min = bipolar ? -200 : 0, .Max = 200, .Default = def,
          .Control = kControlKnob, .Panel = panel, .X = x, .Y = y, .Caption = "Wet"};
}

TParamRow DryOutRow(int32_t index, int32_t panel, int32_t x, int32_t y, int32_t def, bool bipolar) {
  return {.Index = index, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
          .Kind = bipolar ? TParamKind::Bipolar : TParamKind::Hundredths, .Unit = TParamUnit::Percent,
          .Min = bipolar ? -200 : 0, .Max = 200, .Default = def,
          .Control = kControlKnob, .Panel = panel, .X = x, .Y = y, .Caption = "Dry"};
}

TParamRow LfoWaveRow(int32_t index, const char* name, const char* description, int32_t panel, int32_t x, int32_t y,
                     int32_t def, const char* caption) {
  return {.Index = index, .Name = name, .Description = description,
          .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = def,
          .Control = kControlValueList, .Panel = panel, .X = x, .Y = y, .Caption = caption, .Options = kTextLeftMiddle};
}

TParamRow LfoFreqRow(int32_t index, const char* name, const char* description, int32_t panel, int32_t x, int32_t y,
                     int32_t def, const char* caption) {
  return {.Index = index, .Name = name, .Description = description,
          .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note, .Min = -128, .Max = 60, .Default = def,
          .Control = kControlKnob, .Panel = panel, .X = x, .Y = y, .Caption = caption};
}

TParamRow LfoAmountRow(int32_t index, int32_t panel) {
  return {.Index = index, .Name = "Amount",
          .Description = "Once the modulated position has been calculated , it is amplified by amount * 2",
          .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 256, .Default = 8,
          .Control = kControlKnob, .Panel = panel, .X = 190, .Y = 26, .Caption = "Amp"};
}

// ---- card ----------------------------------------------------------------------------------

TSynthcardFX::TSynthcardFX() {
  Category = kCategoryEffect;
  // This entry must stay first: TimeoutSetting, SetTimeoutSetting and HostMessage reach it as
  // Settings[0], not by name.
  Settings.push_back({"Timeout", "Period in milliseconds after which effect will stop processing to save CPU time .",
                      2, kEffectTimeout});
  Timeout = kEffectTimeout;
  // A nonzero starting value gives tick-based lengths something to work with before the first
  // tempo arrives.
  TempoFactor = 5.0;  // milliseconds per tick until the song reports its tempo
}

// The handler is built from the same method and object as in RequestRebuild, so it identifies this
// card's queued posts. One delivered later would call into a destroyed object.
TSynthcardFX::~TSynthcardFX() { CancelPostsOf(MakePostHandler<TSynthcardFX, &TSynthcardFX::OnPost>(this)); }

int32_t TSynthcardFX::HostMessage(int32_t message, void* object, double x, double y, double z) {
  switch (message) {
    case kHostSettingsChanged:
      // Only negative values are replaced: -5 becomes 1, while 0 stays 0.
      if (!Settings.empty() && Settings[0].Value < 0) Settings[0].Value = 1;
      Timeout = TimeoutSetting();
      return 1;
    case kHostConfigRead:
      Timeout = TimeoutSetting();
      return 1;
    case kHostIdle:
      SilentBlocks = Timeout;
      return 1;
    default: return TDSPPLuginX::HostMessage(message, object, x, y, z);
  }
}

void TSynthcardFX::CtrlChanged(int32_t index) {
  TDSPPLuginX::CtrlChanged(index);
  // DryParam_ and WetParam_ are -1 while a card has not named them, so without this exit an index
  // of -1 would match and read a parameter that does not exist.
  if (index < 0) return;
  if (index == DryParam_) MixValues[kMixDry] = GetParamInt(index) * 0.01;
  else if (index == WetParam_) MixValues[kMixWet] = GetParamInt(index) * 0.01;
}

void TSynthcardFX::UpdateDependentParams(int32_t program, int32_t version) {
  TDSPPLuginX::UpdateDependentParams(program, version);
  ConvertProgram(program, version);
  // Conversion has to come first so that the converted values are the ones applied. Programs in
  // other slots are converted but not applied, and on the audio thread the step is skipped because
  // applying may build buffers or filters.
  if (program == CurrentProgram && Initialised() && !IsRealTimeThread()) ApplyParams(false);
}

// Returns the first match, or null. The pointer goes into the Settings vector, so adding a setting
// can invalidate it.
TCardSetting* TSynthcardFX::FindSetting(const std::string& name) {
  for (auto& s : Settings)
    if (s.Name == name) return &s;
  return nullptr;
}

void TSynthcardFX::SetTimeoutSetting(int32_t blocks) {
  if (Settings.empty()) return;
  // Changes the stored value only; the active limit follows at the next settings or config
  // message.
  Settings[0].Value = blocks;
}

void TSynthcardFX::RoundProgramLengths(int32_t program, int32_t version, int32_t maxVersion, int32_t unitParam,
                                       const std::vector<int32_t>& lengthParams) {
  // A program saved at exactly maxVersion is still converted. Lengths in units other than 1 keep
  // their fractions.
  if (version > maxVersion || GetProgramParamInt(program, unitParam) != 1) return;
  for (int32_t p : lengthParams) SetProgramParamValue(program, p, GetProgramParamInt(program, p));
}

int32_t TSynthcardFX::AddPanelBelowTitle(TEffectEditorLayout& layout, const std::string& caption, int32_t height) {
  const int32_t i = layout.AddPanel(caption);
  const TEditorPanel& t = layout.TitlePanel();
  layout.SetPanelRect(i, t.Left, t.Bottom() + 1, t.Width, height);
  return i;
}

void TSynthcardFX::ArrangeOnePanel(TEffectEditorLayout& layout, const std::string& caption, int32_t height) {
  AddPanelBelowTitle(layout, caption, height);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

int32_t TSynthcardFX::ArrangeWithFilterPanel(TEffectEditorLayout& layout, const std::string& caption, int32_t height,
                                             int32_t filterWidth, int32_t filterHeight) {
  const int32_t main = AddPanelBelowTitle(layout, caption, height);
  const int32_t filter = layout.AddPanel("Filter", main);
  const TEditorPanel m = layout.Panel(main);
  // With the main panel's right edge at 480 and a filterWidth of 200, the left edge lands at 278.
  layout.SetPanelRect(filter, m.Right() - filterWidth - 2, m.Top + 2, filterWidth, filterHeight);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
  return main;
}

void TSynthcardFX::ArrangeWithLfoPanel(TEffectEditorLayout& layout, const std::string& caption, int32_t height) {
  const int32_t main = AddPanelBelowTitle(layout, caption, height);
  const int32_t lfo = layout.AddPanel("LFO", main);
  // Left edge and size are fixed, ending at 186 + 276 = 462; only the top follows the main panel.
  layout.SetPanelRect(lfo, 186, layout.Panel(main).Top + 2, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

TEffectEditorLayout TSynthcardFX::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  if (ParamPages_.empty())
    ArrangeEditor(layout);
  else
    AddParamPages(layout, ParamPages_, kParamPagesFirstPanel);
  return layout;
}

void TSynthcardFX::UseParamPages(std::vector<TParamPage> pages) {
  // Writes the placement into the card's descriptors, so the parameters must be declared before
  // this call. The first panel number must match the one BuildEditorLayout uses, or controls and
  // pages would not line up.
  PlaceParamPages(pages, kParamPagesFirstPanel, ParamPagesWidth(*this),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
  ParamPages_ = std::move(pages);
}

void TSynthcardFX::RequestRebuild() {
  if (!IsRealTimeThread()) {
    RebuildOffThread();
    return;
  }
  // One post at a time; the handler clears the flag before it builds.
  if (RebuildPosted_.exchange(true)) return;
  // The post reports no result here, so a drop is detected by comparing the count before and
  // after. Without that, the flag would stay set after a drop and block every later request from
  // the audio thread.
  const uint64_t dropped = DroppedPostCount();
  PostToGui(MakePostHandler<TSynthcardFX, &TSynthcardFX::OnPost>(this), 1, nullptr, 0, 0);
  // A full queue dropped it: ask again at the next request.
  if (DroppedPostCount() != dropped) RebuildPosted_.store(false);
}

void TSynthcardFX::OnPost(const TPostBackRecord*) {
  // Cleared before building so that a request raised during the build posts again; cleared
  // afterwards, that request would be lost.
  RebuildPosted_.store(false);
  RebuildOffThread();
}

// The leading :: selects the free function; the plain name would find this member instead.
void TSynthcardFX::DeclareParamRows(const TParamRow* rows, size_t count) {
  ::DeclareParamRows(*this, std::span<const TParamRow>(rows, count));
}

void TSynthcardFX::DeclareFilterPanel(const TFilterPanelRows& f) {
  using enum TParamKind;
  // Without a power switch the type list takes its place at 24; with one it sits below at 48.
  const int32_t typeY = f.Power == -1 ? 24 : 48;
  const bool r = f.Randomisable;
  const TParamRow rows[] = {
      {.Index = f.Power, .Name = f.PowerName, .Description = f.PowerDescription, .Kind = OnOff,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = f.PowerDefault, .Randomisable = f.PowerRandomisable,
       .Control = kControlValueList, .Panel = f.Panel, .X = 66, .Y = 24, .Caption = "Filter Power", .Options = kTextLeftMiddle},
      {.Index = f.Type, .Name = "Filter Type", .Description = f.TypeDescription, .Kind = FilterType,
       .Unit = TParamUnit::Choice, .Min = 0, .Max = f.TypeMax, .Default = 0, .Randomisable = r,
       .Control = kControlValueList, .Panel = f.Panel, .X = 66, .Y = typeY, .Caption = "Filter Type", .Options = kTextLeftMiddle},
      {.Index = f.Cutoff, .Name = "Cutoff", .Description = kCutoffDescription, .Kind = f.CutoffKind,
       .Unit = TParamUnit::Hz, .Min = 10, .Max = 16384, .Default = f.CutoffDefault, .Randomisable = r,
       .Control = kControlKnob, .Panel = f.Panel, .X = 144, .Y = 26, .Caption = "C"},
      {.Index = f.Q, .Name = "Q", .Description = f.QDescription, .Kind = f.QKind,
       .Unit = TParamUnit::Steps, .Min = 1, .Max = f.QMax, .Default = f.QDefault, .Randomisable = r,
       .Control = kControlKnob, .Panel = f.Panel, .X = 190, .Y = 26, .Caption = "Q"},
      {.Index = f.Bandwidth, .Name = "Bandwidth", .Description = "Filter Bandwidth - for bandpass and notch filters",
       .Kind = Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = f.BandwidthDefault,
       .Randomisable = r, .Control = kControlKnob, .Panel = f.Panel, .X = 236, .Y = 26, .Caption = "B"},
  };
  // The table always holds all five rows, so those with index -1 are dropped here, and the rest
  // are declared one at a time in table order.
  for (const TParamRow& row : rows)
    if (row.Index != -1) DeclareParamRows(&row, 1);
}
