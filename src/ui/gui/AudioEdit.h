#pragma once
// The numeric entry field: a one-line edit with two step buttons on its
// right. Holds one floating-point value, shows it in the format of its kind,
// accepts typed text, steps by buttons, arrow and page keys with auto-repeat,
// and keeps the value inside its range.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "ui/ColorMath.h"

class TQuickValueEdit;
class QKeyEvent;

enum TAudioEditKind {
  aekReal, aekInteger, aekNote, aekTick, aekBar, aekBeat, aekChannel, aekWheel, aekRPNorNRPN,
  aekController, aekLargeController, aekPatchBank, aekTempo, aekPercentage, aekAudioCommon,
  aekLargePercentage, aekScaleVel, aekCtrlPrecision, aekNormal, aekInChannel
};

class TAudioEditStepButton;

class TAudioEdit : public QWidget {
  Q_OBJECT
 public:
  explicit TAudioEdit(QWidget* owner = nullptr);
  ~TAudioEdit() override;

  double Value() const { return FValue; }
  void SetValue(double x);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double v);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double v);
  double Increment() const { return FIncrement; }
  void SetIncrement(double v) { FIncrement = v; }
  double BigIncrement() const { return FBigIncrement; }
  void SetBigIncrement(double v) { FBigIncrement = v; }
  TAudioEditKind AudioEditKind() const { return FKind; }
  void SetAudioEditKind(TAudioEditKind k);
  uint16_t BtnPanelWidth() const { return FBtnPanelWidth; }
  void SetBtnPanelWidth(uint16_t w);
  TColor BtnDownColor() const { return FBtnDownColor; }
  void SetBtnDownColor(TColor c);
  TColor BtnUpColor() const { return FBtnUpColor; }
  void SetBtnUpColor(TColor c);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool v);
  int IntValue() const;
  // Typed text applies as one change on Enter or on leaving the field, not
  // at every keystroke; text that is no value inside the range is refused
  // and the value is shown again (Escape too).
  bool ApplyOnEnter() const { return FApplyOnEnter; }
  void SetApplyOnEnter(bool v) { FApplyOnEnter = v; }
  void SetFocus();
  void Loaded();

  // Fired only for changes that come from the user.
  std::function<void(QObject*)> OnChange;
  std::function<void(QObject*, int key, Qt::KeyboardModifiers)> OnKeyDown;
  std::function<void(QObject*, int key, Qt::KeyboardModifiers)> OnKeyUp;
  std::function<void(QObject*, QChar)> OnKeyPress;

  // Inner parts and steps, public for the owner's code and tests.
  TQuickValueEdit* Edit() const { return FEdit; }
  QWidget* UpButton() const;
  QWidget* DownButton() const;
  QWidget* ButtonPanel() const { return FBtnPanel; }
  void ShowValue();
  void ParseText();
  void ButtonDown(bool up, bool large);
  void ButtonUp(bool up);
  void RepeatTick();
  QTimer* RepeatTimer() const { return FRepeat; }
  void ArrangeControls();
  void PaintStepButton(TAudioEditStepButton* b, QPainter& p);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StoreClampedValue(double x);
  void CommitFromExit();
  void CommitTyped();
  bool ParseExact(const QString& text, double& value) const;
  void KeyDownFromEdit(QKeyEvent* e);
  bool KeyPressFromEdit(QKeyEvent* e);
  void KeyUpFromEdit(QKeyEvent* e);

  double FValue = 0, FMinValue = 0, FMaxValue = 1000, FIncrement = 1, FBigIncrement = 10;
  TAudioEditKind FKind = aekReal;
  uint16_t FBtnPanelWidth = 18;
  TColor FBtnDownColor = 0, FBtnUpColor = 0;
  bool FEnabled = true, FIndeterminate = false;
  double FStep = 1;
  int FRepeatCount = 0;
  bool FUpReleased = true, FDownReleased = true;
  bool FUserChange = false, FTextTyped = false, FApplyOnEnter = false;
  Qt::KeyboardModifiers FLastShift;
  int FUpdateCount = 0;
  bool FLayoutBusy = false;

  QWidget* FBtnPanel = nullptr;
  TQuickValueEdit* FEdit = nullptr;
  TAudioEditStepButton* FDown = nullptr;
  TAudioEditStepButton* FUp = nullptr;
  QTimer* FRepeat = nullptr;
};

// Formats a value as a kind shows it.
QString AudioEditText(TAudioEditKind kind, double value);
