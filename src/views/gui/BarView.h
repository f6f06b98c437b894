#pragma once
// Bar views: panes and rulers that show song time on one bar and beat grid,
// the play-position marker, the edit-mode toolbar and the info bar.

#include <QWidget>

#include <functional>

#include "views/BarGeometry.h"
#include "views/gui/SequencerControl.h"

class QPainter;
class TQuickToolButton;
class TBarViewInfoBar;
class TBarViewToolbar;
class TBarViewTimeBar;
class TSeqPosControl;

// Edit modes shared by the editing panes and their toolbars.
enum TBarEditMode : int32_t { emDraw = 0, emErase = 1, emSelect = 2, emLine = 3 };

class TCustomBarView : public TSequencerControl {
  Q_OBJECT
 public:
  explicit TCustomBarView(QWidget* parent = nullptr);
  ~TCustomBarView() override;

  const TBarGeometry& Geometry() const { return Geo_; }
  int32_t ViewStart() const { return Geo_.ViewStart; }
  int32_t GetViewEnd() const { return Geo_.ViewEnd; }
  double ZoomX() const { return Geo_.ZoomX; }
  double PixelsPerTick() const { return Geo_.PixelsPerTick; }
  double TicksPerPixel() const { return Geo_.TicksPerPixel; }
  int32_t TopRow() const { return TopRow_; }
  double ZoomY() const { return ZoomY_; }
  int32_t EditMode() const { return EditMode_; }
  int32_t RequestedEditMode() const { return RequestedEditMode_; }

  void SetViewStart(int32_t tick);
  void SetTopRow(int32_t row);
  void SetZoomX(double pixelsPerTick);
  void SetZoomY(double value);
  void SetEditMode(int32_t mode);
  void SetInfoBar(TBarViewInfoBar* bar);
  TBarViewInfoBar* InfoBar() const { return InfoBar_; }
  std::string FormatTick(int32_t tick) { return FormatBarBeatTick(Sequencer(), tick); }
  // x of a song tick on this view (nearest pixel, clipped).
  int32_t TickToX(double tick) const { return Geo_.TickToX(tick); }

  virtual void CreatePosMarker(bool follow);
  virtual void ApplyMouseSelection(int32_t mode);
  virtual void EditModeChanged();
  virtual void PaintView(QPainter& dc) = 0;
  virtual void PaintLoopRange(QPainter& dc);
  void HatchClipRange(QPainter& dc, TTrackClip* clip);

  void SequencerChanged() override;
  void PositionChanged() override;

  // Mouse ticks of the current gesture (song ticks).
  int32_t MouseTick = 0, PressTick = 0, ReleaseTick = 0;
  double MouseTickF = 0, PressTickF = 0, ReleaseTickF = 0;
  TSeqPosControl* PosMarker() const { return Marker_; }
  bool EditingStarted = false;
  bool MovedSincePress = false;
  bool Hover = false;
  bool ShadeInverted = false;
  bool NotifyVert = true, NotifyHorz = true;
  std::function<void(TCustomBarView*)> OnVertScrolled, OnHorzScrolled;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  double MouseXToTick(double x) const;
  // The part of the view the paint in progress covers (the whole view outside a paint).
  const QRect& ExposedRect() const { return Exposed_; }

  TBarGeometry Geo_;
  int32_t TopRow_ = -1;
  double ZoomY_ = 1.0;
  int32_t RequestedEditMode_ = 0, EditMode_ = 0;

 private:
  friend class TSeqPosControl;
  TSeqPosControl* Marker_ = nullptr;
  QRect Exposed_;
  TBarViewInfoBar* InfoBar_ = nullptr;
  QMetaObject::Connection InfoBarGone_;
};

// The base of every editing pane: paints the bar and beat grid.
class TBarViewWindow : public TCustomBarView {
  Q_OBJECT
 public:
  explicit TBarViewWindow(QWidget* parent = nullptr);
  QWidget* OwnerForm = nullptr;
  TBarViewWindow* Partner = nullptr;  // the pane a legend belongs to
  QWidget* Legend = nullptr;
  TBarViewToolbar* Toolbar = nullptr;
  TBarViewTimeBar* TimeBar = nullptr;
  void PaintView(QPainter& dc) override;
};

// The ruler: bar numbers; a click locates, a drag sets the loop (left coarse, right fine).
class TBarViewTimeBar : public TCustomBarView {
  Q_OBJECT
 public:
  explicit TBarViewTimeBar(QWidget* parent = nullptr);
  void SetCaption(const std::string& text);
  const std::string& Caption() const { return Caption_; }
  void PaintView(QPainter& dc) override;
  // A loop drag just stops where it is; the loop it set stays.
  void CancelGesture() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::string Caption_;
};

// The play-position marker; tag 1 follows the song (pages the view), -1 only pages.
class TSeqPosControl : public QWidget {
  Q_OBJECT
 public:
  TSeqPosControl(TCustomBarView* view, int tag);
  int Tag() const { return Tag_; }
  bool Dragging() const { return Dragging_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TCustomBarView* View_;
  int Tag_;
  int DragOrigin_ = 0;
  bool Dragging_ = false;
};

// The edit-mode buttons (Draw, Line, Delete, Select) of an editing pane.
class TBarViewToolbar : public TSequencerControl {
  Q_OBJECT
 public:
  explicit TBarViewToolbar(QWidget* parent = nullptr);
  TQuickToolButton *DrawButton = nullptr, *DeleteButton = nullptr, *SelectButton = nullptr, *LineButton = nullptr;
  TCustomBarView *View1 = nullptr, *View2 = nullptr;
  int32_t EditMode() const { return EditMode_; }
  void SetEditMode(int32_t mode);
  virtual void ApplyEditMode();
  virtual void ArrangeButtons();
  virtual void UpdateButtons();
  void UpdateToolState() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void ButtonClicked(int32_t tag);
  int32_t EditMode_ = 0;
};

// The text of the position and value under the mouse.
class TBarViewInfoBar : public TSequencerControl {
  Q_OBJECT
 public:
  explicit TBarViewInfoBar(QWidget* parent = nullptr);
  void SetPositionText(const std::string& text);
  void SetValueText(const std::string& text);
  const std::string& PositionText() const { return PositionText_; }
  const std::string& ValueText() const { return ValueText_; }
  // Whether the value text is wider than the bar and is painted word-wrapped.
  bool ValueWraps() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string PositionText_ = "0:00:000";
  std::string ValueText_ = ".0.";
};
