#pragma once
// A container with a horizontal and a vertical scroll bar, each carrying a
// zoom-in and a zoom-out button, around a client panel. It keeps a
// horizontal and a vertical zoom and turns scrolling and zoom clicks into
// virtual hooks and events; it knows nothing of songs. Zooms stay inside
// kMinViewPortZoom..kMaxViewPortZoomX/Y, so a held zoom button stops growing.

#include <QScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "views/ViewPortModel.h"

class QScrollBar;
class TTimerButton;

enum TViewPortBarKind { sbHorizontal, sbVertical };

// Scroll codes as the bars report them.
enum TViewPortScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
                           scEndScroll };

using TViewPortScrollEvent = std::function<void(QObject* sender, int code, int32_t position)>;
using TViewPortNotify = std::function<void(QObject* sender)>;

// A scroll bar with a zoom-in and a zoom-out button at its end.
class TViewPortScrollBar : public QWidget {
  Q_OBJECT
 public:
  explicit TViewPortScrollBar(QWidget* parent = nullptr);
  ~TViewPortScrollBar() override;

  QScrollBar* ScrollBar() const { return ScrollBar_; }
  TTimerButton* ZoomInButton() const { return ZoomIn_; }
  TTimerButton* ZoomOutButton() const { return ZoomOut_; }
  TViewPortBarKind Kind() const { return Kind_; }
  void SetKind(TViewPortBarKind k);
  // The last position the scroll bar reported or that was set.
  int32_t Position() const { return Position_; }
  void SetPosition(int32_t p);
  // Lays the scroll bar and the buttons out for the current size and kind.
  void LayoutParts();

  TViewPortScrollEvent OnScroll;
  TViewPortNotify OnZoomIn;
  TViewPortNotify OnZoomOut;

  // The scroll bar's report (also used by tests): stores the position, then OnScroll.
  void ScrollReported(int code, int32_t position);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QScrollBar* ScrollBar_ = nullptr;
  TTimerButton* ZoomIn_ = nullptr;
  TTimerButton* ZoomOut_ = nullptr;
  TViewPortBarKind Kind_ = sbVertical;
  int32_t Position_ = 0;
};

// The client panel of a view port.
class TViewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TViewPanel(QWidget* parent = nullptr);
};

class TCustomViewPort : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomViewPort(QWidget* parent = nullptr);
  ~TCustomViewPort() override;

  TViewPortScrollBar* HorzScrollBar() const { return HorzBar_; }
  TViewPortScrollBar* VertScrollBar() const { return VertBar_; }
  TViewPanel* ViewPanel() const { return Panel_; }

  float HorzZoom() const { return HorzZoom_; }
  float VertZoom() const { return VertZoom_; }
  // Stores z (clamped to the zoom limits) when it differs, then ZoomChanged and UpdateGeometry.
  void SetHorzZoom(double z);
  void SetVertZoom(double z);
  float VertZoomStep() const { return VertZoomStep_; }
  void SetVertZoomStep(float s) { VertZoomStep_ = s; }
  int32_t BarThickness() const { return BarThickness_; }
  int32_t BorderWidth() const { return BorderWidth_; }
  void SetBorderWidth(int32_t w);

  virtual void ZoomChanged() {}
  virtual void UpdateScrollBars();
  virtual void HorzScrolled(int code, int32_t position) { (void)code, (void)position; }
  virtual void VertScrolled(int code, int32_t position) { (void)code, (void)position; }
  virtual void ZoomInX();
  virtual void ZoomOutX();
  virtual void ZoomInY();
  virtual void ZoomOutY();
  virtual void UpdateGeometry() {}
  virtual void RepaintAll() {}

  TViewPortNotify OnHorzZoomOut, OnHorzZoomIn, OnVertZoomOut, OnVertZoomIn, OnHorzScroll, OnVertScroll;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void LayoutChildren();

 private:
  TViewPanel* Panel_ = nullptr;
  TViewPortScrollBar* HorzBar_ = nullptr;
  TViewPortScrollBar* VertBar_ = nullptr;
  int32_t BarThickness_ = 18;
  int32_t BorderWidth_ = 0;
  float VertZoom_ = 12.0f;
  float HorzZoom_ = 1.0f;
  float VertZoomStep_ = 1.0f;
};

class TViewPort : public TCustomViewPort {
  Q_OBJECT
 public:
  explicit TViewPort(QWidget* parent = nullptr) : TCustomViewPort(parent) {}
};

// A plain scroll box that reports its scrolling after the content moved.
class TXSCustomScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TXSCustomScrollBox(QWidget* parent = nullptr);

  TViewPortNotify OnScrollH;
  TViewPortNotify OnScrollV;

 protected:
  void scrollContentsBy(int dx, int dy) override;
};

class TXSScrollBox : public TXSCustomScrollBox {
  Q_OBJECT
 public:
  explicit TXSScrollBox(QWidget* parent = nullptr) : TXSCustomScrollBox(parent) {}
};
