#pragma once
// "New Plugin Track..." (the folder a card's new track goes into) and the
// MIDI export question (how the tracks are written).

#include <QCheckBox>
#include <QComboBox>

#include "sequencer/MidiExportChoice.h"
#include "sequencer/PluginTrack.h"
#include "dialogs/gui/DialogConventions.h"

class TfrmNewPluginTrack : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmNewPluginTrack();
  // The folder lines and remembered choices into the controls; the root folder selected.
  void InitDialog(const TNewPluginTrackFields& f);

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

// The windows of TNewPluginTrackFields and TExportMidiFields.
bool ExecNewPluginTrackDialog(TNewPluginTrackFields& f);
bool ExecExportMidiDialog(TExportMidiFields& f);
