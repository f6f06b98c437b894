/*
 * Edits one clip's position, start offset, visible length, caption and colour switches in a modal
 * dialog. SetClip wraps the clip in a model and fills the fields. Slider moves go to the model at
 * once and ShowSliders displays the result, while typed text waits for ApplyToClip. Cancelling
 * calls the model's Restore to undo what the sliders did. Updating_ and the signal blockers keep
 * values set by the program from being taken for slider moves.
 */
#include "dialogs/gui/ClipOptionsDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "dialogs/gui/DialogControls.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/TimeEdit.h"
#include "ui/gui/XPControls.h"

TModalForm_EditClip* ModalForm_EditClip = nullptr;

namespace {
constexpr int kClipPropertiesHelp = 4113;

// Brings a 64-bit tick into the 32-bit range by stopping at the limits instead of wrapping:
// 3000000000 becomes 2147483647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

TXPTrackbar* MakeSlider(QWidget* owner, const char* name) {
  auto* t = new TXPTrackbar(owner);
  t->setObjectName(name);
  t->setOrientation(Qt::Horizontal);
  t->setMinimumWidth(220);
  return t;
}
}  // namespace

TModalForm_EditClip::TModalForm_EditClip() : TSeqDialog("018", "Edit clip properties", kClipPropertiesHelp) {
  setObjectName("ModalForm_EditClip");
  auto* all = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtPosition = new TQuickTimeEdit(this);
  edtPosition->setObjectName("edtPosition");
  edtPosition->SetTimeEditType(tetNormal);
  edtPosition->setMinimumSize(150, 22);
  form->addRow("Position", edtPosition);
  editStartOffset = new QLineEdit(this);
  editStartOffset->setObjectName("editStartOffset");
  form->addRow("Start Offset", editStartOffset);
  XPTrackbar2 = MakeSlider(this, "XPTrackbar2");
  form->addRow(QString(), XPTrackbar2);
  editDuration = new QLineEdit(this);
  editDuration->setObjectName("editDuration");
  form->addRow("VisibleLength", editDuration);
  XPTrackbar1 = MakeSlider(this, "XPTrackbar1");
  XPTrackbar1->setMinimum(1);
  form->addRow(QString(), XPTrackbar1);
  edtCaption = new QLineEdit(this);
  edtCaption->setObjectName("edtCaption");
  edtCaption->setMaxLength(255);
  form->addRow("Caption", edtCaption);
  all->addLayout(form);
  auto* colours = new QGroupBox("Colors", this);
  auto* box = new QVBoxLayout(colours);
  cbxOwnColors = MakeCheckBox(colours, "cbxOwnColors", "Enabled (otherwise use theme colors)");
  cbxUseTextBK = MakeCheckBox(colours, "cbxUseTextBK", "Use Text BK");
  box->addWidget(cbxOwnColors);
  box->addWidget(cbxUseTextBK);
  all->addWidget(colours);
  AddButtonRow(all);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  btnHelp->setText("&Help");
  // Connected after setMinimum, which moves the length slider from 0 to 1 and would otherwise
  // signal a change. The handlers also return early while there is no model.
  connect(XPTrackbar1, &QSlider::valueChanged, this, [this](int v) { XPTrackbar1Change(v); });
  connect(XPTrackbar2, &QSlider::valueChanged, this, [this](int v) { XPTrackbar2Change(v); });
}

// The time edit leaves its song link before the link goes.
TModalForm_EditClip::~TModalForm_EditClip() { delete edtPosition; }

