// The editor layout record.
#include "plugin/CardEditorLayout.h"

#include <algorithm>

// The returned index is the panel's position in Panels, which child panels and controls use to
// refer to it, so the order of adding matters.
int32_t TEffectEditorLayout::AddPanel(const std::string& caption, int32_t parent) {
  TEditorPanel p;
  p.Caption = caption;
  p.Parent = parent;
  Panels.push_back(p);
  return static_cast<int32_t>(Panels.size()) - 1;
}

void TEffectEditorLayout::SetPanelRect(int32_t index, int32_t left, int32_t top, int32_t width, int32_t height) {
  // at() throws on an index outside Panels; a negative one becomes a huge size_t and throws too.
  TEditorPanel& p = Panels.at(static_cast<size_t>(index));
  p.Left = left;
  p.Top = top;
  p.Width = width;
  p.Height = height;
}

void TEffectEditorLayout::SetPanelPage(int32_t index, int32_t group, int32_t page) {
  TEditorPanel& p = Panels.at(static_cast<size_t>(index));
  p.PageGroup = group;
  p.PageNo = page;
}

TEffectEditorLayout TEffectEditorSource::StartLayout(const std::string& title, int32_t width, int32_t height) {
  TEffectEditorLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Title = title;
  // The body must be added first and the title panel second, because TitlePanel and the default
  // parent 0 rely on those positions. For width 760 the title panel spans 1 to 757 and ends at
  // height 33.
  const int32_t body = layout.AddPanel(title, -1);
  layout.SetPanelRect(body, 0, 0, width, height);
  const int32_t panel = layout.AddPanel(title);
  layout.SetPanelRect(panel, 1, 1, width - 4, 32);
  return layout;
}

namespace {
bool HasTitleSelector(const TEffectEditorLayout& l, TEffectEditorLayout::TTitleSelector s) {
  return std::find(l.TitleSelectors.begin(), l.TitleSelectors.end(), s) != l.TitleSelectors.end();
}
}  // namespace

void TEffectEditorLayout::AddPresetControls() {
  // Preset stands for the pair, as both are pushed together.
  if (HasTitleSelector(*this, TTitleSelector::Preset)) return;
  TitleSelectors.push_back(TTitleSelector::Preset);
  TitleSelectors.push_back(TTitleSelector::Auto);
}

void TEffectEditorLayout::AddKeyboardChannelControl() {
  if (!HasTitleSelector(*this, TTitleSelector::KeyboardChannel)) TitleSelectors.push_back(TTitleSelector::KeyboardChannel);
}

// One shared link, built on first call; its functions stay empty until they are installed.
TKeyboardChannelLink& KeyboardChannelLink() {
  static TKeyboardChannelLink link;
  return link;
}
