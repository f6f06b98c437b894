#pragma once
// Wakes the Qt event loop when another thread posts to the GUI: an eventfd
// that PostToGui's wake-up writes to (no allocation) and a QSocketNotifier
// that delivers the pending posts on the GUI thread.

#include <QObject>

class QSocketNotifier;

class TGuiPostPump : public QObject {
  Q_OBJECT
 public:
  // Installs the wake-up; the queue itself is made by the start-up (InitPostToGui).
  TGuiPostPump();
  // Removes the wake-up before the eventfd goes.
  ~TGuiPostPump() override;
  bool Active() const { return Notifier_ != nullptr; }

 private:
  void Deliver();
  QSocketNotifier* Notifier_ = nullptr;
};
