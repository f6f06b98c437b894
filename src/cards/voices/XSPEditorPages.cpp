// The synthesizer layer's drawn editor: the page data of the layer's editor
// hooks (and the card's own items) as switched knob pages under the title,
// the step sequencers' pages on a "Seq" page of the same group, and the
// effect chain's pages below them.
#include <algorithm>
#include <string>
#include <vector>

#include "cards/voices/SynthCardXSPSynth.h"
#include "cards/voices/XSPEditorLayout.h"
#include "plugin/CardEditorPages.h"
#include "plugin/ParamDescriptor.h"

namespace {
// A page button (58 wide) and the row it stands in; rows wrap at the page width.
constexpr int32_t kButtonStep = 62, kButtonRow = 18;
// Room below an item placed by the card at its own position (a knob and its value).
constexpr int32_t kItemHeight = 44;
// The knob grid: wide enough cells that a caption of eight letters stays
// clear of its neighbours and of the page's edge and title.
constexpr TParamGrid kGrid{.FirstLeft = 30, .FirstTop = 34, .CellWidth = 56, .CellHeight = 62};
// A page's button caption: the pitch envelope pages' names are longer than a button.
std::string ButtonCaption(const std::string& page) {
  if (page == "Pitch Attack") return "P.Attack";
  if (page == "Pitch Release") return "P.Release";
  return page;
}
// A value box's caption left of it, centred on it.
constexpr uint32_t kBoxFlags = 0x22;
}  // namespace

TEffectEditorLayout TXSPDrawnEditor::BuildEditorLayout() {
  auto* card = dynamic_cast<TSynthCardXSPSynth*>(this);
  if (!card || !HasEditor) return StartLayout("", EditorWidth, EditorHeight);
  TEffectEditorLayout layout = card->BuildXspEditorLayout(EditorWidth, EditorHeight);
  layout.AddPresetControls();
  return layout;
}

