/*
 * Frames a client panel with two scroll bars that also carry zoom buttons, and turns what the user
 * does on them into virtual hooks and events. A bar translates Qt slider actions into scroll
 * codes, stores the position and calls OnScroll. The view port fills that callback with a handler
 * that runs its own virtual hook before the public event. Zoom clicks travel the same way through
 * ZoomInX and its siblings to the zoom setters, which clamp, store and announce a change.
 * Rectangles come from the layout functions of the view port model and are only applied here.
 */
#include "views/gui/ViewPort.h"

#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <exception>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/TimerButton.h"

namespace {

// The button face colour as a system colour index (resolved at paint time).
constexpr TColor kBtnFaceColor = 0xFF00000F;

QRect ToRect(const TBarPartRect& r) { return QRect(r.X, r.Y, r.W, r.H); }

// The parent owns the button. Without a focus policy a click on it leaves the keyboard focus where
// it was.
TTimerButton* MakeZoomButton(QWidget* parent, const char* name, const char* glyph) {
  auto* b = new TTimerButton(parent);
  b->setObjectName(name);
  b->setIcon(QIcon(QPixmap(QString(":/bitmaps/") + glyph)));
  b->setIconSize(QSize(16, 16));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// The Add actions raise the slider value and so become the Down codes, also on a horizontal bar,
// where Down then means to the right. Actions not listed fall back to scPosition.
int ScrollCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    case QAbstractSlider::SliderMove: return scTrack;
    default: return scPosition;
  }
}

}  // namespace

// ---- TViewPortScrollBar ---------------------------------------------------------

TViewPortScrollBar::TViewPortScrollBar(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole exposed area, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  ScrollBar_ = new QScrollBar(Qt::Vertical, this);
  ScrollBar_->setObjectName("ScrollBar");
  ScrollBar_->setPageStep(10);
  // The slider position is already the new one when an action is reported.
  connect(ScrollBar_, &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollReported(ScrollCodeOf(action), ScrollBar_->sliderPosition()); });
  connect(ScrollBar_, &QAbstractSlider::sliderReleased, this,
          [this] { ScrollReported(scEndScroll, ScrollBar_->sliderPosition()); });
  ZoomIn_ = MakeZoomButton(this, "ZoomInButton", "ZOOM_IN");
  // Held buttons repeat through OnClick.
  ZoomIn_->OnClick = [this](TTimerButton*) {
    // The callback is looked up at click time, so it may be set after construction; an empty one
    // makes the button do nothing.
    if (OnZoomIn) OnZoomIn(this);
  };
  ZoomOut_ = MakeZoomButton(this, "ZoomOutButton", "ZOOM_OUT");
  ZoomOut_->OnClick = [this](TTimerButton*) {
    if (OnZoomOut) OnZoomOut(this);
  };
  resize(18, 100);
}

TViewPortScrollBar::~TViewPortScrollBar() = default;

// The position is stored first, so a handler that asks Position() already gets the new value.
void TViewPortScrollBar::ScrollReported(int code, int32_t position) {
  Position_ = position;
  if (OnScroll) OnScroll(this, code, position);
}

// Position_ keeps p as given while the slider limits it to its range: with a range of 0..99, p =
// 150 leaves Position() at 150 and the slider at 99. The blocker keeps listeners of the slider's
// valueChanged from taking this for user input.
void TViewPortScrollBar::SetPosition(int32_t p) {
  Position_ = p;
  const QSignalBlocker block(ScrollBar_);
  ScrollBar_->setValue(p);
}

void TViewPortScrollBar::SetKind(TViewPortBarKind k) {
  if (k == Kind_) return;
  Kind_ = k;
  LayoutParts();
}

void TViewPortScrollBar::LayoutParts() {
  try {
    const bool horizontal = Kind_ == sbHorizontal;
    ScrollBar_->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    const TViewPortBarLayout l = LayoutViewPortBar(horizontal, width(), height());
    ScrollBar_->setGeometry(ToRect(l.Scroll));
    // When the layout leaves no length for the scroll bar it is hidden; a later layout with room
    // shows it again.
    ScrollBar_->setVisible(l.ScrollLength > 0);
    ZoomIn_->setGeometry(ToRect(l.ZoomIn));
    ZoomOut_->setGeometry(ToRect(l.ZoomOut));
  } catch (const std::exception&) {
    // The last completed step stays.
  }
  // Reached after an exception too, so the background matches whatever was laid out.
  update();
}

void TViewPortScrollBar::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), ToQColor(kBtnFaceColor));
}

void TViewPortScrollBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutParts();
}

// ---- TViewPanel -------------------------------------------------------------------

TViewPanel::TViewPanel(QWidget* parent) : QWidget(parent) { setObjectName("ViewPanel"); }

// ---- TCustomViewPort --------------------------------------------------------------

