#pragma once
// Puts the card editors' redraw requests (ui/PanelRedrawLink.h) on the GUI
// hand-off queue. Start-up, after InitPostToGui.

void InstallPanelRedrawHandOff();
