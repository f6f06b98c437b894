#pragma once
// TTimerStringList: a string list that owns a running 2-second timer whose
// tick does nothing. The application makes one at start-up and frees it at
// shut-down; nothing reads it. GUI thread.

#include <QObject>
#include <QStringList>

class QTimer;

class TTimerStringList : public QObject {
  Q_OBJECT
 public:
  static constexpr int kIntervalMs = 2000;
  explicit TTimerStringList(QObject* parent = nullptr);
  QStringList Items;
  QTimer* Timer() const { return Timer_; }

 private:
  QTimer* Timer_ = nullptr;
};
