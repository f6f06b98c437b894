/*
 * Connects a widget to a song and turns the song's messages into virtual calls that descendants
 * override. Link_ holds the sequencer and clip, Register_ says whether messages are wanted, and
 * Listening_ records whether the control was attached to the current sequencer's view list. Assign
 * the sequencer before registering: without one, UpdateListening returns early, and SetSequencer
 * attaches only a control that was already listening.
 */
#include "views/gui/SequencerControl.h"

#include "sequencer/SequencerGone.h"

#include <QMouseEvent>

#include "ui/QuickLook.h"
#include "ui/gui/QuickGlobalControls.h"

TSequencerControl::TSequencerControl(QWidget* parent) : QWidget(parent) {
  RegisterQuickControl(this);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetWidgetFontColor(this, QCBKFont.Color);
}

TSequencerControl::~TSequencerControl() {
  // From here AcceptsMessages answers false, so the control declares itself closed to messages
  // before it is taken apart.
  Destroying_ = true;
  Link_.Forget();
  TQGlobalControls::Remove(this);
  if (Link_.Sequencer) Link_.Sequencer->DetachView(this);
  Listening_ = false;
}

void TSequencerControl::SetSequencer(TSequencer* s) {
  if (s == Link_.Sequencer) return;
  // Moving to another song: leave the old list first and listen to the new one instead.
  bool wasListening = Listening_;
  if (Link_.Sequencer) Link_.Sequencer->DetachView(this);
  Listening_ = false;
  Link_.Sequencer = s;
  Link_.Forget();
  if (wasListening && s) UpdateListening();
  SequencerChanged();
}

void TSequencerControl::SetRegisterSeqControl(bool v) {
  if (v == Register_) return;
  Register_ = v;
  UpdateListening();
}

void TSequencerControl::UpdateListening() {
  TSequencer* s = Link_.Sequencer;
  if (!s) return;
  if (Register_)
    s->AttachView(this);
  else
    s->DetachView(this);
  Listening_ = Register_;
}

// SequencerChanged is a hook that an override may use without repainting, hence the separate
// update(); Qt merges repeated requests into one paint.
void TSequencerControl::TracksChanged() {
  SequencerChanged();
  update();
}

void TSequencerControl::DataChanged() {
  SequencerChanged();
  update();
}

void TSequencerControl::LoopChanged() {
  SequencerChanged();
  update();
}

// Qt always paints through a back buffer, so the double-buffering option needs no switch here.
void TSequencerControl::SettingsChanged() { update(); }

void TSequencerControl::SetClipNumber(int32_t n) {
  if (n == Link_.ClipNumber) return;
  Link_.ClipNumber = n;
  Link_.Forget();
  ClipChanged();
}

void TSequencerControl::SequencerMessage(int32_t message, int32_t lParam) {
  (void)lParam;
  // Handled ahead of the Destroying_ test so that the pointer is always dropped; otherwise the
  // destructor would call DetachView on a sequencer that is gone.
  if (message == WM_SEQ_GONE) {
    Link_.Forget();
    Link_.Sequencer = nullptr;
    Listening_ = false;
    return;
  }
  if (Destroying_) return;
  switch (message) {
    case WM_SEQ_SETTINGS: SettingsChanged(); break;
    case WM_SEQ_LOOP: LoopChanged(); break;
    case WM_SEQ_DATA: DataChanged(); break;
    case WM_SEQ_POSITION: PositionChanged(); break;
    case WM_SEQ_TRACKS: TracksChanged(); break;
    // A gesture must not go on over a song that was replaced under it.
    case WM_SEQ_CLEARED:
    case WM_SEQ_LOADED: CancelGesture(); break;
    default: break;
  }
}

void TSequencerControl::mousePressEvent(QMouseEvent* e) {
  DownShift_ = e->modifiers();
  if (e->button() == Qt::LeftButton) LeftButtonDown = true;
  if (e->button() == Qt::RightButton) RightButtonDown = true;
  // Keyboard focus leaves the window's edit fields.
  if (QWidget* f = window()->focusWidget(); f && f != this) f->clearFocus();
  // Runs after the edit field has lost focus, so a field that commits on losing focus does so
  // before the track selection moves.
  SelectClipTrack();
  e->accept();
}

void TSequencerControl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) LeftButtonDown = false;
  if (e->button() == Qt::RightButton) RightButtonDown = false;
  e->accept();
}
