/*
 * Runs two modal dialogs for recording: one picks the source, channels and bits, the other decides
 * how a finished take is used. Each launcher passes the same fields record to a load and a store
 * callback, so one record carries the values in and the choices out. Choices travel as row
 * indexes, which ties their meaning to the order of the list rows. Loading limits indexes to the
 * existing rows, so an outdated value still selects something.
 */
#include "dialogs/gui/WaveRecordDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "audio/WaveRecordDialogs.h"
#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

TModalForm_WaveRecording* ModalForm_WaveRecording = nullptr;
TfrmStopRecord* frmStopRecord = nullptr;

// Adds the rows in the given order, so a combo index equals the position in the names list. An
// empty list is allowed: the source box starts that way and is filled by LoadRecordingSettings.
QComboBox* List(QWidget* parent, const char* name, const std::vector<std::string>& rows) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const auto& r : rows) c->addItem(QString::fromStdString(r));
  return c;
}

}  // namespace

TModalForm_WaveRecording::TModalForm_WaveRecording() : TSeqDialog("124", "Wave Recording", 4120) {
  setObjectName("ModalForm_WaveRecording");
  auto* v = new QVBoxLayout(this);
  auto* g = new QGroupBox("Recording Options", this);
  auto* grid = new QGridLayout(g);
  cmbxAudioSource = List(g, "cmbxAudioSource", {});
  cmbxAudioSource->setMaxVisibleItems(24);
  cmbxAudioSource->setMinimumWidth(320);
  cmbxChannels = List(g, "cmbxChannels", kWaveRecordChannelNames);
  cmbxBits = List(g, "cmbxBits", kWaveRecordBitsNames);
  grid->addWidget(new QLabel("Record From", g), 0, 0);
  grid->addWidget(cmbxAudioSource, 0, 1);
  grid->addWidget(new QLabel("Channels", g), 1, 0);
  grid->addWidget(cmbxChannels, 1, 1);
  grid->addWidget(new QLabel("Bits", g), 2, 0);
  grid->addWidget(cmbxBits, 2, 1);
  cbxNormalize = MakeCheckBox(g, "cbxNormalize", "Normalize after recording");
  grid->addWidget(cbxNormalize, 3, 1);
  // Hidden but still in use: LoadRecordingSettings sets the box and StoreChoices reads it, so the
  // caller's Normalize value passes through unchanged.
  cbxNormalize->hide();
  v->addWidget(g);
  auto* row = new QHBoxLayout;
  row->addStretch();
  btnRecord = new QPushButton("Record...", this);
  btnRecord->setObjectName("btnRecord");
  btnCancel2 = MakeDialogButton(this, "Cancel...");
  btnCancel2->setObjectName("btnCancel");
  btnHelp2 = MakeDialogButton(this, "&Help");
  btnHelp2->setObjectName("btnHelp");
  for (QPushButton* b : {btnRecord, btnCancel2, btnHelp2}) row->addWidget(b);
  v->addLayout(row);
  btnRecord->setDefault(true);
  // Record takes the part of an OK button here: it ends the dialog with kModalOk.
  connect(btnRecord, &QPushButton::clicked, this, [this] { SetModalResult(kModalOk); });
  connect(btnCancel2, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
  connect(btnHelp2, &QPushButton::clicked, this, [this] { ShowSequencerDialogHelp(HelpContext()); });
}

void TModalForm_WaveRecording::LoadRecordingSettings(const TWaveRecordingFields& f) {
  // Rows from an earlier load must go first, or the new sources would be appended after them and
  // the indexes would no longer match f.Sources.
  cmbxAudioSource->clear();
  for (const std::string& row : f.Sources) cmbxAudioSource->addItem(QString::fromStdString(row));
  // The placeholder guarantees one row, which keeps the upper limit of the clamp below at 0 or
  // more. With no sources, Source 7 becomes 0; with three sources it becomes 2.
  if (cmbxAudioSource->count() == 0) cmbxAudioSource->addItem(kNoRecordSourcesEntry);
  cmbxAudioSource->setCurrentIndex(std::clamp(f.Source, 0, cmbxAudioSource->count() - 1));
  cmbxAudioSource->setEnabled(f.SourcesEnabled);
  cmbxChannels->setCurrentIndex(std::clamp(f.Channels, 0, cmbxChannels->count() - 1));
  cmbxBits->setCurrentIndex(std::clamp(f.Bits, 0, cmbxBits->count() - 1));
  cbxNormalize->setChecked(f.Normalize);
}

void TModalForm_WaveRecording::StoreChoices(TWaveRecordingFields& f) const {
  // A disabled source list reports 0, whichever row it shows.
  f.Source = cmbxAudioSource->isEnabled() ? cmbxAudioSource->currentIndex() : 0;
  f.Channels = cmbxChannels->currentIndex();
  f.Bits = cmbxBits->currentIndex();
  f.Normalize = cbxNormalize->isChecked();
}

TfrmStopRecord::TfrmStopRecord() : TSeqDialog("", "Recording Complete", 0) {
  setObjectName("frmStopRecord");
  auto* v = new QVBoxLayout(this);
  cbxNormalize = MakeCheckBox(this, "cbxNormalize", "Normalize recorded file (Maximum Amplitude)");
  cbxNormalize->setToolTip("Specifies to optimize the volume of the recording");
  cbxNormalize->setChecked(true);
  v->addWidget(cbxNormalize);
  rgMode = new TQuickRadioGroup(this);
  rgMode->setObjectName("rgMode");
  rgMode->setTitle("Recording Mode ");
  rgMode->SetItems({"Insert - Recorded wave inserted at position",
                    "Replace - Overwrite wave with recorded wave at position",
                    "Mix - Mix the existing wave with the recorded wave"});
  v->addWidget(rgMode);
  cbxReplace = MakeCheckBox(this, "cbxReplace", "Replace whole wave with recording");
  v->addWidget(cbxReplace);
  cbxReplace->hide();
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
}

void TfrmStopRecord::Load(const TWaveStopRecordFields& f) {
  cbxNormalize->setChecked(f.Normalize);
  // The group has three rows, so a Mode of -1 selects row 0 and a Mode of 5 selects row 2.
  rgMode->SetItemIndex(std::clamp(f.Mode, 0, 2));
}

void TfrmStopRecord::StoreChoices(TWaveStopRecordFields& f) const {
  f.Normalize = cbxNormalize->isChecked();
  // Keeps the stored mode within 0 to 2 even if the group reports no selection: -1 is stored as 0,
  // insert.
  f.Mode = std::clamp(rgMode->ItemIndex(), 0, 2);
}

bool ExecWaveRecordingDialog(TWaveRecordingFields& fields) {
  return RunDialogLauncher(
      ModalForm_WaveRecording, [&](TModalForm_WaveRecording& d) { d.LoadRecordingSettings(fields); },
      [&](TModalForm_WaveRecording& d) { d.StoreChoices(fields); });
}

bool ExecStopRecordDialog(TWaveStopRecordFields& fields) {
  return RunDialogLauncher(
      frmStopRecord, [&](TfrmStopRecord& d) { d.Load(fields); }, [&](TfrmStopRecord& d) { d.StoreChoices(fields); });
}
