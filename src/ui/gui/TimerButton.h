#pragma once
// A flat tool button that repeats its click while the left mouse button is
// held on it (zoom buttons): after 400 ms, one click per timer tick until the
// release. Leaving the button while holding does not stop the repetition.

#include <QToolButton>

#include <cstdint>
#include <functional>

class QTimer;

class TTimerButton : public QToolButton {
  Q_OBJECT
 public:
  // A held button repeats every 16 ms: a finer tick would zoom or scroll far too fast.
  static constexpr int kRepeatIntervalMs = 16;
  static constexpr int64_t kRepeatDelayMs = 400;

  explicit TTimerButton(QWidget* parent = nullptr);
  ~TTimerButton() override;

  // Called for the ordinary click and for every repeat.
  std::function<void(TTimerButton*)> OnClick;
  // Millisecond tick count (32 bits, may wrap); the monotonic clock unless replaced.
  std::function<uint32_t()> TickCount;

  uint32_t PressTick() const { return PressTick_; }
  bool Repeating() const;
  // One tick of the repeat timer.
  void RepeatTimerTick();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QTimer* RepeatTimer_ = nullptr;
  uint32_t PressTick_ = 0;
};
