#pragma once
// The last steps of a drawn XSP editor's layout, shared by the layer's pages
// and the cards that build their own page tree above the layer's chain.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "plugin/CardEditorLayout.h"

namespace xsp {

// The chain's panels [chainPanels, chainEnd), its first chainButtons page
// buttons and first chainAreas areas move down by shift; then the editor and
// its background panel take the size of everything placed, and the title
// sits titleWidth wide at the title panel's right edge.
inline void FinishEditorLayout(TEffectEditorLayout& layout, int32_t shift, size_t chainPanels, size_t chainEnd,
                               size_t chainButtons, size_t chainAreas, int32_t titleRight, int32_t titleWidth) {
  for (size_t i = chainPanels; i < chainEnd; ++i) layout.Panels[i].Top += shift;
  for (size_t i = 0; i < chainButtons; ++i) layout.PageButtons[i].Top += shift;
  for (size_t i = 0; i < chainAreas; ++i) {
    layout.Areas[i].Top += shift;
    layout.Areas[i].Bottom += shift;
  }
  for (size_t i = 1; i < layout.Panels.size(); ++i) {
    layout.Width = std::max(layout.Width, layout.Panels[i].Right() + 2);
    layout.Height = std::max(layout.Height, layout.Panels[i].Bottom() + 2);
  }
  layout.Panels[0].Width = layout.Width;
  layout.Panels[0].Height = layout.Height;
  layout.TitleWidth = titleWidth;
  layout.TitleLeft = titleRight - (titleWidth + 2);
}

}  // namespace xsp
