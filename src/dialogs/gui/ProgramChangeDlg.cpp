/*
 * Runs two dialogs that each edit one MIDI event and hand the values back to the caller's struct.
 * Both show the time through a TQuickTimeEdit tied to a TSequencerTimeLink, which converts between
 * ticks and bar positions. The link is made in Init when there is a Sequencer, so Sequencer must
 * be set first; without a link, Ticks returns the time held as a plain number. The launch
 * functions set the inputs, call Init, and read the controls in their closing callback.
 */
#include "dialogs/gui/ProgramChangeDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/ProgramChangeModel.h"
#include "dialogs/gui/DialogControls.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "song/SequencerTrack.h"
#include "song/SequencerTrackNames.h"
#include "song/TrackClip.h"
#include "ui/TextFormatting.h"
#include "ui/gui/TimeEdit.h"

TAForm_ProgramChange* AForm_ProgramChange = nullptr;
TAForm_NoteValues* AForm_NoteValues = nullptr;

namespace {

TQuickTimeEdit* MakeTimeEdit(QWidget* parent) {
  auto* t = new TQuickTimeEdit(parent);
  t->setObjectName("teTime");
  t->SetTimeEditType(tetNormal);
  t->setMinimumSize(150, 22);
  return t;
}

// The converter takes 32-bit ticks, so the value is clamped before the cast: -1 shows as 0 and
// 5000000000 as 2147483647 instead of wrapping round.
void ShowTicks(TSequencerTimeLink& link, TQuickTimeEdit& edit, int64_t ticks) {
  TTimePosition p;
  link.TicksToBarBeatTick(static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, INT32_MAX)), p);
  edit.SetPosition(p);
}

TAudioEdit* Ranged(QWidget* parent, const char* name, TAudioEditKind kind, double lo, double hi) {
  TAudioEdit* e = MakeValueEdit(parent, name, kind);
  e->SetMinValue(lo);
  e->SetMaxValue(hi);
  return e;
}

}  // namespace

// ---- program change -----------------------------------------------------------------------

TAForm_ProgramChange::TAForm_ProgramChange() : TSeqDialog("077", "Insert Program Change", 0) {
  setObjectName("AForm_ProgramChange");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  cmbxBanks = new QComboBox(this);
  cmbxBanks->setObjectName("cmbxBanks");
  cmbxBanks->setEditable(true);
  cmbxPatches = new QComboBox(this);
  cmbxPatches->setObjectName("cmbxPatches");
  cmbxPatches->setEditable(true);
  teTime = MakeTimeEdit(this);
  AddLabelledRow(grid, "Bank", cmbxBanks);
  AddLabelledRow(grid, "Patch", cmbxPatches);
  AddLabelledRow(grid, "Insert To Time", teTime);
  QuickButtonClipStart = new QPushButton("To Clip Start", this);
  QuickButtonClipStart->setObjectName("QuickButtonClipStart");
  grid->addWidget(QuickButtonClipStart, grid->rowCount(), 1);
  v->addLayout(grid);
  AddButtonRow(v);
  // A bank chosen or typed by the user refills the patches.
  connect(cmbxBanks, &QComboBox::activated, this, [this] { UpdatePatches(); });
  // The line edit exists only once the box is editable. Both signals fire for user input alone, so
  // the texts and indexes Init sets do not refill the patches; Init calls UpdatePatches itself.
  connect(cmbxBanks->lineEdit(), &QLineEdit::textEdited, this, [this] { UpdatePatches(); });
  connect(QuickButtonClipStart, &QPushButton::clicked, this, [this] { ToClipStart(); });
}

// The time edit leaves its song link before the link goes.
TAForm_ProgramChange::~TAForm_ProgramChange() { delete teTime; }

void TAForm_ProgramChange::Init() {
  SetCaption("077", "Insert Program Change");
  // Has to come before the time is shown, or a negative Time would be clamped to tick 0 instead of
  // the clip's start.
  if (Time < 0 && Clip) Time = Clip->GetStart();
  if (Sequencer) {
    Link_ = std::make_unique<TSequencerTimeLink>(*Sequencer);
    teTime->SetSequencer(Link_.get());
    ShowTicks(*Link_, *teTime, Time);
  }
  cmbxBanks->clear();
  // The cast gives null for a track of another type, and the bank list then stays empty.
  if (auto* track = Clip ? dynamic_cast<TSequencerTrack*>(Clip->Track) : nullptr) {
    TSequencerTrackNames names(*track);
    for (const std::string& b : names.BankItems()) cmbxBanks->addItem(QString::fromStdString(b));
  }
  // With no names to offer, the box still gets a number for GetBank to read.
  if (cmbxBanks->count() == 0)
    cmbxBanks->setEditText("0");
  else
    cmbxBanks->setCurrentIndex(0);
  UpdatePatches();
}

