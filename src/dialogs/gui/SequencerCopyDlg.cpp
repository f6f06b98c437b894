/*
 * Provides a form for a time range with cut and copy options, plus the Cut/Copy dialog made from
 * it. TSeqRangeCutForm takes its captions, default values and settings section from its caller, so
 * a derived form such as TModalForm_Copy only supplies data. InitDialog fills the range and loads
 * the stored options, the toggle rules keep the options consistent, and AcceptOk saves them.
 * ExecCutCopyDialog sets Sequencer before InitDialog, which needs it for the time edits, and
 * afterwards copies the result into TCutCopyValues.
 */
#include "dialogs/gui/SequencerCopyDlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "ui/gui/TimeEdit.h"

TModalForm_Copy* ModalForm_Copy = nullptr;

TSeqRangeCutForm::TSeqRangeCutForm(const char* number, const char* caption, int help, const char* section,
                                   const TRangeCutTexts& texts)
    : TSeqDialog(number, caption, help), Options_(section), Texts_(texts) {
  auto* all = new QVBoxLayout(this);
  auto* range = new QFormLayout;
  auto timeEdit = [this] {
    auto* e = new TQuickTimeEdit(this);
    e->SetTimeEditType(tetNormal);
    e->setMinimumSize(150, 22);
    return e;
  };
  edtStartTime = timeEdit();
  edtEndTime = timeEdit();
  range->addRow("From", edtStartTime);
  range->addRow("To", edtEndTime);
  all->addLayout(range);
  auto box = [&](const char* text) {
    auto* b = new QCheckBox(text, this);
    all->addWidget(b);
    return b;
  };
  cbxDeleteEvents = box(texts.Events);
  cbxDeleteClipSections = box(texts.ClipSections);
  cbxLimited = box(texts.Limited);
  cbxDeleteSpace = box(texts.Space);
  cbxDoExtra = box("Include markers, tempos and meter/key changes");
  QuickGroupBox1 = new QGroupBox(texts.EasyGroup, this);
  auto* easy = new QGridLayout(QuickGroupBox1);
  // Pointers to the members, so that the loop can assign each button; index i also picks its
  // caption and, in EasyClick, its command.
  QPushButton** buttons[] = {&QuickButton4, &QuickButton5, &QuickButton6, &QuickButton7};
  for (int i = 0; i < 4; ++i) {
    *buttons[i] = new QPushButton(texts.Easy[i], QuickGroupBox1);
    easy->addWidget(*buttons[i], i / 2, i % 2);
    connect(*buttons[i], &QPushButton::clicked, this, [this, i] { EasyClick(i); });
  }
  all->addWidget(QuickGroupBox1);
  AddButtonRow(all);
  QuickButton1 = btnOK, QuickButton2 = btnCancel, QuickButton3 = btnHelp;
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");

  // toggled, not clicked: the rules also run while the stored settings load.
  BindToggled(cbxDeleteSpace, [this](bool on) {
    // Deleting space requires cutting events and excludes clip sections and the limiter. The other
    // handlers enforce the same from their side by clearing this box.
    Rule([this, on] {
      if (!on) return;
      cbxDeleteClipSections->setChecked(false);
      cbxDeleteEvents->setChecked(true);
      cbxLimited->setChecked(false);
    });
  });
  BindToggled(cbxDeleteClipSections, [this](bool on) {
    Rule([this, on] {
      if (on) cbxDeleteSpace->setChecked(false);
    });
  });
  BindToggled(cbxLimited, [this](bool) { LimiterRule(); });
  BindToggled(cbxDeleteEvents, [this](bool on) {
    Rule([this, on] {
      if (!on) cbxDeleteSpace->setChecked(false);
    });
  });
}

// The time edits leave their song link before the link goes.
TSeqRangeCutForm::~TSeqRangeCutForm() {
  // Qt deletes child widgets in the base destructor, which runs after members such as Link_ are
  // destroyed; deleting the edits here comes before that.
  delete edtStartTime;
  delete edtEndTime;
}

// Runs one rule at a time. The setChecked calls in a body fire further toggles, whose rules return
// here because Guard_ is raised, so boxes can't keep flipping each other.
void TSeqRangeCutForm::Rule(const std::function<void()>& body) {
  if (Guard_ > 0) return;
  ++Guard_;
  body();
  --Guard_;
  UpdateExtraBox();
}

void TSeqRangeCutForm::LimiterRule() {
  Rule([this] {
    if (cbxLimited->isChecked()) cbxDeleteSpace->setChecked(false);
  });
}

// The extras option is offered only along with deleting space. Hiding the box doesn't change its
// check state.
void TSeqRangeCutForm::UpdateExtraBox() { cbxDoExtra->setVisible(cbxDeleteSpace->isChecked()); }

