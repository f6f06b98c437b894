/*
 * Asks where and how often the clipboard is pasted and turns the boxes into one repeat mode with
 * one spacing number. The launcher first hands over the copied range and source track, then
 * InitDialog loads the stored choices and binds the time edit to the song. Edits that affect the
 * layout run UpdateControls, which shows only the spacing fields that count. OK passes through
 * Validate before SaveSettings, and the launcher reads the result through the same getters that
 * Validate used.
 */
#include "dialogs/gui/SequencerPasteDlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "sequencer/SnapDialogs.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "ui/TextFormatting.h"
#include "ui/gui/TimeEdit.h"

TfrmPaste* frmPaste = nullptr;

namespace {

const TDialogOptions kSequencerPasteOptions("SEQPASTEDLG");
constexpr int kPasteHelp = 1027;

int32_t SequencerPasteIntOf(const QLineEdit* e) { return SafeStrToInt(e->text().toStdString()); }

// The updating counter held for a scope.
struct TCount {
  // Tied to the scope, the counter drops again on an early return or exception too, and nested
  // holders add up instead of releasing each other.
  explicit TCount(int& c) : C(c) { ++C; }
  ~TCount() { --C; }
  int& C;
};

}  // namespace

TfrmPaste::TfrmPaste() : TSeqDialog("096", "Paste...", kPasteHelp) {
  auto* all = new QVBoxLayout(this);
  auto* where = new QFormLayout;
  edtToTime = new TQuickTimeEdit(this);
  edtToTime->SetTimeEditType(tetNormal);
  edtToTime->setMinimumSize(150, 22);
  where->addRow("To", edtToTime);
  cmbxTracks = new QComboBox(this);
  lblToTrack = new QLabel("Start Track", this);
  where->addRow(lblToTrack, cmbxTracks);
  edtRepetitions = new QLineEdit("1", this);
  where->addRow("Repetitions", edtRepetitions);
  all->addLayout(where);
  // Each box joins the layout as it is made, so the order of these calls is the order on screen.
  auto box = [&](const char* text) {
    auto* b = new QCheckBox(text, this);
    all->addWidget(b);
    return b;
  };
  cbxOverwrite = box("Overwrite");
  cbxLimited = box("Use Event Limiter");
  cbxToOneTrack = box("Paste all to one track");
  cbxUnlink = box("Unlink pasted data");
  cbxRemoveOffsets = box("Remove clip offsets(hidden parts)");
  cbxLogical = box("Logical Paste ( Align as was to nearest)");
  cbxLogical->setChecked(true);
  cbxLogicalToNext = box("Logical Paste To Next Bar");
  pnlSpacing = new QGroupBox("Spacing of repetitions", this);
  auto* spacing = new QGridLayout(pnlSpacing);
  cmbxRepeatType = new QComboBox(pnlSpacing);
  cmbxRepeatType->addItems({"Snap To Nearest", "Use Fixed Spacing", "Nearest Bar", "Nearest Bar With Offset"});
  cmbxRepeatType->setToolTip("Specifies repeat type.");
  edtPasteSnap = new QLineEdit(pnlSpacing);
  edtspacing = new QLineEdit(pnlSpacing);
  btnPasteSnap = new QPushButton("...", pnlSpacing);
  QuickButton5 = new QPushButton("Put Original", pnlSpacing);
  QuickButton5->setToolTip("Puts the spacing of the original copied selection(end on end)");
  QuickButton4 = new QPushButton("?", pnlSpacing);
  lblOrigSpacing = new QLabel(pnlSpacing);
  spacing->addWidget(cmbxRepeatType, 0, 0, 1, 3);
  spacing->addWidget(edtPasteSnap, 1, 0);
  spacing->addWidget(edtspacing, 1, 0);  // the same place: one shows at a time
  spacing->addWidget(btnPasteSnap, 1, 1);
  spacing->addWidget(QuickButton4, 1, 2);
  spacing->addWidget(QuickButton5, 2, 0);
  spacing->addWidget(lblOrigSpacing, 2, 1, 1, 2);
  all->addWidget(pnlSpacing);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");

  // While InitDialog fills the fields the counter is above zero and this does nothing; otherwise
  // the layout would be worked out from half-loaded values.
  auto update = [this] {
    if (Updating_ == 0) UpdateControls();
  };
  connect(edtRepetitions, &QLineEdit::textChanged, this, update);
  connect(cmbxRepeatType, &QComboBox::currentIndexChanged, this, update);
  BindToggled(cbxLogical, [update](bool) { update(); });
  BindToggled(cbxLogicalToNext, [update](bool) { update(); });
  connect(btnPasteSnap, &QPushButton::clicked, this, [this] { btnPasteSnapClick(); });
  connect(QuickButton4, &QPushButton::clicked, this, [this] { QuickButton4Click(); });
  connect(QuickButton5, &QPushButton::clicked, this, [this] { QuickButton5Click(); });
}