void TAForm_ProgramChange::UpdatePatches() {
  // The typed patch number survives a bank change even when the new list lacks it.
  const int32_t patch = GetPatch();
  // Clearing empties the text and the first item added becomes the selection, so the patch has to
  // be read before this and written back after the loop.
  cmbxPatches->clear();
  if (auto* track = Clip ? dynamic_cast<TSequencerTrack*>(Clip->Track) : nullptr) {
    TSequencerTrackNames names(*track);
    for (const std::string& p : names.ProgramItems()) cmbxPatches->addItem(QString::fromStdString(p));
  }
  cmbxPatches->setEditText(QString::number(patch));
}

int32_t TAForm_ProgramChange::GetBank() const { return ProgramChangeBank(cmbxBanks->currentText().toStdString()); }
int32_t TAForm_ProgramChange::GetPatch() const { return ProgramChangePatch(cmbxPatches->currentText().toStdString()); }

// Without a link a negative Time counts as 0.
int64_t TAForm_ProgramChange::Ticks() const { return Link_ ? teTime->GetTicks() : std::max<int64_t>(Time, 0); }

void TAForm_ProgramChange::ToClipStart() {
  if (!Clip) return;
  // Time is updated even without a link, because Ticks then returns it directly.
  Time = Clip->GetStart();
  if (Link_) ShowTicks(*Link_, *teTime, Time);
}

bool ExecProgramChangeDialog(TSequencer* seq, TTrackClip& clip, TProgramChangeValues& v) {
  return RunDialogLauncher(
      AForm_ProgramChange,
      [&](TAForm_ProgramChange& d) {
        // Init reads these three fields, so they are set first. The dialog borrows both pointers
        // and owns neither object.
        d.Sequencer = seq;
        d.Clip = &clip;
        d.Time = v.Time;
        d.Init();
      },
      [&](TAForm_ProgramChange& d) {
        v.Bank = d.GetBank();
        v.Program = d.GetPatch();
        v.Time = d.Ticks();
      });
}

// ---- note values -----------------------------------------------------------------------------

TAForm_NoteValues::TAForm_NoteValues() : TSeqDialog("073", "Note Values", 1072) {
  setObjectName("AForm_NoteValues");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  teTime = MakeTimeEdit(this);
  aePitch = Ranged(this, "aePitch", aekNote, -24, 127);
  aeVelocity = Ranged(this, "aeVelocity", aekInteger, 0, 127);
  // The limits are the whole 32-bit range, so the duration is bounded only by its type.
  aeDuration = Ranged(this, "aeDuration", aekInteger, INT32_MIN, INT32_MAX);
  aeChannel = Ranged(this, "aeChannel", aekInteger, 1, 16);
  AddLabelledRow(grid, "Time", teTime);
  AddLabelledRow(grid, "Pitch", aePitch);
  AddLabelledRow(grid, "Velocity", aeVelocity);
  AddLabelledRow(grid, "Duration", aeDuration);
  AddLabelledRow(grid, "Channel", aeChannel);
  v->addLayout(grid);
  AddButtonRow(v);
}

// Members are destroyed after this body, but child widgets only later, in the base class. Left to
// that, the time edit would outlive Link_. Deleting a child also removes it from its parent, so it
// is not deleted twice.
TAForm_NoteValues::~TAForm_NoteValues() { delete teTime; }

void TAForm_NoteValues::Init(const TNoteValuesFields& f) {
  SetCaption("073", "Note Values");
  // Kept at full width for the case without a link; only the displayed time passes through the
  // clamp in ShowTicks.
  PlainTicks_ = f.Time;
  if (Sequencer) {
    Link_ = std::make_unique<TSequencerTimeLink>(*Sequencer);
    teTime->SetSequencer(Link_.get());
    ShowTicks(*Link_, *teTime, PlainTicks_);
  }
  aePitch->SetValue(f.Pitch);
  aeVelocity->SetValue(f.Velocity);
  aeDuration->SetValue(f.Duration);
  // Channels are stored from 0 and shown from 1: a stored 9 appears as 10, and Store takes the 1
  // off again.
  aeChannel->SetValue(f.Channel + 1);
}

int64_t TAForm_NoteValues::Ticks() const { return Link_ ? teTime->GetTicks() : PlainTicks_; }

void TAForm_NoteValues::Store(TNoteValuesFields& f) const {
  f.Time = Ticks();
  f.Pitch = aePitch->IntValue();
  f.Velocity = aeVelocity->IntValue();
  f.Duration = aeDuration->IntValue();
  f.Channel = aeChannel->IntValue() - 1;
}

bool ExecNoteValuesDialog(TSequencer* seq, TNoteValuesFields& f) {
  return RunDialogLauncher(
      AForm_NoteValues,
      [&](TAForm_NoteValues& d) {
        d.Sequencer = seq;
        // Init only reads f; the fields change when Store runs in the closing callback.
        d.Init(f);
      },
      [&](TAForm_NoteValues& d) { d.Store(f); });
}
