// The instrument base's editor side: the effect chain's pages in a card's
// layout record, their sub-preset groups, the "Beat" selector and the
// "Tuner" submenu. Every card that carries the chain lays its pages out here.
#include <algorithm>
#include <iterator>
#include <string>

#include "base/MenuModel.h"
#include "base/UiServices.h"
#include "cards/base/InstrumentCardBase.h"
#include "plugin/CardEditorLayout.h"
#include "ui/xsMusic.h"

namespace {

// Chain slots of each sub-preset group: a range and up to two single slots.
struct TGroupSlots {
  int32_t Id, First, Last, Extra1, Extra2;
};
constexpr TGroupSlots kGroupSlots[] = {
    {10, kSlotReverbOn, kSlotReverbDry, kSlotReverbDepth1, kSlotReverbDepth2},
    {12, kSlotChorusOn, kSlotChorusDry, -1, -1},
    {11, kSlotDistOn, kSlotDistDry, kSlotDistVolTrackAmount, kSlotDistVolTrackType},
    {13, kSlotXFilterOn, kSlotXFilterDry, -1, -1},
    {15, kSlotPhaserOn, kSlotPhaserDry, -1, -1},
    {14, kSlotDelayOn, kSlotDelayDry, -1, -1},
    {16, kSlotEqOn, kSlotEqDry, -1, -1},
    {17, kSlotFxPower, kSlotProcessType, -1, -1},  // "Fx": the whole chain up to its process type
};
static_assert(std::size(kGroupSlots) == std::size(kChainPresetGroups));

// The panels in the order they are added: the chain's pages in its page
// order. The output, LFO, limiter and output-filter pages sit on the output
// page; the limiter and output filter inside the FX page, so "FXMod" hides them.
struct TPageRow {
  int32_t Page;
  const char* Caption;
  int32_t Parent;  // -1 the body, -2 the output page, else a chain page
};
constexpr TPageRow kPages[] = {
    {kChainPageFxOut, "FX Out", -2},       {kChainPageLimiter, "Limiter", kChainPageFxOut},
    {kChainPageOutFilter, "Out Filter", kChainPageFxOut}, {kChainPageReverb, "Reverb", -1},
    {kChainPageDistortion, "Distortion", -1}, {kChainPagePhaser, "Phaser", -1},
    {kChainPageDelay, "Delay", -1},         {kChainPageChorus, "Chorus", -1},
    {kChainPageXFilter, "XFilter", -1},     {kChainPageEq, "EQ", -1},
    {kChainPageFxMod, "FX LFO", -2}};

// The page row (-1: the output page) with the sub-preset group and the
// panel style of each page; neighbouring pages alternate between the theme's
// two effect surfaces.
struct TButtonRow {
  int32_t Page;
  const char* Caption;
  int32_t Group, Style;
};
constexpr TButtonRow kRow[] = {{kChainPageReverb, "Reverb", 10, 7},   {kChainPageChorus, "Chorus", 12, 8},
                               {kChainPageDistortion, "Distortion", 11, 7}, {kChainPageXFilter, "XFilter", 13, 8},
                               {kChainPageDelay, "Delay", 14, 7},     {kChainPagePhaser, "Phaser", 15, 8},
                               {kChainPageEq, "EQ", 16, 7},           {-1, "FX Out", 17, 8}};

constexpr int32_t kPageHeight = 150, kRowStep = 64, kPresetLeft = 2, kPresetTop = 128, kBeatLeft = 300;
constexpr int32_t kFxColumn = 64, kLimiterWidth = 95;
constexpr int32_t kFxButtonsRight = 62;  // the FX/FXMod buttons' right edge inside the column, with a gap

}  // namespace

void TInstrumentCardBase::AddChainSubPresetGroups() {
  if (!UsesEffectChain || FindSubPresetGroup(kChainPresetGroups[0].Id)) return;
  for (size_t g = 0; g < std::size(kGroupSlots); ++g) {
    const TGroupSlots& s = kGroupSlots[g];
    AddSubPresetGroup(s.Id, kChainPresetGroups[g].Name);
    for (int32_t slot = s.First; slot <= s.Last; ++slot)
      if (ChainParam(slot) >= 0) AddSubPresetGroupParam(s.Id, ChainParam(slot));
    for (int32_t slot : {s.Extra1, s.Extra2})
      if (ChainParam(slot) >= 0) AddSubPresetGroupParam(s.Id, ChainParam(slot));
  }
}

