#pragma once
// The dialogs and windows the song lists open, for the windowed program. The
// projects' sequencers point at the one object; it lives as long as the program.

#include <QPointer>
#include <QWidget>

#include "song/SongServices.h"

class TAppSongDialogs : public TSongDialogs {
 public:
  // The owner of the windows it opens (the main window); null: top-level.
  QPointer<QWidget> Owner;

  bool ExecMarkersDialog() override;
  bool ExecMeterKeyListDlg() override;
  bool ExecSysXDialog(int& selectedBank) override;
  // The song's tempo window (one per song).
  void ShowTempoEditor() override;
  // The clip properties dialog; true on OK. The caller holds the undo step.
  bool EditClipProperties(TTrackClip& clip) override;
  bool EditTrackSettings(class TTrackObject&) override;

  // The clip's event list window: true when one is shown.
  bool ShowClipEventTable(TTrackClip& clip) override;
  void CloseClipEventTable(TTrackClip& clip) override;
};

TAppSongDialogs& AppSongDialogs();
// Offers the track settings dialog (TTrackSettingsFields) and installs the legend's name tables.
void InstallTrackSettingsDialog();

// Registers TClipPropertiesFields with the Qt dialogs (a clip of the current song),
// which also offers the arrangement's "Clip Properties" item.
void InstallClipPropertiesDialog();