// The time edit leaves its song link before the link goes.
TfrmPaste::~TfrmPaste() { delete edtToTime; }

// 120 stands in when no sequencer is set, so the defaults and the snap dialog still get a usable
// tick base.
int32_t TfrmPaste::Tpqn() const { return Sequencer ? Sequencer->TPQN : 120; }

// Expects Sequencer, CopyStart, CopyEnd, SourceTrack and IntoEditedClip to be set already. Without
// a sequencer the track list is not filled and GetTicks answers 0.
void TfrmPaste::InitDialog() {
  {
    TCount updating(Updating_);
    const int32_t length = CopyEnd - CopyStart;
    lblOrigSpacing->setText(QString("Original: %1 ticks @ %2 TPQN").arg(length).arg(Tpqn()));
    // The first-time snap is four quarter notes, 480 ticks at 120 TPQN; the fixed spacing starts
    // as the copied length, which lays repetitions end to end.
    edtPasteSnap->setText(QString::number(kSequencerPasteOptions.ReadInt("PASTESNAP", Tpqn() * 4)));
    edtspacing->setText(QString::number(kSequencerPasteOptions.ReadInt("PASTEFIXED", length)));
    int tracks = 0;
    if (Sequencer) {
      // The edit works through this link by plain pointer, so the link has to exist before
      // SetPosition and outlast the edit's use of it. The target time starts at the song position.
      Link_ = std::make_unique<TSequencerTimeLink>(*Sequencer);
      edtToTime->SetSequencer(Link_.get());
      TTimePosition p;
      Link_->TicksToBarBeatTick(Sequencer->SongPosition(), p);
      edtToTime->SetPosition(p);
      cmbxTracks->clear();
      tracks = Sequencer->Tracks ? Sequencer->Tracks->Count() : 0;
      for (int i = 0; i < tracks; ++i) {
        const TSequencerTrack* t = Sequencer->Tracks->GetTrack(i);
        cmbxTracks->addItem(QString("%1-%2").arg(i + 1).arg(QString::fromStdString(t ? t->GetName() : "")));
      }
    }
    // SourceTrack counts from 1. With 4 tracks a stored 7 is out of range, so a current track at
    // index 2 gives start 3 and list row 2.
    int32_t start = SourceTrack;
    if (start < 1 || start > tracks) {
      // The track list may have shrunk since the copy: the arrangement's current track.
      start = 0;
      if (Sequencer && Sequencer->TrackMaster)
        if (TSequencerTrack* current = Sequencer->TrackMaster->GetCurrentTrack())
          start = Sequencer->Tracks->IndexOf(current) + 1;
      // With no current track start is still 0 and is raised to 1. The inner max keeps the upper
      // bound at 1 for an empty song, because std::clamp must not get a high bound below the low
      // one.
      start = std::clamp(start, 1, std::max(tracks, 1));
    }
    // An empty list gets no selection, for which GetStartTrack answers 0.
    cmbxTracks->setCurrentIndex(tracks > 0 ? start - 1 : -1);
    edtRepetitions->setText(QString::fromStdString(kSequencerPasteOptions.ReadString("REPETITIONS", "1")));
    cbxLimited->setChecked(kSequencerPasteOptions.ReadBool("LIMITED", false));
    cbxUnlink->setChecked(kSequencerPasteOptions.ReadBool("UNLINK", false));
    cbxToOneTrack->setChecked(kSequencerPasteOptions.ReadBool("TOONETRACK", false));
    cbxOverwrite->setChecked(kSequencerPasteOptions.ReadBool("OVERWRITE", false));
    cbxRemoveOffsets->setChecked(kSequencerPasteOptions.ReadBool("REMOVEOFFSETS", false));
    const int type = kSequencerPasteOptions.ReadInt("PASTESNAPTYPE", 0);
    // A stored type outside the list selects nothing instead of another entry; GetRepeatMode then
    // answers -1 unless logical paste is on.
    cmbxRepeatType->setCurrentIndex(type >= 0 && type < cmbxRepeatType->count() ? type : -1);
    cbxLogical->setChecked(kSequencerPasteOptions.ReadBool("LOGICAL", true));
    cbxLogicalToNext->setChecked(kSequencerPasteOptions.ReadBool("LOGICALTONEXT", false));
    // Hiding does not reset these controls: the launcher still reads the start track and the
    // one-track box, and an OK stores the latter again.
    if (IntoEditedClip) {
      cmbxTracks->setVisible(false);
      lblToTrack->setVisible(false);
      cbxToOneTrack->setVisible(false);
    }
  }
  // Runs once after the counter is released, so the layout matches the complete set of loaded
  // values.
  UpdateControls();
}

