/*
 * Runs the edit's two change events: each text change raises OnChange, while OnKeySafeChange waits
 * for the keys to go quiet. A key press restarts the timer and marks a report as pending before
 * the base class edits the text, so Change already sees the new key time. Whichever comes first, a
 * change after the quiet period or a timer tick, sends the report and stops the timer.
 */
#include "ui/gui/KeySafeControls.h"

#include <QKeyEvent>
#include <chrono>

#include "ui/gui/QuickGlobalControls.h"

namespace {
uint32_t SteadyTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
}  // namespace

TTickCountFn KeySafeTickCount = &SteadyTickCount;

void TKeySafeState::KeyBookkeeping(int key, Qt::KeyboardModifiers mods) {
  if (IsEnterKey(key) || key == Qt::Key_Up || key == Qt::Key_Down) {
    // Zero means "no quiet needed". Up and Down leave a line edit's text alone, so their report
    // comes with the first timer tick.
    LastKeyTime = 0;
  } else if ((mods & Qt::ControlModifier) && key == Qt::Key_V) {
    LastKeyTime = 0;  // a paste is reported at once
    Pending = false;
  } else {
    LastKeyTime = KeySafeTickCount();
  }
}

bool TKeySafeState::QuietPeriodOver() const {
  // Unsigned 32-bit subtraction stays right when the clock wraps: last key at 4294967196, now 500,
  // gives 600 ms elapsed, which is over the 500 limit.
  uint64_t elapsed = static_cast<uint64_t>(static_cast<uint32_t>(KeySafeTickCount() - LastKeyTime));
  if (LastKeyTime == 0) return true;
  return elapsed > KeySafeQuietPeriod;
}

TKeySafeEdit::TKeySafeEdit(QWidget* owner) : QLineEdit(owner) {
  FTimer = new QTimer(this);
  FTimer->setInterval(KeySafeTimerInterval);
  connect(FTimer, &QTimer::timeout, this, &TKeySafeEdit::KeyTimerTick);
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
  RegisterQuickControl(this);
}

TKeySafeEdit::~TKeySafeEdit() {
  TQGlobalControls::Remove(this);
  FState.Destroying = true;
  FTimer->stop();
}

void TKeySafeEdit::FireKeySafeChange() {
  if (FState.Destroying) return;
  // Settled before the handler runs, so an event loop inside it cannot report the same change
  // again by a tick.
  FState.Pending = false;
  FTimer->stop();
  if (OnKeySafeChange) OnKeySafeChange(this);
}

void TKeySafeEdit::KeyTimerTick() {
  if (FState.Destroying || FState.KeepWaiting()) return;
  FTimer->stop();
  if (FState.Pending) FireKeySafeChange();
}

void TKeySafeEdit::keyPressEvent(QKeyEvent* e) {
  FTimer->stop();
  FState.BeginKey(e->key(), e->modifiers());
  FTimer->start();
  if (OnKeyDownHook) OnKeyDownHook(e);
  if (OnKeyPressHook && !e->text().isEmpty() && !OnKeyPressHook(e)) return;  // dropped
  QLineEdit::keyPressEvent(e);
}

void TKeySafeEdit::keyReleaseEvent(QKeyEvent* e) {
  FState.KeyBookkeeping(e->key(), e->modifiers());
  QLineEdit::keyReleaseEvent(e);
  if (OnKeyUpHook) OnKeyUpHook(e);
  // Enter that altered no text still raises both events, on its release; Changed keeps an Enter
  // that did alter it from counting twice.
  if (IsEnterKey(e->key()) && !FState.Changed) Change();
}

void TKeySafeEdit::Change() {
  if (OnChange) OnChange(this);
  FState.Changed = true;
  if (FState.QuietPeriodOver()) FireKeySafeChange();
}
