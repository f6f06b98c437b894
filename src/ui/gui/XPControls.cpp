/*
 * Draws a panel and a slider by way of off-screen images sized in device pixels. The panel keeps
 * its finished picture in a TXPMemoryDC and renders it again only when MarkBufferDirty was called
 * or the pixel ratio changed, so an ordinary paint is a single copy. The track bar instead fills
 * its buffer afresh on each paint and draws the thumb over the copy. Both hold their buffer as a
 * child object, which Qt deletes with the widget.
 */
#include "ui/gui/XPControls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

void TXPMemoryDC::SetSize(int width, int height, qreal devicePixelRatio) {
  FWidth = width;
  FHeight = height;
  // A ratio of zero or less falls back to 1, since the pixel size is multiplied by it.
  FRatio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  Allocate();
}

void TXPMemoryDC::Allocate() {
  // The old image is freed on each call, even when the size is the same, so a pointer obtained
  // earlier from Image() must not be kept across SetSize or Allocate.
  Release();
  // Rounding up keeps the last partly covered pixel: 101 units at a ratio of 1.25 need 126.25
  // pixels and get 127. An empty size still gets one pixel, so a painter can open on it.
  int w = std::max(1, static_cast<int>(std::ceil(FWidth * FRatio)));
  int h = std::max(1, static_cast<int>(std::ceil(FHeight * FRatio)));
  FImage = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
  // From here painters on the image use logical coordinates, and drawing it elsewhere gives it its
  // logical size back.
  FImage->setDevicePixelRatio(FRatio);
  FImage->fill(Qt::transparent);
  FAllocated = true;
  ++FAllocations;
}

void TXPMemoryDC::Release() {
  if (!FAllocated) return;
  FImage.reset();
  FAllocated = false;
}

// ---------------------------------------------------------------------------

TXPPanel::TXPPanel(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // Must exist before the first paint, as paintEvent uses it without a check.
  FMemDC = new TXPMemoryDC(this);
  MarkBufferDirty();
}

TXPPanel::~TXPPanel() = default;

void TXPPanel::MarkBufferDirty() {
  // The flag outlives the repaint request: a hidden panel may be changed many times and still
  // renders once, at its next paint.
  FDirty = true;
  update();
}

void TXPPanel::SetCaption(const QString& c) { FCaption = c; MarkBufferDirty(); }
void TXPPanel::SetGradientStyle(TFillDirection d) { FGradientStyle = d; MarkBufferDirty(); }
void TXPPanel::SetGradientColor(TColor c) { FGradientColor = c; MarkBufferDirty(); }
void TXPPanel::SetColor(TColor c) { FColor = c; MarkBufferDirty(); }
void TXPPanel::SetTransparent(bool v) {
  FTransparent = v;
  // Qt paints the parent and the siblings beneath before this panel, so a
  // transparent panel leaves its background clear and lets them show.
  setAttribute(Qt::WA_OpaquePaintEvent, !v);
  MarkBufferDirty();
}
void TXPPanel::SetAlignment(TAlignment a) { FAlignment = a; MarkBufferDirty(); }
void TXPPanel::SetFontColor(TColor c) { FFontColor = c; MarkBufferDirty(); }
void TXPPanel::SetBevelOuter(TBevelCut b) { FBevelOuter = b; MarkBufferDirty(); }
void TXPPanel::SetBevelInner(TBevelCut b) { FBevelInner = b; MarkBufferDirty(); }
void TXPPanel::SetBevelWidth(int w) { FBevelWidth = w; MarkBufferDirty(); }
void TXPPanel::SetBorderWidth(int w) { FBorderWidth = w; MarkBufferDirty(); }

void TXPPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  MarkBufferDirty();
}

void TXPPanel::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) MarkBufferDirty();
}

