#pragma once
// Edit field with a second change event, OnKeySafeChange, that fires once the
// user has stopped typing for half a second, at once for changes that do not
// come from typing, and at once on Enter, cursor up/down and Ctrl+V.

#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <functional>

// Milliseconds of a monotonic clock; tests may replace it.
using TTickCountFn = uint32_t (*)();
extern TTickCountFn KeySafeTickCount;

constexpr int KeySafeTimerInterval = 200;
constexpr uint32_t KeySafeQuietPeriod = 500;

// The bookkeeping shared by the edit and the combo box.
struct TKeySafeState {
  bool Destroying = false;
  bool Changed = false;
  bool Pending = false;
  uint32_t LastKeyTime = 0;
  void KeyBookkeeping(int key, Qt::KeyboardModifiers mods);
  bool QuietPeriodOver() const;
  // A key went down: a change is pending until the keys have been quiet.
  void BeginKey(int key, Qt::KeyboardModifiers mods) {
    Changed = false;
    Pending = true;
    KeyBookkeeping(key, mods);
  }
  // A timer tick: true when the pending change must wait for more quiet.
  bool KeepWaiting() const { return Pending && !QuietPeriodOver(); }
};

class TKeySafeEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TKeySafeEdit(QWidget* owner = nullptr);
  ~TKeySafeEdit() override;

  virtual void FireKeySafeChange();
  // Timer tick (public so that tests can drive it).
  void KeyTimerTick();
  QTimer* KeyTimer() { return FTimer; }
  bool Pending() const { return FState.Pending; }

  std::function<void(QObject*)> OnChange;
  std::function<void(QObject*)> OnKeySafeChange;
  std::function<void(QObject*)> OnSetDefaults;
  // Key hooks for an owner: key down (after the bookkeeping), the typed
  // character (return false to drop it) and key up.
  std::function<void(QKeyEvent*)> OnKeyDownHook;
  std::function<bool(QKeyEvent*)> OnKeyPressHook;
  std::function<void(QKeyEvent*)> OnKeyUpHook;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  virtual void Change();

  TKeySafeState FState;
  QTimer* FTimer;
};
