/*
 * Lets the user pick song tracks and a file format for freezing, and moves the choice between a
 * TFreezeTracksFields record and the controls. LoadTracks fills the controls from the record and
 * StoreTracks writes the selection and format back; ExecFreezeTracksDialog hands both steps to the
 * dialog launcher. Tracks are known only by their row in the list, so the record's indices and the
 * row order must agree. The solo rows are copied at load time, because the solo button needs them
 * after LoadTracks has returned.
 */
#include "dialogs/gui/FreezeTracksDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/UiServices.h"

TfrmOfflineTracks* frmOfflineTracks = nullptr;

namespace {

// Rates are stored in the record as an index into this table, so reordering it changes what a kept
// index means. kRateCount must match its length, since LoadTracks checks the index against it.
const char* const kRates[] = {"11025", "22050", "44100", "48000", "96000", "192000"};
constexpr int kRateCount = 6, kDefaultRate = 2;

}  // namespace

TfrmOfflineTracks::TfrmOfflineTracks() : TSeqDialog("046", "Freeze Tracks", 4116, Qt::Tool) {
  auto* all = new QVBoxLayout(this);
  all->addWidget(new QLabel("Select tracks to freeze...", this));
  lbTracks = new QListWidget(this);
  lbTracks->setObjectName("lbTracks");
  lbTracks->setSelectionMode(QAbstractItemView::MultiSelection);
  all->addWidget(lbTracks, 1);
  auto* buttons = new QHBoxLayout;
  QuickButton4 = new QPushButton("Select Solo Tracks", this);
  QuickButton5 = new QPushButton("Select All Tracks", this);
  QuickButton6 = new QPushButton("Select No Tracks", this);
  for (QPushButton* b : {QuickButton4, QuickButton5, QuickButton6}) buttons->addWidget(b);
  all->addLayout(buttons);
  auto* format = new QGroupBox("OFFLINE FILE FORMAT", this);
  auto* form = new QFormLayout(format);
  cmbxSampleRate = new QComboBox(format);
  for (const char* r : kRates) cmbxSampleRate->addItem(r);
  form->addRow("Samplerate", cmbxSampleRate);
  form->addRow(new QLabel("Use same samplerate as project for nearest sound match", format));
  cbxFloat = new QCheckBox("Freeze as 32 Bit Float (best quality, uses more disk space)", format);
  form->addRow(cbxFloat);
  all->addWidget(format);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
  connect(QuickButton4, &QPushButton::clicked, this, [this] { SelectSolo(); });
  connect(QuickButton5, &QPushButton::clicked, this, [this] { SelectAll(true); });
  connect(QuickButton6, &QPushButton::clicked, this, [this] { SelectAll(false); });
}

void TfrmOfflineTracks::LoadTracks(const TFreezeTracksFields& f) {
  int rate = f.SampleRateIndex;
  // An index outside the table falls back to entry 2: 6 or -1 both select "44100".
  if (rate < 0 || rate >= kRateCount) rate = kDefaultRate;
  cmbxSampleRate->setCurrentIndex(rate);
  cbxFloat->setChecked(f.Float);
  lbTracks->clear();
  for (const std::string& line : f.Tracks) lbTracks->addItem(QString::fromStdString(line));
  Solo_ = f.SoloTracks;
  // Indices without a row are skipped, so with 4 tracks a 4 selects nothing.
  for (int32_t i : f.Selected)
    if (i >= 0 && i < lbTracks->count()) lbTracks->item(i)->setSelected(true);
}

void TfrmOfflineTracks::StoreTracks(TFreezeTracksFields& f) const {
  // Rebuilt from nothing in row order, so the indices come out ascending and without duplicates.
  f.Selected.clear();
  for (int i = 0; i < lbTracks->count(); ++i)
    if (lbTracks->item(i)->isSelected()) f.Selected.push_back(i);
  f.SampleRateIndex = cmbxSampleRate->currentIndex();
  f.Float = cbxFloat->isChecked();
}

int32_t TfrmOfflineTracks::GetSampleRate() const { return std::atoi(cmbxSampleRate->currentText().toLatin1().constData()); }

void TfrmOfflineTracks::SelectSolo() {
  // The old selection goes first, even when no track is solo and only the message follows.
  lbTracks->clearSelection();
  if (Solo_.empty()) {
    ShowInfoMessage("No tracks are set as SOLO in the song.");
    return;
  }
  for (int32_t i : Solo_)
    if (i >= 0 && i < lbTracks->count()) lbTracks->item(i)->setSelected(true);
}

void TfrmOfflineTracks::SelectAll(bool on) {
  for (int i = 0; i < lbTracks->count(); ++i) lbTracks->item(i)->setSelected(on);
}

bool TfrmOfflineTracks::AcceptOk() {
  // An empty selection refuses OK, so an accepted dialog has at least one track to store.
  if (lbTracks->selectedItems().isEmpty()) {
    ShowInfoMessage("Please choose at least one track...");
    return false;
  }
  return true;
}

bool ExecFreezeTracksDialog(TFreezeTracksFields& f) {
  return RunDialogLauncher(
      frmOfflineTracks, [&](TfrmOfflineTracks& d) { d.LoadTracks(f); },
      [&](TfrmOfflineTracks& d) { d.StoreTracks(f); });
}
