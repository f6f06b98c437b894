#pragma once
// The track master's colour theme and its editor. The theme is the track
// master's own: made on first use, freed with it. GUI thread.

#include <functional>

class TSeqTheme;
class TTrackMaster;

TSeqTheme& TrackMasterTheme(TTrackMaster& master);
bool HasTrackMasterTheme(const TTrackMaster& master);
// The colour scheme editor over the track master's theme; the GUI installs
// it (nothing happens headless).
void ShowTrackMasterColorsDialog(TTrackMaster& master);
std::function<void(TTrackMaster&)>& TrackMasterColorsDialogHook();