void TModalForm_EditClip::SetClip(TTrackClip& clip, TSequencer* seq) {
  // Stays set until the fields are filled, so slider signals raised meanwhile do not reach the
  // model.
  Updating_ = true;
  Model_ = std::make_unique<TClipPropertiesModel>(clip);
  // A clip without a pattern gets no time link, caption or colour state, but its offset and length
  // are still shown.
  if (clip.Pattern) {
    if (seq) {
      Link_ = std::make_unique<TSequencerTimeLink>(*seq);
      edtPosition->SetSequencer(Link_.get());
      TTimePosition at;
      // The position shown is where the visible part begins, not where the pattern does: a
      // PatternStart of 1920 with a StartOffset of 480 shows tick 2400.
      Link_->TicksToBarBeatTick(Clamp32(clip.PatternStart + clip.StartOffset), at);
      edtPosition->SetPosition(at);
    }
    edtCaption->setText(QString::fromStdString(clip.Pattern->Name));
    cbxOwnColors->setChecked(clip.Pattern->UseColours != 0);
    cbxUseTextBK->setChecked(clip.Pattern->ShowName != 0);
  }
  ShowSliders();
  Updating_ = false;
}

// Needs a model, so callers make sure one exists. Both number fields are rewritten from the clip,
// which means a slider move replaces any text typed there and not yet applied.
void TModalForm_EditClip::ShowSliders() {
  const TClipPropertiesModel& m = *Model_;
  const TTrackClip& clip = m.Clip();
  editStartOffset->setText(QString::number(clip.StartOffset));
  editDuration->setText(QString::number(clip.Duration));
  // setRange and setValue both emit valueChanged, and unblocked they would call the handlers,
  // which call this method again.
  const QSignalBlocker b1(XPTrackbar1), b2(XPTrackbar2);
  // The range goes before the value because a slider cuts a value to its current range: with an
  // old maximum of 100, a position of 300 set first would end up as 100.
  XPTrackbar1->setRange(m.LengthSliderMin(), m.LengthSliderMax());
  XPTrackbar1->setValue(m.LengthSliderPosition());
  XPTrackbar2->setRange(0, m.OffsetSliderMax());
  XPTrackbar2->setValue(m.OffsetSliderPosition());
  XPTrackbar1->setEnabled(m.SlidersEnabled());
  XPTrackbar2->setEnabled(m.SlidersEnabled());
}

void TModalForm_EditClip::XPTrackbar1Change(int position) {
  if (Updating_ || !Model_) return;
  // The model decides what a move does to the clip. Both sliders are then refreshed, since their
  // ranges and positions come from the model as well.
  Model_->LengthSliderMoved(position);
  ShowSliders();
}

void TModalForm_EditClip::XPTrackbar2Change(int position) {
  if (Updating_ || !Model_) return;
  Model_->OffsetSliderMoved(position);
  ShowSliders();
}

void TModalForm_EditClip::ApplyToClip() {
  if (!Model_) return;
  // Without a link the edit cannot give ticks, so the clip's own visible start is passed and the
  // position stays put. The sum follows the same rule as the position shown by SetClip.
  const int64_t at = Link_ ? edtPosition->GetTicks() : Model_->Clip().PatternStart + Model_->Clip().StartOffset;
  // Offset and length are passed on as typed; turning them into numbers is left to the model.
  Model_->Apply(at, editStartOffset->text().toStdString(), editDuration->text().toStdString(),
                edtCaption->text().toStdString(), cbxOwnColors->isChecked(), cbxUseTextBK->isChecked());
}

void TModalForm_EditClip::RestoreClip() {
  if (Model_) Model_->Restore();
}

bool ExecClipPropertiesDlg(TTrackClip& clip, TSequencer* seq) {
  // Each call builds a new dialog, so no model or link is carried over from an earlier clip. The
  // global pointer is valid just while the dialog runs and is cleared before the form is destroyed
  // on return.
  std::unique_ptr<TModalForm_EditClip> dlg(new TModalForm_EditClip());
  ModalForm_EditClip = dlg.get();
  dlg->SetClip(clip, seq);
  const bool ok = dlg->Exec() == kModalOk;
  // Escape and closing the window cancel too: each puts the clip back.
  if (ok)
    dlg->ApplyToClip();
  else
    dlg->RestoreClip();
  ModalForm_EditClip = nullptr;
  return ok;
}
