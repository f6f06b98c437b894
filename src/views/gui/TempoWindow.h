#pragma once
// The tempo editor: the song's tempo list as a step curve over the bar grid,
// drawn freehand, as a ramp, erased or range-selected. Each gesture is one undo
// step of the tempo list and the tempo map follows every change at once.

#include "views/TempoEditModel.h"
#include "views/gui/ControllerWindow.h"

// A controller lane fixed to tempos (1.00..255.00 BPM).
class TCustomTempoWindow : public TCustomControllerWindow {
  Q_OBJECT
 public:
  explicit TCustomTempoWindow(QWidget* parent = nullptr);
};

class TTempoWindow : public TCustomTempoWindow {
  Q_OBJECT
 public:
  explicit TTempoWindow(QWidget* parent = nullptr);
  ~TTempoWindow() override;

  void PaintView(QPainter& dc) override;
  void CancelGesture() override;
  // A tempo at the mouse tick and current value, appended to the tempo list.
  TEventRecord* AddTempo();
  bool GestureOpen() const { return EditOpen_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool OpenEdit(const char* caption);
  // Ends the undo step (kept or dropped) and the edit level.
  void CloseEdit(bool keep);
  void TempoChanged();

  bool EditOpen_ = false;
};

// The BPM scale at the tempo editor's left.
class TTempoLegend : public TCustomTempoWindow {
  Q_OBJECT
 public:
  explicit TTempoLegend(QWidget* parent = nullptr);
  void PaintView(QPainter& dc) override;
};

// Draw, erase and line only: selecting is a Shift-drag.
class TTempoToolbar : public TBarViewToolbar {
  Q_OBJECT
 public:
  explicit TTempoToolbar(QWidget* parent = nullptr);
  void ArrangeButtons() override;
};

class TTempoInfoBar : public TBarViewInfoBar {
  Q_OBJECT
 public:
  explicit TTempoInfoBar(QWidget* parent = nullptr);
};

class TTempoTimeBar : public TBarViewTimeBar {
  Q_OBJECT
 public:
  using TBarViewTimeBar::TBarViewTimeBar;
};
