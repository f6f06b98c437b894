/*
 * Runs two dialogs, one that sets the options for linking clips and one that chooses the time,
 * track and position advance for a new audio clip. Each Exec function fills its dialog from a
 * fields record and, on OK, copies the controls back into it. The options are also kept as
 * settings, which InitDialog reads and AcceptOk writes. In the insert dialog the time edit works
 * through Link_, which exists only once InitDialog has been given a sequencer.
 */
#include "dialogs/gui/LinkClipsDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "sequencer/SnapDialogs.h"
#include "ui/gui/TimeEdit.h"

TfrmLinkClips* frmLinkClips = nullptr;
TfrmInsertAudioClip* frmInsertAudioClip = nullptr;

namespace {

const TDialogOptions kLinkOptions("LINKCLIPSDLG");
const TDialogOptions kInsertOptions("INSERTAUDIOCLIPDLG");

// Strips spaces and tabs at both ends and keeps those inside: " a b " has a = 1 and b = 3, so
// three characters from index 1 remain. Blank text must be caught first, because substr would
// throw when started at npos.
std::string LinkClipsTrimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Text that does not parse counts as 0, whatever the failed conversion left in v.
int32_t NumberOr0(const std::string& text) {
  int32_t v = 0;
  return TryTextToInt(text, v) ? v : 0;
}

}  // namespace

// ---- link clips -------------------------------------------------------------------------------

TfrmLinkClips::TfrmLinkClips() : TSeqDialog("060", "Link Clips...", 0) {
  auto* all = new QVBoxLayout(this);
  lblLinkClip = new QLabel(this);
  all->addWidget(lblLinkClip);
  cbxDuplicateOffsets = new QCheckBox("Duplicate start offsets", this);
  cbxDuplicateDurations = new QCheckBox("Duplicate durations", this);
  cbxIgnoreLinked = new QCheckBox("Ignore if already linked", this);
  for (QCheckBox* b : {cbxDuplicateOffsets, cbxDuplicateDurations, cbxIgnoreLinked}) {
    // These ticks are also the fallbacks for LoadSettings, so they decide what a user without
    // saved options sees.
    b->setChecked(true);
    all->addWidget(b);
  }
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
}

void TfrmLinkClips::InitDialog(const std::string& linkClipName) {
  const std::string name = LinkClipsTrimmed(linkClipName);
  lblLinkClip->setText(QString::fromStdString("Linking to clip:- " + (name.empty() ? "Untitled Clip" : name)));
  LoadSettings();
}

// Each read passes the box's present state as its default, so an option that was never saved
// leaves its box as it stands.
void TfrmLinkClips::LoadSettings() {
  cbxDuplicateOffsets->setChecked(kLinkOptions.ReadBool("SAMEOFFSETS", cbxDuplicateOffsets->isChecked()));
  cbxDuplicateDurations->setChecked(kLinkOptions.ReadBool("SAMEDURATIONS", cbxDuplicateDurations->isChecked()));
  cbxIgnoreLinked->setChecked(kLinkOptions.ReadBool("IGNORELINKED", cbxIgnoreLinked->isChecked()));
}

void TfrmLinkClips::SaveSettings() const {
  kLinkOptions.WriteBool("SAMEOFFSETS", cbxDuplicateOffsets->isChecked());
  kLinkOptions.WriteBool("SAMEDURATIONS", cbxDuplicateDurations->isChecked());
  kLinkOptions.WriteBool("IGNORELINKED", cbxIgnoreLinked->isChecked());
}

bool TfrmLinkClips::AcceptOk() {
  SaveSettings();
  return true;
}

bool ExecLinkClipsDialog(TLinkClipsFields& f) {
  return RunDialogLauncher(
      frmLinkClips, [&](TfrmLinkClips& d) { d.InitDialog(f.LinkTo); },
      [&](TfrmLinkClips& d) {
        f.SameOffsets = d.cbxDuplicateOffsets->isChecked();
        f.SameDurations = d.cbxDuplicateDurations->isChecked();
        f.IgnoreLinked = d.cbxIgnoreLinked->isChecked();
      });
}

// ---- insert audio clip ------------------------------------------------------------------------

