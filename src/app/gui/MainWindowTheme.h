#pragma once
// Options > Theme: the theme presets of the current song's track master, by
// folder, each item loading its file into that theme. GUI thread.

#include <string>

class QMenu;
class TSequencer;

// Rebuilds the submenu: "Default" (the program's colours), then the theme
// folder (subfolders as submenus, dropped when empty; then "*.sqt" files, both
// sorted). Disabled without a song.
void RebuildThemeMenu(QMenu* menu, TSequencer* seq);
// Loads the file ("": the program's default colours) into the song's theme;
// the open colour editor shows it.
void LoadThemeItem(TSequencer& seq, const std::string& fileName);
