#include "cards/effects/UniversalFX1.h"

#include <cmath>

#include "base/RealTime.h"

namespace UniversalFX1 {

TUniversalFX::TUniversalFX() {
  Category = kCategoryEffect;
  Timeout = kStartTimeout;
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  ChainPageBase = kFirstChainPage;
}

void TUniversalFX::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TUniversalFX::DeclareParams() {
  TSynthCardSynthBase::DeclareParams();
  if (IsParamIndex(kParamCount - 1)) PlaceChainMainControls(kPanel);
  if (!SubPresetGroups.empty() || !IsParamIndex(kParamCount - 1)) return;
  // The chain's sub-preset groups: chain slot ranges (and single slots) each.
  static const struct {
    int32_t Id;
    const char* Name;
    int32_t First, Last, Extra1, Extra2;
  } kGroups[] = {{10, "Reverb", 12, 34, 311, 312},     {12, "Chorus", 124, 152, -1, -1},
                 {11, "Distortion", 35, 73, 315, 316}, {13, "XFilter", 153, 204, -1, -1},
                 {15, "Phaser", 74, 98, -1, -1},       {14, "Delay", 99, 123, -1, -1},
                 {16, "Eq", 205, 222, -1, -1},         {17, "Fx", 0, 290, -1, -1}};
  for (const auto& g : kGroups) {
    AddSubPresetGroup(g.Id, g.Name);
    for (int32_t slot = g.First; slot <= g.Last; ++slot)
      if (ChainParam(slot) >= 0) AddSubPresetGroupParam(g.Id, ChainParam(slot));
    for (int32_t slot : {g.Extra1, g.Extra2})
      if (ChainParam(slot) >= 0) AddSubPresetGroupParam(g.Id, ChainParam(slot));
  }
}

// "Beat" item i: the delay in ticks, both lengths i sixteenths (30 ticks at 120 per quarter).
void TUniversalFX::BeatMenuClick(int32_t tag) {
  Lock();
  try {
    SetParamValue(ChainParam(100), 1);
    SetParamValue(ChainParam(103), tag * 0.001 * 120);
    SetParamValue(ChainParam(104), tag * 0.001 * 120);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
  PostEditorRefresh();
}

TEffectEditorLayout TUniversalFX::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("Universal FX");
  layout.SetPanelRect(kPanel, title.Left, title.Bottom() + 1, title.Width, 106);
  const TEditorPanel ufx = layout.Panel(kPanel);
  layout.AddPanel("");
  // The chain's pages in its page order; what the chain calls its output,
  // LFO, limiter and output-filter pages are panels on the output page.
  static const struct {
    const char* Caption;
    bool OnOutputPage;
  } kPages[] = {{"FX Out", true},  {"Limiter", true}, {"Out Filter", true}, {"Reverb", false},
                {"Distortion", false}, {"Phaser", false}, {"Delay", false},  {"Chorus", false},
                {"XFilter", false}, {"EQ", false},      {"FX LFO", true}};
  for (const auto& p : kPages) layout.AddPanel(p.Caption, p.OnOutputPage ? kOutputPage : 0);
  auto page = [](int32_t chainPage) { return kFirstChainPage + chainPage; };
  const int32_t pageTop = ufx.Bottom() + 20;
  for (int32_t k = kChainPageReverb; k <= kChainPageEq; ++k) layout.SetPanelRect(page(k), ufx.Left, pageTop, title.Width, 150);
  layout.SetPanelRect(kOutputPage, ufx.Left, pageTop, title.Width, 150);
  const TEditorPanel out = layout.Panel(kOutputPage);
  layout.SetPanelRect(page(kChainPageFxOut), out.Left + 64, out.Top + 2, out.Width - 66, out.Height - 3);
  const TEditorPanel fxOut = layout.Panel(page(kChainPageFxOut));
  layout.SetPanelRect(page(kChainPageFxMod), fxOut.Left, fxOut.Top, fxOut.Width, fxOut.Height);
  layout.SetPanelRect(page(kChainPageLimiter), fxOut.Left + 593, fxOut.Top + 2, fxOut.Width - 595, fxOut.Height - 4);
  const TEditorPanel lim = layout.Panel(page(kChainPageLimiter));
  layout.SetPanelRect(page(kChainPageOutFilter), lim.Left - 79, lim.Top, 78, lim.Height);
  // Page buttons in the row below the card's panel, 64 pixels apart, in the
  // order the chain's pages are shown; the output page last.
  static const int32_t kButtonPages[] = {kChainPageReverb, kChainPageChorus, kChainPageDistortion,
                                         kChainPageXFilter, kChainPageDelay,  kChainPagePhaser,
                                         kChainPageEq,      -1};
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t panel = kButtonPages[k] < 0 ? kOutputPage : page(kButtonPages[k]);
    layout.PageButtons.push_back(
        {layout.Panel(panel).Caption, kPageGroup, k, panel, ufx.Left + 64 * k, ufx.Bottom() + 2});
  }
  // The output page switches between the FX settings and their modulation.
  constexpr int32_t kFxPageGroup = 19;
  layout.PageButtons.push_back({"FX", kFxPageGroup, 0, page(kChainPageFxOut), out.Left + 2, out.Top + 2});
  layout.PageButtons.push_back({"FXMod", kFxPageGroup, 1, page(kChainPageFxMod), out.Left + 2, out.Top + 22});
  // A "Preset" button of its sub-preset group on each page; the delay's "Beat".
  static const struct {
    int32_t Page, Group;
  } kPresets[] = {{kChainPageReverb, 10}, {kChainPageChorus, 12}, {kChainPageDistortion, 11},
                  {kChainPageXFilter, 13}, {kChainPagePhaser, 15}, {kChainPageDelay, 14},
                  {kChainPageEq, 16}};
  for (const auto& p : kPresets) layout.SubPresetButtons.push_back({"Preset", page(p.Page), p.Group, 2, 128});
  layout.SubPresetButtons.push_back({"Preset", kOutputPage, 17, 2, 128});
  TEditorSelector beat;
  beat.Caption = "Beat";
  beat.Panel = page(kChainPageDelay);
  beat.Left = 300;
  beat.Top = 128;
  for (int32_t n = 1; n <= 24; ++n) {
    beat.Items.push_back(std::to_string(n));
    beat.Tags.push_back(250 * n);
  }
  beat.OnChoose = [this](int32_t tag) { BeatMenuClick(tag); };
  layout.Selectors.push_back(beat);
  const TEditorPanel reverb = layout.Panel(page(kChainPageReverb));
  layout.Areas.push_back({kPageGroup, ufx.Left - 2, ufx.Bottom(), reverb.Right() + 2, reverb.Bottom() + 2});
  return layout;
}

// Programs from before the two volume-tracking parameters get their defaults.
void TUniversalFX::UpdateDependentParams(int32_t program, int32_t version) {
  TSynthCardSynthBase::UpdateDependentParams(program, version);
  if (version > 11) return;
  ResetParamToDefault(program, kDistVolTrackAmt);
  ResetParamToDefault(program, kDistVolTrackType);
}

// Only a source's output resets the counter here; it grows once per block in
// the chain's render.
bool TUniversalFX::GatherInputs() {
  const int32_t before = SilentBlocks;
  const bool fed = TSynthCardSynthBase::GatherInputs();
  if (!fed) SilentBlocks = before;
  return fed;
}

void TUniversalFX::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    WorkLeft[i] = in[2 * i];
    WorkRight[i] = in[2 * i + 1];
  }
  BlockHasSound = false;
  NoteWorkSound(frames);
  RenderBlock();
  if (FxPowerOn) Timeout = SilenceLimit;
  RenderOutputStage();
}

}  // namespace UniversalFX1
