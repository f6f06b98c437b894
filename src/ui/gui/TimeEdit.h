#pragma once
// Song positions as bar, beat and tick: the position edit (three numeric
// fields that may drive the song's loop start or end), the loop range
// display (three read-only fields) and the controller that ties a start and
// an end display to the song's loop. All on the GUI thread; a bound song link
// must outlive the controls bound to it.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/SongTimeLink.h"
#include "ui/TimeEditModel.h"
#include "ui/gui/QuickPanels.h"

class TAudioEdit;
class TQuickValueEdit;

enum TTimeEditType { tetLoopStart, tetLoopEnd, tetNormal };

class TQuickTimeEdit : public TQuickPanel, public TSongTimeReceiver {
  Q_OBJECT
 public:
  explicit TQuickTimeEdit(QWidget* owner = nullptr);
  ~TQuickTimeEdit() override;

  TTimeEditType TimeEditType() const { return FType; }
  void SetTimeEditType(TTimeEditType t) { FType = t; }
  // Binds the song; its loop messages reach the edit from then on.
  void SetSequencer(TSongTimeLink* link);
  TSongTimeLink* Sequencer() const { return FLink; }
  // Shows the position and, for the loop types, moves the loop there.
  void SetPosition(const TTimePosition& rec);
  // The fields' position (a song must be bound).
  int32_t GetTicks();
  // The same from a refreshed bar record, in floating point.
  int32_t CalcTicks();
  void UpdateFromSequencer();
  void ArrangeFields();

  TAudioEdit* BarField() const { return FBar; }
  TAudioEdit* BeatField() const { return FBeat; }
  TAudioEdit* TickField() const { return FTick; }
  const TTimeBarRecord& CurrentBar() const { return FCurrentBar; }

  std::function<void(QObject*)> OnPleaseRepaint;
  std::function<void(QObject*)> OnPleaseSetFromMouseUpFalse;

  void SongTimeMessage(uint32_t message) override;

 protected:
  void paintEvent(QPaintEvent*) override {}
  void resizeEvent(QResizeEvent* e) override;

 private:
  void FieldChanged();
  void ApplyFields();
  void ShowRecord(const TTimePosition& rec);
  TTimeBarRecord BarOf(double barValue);

  TAudioEdit* FBar = nullptr;
  TAudioEdit* FBeat = nullptr;
  TAudioEdit* FTick = nullptr;
  TSongTimeLink* FLink = nullptr;
  TTimeBarRecord FCurrentBar;
  int32_t FPosition = 0;
  TTimeEditType FType = tetLoopStart;
  bool FUpdating = false;
  bool FArranging = false;
};

class TTimeEdit : public TQuickTimeEdit {
  Q_OBJECT
 public:
  using TQuickTimeEdit::TQuickTimeEdit;
};

class TLoopEditController;

// A spinner beside a loop display's field: its upper half steps the field up, the lower down.
class TLoopSpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit TLoopSpinButton(QWidget* owner);
  std::function<void(int)> OnStep;  // +1 or -1

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
};

class TTimeEditEX : public TQuickPanel {
  Q_OBJECT
 public:
  explicit TTimeEditEX(QWidget* owner = nullptr);
  ~TTimeEditEX() override;

  void SetTime(const TTimePosition& rec);
  void SetRanges(int32_t maxBar, int32_t beatsPerBar, int32_t ticksPerBeat);
  int32_t Bar() const { return FState.Bar; }
  void SetBar(int32_t bar) { FState.Bar = bar; }
  int32_t Beat() const { return FState.Beat; }
  int32_t Tick() const { return FState.Tick; }
  const TLoopDisplayState& State() const { return FState; }
  // The controller that hears of every field change; none until it has been painted.
  void SetNotifyTarget(TLoopEditController* target) { FNotify = target; }
  TLoopEditController* NotifyTarget() const { return FNotify.data(); }
  void ShowTime();
  void ArrangeFields();

  TQuickValueEdit* BarField() const { return FFields[0]; }
  TQuickValueEdit* BeatField() const { return FFields[1]; }
  TQuickValueEdit* TickField() const { return FFields[2]; }
  TLoopSpinButton* SpinButton(int i) const { return FSpins[i]; }
  std::function<void(QObject*, QChar)> OnKeyPress;
  // The typed text of field i (0 bar, 1 beat, 2 tick) becomes the position; then by step.
  void Commit(int i, int step = 0);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  // A field keeps its text keys (Ctrl+A and the like) and is selected whole when entered.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FieldChanged();

  TQuickValueEdit* FFields[3] = {};
  TLoopSpinButton* FSpins[3] = {};
  TLoopDisplayState FState;
  QPointer<TLoopEditController> FNotify;
  bool FUpdating = false;
  bool FCommitting = false;
};

class TLoopEditController : public QWidget, public TSongTimeReceiver {
  Q_OBJECT
 public:
  TLoopEditController(QWidget* owner, TTimeEditEX* startDisplay, TTimeEditEX* endDisplay, TSongTimeLink* link);
  ~TLoopEditController() override;

  void SetStartTime(const TTimePosition& rec);
  void SetEndTime(const TTimePosition& rec);
  void UpdateRanges();
  void UpdateFromSequencer();
  void ApplyToSequencer();
  // A display's field changed: the write-back runs after the current handler.
  void PostTimeEditChanged();

  void SongTimeMessage(uint32_t message) override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<TTimeEditEX> FStart, FEnd;
  TSongTimeLink* FLink = nullptr;
};