void TXPPanel::RenderBuffer(qreal dpr) {
  // Flag and ratio are recorded up front; paintEvent compares against them to decide whether the
  // buffer still fits.
  FDirty = false;
  FBufferRatio = dpr;
  ++FRenderCount;
  QImage work(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
              std::max(1, static_cast<int>(std::ceil(height() * dpr))), QImage::Format_ARGB32_Premultiplied);
  work.setDevicePixelRatio(dpr);
  work.fill(FTransparent ? Qt::transparent : Qt::white);
  {
    QPainter p(&work);
    QRect r = rect();
    // The brush has to be set before the fill, because GdiPlusFillRect is given no colour of its
    // own.
    p.setBrush(ToQColor(FColor));
    if (FTransparent) {
      // background left clear
    } else if (FGradientStyle == fdNone) GdiPlusFillRect(p, r);
    else FillGradient(p, r, FGradientStyle, FGradientColor);
    if (!FCaption.isEmpty()) {
      p.setBrush(Qt::NoBrush);
      p.setFont(font());
      p.setPen(ToQColor(FFontColor));
      int h = QFontMetrics(font()).height();
      int top = (r.top() + RectBottom(r) - h) / 2;
      QRect tr(r.left(), top, r.width(), h);
      int a = FAlignment == taLeftJustify ? Qt::AlignLeft : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
      p.drawText(tr, a | Qt::AlignVCenter | Qt::TextExpandTabs, FCaption);
    }
    QRect fr = r;
    // Each frame is drawn at the edge of fr and then shrinks it, so the order of the calls is the
    // order from outside in. With a bevel width of 1 and a border width of 3, the inner bevel
    // starts 4 pixels from the edge. A cut of bvNone takes no room.
    auto bevel = [&](TBevelCut cut) {
      if (cut == bvNone) return;
      TColor hi = clWhite, sh = 0x808080;
      // A raised edge has white as its light colour and grey as its shadow; lowering it just
      // trades the two.
      if (cut == bvLowered) std::swap(hi, sh);
      DrawBevelDC(p, fr, hi, FBevelWidth, sh);
      fr.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    };
    bevel(FBevelOuter);
    if (FBorderWidth > 0) {
      DrawBevelDC(p, fr, FColor, FBorderWidth, FColor);
      fr.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    }
    bevel(FBevelInner);
  }
  FMemDC->SetSize(width(), height(), dpr);
  QPainter m(FMemDC->Image());
  // Source mode replaces the pixels together with their alpha instead of blending, so clear areas
  // of a transparent panel stay clear in the buffer.
  m.setCompositionMode(QPainter::CompositionMode_Source);
  m.drawImage(0, 0, work);
}

void TXPPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The buffer follows the pixel ratio of whatever is painted on, so it
  // stays sharp on scaled screens and in scaled renders.
  qreal dpr = p.device()->devicePixelRatioF();
  if (FDirty || dpr != FBufferRatio) RenderBuffer(dpr);
  if (FMemDC->Image()) {
    // An opaque panel can overwrite what is below. A transparent one keeps the default blending,
    // or its clear pixels would erase the parent's background.
    if (!FTransparent) p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, *FMemDC->Image());
  }
}

// ---------------------------------------------------------------------------

TXPTrackbar::TXPTrackbar(QWidget* owner) : QSlider(Qt::Horizontal, owner) {
  FMemDC = new TXPMemoryDC(this);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setRange(0, 100);
  setValue(50);
  // valueChanged covers dragging, keys and setValue alike, so OnChange also runs when code moves
  // the slider, but not when the value stays the same.
  connect(this, &QSlider::valueChanged, this, [this] {
    if (OnChange) OnChange(this);
    update();
  });
}

TXPTrackbar::~TXPTrackbar() = default;

QRect TXPTrackbar::ThumbRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  QRect t = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  // The style decides where the thumb sits along the bar, and the bar's own size decides its
  // extent across. A handle at x 40, 11 wide, on a bar 30 high becomes x 39, width 13, y 2 and
  // height 26.
  if (orientation() == Qt::Horizontal) return QRect(t.left() - 1, 2, t.width() + 2, height() - 4);
  // Vertical bars: the thumb runs across the width.
  return QRect(2, t.top() - 1, width() - 4, t.height() + 2);
}

void TXPTrackbar::PaintTrackBar(QPainter& canvas) {
  QRect thumb = ThumbRect();
  FMemDC->SetSize(width(), height(), canvas.device() ? canvas.device()->devicePixelRatioF() : devicePixelRatioF());
  {
    QPainter m(FMemDC->Image());
    QRect r = rect();
    if (SurfaceShade == 0) {
      m.fillRect(r, ToQColor(FColor));
    } else if (orientation() == Qt::Vertical) {
      // A shaded surface is filled in two halves that meet at the middle, with the shade negated
      // in the second half.
      int mid = r.left() + r.width() / 2;
      FillRectShadedHorz(m, RectLTRB(r.left(), r.top(), mid, RectBottom(r)), ColorToRGB(FColor), SurfaceShade);
      FillRectShadedHorz(m, RectLTRB(mid, r.top(), RectRight(r) + 1, RectBottom(r)), ColorToRGB(FColor), -SurfaceShade);
    } else {
      int mid = r.top() + r.height() / 2;
      FillRectShaded(m, RectLTRB(r.left(), r.top(), RectRight(r), mid), ColorToRGB(FColor), SurfaceShade);
      FillRectShaded(m, RectLTRB(r.left(), mid, RectRight(r), RectBottom(r) + 1), ColorToRGB(FColor), -SurfaceShade);
    }
    if (FBorderWidth > 0) DrawBevelCanvas(m, r, FBorderLight, FBorderWidth, FBorderDark);
  }
  // The painter on the buffer is closed by the block above before the image is read. The thumb
  // goes onto the canvas only, so the buffer holds just the surface and its border.
  canvas.drawImage(0, 0, *FMemDC->Image());
  canvas.fillRect(thumb, ToQColor(FThumbColor));
  DrawBevelDC(canvas, thumb, FThumbBorderLight, 1, FThumbBorderDark);
  // Every second column is blacked out, thumb included, to show the disabled state.
  if (!isEnabled())
    for (int x = 0; x < width(); x += 2) canvas.fillRect(QRect(x, 0, 1, height()), Qt::black);
}

void TXPTrackbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTrackBar(p);
}
