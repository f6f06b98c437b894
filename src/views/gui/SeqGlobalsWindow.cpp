/*
 * Builds a small window of sliders and a check box that write into the sequencer's MIDI output
 * settings as they move. Values travel two ways: a user's move goes through a handler into the
 * sequencer, and LoadValues sets the controls from the sequencer with Loading_ raised so that the
 * handlers stay quiet. Label texts are read back from the sequencer, not from the sliders. A
 * shared list of open windows lets ShowMidiGlobals find the one that already serves a sequencer
 * instead of making a second.
 */
#include "views/gui/SeqGlobalsWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/SequencerGone.h"
#include "ui/gui/XPControls.h"
#include "views/SeqGlobalsModel.h"

namespace {

constexpr int kSeqGlobalsHelp = 1010;

// The list holds plain pointers and owns nothing: the constructor adds a window and the destructor
// takes it out, so an entry does not outlive its window.
std::vector<TAForm_SeqGlobals*>& SeqGlobalsOpenWindows() {
  static std::vector<TAForm_SeqGlobals*> windows;
  return windows;
}

// The range is set before the position because a slider clamps its value to the range it has; with
// QSlider's own default of 0 to 99, a position of 100 would become 99.
TXPTrackbar* SeqGlobalsMakeBar(QWidget* owner, const char* name, int lo, int hi, int position) {
  auto* t = new TXPTrackbar(owner);
  t->setObjectName(name);
  t->setOrientation(Qt::Horizontal);
  t->setRange(lo, hi);
  t->setValue(position);
  t->setMinimumWidth(200);
  return t;
}

QLabel* SeqGlobalsMakeLabel(QWidget* owner, const char* name) {
  auto* l = new QLabel(owner);
  l->setObjectName(name);
  l->setMinimumWidth(90);
  return l;
}

}  // namespace

TAForm_SeqGlobals::TAForm_SeqGlobals(QWidget* owner) : TSequencerForm(owner) {
  setObjectName("AForm_SeqGlobals");
  setWindowTitle(QString::fromStdString(DialogCaption("095", "Sequencer MIDI Globals")));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* all = new QVBoxLayout(this);

  auto* events = new QGroupBox("Events Out", this);
  auto* grid = new QGridLayout(events);
  grid->addWidget(new QLabel("Velocity Scale events by ...(%)", events), 0, 0, 1, 2);
  tbVelocity = SeqGlobalsMakeBar(events, "tbVelocity", kGlobalVelocityMin, kGlobalVelocityMax, 100);
  lblGlobalVelScale = SeqGlobalsMakeLabel(events, "lblGlobalVelScale");
  grid->addWidget(tbVelocity, 1, 0);
  grid->addWidget(lblGlobalVelScale, 1, 1);
  grid->addWidget(new QLabel("Transpose Outgoing events by ...", events), 2, 0, 1, 2);
  tbTranspose = SeqGlobalsMakeBar(events, "tbTranspose", kGlobalTransposeMin, kGlobalTransposeMax, 0);
  lblGlobalTranspose = SeqGlobalsMakeLabel(events, "lblGlobalTranspose");
  grid->addWidget(tbTranspose, 3, 0);
  grid->addWidget(lblGlobalTranspose, 3, 1);
  cbxExcludeDrums = new QCheckBox("Exclude Drum Tracks", events);
  cbxExcludeDrums->setObjectName("cbxExcludeDrums");
  cbxExcludeDrums->setToolTip("Determines whether drum tracks are transposed as well ...");
  grid->addWidget(cbxExcludeDrums, 4, 0, 1, 2);
  all->addWidget(events);

  auto* adjust = new QGroupBox("Midi Time Adjust", this);
  auto* row = new QGridLayout(adjust);
  row->addWidget(new QLabel("Adjust Midi Events Time By", adjust), 0, 0, 1, 2);
  tbiMidiAdjust = SeqGlobalsMakeBar(adjust, "tbiMidiAdjust", kMidiAdjustMin, kMidiAdjustMax, 0);
  lblMidiAdjust = SeqGlobalsMakeLabel(adjust, "lblMidiAdjust");
  row->addWidget(tbiMidiAdjust, 1, 0);
  row->addWidget(lblMidiAdjust, 1, 1);
  all->addWidget(adjust);
  auto* help = new QAction(this);
  help->setShortcut(Qt::Key_F1);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, [] { ShowSequencerDialogHelp(kSeqGlobalsHelp); });
  addAction(help);

  // The control handlers do nothing while LoadValues moves the controls or while no sequencer is
  // attached. Without the Loading_ test, showing a song's values would write them back into the
  // song.
  connect(tbVelocity, &QSlider::valueChanged, this, [this](int v) {
    if (Loading_ || !Sequencer()) return;
    ChangeGlobalVelocity(*Sequencer(), v);
    UpdateDisplay();
  });
  connect(tbTranspose, &QSlider::valueChanged, this, [this](int v) {
    if (Loading_ || !Sequencer()) return;
    ChangeGlobalTranspose(*Sequencer(), v);
    UpdateDisplay();
  });
  connect(cbxExcludeDrums, &QCheckBox::toggled, this, [this](bool on) {
    if (Loading_ || !Sequencer()) return;
    ChangeExcludeDrums(*Sequencer(), on);
  });
  // StoreMidiAdjustOption is read through this at the time of the move, so it can be assigned
  // after construction, as ShowMidiGlobals does.
  connect(tbiMidiAdjust, &QSlider::valueChanged, this, [this](int v) {
    if (Loading_ || !Sequencer()) return;
    ChangeMidiTimeAdjust(*Sequencer(), v, StoreMidiAdjustOption);
    UpdateDisplay();
  });
  SeqGlobalsOpenWindows().push_back(this);
}