bool TInstrumentCardBase::AddChainPages(TEffectEditorLayout& layout, int32_t below) {
  const auto* source = dynamic_cast<const TEffectEditorSource*>(this);
  if (!source || !source->HasEditor || !UsesEffectChain || below < 1 || !layout.ValidPanel(below) ||
      static_cast<int32_t>(layout.Panels.size()) != ChainPageBase - 1)
    return false;
  const TEditorPanel title = layout.TitlePanel();
  const TEditorPanel anchor = layout.Panel(below);
  auto page = [this](int32_t chainPage) { return ChainPageBase + chainPage; };
  const int32_t output = layout.AddPanel("");
  for (const TPageRow& p : kPages)
    layout.AddPanel(p.Caption, p.Parent == -1 ? 0 : p.Parent == -2 ? output : page(p.Parent));

  // The pages lie on top of each other below the page row.
  const int32_t top = anchor.Bottom() + 20;
  for (int32_t k = kChainPageReverb; k <= kChainPageEq; ++k)
    layout.SetPanelRect(page(k), anchor.Left, top, title.Width, kPageHeight);
  layout.SetPanelRect(output, anchor.Left, top, title.Width, kPageHeight);
  const TEditorPanel out = layout.Panel(output);
  // The "FX"/"FXMod" column leaves the LFO page room for the eight columns
  // of the routing matrix on the narrower (772-pixel) editors; the LFO
  // page's left column stands far enough in that its captions stay clear.
  layout.SetPanelRect(page(kChainPageFxOut), out.Left + kFxColumn, out.Top + 2, out.Width - kFxColumn - 2,
                      out.Height - 3);
  const TEditorPanel fx = layout.Panel(page(kChainPageFxOut));
  // On an editor too narrow for the FX LFO page's modulation matrix beside
  // the column, that page reaches left into the column, clear of its
  // buttons, as far as the matrix needs.
  const int32_t lfoWidth = std::max(fx.Width, std::min(kFxModMatrixWidth, fx.Right() - out.Left - kFxButtonsRight));
  layout.SetPanelRect(page(kChainPageFxMod), fx.Right() - lfoWidth, fx.Top, lfoWidth, fx.Height);
  layout.SetPanelRect(page(kChainPageLimiter), fx.Right() - kLimiterWidth - 2, fx.Top + 2, kLimiterWidth,
                      fx.Height - 4);
  const TEditorPanel lim = layout.Panel(page(kChainPageLimiter));
  layout.SetPanelRect(page(kChainPageOutFilter), lim.Left - 79, lim.Top, 78, lim.Height);

  // The page row, the pages' styles and a "Preset" button on each page.
  for (int32_t k = 0; k < static_cast<int32_t>(std::size(kRow)); ++k) {
    const TButtonRow& r = kRow[k];
    const int32_t panel = r.Page < 0 ? output : page(r.Page);
    layout.Panels[static_cast<size_t>(panel)].Style = r.Style;
    layout.SetPanelPage(panel, kChainPageGroup, k);
    layout.PageButtons.push_back(
        {r.Caption, kChainPageGroup, k, panel, anchor.Left + kRowStep * k, anchor.Bottom() + 2});
    layout.SubPresetButtons.push_back({"Preset", panel, r.Group, kPresetLeft, kPresetTop});
  }
  // The output page switches between the FX settings and their modulation.
  layout.SetPanelPage(page(kChainPageFxOut), kChainFxPageGroup, 0);
  layout.SetPanelPage(page(kChainPageFxMod), kChainFxPageGroup, 1);
  layout.PageButtons.push_back({"FX", kChainFxPageGroup, 0, page(kChainPageFxOut), out.Left + 2, out.Top + 2});
  layout.PageButtons.push_back({"FXMod", kChainFxPageGroup, 1, page(kChainPageFxMod), out.Left + 2, out.Top + 22});

  TEditorSelector beat;
  beat.Caption = "Beat";
  beat.Panel = page(kChainPageDelay);
  beat.Left = kBeatLeft;
  beat.Top = kPresetTop;
  for (int32_t n = 1; n <= 24; ++n) {
    beat.Items.push_back(std::to_string(n));
    beat.Tags.push_back(250 * n);
  }
  beat.OnChoose = [this](int32_t tag) { ChooseDelayBeat(tag / 250); };
  layout.Selectors.push_back(std::move(beat));

  const TEditorPanel reverb = layout.Panel(page(kChainPageReverb));
  layout.Areas.push_back({kChainPageGroup, anchor.Left - 2, anchor.Bottom(), reverb.Right() + 2, reverb.Bottom() + 2});
  layout.Areas.push_back({kChainFxPageGroup, out.Left, out.Top, out.Right(), out.Bottom()});
  return true;
}

void TInstrumentCardBase::BuildPopupMenu(TMenuModel& menu, uint8_t flag) {
  if (UsesEffectChain) AddTunerMenu(menu);
  TDSPPLuginX::BuildPopupMenu(menu, flag);
}

