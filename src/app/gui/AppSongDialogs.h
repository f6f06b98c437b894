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

  // Dialogs still to come answer "cancelled" and leave a line in the trace log; their
  // commands are disabled where the program offers them ("Markers", "MeterKeys",
  // "ClipProperties" and "TrackSettings" are the names the menus ask about).
  bool ExecMarkersDialog() override;
  bool ExecMeterKeyListDlg() override;
  bool ExecSysXDialog(int& selectedBank) override;
  void ShowTempoEditor() override {}
  bool EditClipProperties(TTrackClip&) override;
  bool EditTrackSettings(class TTrackObject&) override;

  // The clip's event list window: true when one is shown.
  bool ShowClipEventTable(TTrackClip& clip) override;
  void CloseClipEventTable(TTrackClip& clip) override;
};

TAppSongDialogs& AppSongDialogs();
