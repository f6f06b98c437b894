/*
 * Starts a repeating timer with an empty timeout handler on construction.
 */
#include "plugin/gui/TimerStringList.h"

#include <QTimer>

TTimerStringList::TTimerStringList(QObject* parent) : QObject(parent), Timer_(new QTimer(this)) {
  Timer_->setInterval(kIntervalMs);
  connect(Timer_, &QTimer::timeout, this, [] {});
  Timer_->start();
}
