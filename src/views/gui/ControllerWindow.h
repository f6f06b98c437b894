#pragma once
// Controller lanes: one kind of event of the current clip drawn as vertical
// bars under the piano roll (controllers, bend, pressures, program changes,
// RPN/NRPN values or note velocities), edited freehand, as a line, by erasing
// or by selecting a time range. Each gesture is one undo step of the clip; a
// gesture cut short (window hidden, mouse lost, undo, song change) still closes
// its list bracket, edit level and undo step.

#include <QImage>
#include <QPoint>

#include <memory>
#include <vector>

#include "views/ControllerLaneModel.h"
#include "views/gui/BarView.h"

class TPattern;
class TUndoRedo;
struct TEventRecord;

// The value axis, the type and number shown, the value under the mouse and the
// stroke and line feedback; also the base of the tempo editor.
class TCustomControllerWindow : public TBarViewWindow {
  Q_OBJECT
 public:
  explicit TCustomControllerWindow(QWidget* parent = nullptr);
  ~TCustomControllerWindow() override;

  int32_t EventType() const { return EventType_; }
  int32_t EventNumber() const { return EventNumber_; }
  void SetEventType(int32_t type);
  void SetEventNumber(int32_t number);
  const TLaneAxis& Axis() const { return Axis_; }

  double CurrentValue() const { return CurrentValue_; }
  double ValueAtMouseDown() const { return ValueDown_; }
  double ValueAtMouseUp() const { return ValueUp_; }
  void SetCurrentValue(double v) { CurrentValue_ = Axis_.Clamp(v); }
  void SetValueAtMouseDown(double v) { ValueDown_ = Axis_.Clamp(v); }
  void SetValueAtMouseUp(double v) { ValueUp_ = Axis_.Clamp(v); }

  bool FreehandActive() const { return Freehand_; }
  bool LineActive() const { return Line_; }
  const QImage& Snapshot() const { return Snapshot_; }
  const std::vector<QPoint>& Stroke() const { return Stroke_; }

  void SequencerChanged() override;
  void SetSequencer(TSequencer* s) override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;

  // The lane as painted without feedback, kept as the drag's background.
  void TakeSnapshot();
  // Snapshot with the line or stroke over it while a drag runs; false otherwise.
  bool PaintFeedback(QPainter& dc);
  void EndFeedback();

  std::vector<QPoint> Stroke_;
  bool Freehand_ = false, Line_ = false;
  QPoint LineStart_, LineEnd_;
  QImage Snapshot_;
  TLaneAxis Axis_;
  int32_t EventType_ = kLaneController;
  int32_t EventNumber_ = 0;

 private:
  double CurrentValue_ = 0, ValueDown_ = 0, ValueUp_ = 0;
};

// The lane of the current clip's events and its editing.
class TControllerWindow : public TCustomControllerWindow {
  Q_OBJECT
 public:
  explicit TControllerWindow(QWidget* parent = nullptr);
  ~TControllerWindow() override;

  void SequencerChanged() override;
  void PaintView(QPainter& dc) override;
  void CancelGesture() override;
  // A lane event at the mouse tick and current value; null without a clip or for the velocity lane.
  TEventRecord* AddEvent(bool sorted);
  // Note velocities of the clip at mouse-down between two song ticks (see TControllerLaneEdit).
  void SetVelocityRange(double valueFrom, double valueTo, double a, double b);
  const TEventRecord& TemplateEvent() const { return *Template_; }
  bool GestureOpen() const { return EditOpen_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TTrackClip* GestureClip();
  bool OpenEdit(const char* caption, TTrackClip* clip);
  // Closes the bracket and edit level; the undo step is kept when keep is set.
  void CloseEdit(bool keep);
  void ShowHover();

  std::unique_ptr<TEventRecord, void (*)(TEventRecord*)> Template_;
  int32_t ClipAtDown_ = 0;  // clip id of the gesture
  TUndoRedo* Undo_ = nullptr;
  TPattern* Bracketed_ = nullptr;  // compared only, never followed once the gesture's clip is gone
  bool EditOpen_ = false;
};

// The value scale at the lane's left.
class TControllerLegend : public TCustomControllerWindow {
  Q_OBJECT
 public:
  explicit TControllerLegend(QWidget* parent = nullptr);
  void PaintView(QPainter& dc) override;
};

class TControllerToolbar : public TBarViewToolbar {
  Q_OBJECT
 public:
  using TBarViewToolbar::TBarViewToolbar;
};

class TControllerInfoBar : public TBarViewInfoBar {
  Q_OBJECT
 public:
  using TBarViewInfoBar::TBarViewInfoBar;
};

class TControllerTimeBar : public TBarViewTimeBar {
  Q_OBJECT
 public:
  using TBarViewTimeBar::TBarViewTimeBar;
};

// The small font of lane and tempo scales, chosen once.
const QFont& LaneScaleFont();
