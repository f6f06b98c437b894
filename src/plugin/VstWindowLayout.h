#pragma once
// Geometry of the VST plug-in window around a plug-in's editor, and program
// stepping in its chooser. Pure functions, so the rules are tested headless.

struct TVstWindowLayout {
  int WindowWidth = 0, WindowHeight = 0;
  int PanelLeft = 0, PanelTop = 0, PanelWidth = 0, PanelHeight = 0;
};

// The editor's size (width < 0: the plug-in gave no rectangle; the panel then
// has no width and is 120 high), the toolbar's height and the screen's size.
TVstWindowLayout LayoutVstWindow(int editorWidth, int editorHeight, int toolbarHeight, int screenWidth,
                                 int screenHeight);

// The panel centred in a client area of this size below the toolbar (every resize).
void CentreVstPanel(TVstWindowLayout& layout, int clientWidth, int clientHeight, int toolbarHeight);

// The program after stepping by delta (+1 or -1), wrapping at both ends; -1 when none.
int StepProgram(int current, int count, int delta);