TAForm_SeqGlobals::~TAForm_SeqGlobals() {
  auto& v = SeqGlobalsOpenWindows();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // This leaves the sequencer pointer null, so the same call in the base destructor finds nothing
  // left to detach.
  DetachFromSequencer();
}

void TAForm_SeqGlobals::SetSequencer(TSequencer* s) {
  TSequencerForm::SetSequencer(s);
  LoadValues();
}

void TAForm_SeqGlobals::SequencerMessage(int32_t message, int32_t lParam) {
  TSequencerForm::SequencerMessage(message, lParam);
  // The base has already dropped its sequencer pointer here, so FindMidiGlobals cannot match this
  // window while the deletion that follows close() is pending.
  if (message == WM_SEQ_GONE) close();
}

void TAForm_SeqGlobals::LoadValues() {
  if (!Sequencer()) return;
  const TSeqGlobalsPositions p = SeqGlobalsPositions(*Sequencer());
  Loading_ = true;
  tbVelocity->setValue(p.Velocity);
  tbiMidiAdjust->setValue(p.MidiAdjust);
  tbTranspose->setValue(p.Transpose);
  cbxExcludeDrums->setChecked(p.ExcludeDrums);
  Loading_ = false;
  // The handlers that normally refresh the labels were held back by Loading_, so the labels are
  // brought up to date here.
  UpdateDisplay();
}

void TAForm_SeqGlobals::UpdateDisplay() {
  if (!Sequencer()) return;
  const TSeqGlobalsTexts t = SeqGlobalsTexts(*Sequencer());
  lblGlobalVelScale->setText(QString::fromStdString(t.Velocity));
  tbVelocity->setToolTip(QString::fromStdString(t.Velocity));
  lblGlobalTranspose->setText(QString::fromStdString(t.Transpose));
  tbTranspose->setToolTip(QString::fromStdString(t.TransposeHint));
  lblMidiAdjust->setText(QString::fromStdString(t.MidiAdjust));
}

TAForm_SeqGlobals* FindMidiGlobals(const TSequencer& seq) {
  for (TAForm_SeqGlobals* w : SeqGlobalsOpenWindows())
    if (w->Sequencer() == &seq) return w;
  return nullptr;
}

// When the sequencer already has a window, it is only brought to the front; owner and
// storeMidiAdjustOption are then ignored and the first callback stays in use.
TAForm_SeqGlobals* ShowMidiGlobals(TSequencer& seq, QWidget* owner, std::function<void(float)> storeMidiAdjustOption) {
  TAForm_SeqGlobals* w = FindMidiGlobals(seq);
  if (!w) {
    w = new TAForm_SeqGlobals(owner);
    w->StoreMidiAdjustOption = std::move(storeMidiAdjustOption);
    w->SetSequencer(&seq);
    w->InitWindow();
  }
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}
