/*
 * Sizes the window around a plug-in's editor panel, centres the panel below the toolbar, and steps
 * program numbers with wrap-around.
 */
#include "plugin/VstWindowLayout.h"

namespace {
constexpr int kMinWindowWidth = 378;
constexpr int kNoRectHeight = 120;
}  // namespace

TVstWindowLayout LayoutVstWindow(int editorWidth, int editorHeight, int toolbarHeight, int screenWidth,
                                 int screenHeight) {
  TVstWindowLayout l;
  if (editorWidth < 0) {
    // No rectangle gives a 0 by 120 panel in a window of minimum width.
    l.PanelWidth = 0;
    l.PanelHeight = kNoRectHeight;
  } else {
    l.PanelWidth = editorWidth;
    l.PanelHeight = editorHeight;
  }
  if (l.PanelWidth > kMinWindowWidth - 1)
    l.WindowWidth = l.PanelWidth < screenWidth ? l.PanelWidth + 20 : screenWidth - 20;
  else
    l.WindowWidth = kMinWindowWidth;
  l.WindowHeight = screenHeight < l.PanelHeight ? screenHeight : toolbarHeight + l.PanelHeight + 40;
  CentreVstPanel(l, l.WindowWidth, l.WindowHeight, toolbarHeight);
  return l;
}

void CentreVstPanel(TVstWindowLayout& l, int clientWidth, int clientHeight, int toolbarHeight) {
  l.PanelLeft = l.PanelWidth < clientWidth ? (clientWidth - l.PanelWidth) / 2 : 0;
  const int space = clientHeight - toolbarHeight;
  // Toolbar 30, client height 270, panel 200: space is 240, so the top is 30 + 20 = 50.
  l.PanelTop = l.PanelHeight < space ? toolbarHeight + (space - l.PanelHeight) / 2 : toolbarHeight;
}

// With 8 programs, 7 + 1 gives 0 and 0 - 1 gives 7; no programs give -1.
int StepProgram(int current, int count, int delta) {
  if (count <= 0) return -1;
  int next = current + delta;
  if (next < 0) next = count - 1;
  if (next >= count) next = 0;
  return next;
}