// Spacing matters only between repetitions and only when logical paste does not place them. With 3
// repetitions, logical off and the second type chosen, the group shows with the fixed spacing
// edit; the two bar types show neither edit.
void TfrmPaste::UpdateControls() {
  cbxLogicalToNext->setVisible(cbxLogical->isChecked());
  if (GetRepetitions() > 1 && !cbxLogical->isChecked()) {
    pnlSpacing->setVisible(true);
    edtPasteSnap->setVisible(cmbxRepeatType->currentIndex() == 0);
    edtspacing->setVisible(cmbxRepeatType->currentIndex() == 1);
  } else {
    pnlSpacing->setVisible(false);
  }
}

int32_t TfrmPaste::GetRepetitions() const { return SequencerPasteIntOf(edtRepetitions); }
int32_t TfrmPaste::GetPasteSnap() const { return SequencerPasteIntOf(edtPasteSnap); }

// Logical paste outranks the repeat type, which keeps its index meanwhile. The next-bar box counts
// only while logical is checked, since it is hidden otherwise and may still hold a check.
int32_t TfrmPaste::GetRepeatMode() const {
  if (cbxLogical->isChecked()) return cbxLogicalToNext->isChecked() ? 5 : 4;
  return cmbxRepeatType->currentIndex();
}

// Only modes 0 and 1 carry a number, each from its own edit; the other modes, and no selection,
// answer 0.
int32_t TfrmPaste::GetSpacingValue() const {
  switch (GetRepeatMode()) {
    case 0: return GetPasteSnap();
    case 1: return SequencerPasteIntOf(edtspacing);
    default: return 0;
  }
}

int32_t TfrmPaste::GetTicks() const { return Link_ ? edtToTime->GetTicks() : 0; }

// A single repetition passes before the spacing is looked at, so a bad number in a hidden field
// cannot block OK. With 4 repetitions, logical off, type 0 and a snap of 0, the snap message
// appears and the answer is false.
bool TfrmPaste::Validate() {
  const int32_t reps = GetRepetitions();
  if (reps < 1) {
    Ui().ShowInfoMessage("Specify a valid number of repetitions");
    return false;
  }
  if (reps == 1) return true;
  const int32_t mode = GetRepeatMode();
  // Bar and logical modes need no number and would fail the check below, as their spacing is 0.
  if (mode >= 2 && mode <= 5) return true;
  if (GetSpacingValue() > 0) return true;
  Ui().ShowInfoMessage(mode == 0 ? "Specify a valid paste snap. Must be 1 or greater."
                                 : "Specify a valid spacing value. Must be 1 or greater.");
  return false;
}

