#pragma once
// Puts the built-in cards' plug-in windows into the program: the cards'
// editor command and what the window asks of the rack and the song.

// GUI thread, once, while the main window is made.
void InstallCardEditorWindows();
