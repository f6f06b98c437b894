#pragma once
// "New Plugin Track..." (the folder a card's new track goes into) and the
// MIDI export question (how the tracks are written).

#include <QCheckBox>
#include <QComboBox>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"

class TfrmNewPluginTrack : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmNewPluginTrack();
  // The record's folder lines and remembered choices into the controls; the root folder selected.
  void InitDialog(TDialogFields& f);

  QComboBox* cmbxFolders;
  QCheckBox *cbxInsertAtEnd, *cbxCreateAll16, *cbxShowEveryTime;
};

class TfrmExportMIDI : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmExportMIDI();
  QComboBox* cmbxExportTracks;
};

extern TfrmNewPluginTrack* frmNewPluginTrack;
extern TfrmExportMIDI* frmExportMIDI;

// What UiServices::ExecuteDialog runs for "NewPluginTrack" (sequencer/PluginTrack.h names the record).
bool ExecNewPluginTrackDialog(TDialogFields& f);
// ... and for "ExportMidi" ("ExportTracks": 0 one track per channel, 1 as they are).
bool ExecExportMidiDialog(TDialogFields& f);
