/*
 * Runs two independent small dialogs, one for adding a plug-in's track and one for choosing how
 * MIDI is exported. Both follow the same path: RunDialogLauncher gets one step that puts the
 * caller's fields into the controls and another that reads the controls back into them.
 */
#include "dialogs/gui/NewPluginTrackDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

TfrmNewPluginTrack* frmNewPluginTrack = nullptr;
TfrmExportMIDI* frmExportMIDI = nullptr;

// ---- new plug-in track ------------------------------------------------------------------------

TfrmNewPluginTrack::TfrmNewPluginTrack() : TSeqDialog("070", "New Plugin Track...", 0) {
  auto* all = new QVBoxLayout(this);
  auto* text = new QLabel("In order to automate and record events for a plugin, it must have a track.", this);
  text->setWordWrap(true);
  all->addWidget(text);
  auto* form = new QFormLayout;
  cmbxFolders = new QComboBox(this);
  cmbxFolders->setObjectName("cmbxFolders");
  form->addRow("In Track Folder", cmbxFolders);
  all->addLayout(form);
  cbxInsertAtEnd = new QCheckBox("Insert track at end of folder", this);
  cbxCreateAll16 = new QCheckBox("Create 16 Tracks for each MIDI channel", this);
  cbxCreateAll16->setToolTip("For plugins that support multiple MIDI channels.");
  cbxCreateAll16->setEnabled(false);
  cbxShowEveryTime = new QCheckBox("Show these options every time...", this);
  for (QCheckBox* b : {cbxInsertAtEnd, cbxCreateAll16, cbxShowEveryTime}) all->addWidget(b);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
}

void TfrmNewPluginTrack::InitDialog(const TNewPluginTrackFields& f) {
  // Lines left from an earlier call would shift the indexes. The combo must match f.Folders line
  // for line, because the launcher returns the chosen line's index as the folder.
  cmbxFolders->clear();
  for (const std::string& line : f.Folders) cmbxFolders->addItem(QString::fromStdString(line));
  if (cmbxFolders->count() > 0) cmbxFolders->setCurrentIndex(0);
  cbxInsertAtEnd->setChecked(f.InsertAtEnd);
  cbxShowEveryTime->setChecked(f.ShowEveryTime);
}

bool ExecNewPluginTrackDialog(TNewPluginTrackFields& f) {
  return RunDialogLauncher(
      frmNewPluginTrack, [&](TfrmNewPluginTrack& d) { d.InitDialog(f); },
      [&](TfrmNewPluginTrack& d) {
        // An empty combo has index -1, which becomes 0, so Folder is never negative.
        f.Folder = std::max(d.cmbxFolders->currentIndex(), 0);
        f.InsertAtEnd = d.cbxInsertAtEnd->isChecked();
        f.ShowEveryTime = d.cbxShowEveryTime->isChecked();
      });
}

// ---- MIDI export ------------------------------------------------------------------------------

TfrmExportMIDI::TfrmExportMIDI() : TSeqDialog("042", "", 0, Qt::Dialog | Qt::FramelessWindowHint) {
  auto* all = new QVBoxLayout(this);
  // The window is frameless and has an empty title, so this label serves as its heading.
  all->addWidget(new QLabel("Export to MIDI", this));
  all->addWidget(new QLabel("Specify how to export the tracks", this));
  cmbxExportTracks = new QComboBox(this);
  cmbxExportTracks->setObjectName("cmbxExportTracks");
  // The order matters, as the index itself is stored in ExportTracks: 0 for one track per channel,
  // 1 for the tracks as they are.
  cmbxExportTracks->addItems({"Make one track for each channel", "Just export the tracks as they are"});
  all->addWidget(cmbxExportTracks);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
}

// Any ExportTracks other than 0 selects the second line, so a 2 passed in comes back as 1 after OK
// if the choice is left alone.
bool ExecExportMidiDialog(TExportMidiFields& f) {
  return RunDialogLauncher(
      frmExportMIDI,
      [&](TfrmExportMIDI& d) { d.cmbxExportTracks->setCurrentIndex(f.ExportTracks == 0 ? 0 : 1); },
      [&](TfrmExportMIDI& d) { f.ExportTracks = d.cmbxExportTracks->currentIndex(); });
}