TEffectEditorLayout TSynthCardXSPSynth::BuildXspEditorLayout(int32_t width, int32_t height) {
  TEffectEditorLayout layout = TEffectEditorSource::StartLayout(GetDisplayName(), width, height);
  const TEditorPanel title = layout.TitlePanel();

  // The chain first (its pages are counted from kXspChainPageBase); it is
  // moved under the layer's pages once their height is known.
  const size_t chainPanels = layout.Panels.size();
  const bool chain = ChainPageBase == kXspChainPageBase && AddChainPages(layout, 1);
  const size_t chainButtons = layout.PageButtons.size(), chainAreas = layout.Areas.size();
  // Without the chain's sub-preset groups (they would add records to every
  // saved card) its pages keep no "Preset" buttons.
  std::erase_if(layout.SubPresetButtons,
                [this](const TEditorSubPresetButton& b) { return !FindSubPresetGroup(b.Group); });

  // The page data: the layer's hooks, then the card's own items.
  CreateSPGUIBackground();
  ArrangeSPGui();
  BuildSPGuiControls();
  std::vector<TEditorItem> items;
  AddEditorItems(items);
  std::vector<TEditorItem> placed;  // items at a position of the card's own
  for (const TEditorItem& i : items) {
    if (!IsParamIndex(i.Param)) continue;
    // The card's place of a control wins over the layer's.
    for (TXSPPage& p : SPPages) std::erase(p.Params, i.Param);
    if (i.Left >= 0 && i.Top >= 0) {
      PlaceSubPanel(i.Page, -1);
      placed.push_back(i);
    } else {
      PlaceSubPanel(i.Page, i.Param);
    }
  }
  std::vector<TParamPage> pages;
  for (const TXSPPage& p : SPPages) {
    const bool own =
        std::any_of(placed.begin(), placed.end(), [&](const TEditorItem& i) { return i.Page == p.Caption; });
    if (!p.Visible || (p.Params.empty() && !own)) continue;
    TParamPage page{p.Caption, {}};
    for (int32_t i : p.Params)
      if (IsParamIndex(i)) page.Params.push_back(i);
    pages.push_back(std::move(page));
  }
  const bool steps = MarpPresent || Seq64Count > 0;
  if (pages.empty() && !steps) return TEffectEditorSource::StartLayout(GetDisplayName(), width, height);

  // The knob grid of every page, and the card's items at their places.
  const int32_t firstPanel = static_cast<int32_t>(layout.Panels.size());
  PlaceParamPages(pages, firstPanel, title.Width, [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); },
                  kGrid);
  int32_t gridHeight = ParamPagesHeight(ParamPageRows(pages, title.Width, kGrid), kGrid);
  std::vector<int32_t> need;  // what each knob page needs of its own
  for (const TParamPage& p : pages) need.push_back(ParamPagesHeight(ParamPageRows({p}, title.Width, kGrid), kGrid));
  for (const TEditorItem& i : items) {
    if (!IsParamIndex(i.Param)) continue;
    TParamDescriptor& d = Descriptor(i.Param);
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const TParamPage& p) { return p.Caption == i.Page; });
    if (it == pages.end()) continue;
    const int32_t panel = firstPanel + static_cast<int32_t>(it - pages.begin());
    if (i.Left >= 0 && i.Top >= 0) {
      PlaceControl(d, i.Kind, panel, i.Left, i.Top, i.Kind == 1 ? 1 : 0, i.Caption, i.Kind == 1 ? 0 : kBoxFlags);
      gridHeight = std::max(gridHeight, i.Top + kItemHeight);
      int32_t& own = need[static_cast<size_t>(it - pages.begin())];
      own = std::max(own, i.Top + kItemHeight);
    } else if (!i.Caption.empty()) {
      d.Caption = i.Caption;
    }
  }

  // The pages and their buttons, in rows under the title.
  const int32_t perRow = std::max(1, (title.Width - 4) / kButtonStep);
  const int32_t count = static_cast<int32_t>(pages.size()) + (steps ? 1 : 0);
  const int32_t rowTop = title.Bottom() + 2;
  const int32_t top = rowTop + kButtonRow * ((count + perRow - 1) / perRow);
  std::vector<int32_t> panels;
  auto addPage = [&](const std::string& caption) {
    const auto k = static_cast<int32_t>(panels.size());
    const int32_t panel = layout.AddPanel(caption);
    layout.SetPanelRect(panel, title.Left, top, title.Width, gridHeight);
    layout.SetPanelPage(panel, kXspPageGroup, k);
    layout.PageButtons.push_back({ButtonCaption(caption), kXspPageGroup, k, panel,
                                  title.Left + 2 + kButtonStep * (k % perRow), rowTop + kButtonRow * (k / perRow)});
    panels.push_back(panel);
    return panel;
  };
  for (const TParamPage& p : pages) addPage(p.Caption);
  if (steps) AddStepSequencerPages(layout, addPage("Seq"));
  // Every page is built as large as the largest (the step pages grow
  // theirs); shown, each is as tall as it needs (the knob grid, or the step
  // page shown), and the chain under them follows.
  int32_t pageHeight = gridHeight, pageWidth = title.Width;
  std::vector<int32_t> own = need;
  if (steps) own.push_back(layout.Panel(panels.back()).Height);
  for (int32_t p : panels) {
    pageHeight = std::max(pageHeight, layout.Panel(p).Height);
    pageWidth = std::max(pageWidth, layout.Panel(p).Width);
  }
  for (size_t k = 0; k < panels.size(); ++k) {
    layout.SetPanelRect(panels[k], title.Left, top, pageWidth, pageHeight);
    layout.Panels[static_cast<size_t>(panels[k])].OwnHeight = own[k];
  }
  layout.FollowGroups = {kXspPageGroup};
  const int32_t bottom = top + pageHeight;
  layout.Areas.push_back({kXspPageGroup, title.Left, rowTop - 1, title.Left + pageWidth, bottom + 1});

  // The chain under the pages.
  xsp::FinishEditorLayout(layout, chain ? bottom + 2 - title.Bottom() : 0, chainPanels, static_cast<size_t>(firstPanel),
                          chainButtons, chainAreas, title.Width, 120);
  return layout;
}
