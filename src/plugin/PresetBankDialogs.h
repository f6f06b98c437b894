#pragma once
// The open and save dialogs of a plug-in's preset and bank commands, through
// the UI services. The folder of the last choice is remembered per display
// name (section "BROWSEPRESETS"); saving over the plug-in's factory bank (the
// same file, also through a link) is asked first. GUI thread; no audio lock
// is held while a dialog is open or a file is read. Each answers false when
// cancelled or when the file failed (reported).

class TDSPBasePlugin;

bool OpenBankDialog(TDSPBasePlugin& plugin, bool recover);
bool SaveBankDialog(TDSPBasePlugin& plugin);
bool OpenPresetDialog(TDSPBasePlugin& plugin);
bool SavePresetDialog(TDSPBasePlugin& plugin);