// Both edits share one time link, which turns ticks into bar, beat and tick. Without a Sequencer
// the range is left untouched, but the options still load.
void TSeqRangeCutForm::InitDialog(int32_t from, int32_t to) {
  if (Sequencer) {
    Link_ = std::make_unique<TSequencerTimeLink>(*Sequencer);
    edtStartTime->SetSequencer(Link_.get());
    edtEndTime->SetSequencer(Link_.get());
    TTimePosition a, b;
    Link_->TicksToBarBeatTick(from, a);
    Link_->TicksToBarBeatTick(to, b);
    edtStartTime->SetPosition(a);
    edtEndTime->SetPosition(b);
  }
  const bool* d = Texts_.Defaults;
  // The load order matters because the rules run on each change. If clip sections and delete space
  // are both stored as true, delete space comes later and wins: it clears clip sections and the
  // limiter and turns events on.
  cbxDeleteEvents->setChecked(Options_.ReadBool("DELETE_EVENTS", d[0]));
  cbxDeleteClipSections->setChecked(Options_.ReadBool("DELETE_CLIP_SECTIONS", d[1]));
  cbxLimited->setChecked(Options_.ReadBool("LIMITED", d[2]));
  cbxDeleteSpace->setChecked(Options_.ReadBool("DELETE_SPACE", d[3]));
  cbxDoExtra->setChecked(Options_.ReadBool("DELETE_OTHER", d[4]));
  UpdateExtraBox();
}

void TSeqRangeCutForm::SaveSettings() {
  Options_.WriteBool("DELETE_EVENTS", cbxDeleteEvents->isChecked());
  Options_.WriteBool("DELETE_CLIP_SECTIONS", cbxDeleteClipSections->isChecked());
  Options_.WriteBool("LIMITED", cbxLimited->isChecked());
  Options_.WriteBool("DELETE_SPACE", cbxDeleteSpace->isChecked());
  Options_.WriteBool("DELETE_OTHER", cbxDoExtra->isChecked());
}

void TSeqRangeCutForm::EasyClick(int button) {
  EasyCommand = Texts_.EasyCommand[button];
  // Set before the modal result so that AcceptOk can tell an easy command from a plain OK.
  Easy_ = true;
  SetModalResult(kModalOk);
}

bool TSeqRangeCutForm::AcceptOk() {
  if (!Easy_) SaveSettings();  // an easy command keeps the stored settings
  return true;
}

// Gives 0 when no link was made, since the edits then have no song to convert with.
int32_t TSeqRangeCutForm::GetStartTicks() const { return Link_ ? edtStartTime->GetTicks() : 0; }
int32_t TSeqRangeCutForm::GetEndTicks() const { return Link_ ? edtEndTime->GetTicks() : 0; }

namespace {

// Filled by position. Easy[i] belongs to EasyCommand[i]: the second button, "JUST COPY THE
// EVENTS", yields command 0. The last row holds the defaults in the order InitDialog reads them:
// events, clip sections, limiter, space, extras.
const TRangeCutTexts kCopyTexts = {
    "Cut Copied Events",
    "Cut copied clip sections",
    "Use Event Limiter",
    "Delete Empty Space",
    "Easy Cut/Copy Commands",
    {"JUST CUT THE EVENTS", "JUST COPY THE EVENTS", "JUST COPY THE NOTES", "JUST CUT THE NOTES"},
    {1, 0, 2, 3},
    {false, false, false, false, false},
};

}  // namespace

TModalForm_Copy::TModalForm_Copy() : TSeqRangeCutForm("092", "Cut/Copy...", 1026, "SEQCOPYDLG", kCopyTexts) {}

// A negative value stands for the track master's selection start or end. 480 stays 480, while -1
// becomes the selection bound, or 0 when there is no current sequencer or track master.
int32_t RangeCutBound(int32_t value, bool start) {
  if (value >= 0 || !CurrentSequencer || !CurrentSequencer->TrackMaster) return std::max(value, 0);
  return start ? CurrentSequencer->TrackMaster->GetSelectionStart() : CurrentSequencer->TrackMaster->GetSelectionEnd();
}

bool ExecCutCopyDialog(TCutCopyValues& v) {
  return RunDialogLauncher(
      ModalForm_Copy,
      [&](TModalForm_Copy& f) {
        f.Sequencer = CurrentSequencer;
        // -1 means that no easy command was chosen; EasyClick overwrites it with a command from
        // the table.
        f.EasyCommand = -1;
        f.InitDialog(RangeCutBound(v.From, true), RangeCutBound(v.To, false));
      },
      [&](TModalForm_Copy& f) {
        v.EasyCommand = f.EasyCommand;
        v.From = f.GetStartTicks(), v.To = f.GetEndTicks();
        v.CutEvents = f.cbxDeleteEvents->isChecked();
        v.CutClipSections = f.cbxDeleteClipSections->isChecked();
        v.Limit = f.cbxLimited->isChecked();
        v.DeleteSpace = f.cbxDeleteSpace->isChecked();
        v.Extras = f.cbxDoExtra->isChecked();
      });
}
