#pragma once
// Song view ports: a scrolling view port that shows one kind of song data for
// one clip. It makes five bar controls of the classes its kind chooses (pane,
// legend, toolbar, info bar, time bar), lays them out in three rows, keeps them
// scrolled and zoomed together and passes the song messages on to them.

#include <functional>

#include "sequencer/Sequencer.h"
#include "views/gui/ViewPort.h"

class TSequencerDockForm;

class TBarViewWindow;
class TBarViewToolbar;
class TBarViewInfoBar;
class TBarViewTimeBar;
class TCustomBarView;
class TQuickPanel;

// The five bars of a view port.
struct TViewPortBars {
  TBarViewWindow* Window = nullptr;
  TBarViewWindow* Legend = nullptr;
  TBarViewToolbar* Toolbar = nullptr;
  TBarViewInfoBar* InfoBar = nullptr;
  TBarViewTimeBar* TimeBar = nullptr;
};

class TSequencerViewPort : public TViewPort, public TSequencerView {
  Q_OBJECT
 public:
  explicit TSequencerViewPort(QWidget* parent = nullptr);
  ~TSequencerViewPort() override;

  TSequencer* Sequencer() const { return Sequencer_; }
  void SetSequencer(TSequencer* s);
  int32_t ClipNumber() const { return ClipNumber_; }
  void SetClipNumber(int32_t n);

  TBarViewWindow* Window() const { return Bars_.Window; }
  TBarViewWindow* Legend() const { return Bars_.Legend; }
  TBarViewToolbar* Toolbar() const { return Bars_.Toolbar; }
  TBarViewInfoBar* InfoBar() const { return Bars_.InfoBar; }
  TBarViewTimeBar* TimeBar() const { return Bars_.TimeBar; }
  TQuickPanel* TopPanel() const { return TopPanel_; }
  TQuickPanel* MiddlePanel() const { return MiddlePanel_; }
  TQuickPanel* ClientPanel() const { return ClientPanel_; }

  // After any bar scrolled horizontally by itself.
  std::function<void(TSequencerViewPort*)> OnPositionChanged;

  virtual void TracksChanged();
  virtual void PositionChanged();
  virtual void LoopChanged();
  virtual void TransportChanged();
  virtual void SettingsChanged();

  void HorzScrolled(int code, int32_t position) override;
  void VertScrolled(int code, int32_t position) override;
  void UpdateGeometry() override;
  void RepaintAll() override;

  // TSequencerView: one song message becomes one call.
  void SequencerMessage(int32_t message, int32_t lParam) override;
  bool AcceptsMessages() const override { return !Destroying_; }

 protected:
  // For descendants: they set their settings, then call CreateBars themselves.
  TSequencerViewPort(QWidget* parent, bool createBars);
  // Makes the panels and the bars, lays them out and links them.
  virtual void CreateBars();
  // The kind's five bar classes, each made with the given parent (one function per kind).
  virtual TViewPortBars MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel);
  // The kind's vertical scroll range and large change.
  virtual void SetVertRange();
  // The bars that get the song messages after window and legend (the controller view: none).
  virtual bool ForwardsToSharedBars() const { return true; }
  // Moves the other bars and the scroll bar after a bar changed its view start itself.
  void BarHorzScrolled(TCustomBarView* sender);
  void BarVertScrolled(TCustomBarView* sender);

  TViewPortBars Bars_;
  TQuickPanel* TopPanel_ = nullptr;
  TQuickPanel* MiddlePanel_ = nullptr;
  TQuickPanel* ClientPanel_ = nullptr;
  bool Destroying_ = false;

 private:
  template <typename F>
  void ForEachBar(F f, bool shared);
  TSequencer* Sequencer_ = nullptr;
  int32_t ClipNumber_ = -1;
};

// Notes: the piano roll with its keyboard legend; its horizontal scroll bar is hidden.
// The wheel scrolls the keys, with Shift the time (a beat a notch).
class TNotationView : public TSequencerViewPort {
  Q_OBJECT
 public:
  explicit TNotationView(QWidget* parent = nullptr);
  // Rows the wheel scrolls a notch.
  static constexpr int32_t kWheelRows = 3;

 protected:
  TViewPortBars MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) override;
  void SetVertRange() override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  int32_t WheelRest_ = 0;  // eighths of a degree short of a whole notch (fine-grained wheels)
};

// Value lanes: the vertical zoom buttons multiply by 1.05 and 0.95.
class TCtrlSequencerPort : public TSequencerViewPort {
  Q_OBJECT
 public:
  explicit TCtrlSequencerPort(QWidget* parent = nullptr);
  void ZoomInY() override;
  void ZoomOutY() override;

 protected:
  TCtrlSequencerPort(QWidget* parent, bool createBars);
  void SetVertRange() override;
};

// One controller lane. It drops its own toolbar, info bar, time bar, top and
// middle panels and shares the notation view's (TakeSharedBars).
class TControllerView : public TCtrlSequencerPort {
  Q_OBJECT
 public:
  explicit TControllerView(QWidget* parent = nullptr);
  // Uses the given toolbar, info bar and time bar (owned by another view port).
  void TakeSharedBars(TBarViewToolbar* toolbar, TBarViewInfoBar* infoBar, TBarViewTimeBar* timeBar);

 protected:
  void CreateBars() override;
  TViewPortBars MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) override;
  bool ForwardsToSharedBars() const override { return false; }
};

// The tempo curve; its zoom is kept in section "TEMPOEDITOR".
class TTempoView : public TCtrlSequencerPort {
  Q_OBJECT
 public:
  explicit TTempoView(QWidget* parent = nullptr);
  ~TTempoView() override;
  // Reads the stored zoom (only with "Remember Layout" on).
  void LoadZoom();
  // Moves the view out into a floating dock window at a screen point; the window owns it from then on.
  TSequencerDockForm* Undock(const QPoint& globalPos);

 protected:
  TViewPortBars MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) override;
  // Dragging the view by its frame floats it.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPoint DragStart_;
  bool DragArmed_ = false;
};
