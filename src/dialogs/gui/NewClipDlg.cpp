/*
 * Asks where a new clip starts, what it is called and whether it plays an audio file. Init fills
 * Waves_ and the combo in the same order, so a combo index is also an index into Waves_, which
 * gives the pool id. The launcher copies the controls into the caller's fields and then refuses a
 * file with unsaved changes.
 */
#include "dialogs/gui/NewClipDlg.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <cstdlib>

#include "base/UiServices.h"
#include "sequencer/SequencerTimeLink.h"
#include "song/SongAudioPool.h"
#include "ui/gui/TimeEdit.h"

TfrmNewClip* frmNewClip = nullptr;

TfrmNewClip::TfrmNewClip() : TSeqDialog("069", "New Clip...", 4113) {
  auto* all = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtTime = new TQuickTimeEdit(this);
  edtTime->SetTimeEditType(tetNormal);
  edtTime->setMinimumSize(150, 22);
  form->addRow("Time", edtTime);
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  form->addRow("Name", edtName);
  all->addLayout(form);
  cbxAudioPattern = new QCheckBox("Make audio clip", this);
  cbxAudioPattern->setObjectName("cbxAudioPattern");
  all->addWidget(cbxAudioPattern);
  cmbxAudioFiles = new QComboBox(this);
  cmbxAudioFiles->setObjectName("cmbxAudioFiles");
  all->addWidget(cmbxAudioFiles);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
  // clicked is sent for user clicks but not for setChecked, so the unchecking in UpdateAudioOption
  // does not call the handler again.
  connect(cbxAudioPattern, &QCheckBox::clicked, this, [this] { cbxAudioPatternClick(); });
  UpdateAudioOption();
}

// The time edit leaves its song link before the link goes.
TfrmNewClip::~TfrmNewClip() { delete edtTime; }

void TfrmNewClip::Init(TSequencer* seq, const TSongAudioPool* pool, int32_t time) {
  Waves_ = NewClipWaveList(pool);
  cmbxAudioFiles->clear();
  for (const TNewClipWave& w : Waves_) cmbxAudioFiles->addItem(QString::fromStdString(w.Name));
  if (!Waves_.empty()) cmbxAudioFiles->setCurrentIndex(0);
  // Without a sequencer there is no link: time is not shown and GetTicks returns 0.
  if (seq) {
    Link_ = std::make_unique<TSequencerTimeLink>(*seq);
    edtTime->SetSequencer(Link_.get());
    TTimePosition at;
    Link_->TicksToBarBeatTick(time, at);
    edtTime->SetPosition(at);
  }
  UpdateAudioOption();
}

void TfrmNewClip::UpdateAudioOption() {
  // This comes before the visibility line, which reads the corrected state and so hides an empty
  // list.
  if (cbxAudioPattern->isChecked() && cmbxAudioFiles->count() == 0) cbxAudioPattern->setChecked(false);
  cmbxAudioFiles->setVisible(cbxAudioPattern->isChecked());
}

void TfrmNewClip::cbxAudioPatternClick() {
  // Tested before UpdateAudioOption, which would already have cleared the check mark and so
  // suppressed the message.
  if (Waves_.empty() && cbxAudioPattern->isChecked())
    ShowInfoMessage(
        "Cannot make audio clip with no audio files. First import or record audio files into the song.");
  UpdateAudioOption();
}

int32_t TfrmNewClip::GetAudioFileId() const {
  const int i = cmbxAudioFiles->currentIndex();
  // The index is checked against Waves_ because it is used there directly: entry 2 of the combo
  // gives Waves_[2].Id, which need not be 2.
  if (!cbxAudioPattern->isChecked() || i < 0 || i >= static_cast<int>(Waves_.size())) return -1;
  return Waves_[static_cast<size_t>(i)].Id;
}

int32_t TfrmNewClip::GetTicks() const { return Link_ ? edtTime->GetTicks() : 0; }

bool ExecNewClipDialog(TSequencer* seq, TSongAudioPool* pool, TNewClipFields& f) {
  // Stays -1 for a clip without audio, and PoolWaveUnsaved answers false for a negative id, so
  // such a clip passes the check below.
  int32_t wave = -1;
  const bool ok = RunDialogLauncher(
      frmNewClip, [&](TfrmNewClip& d) { d.Init(seq, pool, f.Time); },
      [&](TfrmNewClip& d) {
        f.Time = d.GetTicks();
        f.Name = d.edtName->text().toStdString();
        wave = d.GetAudioFileId();
        f.Wave = wave;
      });
  if (!ok) return false;
  // A file with unsaved changes has no audio on disk for the clip to play yet.
  if (PoolWaveUnsaved(pool, wave)) {
    ShowInfoMessage("Please save the Wave before using it in a clip!");
    return false;
  }
  return true;
}
