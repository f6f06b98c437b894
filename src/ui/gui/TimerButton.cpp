/*
 * Turns a held left button into repeated clicks: the press notes the time and starts a timer, each
 * timeout compares the elapsed time with the delay, and the release stops the timer.
 */
#include "ui/gui/TimerButton.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

namespace {
uint32_t MonotonicMs() {
  // Started by the first call and shared by all buttons, so only differences between counts mean
  // anything.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<uint32_t>(clock.elapsed());
}
}  // namespace

TTimerButton::TTimerButton(QWidget* parent) : QToolButton(parent), TickCount(MonotonicMs) {
  setAutoRaise(true);
  setBackgroundRole(QPalette::Button);
  RepeatTimer_ = new QTimer(this);
  RepeatTimer_->setInterval(kRepeatIntervalMs);
  connect(RepeatTimer_, &QTimer::timeout, this, &TTimerButton::RepeatTimerTick);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}

TTimerButton::~TTimerButton() { RepeatTimer_->stop(); }

bool TTimerButton::Repeating() const { return RepeatTimer_->isActive(); }

void TTimerButton::RepeatTimerTick() {
  // Signed difference of the 32-bit counts: a wrap in between gives a negative value and no click.
  int64_t elapsed = static_cast<int64_t>(TickCount ? TickCount() : MonotonicMs()) - static_cast<int64_t>(PressTick_);
  // The comparison is strict: a timeout at exactly 400 ms gives no click, so with 16 ms ticks the
  // first comes at about 416 ms.
  if (elapsed > kRepeatDelayMs && OnClick) OnClick(this);
}

void TTimerButton::mousePressEvent(QMouseEvent* e) {
  QToolButton::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) {
    PressTick_ = TickCount ? TickCount() : MonotonicMs();
    RepeatTimer_->start();
  }
}

void TTimerButton::mouseReleaseEvent(QMouseEvent* e) {
  QToolButton::mouseReleaseEvent(e);
  // The release of any mouse button ends the repetition.
  RepeatTimer_->stop();
}
