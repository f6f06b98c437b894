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
