/*
 * Collects a chop step length and a time range and hands them back as ticks. The launcher gives
 * the form the current sequencer and the step, then Prepare fills the range from the arrangement's
 * selection. Sequencer has to be set before Prepare, because the time link is built from it and
 * the getters depend on that link. On acceptance the three getters are read back into the caller's
 * options.
 */
#include "dialogs/gui/AutoChopDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "sequencer/SnapDialogs.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

TModalForm_AutoChop* ModalForm_AutoChop = nullptr;

namespace {

TQuickTimeEdit* NormalTimeEdit(QWidget* owner) {
  auto* e = new TQuickTimeEdit(owner);
  e->SetTimeEditType(tetNormal);  // shows a position; the loop stays where it is
  e->setMinimumSize(150, 22);
  return e;
}

}  // namespace

TModalForm_AutoChop::TModalForm_AutoChop() : TSeqDialog("014", "Chop", 0) {
  auto* all = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  aeStepLen = new TAudioEdit(this);
  aeStepLen->SetAudioEditKind(aekInteger);
  aeStepLen->SetValue(0);
  btnSnap = new QPushButton("...", this);
  auto* step = new QHBoxLayout;
  step->addWidget(aeStepLen, 1);
  step->addWidget(btnSnap);
  top->addRow("Step Length", step);
  all->addLayout(top);
  auto* group = new QGroupBox("Chop To Time", this);
  auto* range = new QFormLayout(group);
  edtStartTime = NormalTimeEdit(group);
  edtEndTime = NormalTimeEdit(group);
  range->addRow("From", edtStartTime);
  range->addRow("To", edtEndTime);
  all->addWidget(group);
  QuickCheckBox1 = new QCheckBox("Just use the clip duration", this);
  all->addWidget(QuickCheckBox1);
  AddButtonRow(all);
  btnOK->setText("&Ok"), btnCancel->setText("&Cancel");
  connect(btnSnap, &QPushButton::clicked, this, [this] { btnSnapClick(); });
}

// The time edits leave their song link before the link goes.
TModalForm_AutoChop::~TModalForm_AutoChop() {
  delete edtStartTime;
  delete edtEndTime;
}

// Selection bounds are ticks while the edits take bar, beat and tick positions, so the link has to
// exist before either edit can be filled. With no sequencer nothing is bound and the edits stay as
// they were.
void TModalForm_AutoChop::Prepare() {
  if (!Sequencer) return;
  Link_ = std::make_unique<TSequencerTimeLink>(*Sequencer);
  edtStartTime->SetSequencer(Link_.get());
  edtEndTime->SetSequencer(Link_.get());
  TTimePosition from, to;
  Link_->TicksToBarBeatTick(Sequencer->TrackMaster->GetSelectionStart(), from);
  Link_->TicksToBarBeatTick(Sequencer->TrackMaster->GetSelectionEnd(), to);
  edtStartTime->SetPosition(from);
  edtEndTime->SetPosition(to);
}

void TModalForm_AutoChop::btnSnapClick() {
  if (!Sequencer) return;
  // The snap dialog starts from a quarter of TPQN and TPQN itself: 120 and 480 at a TPQN of 480.
  // The step edit changes only if Ask returns true.
  TSnapRangeFields f{Sequencer->TPQN / 4, Sequencer->TPQN};
  if (Ui().Ask(f)) aeStepLen->SetValue(f.Resolution);
}

int32_t TModalForm_AutoChop::GetStepLength() const { return aeStepLen->IntValue(); }
// Without a link there is no song to turn the shown position into ticks, so both ends of the range
// read as 0.
int32_t TModalForm_AutoChop::GetFrom() const { return Link_ ? edtStartTime->GetTicks() : 0; }
int32_t TModalForm_AutoChop::GetTo() const { return Link_ ? edtEndTime->GetTicks() : 0; }

bool ExecAutoChopDialog(TChopOptions& v) {
  return RunDialogLauncher(
      ModalForm_AutoChop,
      [&](TModalForm_AutoChop& f) {
        f.Sequencer = CurrentSequencer;
        f.aeStepLen->SetValue(v.StepLength);
        f.Prepare();
      },
      [&](TModalForm_AutoChop& f) {
        v.StepLength = f.GetStepLength();
        v.From = f.GetFrom(), v.To = f.GetTo();
      });
}
