#pragma once
// The windows the song lists open (the tempo editor, a clip's event list) and the
// song dialogs' registrations, for the windowed program. The projects' sequencers
// point at the one opener object; it lives as long as the program.

#include <QPointer>
#include <QWidget>

#include "song/SongServices.h"

class TAppSongWindowOpeners : public TSongWindowOpeners {
 public:
  // The owner of the windows it opens (the main window); null: top-level.
  QPointer<QWidget> Owner;

  // The song's tempo window (one per song).
  void ShowTempoEditor() override;

  // The clip's event list window: true when one is shown.
  bool ShowClipEventTable(TTrackClip& clip) override;
  void CloseClipEventTable(TTrackClip& clip) override;
};

TAppSongWindowOpeners& AppSongWindowOpeners();
// Registers the song lists' dialogs (markers, meter/key list, SysEx banks) over the
// current song, shown over the main window; the lists ask them inside their undo steps.
void InstallSongListDialogs();
// Registers the track settings dialog (TTrackSettingsFields) and installs the legend's name tables.
void InstallTrackSettingsDialog();

// Registers the clip properties dialog (TClipEditFields, over the clip's own song) and
// TClipPropertiesFields (a clip of the current song), which also offers the
// arrangement's "Clip Properties" item.
void InstallClipPropertiesDialog();