TCustomViewPort::TCustomViewPort(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  HorzBar_ = new TViewPortScrollBar(this);
  HorzBar_->setObjectName("HorzScrollBar");
  HorzBar_->SetKind(sbHorizontal);
  // The hook runs before the event, so a listener outside sees the state the derived view has
  // already updated. The other five handlers keep the same order.
  HorzBar_->OnScroll = [this](QObject*, int code, int32_t pos) {
    HorzScrolled(code, pos);
    if (OnHorzScroll) OnHorzScroll(this);
  };
  HorzBar_->OnZoomIn = [this](QObject*) {
    ZoomInX();
    if (OnHorzZoomIn) OnHorzZoomIn(this);
  };
  HorzBar_->OnZoomOut = [this](QObject*) {
    ZoomOutX();
    if (OnHorzZoomOut) OnHorzZoomOut(this);
  };
  VertBar_ = new TViewPortScrollBar(this);
  VertBar_->setObjectName("VertScrollBar");
  // Kind_ already starts as sbVertical, so this call returns early; LayoutChildren below does the
  // first layout of this bar.
  VertBar_->SetKind(sbVertical);
  VertBar_->OnScroll = [this](QObject*, int code, int32_t pos) {
    VertScrolled(code, pos);
    if (OnVertScroll) OnVertScroll(this);
  };
  VertBar_->OnZoomIn = [this](QObject*) {
    ZoomInY();
    if (OnVertZoomIn) OnVertZoomIn(this);
  };
  VertBar_->OnZoomOut = [this](QObject*) {
    ZoomOutY();
    if (OnVertZoomOut) OnVertZoomOut(this);
  };
  Panel_ = new TViewPanel(this);
  resize(150, 150);
  // Needs all three children, so it comes after their creation. The resize above sends no event
  // while the widget is hidden, hence the explicit call.
  LayoutChildren();
}

TCustomViewPort::~TCustomViewPort() = default;

// The comparison uses the clamped value, so a zoom button held at the limit triggers no further
// hooks. ZoomChanged runs before UpdateGeometry, so geometry is rebuilt with the new zoom already
// announced.
void TCustomViewPort::SetHorzZoom(double z) {
  const float v = ClampViewPortZoomX(z, HorzZoom_);
  if (v == HorzZoom_) return;
  HorzZoom_ = v;
  ZoomChanged();
  UpdateGeometry();
}

void TCustomViewPort::SetVertZoom(double z) {
  const float v = ClampViewPortZoomY(z, VertZoom_);
  if (v == VertZoom_) return;
  VertZoom_ = v;
  ZoomChanged();
  UpdateGeometry();
}

void TCustomViewPort::ZoomInX() { SetHorzZoom(ZoomInFactor(HorzZoom_)); }
void TCustomViewPort::ZoomOutX() { SetHorzZoom(ZoomOutFactor(HorzZoom_)); }
// Vertical zoom moves by a fixed step, while the horizontal one asks ZoomInFactor and
// ZoomOutFactor: from the initial 12 with step 1, one click gives 13.
void TCustomViewPort::ZoomInY() { SetVertZoom(static_cast<double>(VertZoom_) + VertZoomStep_); }
void TCustomViewPort::ZoomOutY() { SetVertZoom(static_cast<double>(VertZoom_) - VertZoomStep_); }

void TCustomViewPort::UpdateScrollBars() {
  HorzBar_->LayoutParts();
  VertBar_->LayoutParts();
  VertBar_->ScrollBar()->update();
}

// A negative width is ignored. The border takes part in the layout, so the children are placed
// again before the repaint.
void TCustomViewPort::SetBorderWidth(int32_t w) {
  if (w < 0 || w == BorderWidth_) return;
  BorderWidth_ = w;
  LayoutChildren();
  update();
}

void TCustomViewPort::LayoutChildren() {
  const TViewPortLayout l = LayoutViewPort(width(), height(), BarThickness_, BorderWidth_);
  HorzBar_->setGeometry(ToRect(l.HorzBar));
  VertBar_->setGeometry(ToRect(l.VertBar));
  Panel_->setGeometry(ToRect(l.Panel));
  // A hidden widget gets its resize event only when shown: lay the bars out now.
  HorzBar_->LayoutParts();
  VertBar_->LayoutParts();
}

void TCustomViewPort::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The frame sits one pixel inside the widget: at 150 by 150 it spans 148 by 148 from (1, 1). The
  // fill covers the outer pixel as well, which the opaque paint attribute requires.
  const QRect r = rect().adjusted(1, 1, -1, -1);
  p.fillRect(rect(), ToQColor(kBtnFaceColor));
  DrawBevelFrame(p, r, clBlack, BorderWidth_, 0x808080, clWhite);
}

void TCustomViewPort::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutChildren();
}

// ---- TXSCustomScrollBox -----------------------------------------------------------

TXSCustomScrollBox::TXSCustomScrollBox(QWidget* parent) : QScrollArea(parent) {}

void TXSCustomScrollBox::scrollContentsBy(int dx, int dy) {
  // The base class moves the content first, so handlers can read the new scroll position. A
  // diagonal move calls both, horizontal first.
  QScrollArea::scrollContentsBy(dx, dy);
  if (dx != 0 && OnScrollH) OnScrollH(this);
  if (dy != 0 && OnScrollV) OnScrollV(this);
}
