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

  // Dialogs still to come answer "cancelled".
  bool ExecMarkersDialog() override { return false; }
  bool ExecMeterKeyListDlg() override { return false; }
  bool ExecSysXDialog(int& selectedBank) override {
    selectedBank = -1;
    return false;
  }
  void ShowTempoEditor() override {}
  bool EditClipProperties(TTrackClip&) override { return false; }
  bool EditTrackSettings(class TTrackObject&) override { return false; }

  // The clip's event list window: true when one is shown.
  bool ShowClipEventTable(TTrackClip& clip) override;
  void CloseClipEventTable(TTrackClip& clip) override;
};

TAppSongDialogs& AppSongDialogs();