// Fields that are hidden at the moment are stored as well. The repeat type is saved as its list
// index, not as GetRepeatMode, so the choice survives a paste made with logical on and never
// becomes 4 or 5.
void TfrmPaste::SaveSettings() {
  kSequencerPasteOptions.WriteInt("REPETITIONS", GetRepetitions());
  kSequencerPasteOptions.WriteInt("PASTESNAP", GetPasteSnap());
  kSequencerPasteOptions.WriteInt("PASTEFIXED", SequencerPasteIntOf(edtspacing));
  kSequencerPasteOptions.WriteInt("PASTESNAPTYPE", cmbxRepeatType->currentIndex());
  kSequencerPasteOptions.WriteBool("LIMITED", cbxLimited->isChecked());
  kSequencerPasteOptions.WriteBool("UNLINK", cbxUnlink->isChecked());
  kSequencerPasteOptions.WriteBool("TOONETRACK", cbxToOneTrack->isChecked());
  kSequencerPasteOptions.WriteBool("OVERWRITE", cbxOverwrite->isChecked());
  kSequencerPasteOptions.WriteBool("REMOVEOFFSETS", cbxRemoveOffsets->isChecked());
  kSequencerPasteOptions.WriteBool("LOGICAL", cbxLogical->isChecked());
  kSequencerPasteOptions.WriteBool("LOGICALTONEXT", cbxLogicalToNext->isChecked());
}

// Validation comes first so that refused values do not reach the stored settings.
bool TfrmPaste::AcceptOk() {
  if (!Validate()) return false;
  SaveSettings();
  return true;
}

void TfrmPaste::btnPasteSnapClick() {
  const int32_t mode = GetRepeatMode();
  if (mode == 2 || mode == 3) {
    Ui().ShowInfoMessage("That spacing type does not use an offset");
    return;
  }
  // The current spacing seeds the snap dialog; a cancelled dialog leaves the edit alone, and an
  // accepted one writes back to the edit the value came from.
  const int32_t value = GetSpacingValue();
  TSnapFields f{value, value, Tpqn()};
  if (!Ui().Ask(f)) return;
  (mode == 0 ? edtPasteSnap : edtspacing)->setText(QString::number(f.Resolution));
}

void TfrmPaste::QuickButton4Click() {
  Ui().ShowInfoMessage(
      "Controls the time difference between pasted repetitions of the clipboard. You will seldom use the original "
      "spacing because this is often not lined up to bars. Example: Fixed spacing for 4 repetitions lining up every "
      "four bars is the (TPQN*4)*4. Experiment and use undo/redo if it is not right.");
}

void TfrmPaste::QuickButton5Click() {
  // Switching to fixed spacing brings up the edit that is filled below. The direct update also
  // covers the case where the type was already fixed and no change signal is sent. A copy from 480
  // to 2400 enters 1920.
  cmbxRepeatType->setCurrentIndex(1);
  UpdateControls();
  edtspacing->setText(QString::number(CopyEnd - CopyStart));
}

bool ExecPasteDialog(TPasteDialogValues& v) {
  return RunDialogLauncher(
      frmPaste,
      [&](TfrmPaste& f) {
        f.Sequencer = CurrentSequencer;
        // These have to precede InitDialog, which derives the original length, the default
        // spacing, the start track and the hidden controls from them.
        f.CopyStart = v.CopyStart, f.CopyEnd = v.CopyEnd, f.SourceTrack = v.SourceTrack;
        f.IntoEditedClip = v.IntoEditedClip;
        f.InitDialog();
      },
      [&](TfrmPaste& f) {
        v.StartTrack = f.GetStartTrack();
        v.To = f.GetTicks();
        v.Repetitions = f.GetRepetitions();
        // The mode and the spacing belong together: the number is a snap for mode 0, a fixed
        // distance for mode 1 and 0 for the rest.
        v.RepeatType = f.GetRepeatMode();
        v.Spacing = f.GetSpacingValue();
        v.Overwrite = f.cbxOverwrite->isChecked();
        v.ToOneTrack = f.cbxToOneTrack->isChecked();
        v.Unlink = f.cbxUnlink->isChecked();
        v.RemoveOffsets = f.cbxRemoveOffsets->isChecked();
        v.Limit = f.cbxLimited->isChecked();
      });
}