TfrmInsertAudioClip::TfrmInsertAudioClip() : TSeqDialog("053", "Insert Wave Section As Clip...", 4113) {
  auto* all = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtTime = new TQuickTimeEdit(this);
  edtTime->SetTimeEditType(tetNormal);
  edtTime->setMinimumSize(150, 22);
  form->addRow("To Time", edtTime);
  cmbxTracks = new QComboBox(this);
  cmbxTracks->setObjectName("cmbxTracks");
  form->addRow("To Track", cmbxTracks);
  all->addLayout(form);
  cbxAdvancePosition = new QCheckBox("Advance Position", this);
  cbxAdvancePosition->setToolTip("Advances the song position by the length of the inserted clip.");
  all->addWidget(cbxAdvancePosition);
  auto* snap = new QHBoxLayout;
  lblSnapTo = new QLabel("Snap To", this);
  edtSnapTo = new QLineEdit(this);
  edtSnapTo->setObjectName("edtSnapTo");
  edtSnapTo->setToolTip(
      "After advancing the play position after dropping the clip, the position is quantized or snapped to this "
      "amount.");
  btnSnapTo = new QPushButton("...", this);
  snap->addWidget(lblSnapTo);
  snap->addWidget(edtSnapTo, 1);
  snap->addWidget(btnSnapTo);
  all->addLayout(snap);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
  BindToggled(cbxAdvancePosition, [this](bool) { UpdateControls(); });
  connect(btnSnapTo, &QPushButton::clicked, this, [this] { btnSnapToClick(); });
}

// The time edit leaves its song link before the link goes.
TfrmInsertAudioClip::~TfrmInsertAudioClip() { delete edtTime; }

// Without a sequencer no link is made here and the time edit is not positioned; GetTicks answers 0
// as long as there is no link. The track list and the options are filled either way.
void TfrmInsertAudioClip::InitDialog(TSequencer* seq, const std::vector<std::string>& tracks, int32_t track,
                                     int32_t time) {
  Seq_ = seq;
  if (seq) {
    Link_ = std::make_unique<TSequencerTimeLink>(*seq);
    edtTime->SetSequencer(Link_.get());
    TTimePosition at;
    Link_->TicksToBarBeatTick(time, at);
    edtTime->SetPosition(at);
  }
  cmbxTracks->clear();
  for (const std::string& t : tracks) cmbxTracks->addItem(QString::fromStdString(t));
  // Track numbers count from 1 and combo indexes from 0. With five tracks, track 3 selects index
  // 2, track 0 is raised to 1 and selects index 0, and track 9 is lowered to 5 and selects index
  // 4. The test for an empty list is needed because std::clamp must not get an upper bound of 0
  // below its lower bound of 1.
  if (!tracks.empty()) cmbxTracks->setCurrentIndex(std::clamp<int32_t>(track, 1, cmbxTracks->count()) - 1);
  edtSnapTo->setText(QString::fromStdString(kInsertOptions.ReadString("SNAPTO", "1")));
  cbxAdvancePosition->setChecked(kInsertOptions.ReadBool("ADVANCEPOSITION", true));
  // Called directly because setChecked emits toggled only when the state changes. A new box that
  // is off and is set to off again would otherwise leave the snap controls showing.
  UpdateControls();
}

void TfrmInsertAudioClip::UpdateControls() {
  const bool on = cbxAdvancePosition->isChecked();
  lblSnapTo->setVisible(on);
  btnSnapTo->setVisible(on);
  edtSnapTo->setVisible(on);
}

void TfrmInsertAudioClip::btnSnapToClick() {
  // Starts the snap dialog from the typed number, with 120 ticks per quarter note when there is no
  // sequencer. The text changes only if that dialog is answered.
  TSnapFields f{NumberOr0(edtSnapTo->text().toStdString()), 0, Seq_ ? Seq_->TPQN : 120};
  if (Ui().Ask(f)) edtSnapTo->setText(QString::number(f.Resolution));
}

int32_t TfrmInsertAudioClip::GetSnapTo() const {
  const int32_t v = NumberOr0(edtSnapTo->text().toStdString());
  return v == 0 ? 1 : v;
}

int32_t TfrmInsertAudioClip::GetTicks() const { return Link_ ? edtTime->GetTicks() : 0; }

bool TfrmInsertAudioClip::AcceptOk() {
  // Saves the plain number, before GetSnapTo turns 0 into 1: for the text "abc" the setting
  // becomes 0 while the caller receives 1.
  kInsertOptions.WriteInt("SNAPTO", NumberOr0(edtSnapTo->text().toStdString()));
  kInsertOptions.WriteBool("ADVANCEPOSITION", cbxAdvancePosition->isChecked());
  return true;
}

bool ExecInsertAudioClipDialog(TSequencer* seq, TInsertAudioClipFields& f) {
  return RunDialogLauncher(
      frmInsertAudioClip,
      [&](TfrmInsertAudioClip& d) { d.InitDialog(seq, f.Tracks, f.Track, static_cast<int32_t>(f.Time)); },
      [&](TfrmInsertAudioClip& d) {
        // Back to numbers from 1. An empty combo has index -1, so the caller then gets track 0.
        f.Track = d.cmbxTracks->currentIndex() + 1;
        f.Time = d.GetTicks();
        f.AdvancePosition = d.cbxAdvancePosition->isChecked();
        f.SnapTo = d.GetSnapTo();
      });
}