void TInstrumentCardBase::AddTunerMenu(TMenuModel& menu) {
  if (!menu.Empty()) menu.AddSeparator();
  TMenuModel tuner;
  tuner.AddCheck("Enabled", TunerOn, [this] { TunerOn = !TunerOn; });
  // Only the C of each octave above the lowest is labelled.
  TMenuModel pitch;
  for (int32_t n = 0; n < 128; ++n)
    pitch.AddCheck(n > 0 && n % 12 == 0 ? NoteNumberToName(n) : std::string(), TunerNote == n,
                   [this, n] { TunerNote = n; });
  tuner.AddSub("Pitch", std::move(pitch));
  TMenuModel shape;
  static const char* const kShapes[] = {"Sine", "Saw", "Square", "Triangle"};
  for (int32_t s = 0; s < 4; ++s) shape.AddCheck(kShapes[s], TunerShape == s, [this, s] { TunerShape = s; });
  tuner.AddSub("Shape", std::move(shape));
  tuner.Add("Whats This?", [] {
    ShowInfoMessage(std::string("The tuner is like a \"Pitch fork\". It produces a tone you can use to tune instruments ") +
                    "that have pitch which is not in tune. For example, some ZIV, FM and Physical modelling " +
                    "sounds need to be tuned as their pitch or frequency is sometimes detuned by things like "
                    "feedback and other side effects.");
  });
  menu.AddSub("Tuner", std::move(tuner));
}

namespace {

TEditorControl& AddControl(TEffectEditorLayout& layout, TEditorControlKind kind, int32_t panel,
                           const std::string& caption, int32_t tag, int32_t left, int32_t top, int32_t width,
                           int32_t height) {
  TEditorControl c;
  c.Kind = kind;
  c.Panel = panel;
  c.Caption = caption;
  c.Tag = tag;
  c.Left = left;
  c.Top = top;
  c.Width = width;
  c.Height = height;
  layout.Controls.push_back(std::move(c));
  return layout.Controls.back();
}

}  // namespace

TEditorControl& TInstrumentCardBase::AddButtonControl(TEffectEditorLayout& layout, int32_t panel,
                                                     const std::string& caption, int32_t tag, int32_t left,
                                                     int32_t top, TControlHandler onClick) {
  TEditorControl& c = AddControl(layout, TEditorControlKind::Button, panel, caption, tag, left, top, 0, 0);
  c.OnClick = std::move(onClick);
  return c;
}

TEditorControl& TInstrumentCardBase::AddValueArrayEditor(TEffectEditorLayout& layout, int32_t panel,
                                                        const std::string& caption, int32_t tag, int32_t left,
                                                        int32_t top, int32_t width, int32_t height,
                                                        TControlHandler onChange, TControlHandler onEvent) {
  TEditorControl& c =
      AddControl(layout, TEditorControlKind::ValueArrayEditor, panel, caption, tag, left, top, width, height);
  c.OnChange = std::move(onChange);
  c.OnEvent = std::move(onEvent);
  return c;
}

TEditorControl& TInstrumentCardBase::AddTextEditor(TEffectEditorLayout& layout, int32_t panel,
                                                  const std::string& caption, int32_t tag, int32_t left, int32_t top,
                                                  int32_t width, int32_t height, TControlHandler onChange,
                                                  TControlHandler onEvent) {
  TEditorControl& c = AddControl(layout, TEditorControlKind::TextEditor, panel, caption, tag, left, top, width, height);
  c.OnChange = std::move(onChange);
  c.OnEvent = std::move(onEvent);
  return c;
}

TEditorControl& TInstrumentCardBase::AddEnvelopeEditor(TEffectEditorLayout& layout, int32_t panel,
                                                      const std::string& caption, int32_t tag, int32_t left,
                                                      int32_t top, int32_t width, int32_t height,
                                                      TControlHandler onChange, TControlHandler onEvent,
                                                      int32_t count) {
  TEditorControl& c =
      AddControl(layout, TEditorControlKind::EnvelopeEditor, panel, caption, tag, left, top, width, height);
  c.OnChange = std::move(onChange);
  c.OnEvent = std::move(onEvent);
  c.OnBeginEdit = [this] { Lock(); };
  c.OnEndEdit = [this] { Unlock(); };
  if (count > 0) c.Count = count;
  return c;
}

TEditorControl& TInstrumentCardBase::AddMultiController(TEffectEditorLayout& layout, int32_t panel,
                                                       const std::string& caption, int32_t tag, int32_t left,
                                                       int32_t top, int32_t width, int32_t height,
                                                       TControlHandler onChange, TControlHandler onEvent,
                                                       uint8_t mode) {
  TEditorControl& c =
      AddControl(layout, TEditorControlKind::MultiController, panel, caption, tag, left, top, width, height);
  c.OnChange = std::move(onChange);
  c.OnEvent = std::move(onEvent);
  c.Mode = mode;
  return c;
}

TEditorControl& TInstrumentCardBase::AddOscImageEditor(TEffectEditorLayout& layout, int32_t panel,
                                                      const std::string& caption, int32_t tag, int32_t left,
                                                      int32_t top, int32_t width, int32_t height,
                                                      TControlHandler onChange, TControlHandler onEvent) {
  TEditorControl& c =
      AddControl(layout, TEditorControlKind::OscImageEditor, panel, caption, tag, left, top, width, height);
  c.OnChange = std::move(onChange);
  c.OnEvent = std::move(onEvent);
  return c;
}
