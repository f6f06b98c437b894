/*
 * Composes a control's picture in the image FFg and copies it to the screen on each paint.
 * RenderBuffers lays it up from the bottom: the fill, then PaintContent, the border and the
 * caption, while FBg is filled only when FBlend is on. RebuildBuffer comes before that and keeps
 * the centre, the draw rectangle and the image sizes in step with the widget. The property writers
 * either ask for a repaint or go through Rebuild, and brush and pen changes are announced only
 * outside loading and destruction.
 */
#include "ui/gui/XSCustomControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr TColor kXSCustomControlSysBtnFace = 0xFF00000F;

int TextFlagsOf(TRectPosition align) {
  TCaptionTextFlags f = CaptionTextFlags(align);
  int flags = Qt::TextSingleLine;
  // Centring is tested first, then right or bottom; with none of them set the text goes to the
  // left or the top.
  flags |= f.CenterH ? Qt::AlignHCenter : f.Right ? Qt::AlignRight : Qt::AlignLeft;
  flags |= f.CenterV ? Qt::AlignVCenter : f.Bottom ? Qt::AlignBottom : Qt::AlignTop;
  return flags;
}

// The result carries full alpha, as does pixel() on an RGB32 image, so DrawCaption can compare the
// two directly.
QRgb RgbOf(TColor c) { return ToQColor(ColorToRGB(c)).rgb(); }
}  // namespace

TXSCustomControl::TXSCustomControl(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  FBrushFg = FBrushBg = QBrush(ToQColor(ColorToRGB(kXSCustomControlSysBtnFace)));
  FPenFg = FPenBg = QPen(Qt::black);
  resize(64, 48);
  FCentreX = 32;
  FCentreY = 24;
  // A widget that is not yet shown gets no resize event for the resize above, so the buffers are
  // built by hand here.
  RebuildBuffer();
}

// Keeps the brush and pen writers from calling BrushChanged or PenChanged once destruction has
// begun.
TXSCustomControl::~TXSCustomControl() { FDestroying = true; }

void TXSCustomControl::Loaded() {
  FLoading = false;
  RebuildBuffer();
}

void TXSCustomControl::UpdateClientArea() {
  // The rectangle depends on the size and on both border settings, so it has to be worked out
  // again when one of them changes. The callback runs after the standard result is in place.
  FDrawRect = CustomDrawRect(width(), height(), FBorderStyle, FBorderWidth);
  if (OnCalcDrawRect) OnCalcDrawRect(this, FDrawRect);
}

void TXSCustomControl::RebuildBuffer() {
  ++FRebuilds;
  FCentreX = width() / 2.0f;
  FCentreY = height() / 2.0f;
  UpdateClientArea();
  // At least one pixel each way, so a collapsed control still has images that a painter can open.
  const QSize s(std::max(width(), 1), std::max(height(), 1));
  // An image of the right size is kept with its old pixels; a new one has undefined pixels until
  // RenderBuffers fills it.
  if (FFg.size() != s) FFg = QImage(s, QImage::Format_RGB888);
  if (FBg.size() != s) FBg = QImage(s, QImage::Format_RGB888);
  update();
}

void TXSCustomControl::DrawBorder(QPainter& p) {
  DrawBevelFrame(p, rect(), clBlack, FBorderWidth, 0x808080, clWhite);
}

void TXSCustomControl::FillByMode(QImage& canvas, const QBrush& brush, const QPen& pen, const TFieldRect& fr,
                                  TColor gradColor, TFillDirection style, TBrushFillMode mode, const QImage& picture,
                                  bool transparent) {
  const QRect r(fr.Left, fr.Top, fr.Width, fr.Height);
  QImage shown = picture;
  // Keying works on a converted copy, so the stored picture keeps its pixels and can be shown
  // opaque again later. The bottom-left pixel names the colour to clear, and ARGB32 supplies the
  // alpha for it. A null picture is left out, as it has no such pixel.
  if (transparent && !picture.isNull()) {
    shown = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb see = shown.pixel(0, shown.height() - 1);
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) == see) shown.setPixel(x, y, 0);
  }
  QPainter p(&canvas);
  p.setPen(pen);
  p.setBrush(brush);
  const TColor brushColor = FromQColor(brush.color());
  // The three bitmap modes share one call and differ in two flags: the third argument turns on
  // tiling and the last one stretching; with both off the picture is centred.
  switch (mode) {
    case bmBrush: p.fillRect(r, brush); break;
    case bmTileBitmap: DrawPicture(&shown, p, true, brushColor, r, false); break;
    case bmStretchBitmap: DrawPicture(&shown, p, false, brushColor, r, true); break;
    case bmBitmapCenter: DrawPicture(&shown, p, false, brushColor, r, false); break;
    case bmTransparent: PaintParentBackground(this, p); break;
    case bmGradientFill:
      p.fillRect(r, brush);
      FillGradient(p, r, style, gradColor);
      break;
    // Nothing is drawn in this mode, so the canvas keeps the pixels of the previous paint until
    // PaintContent or another owner covers them.
    case bmOwner: break;
  }
}

void TXSCustomControl::RenderBuffers() {
  // A hidden control hears of its new size only when shown.
  if (FFg.size() != size().expandedTo(QSize(1, 1)) && !FLoading) RebuildBuffer();
  if (FFg.isNull()) return;
  FillByMode(FFg, FBrushFg, FPenFg, FDrawRect, FGradColorFg, FGradStyleFg, FFillFg, FPictFg, FPictFgTransparent);
  {
    QPainter p(&FFg);
    p.setPen(FPenFg);
    p.setBrush(FBrushFg);
    p.setFont(font());
    // The painter already has the foreground pen, brush and font, so content can draw at once. The
    // border follows and covers content that reaches the edge.
    PaintContent(p);
    if (FBorderStyle) DrawBorder(p);
  }
  if (!FCaption.isEmpty())
    DrawCaption(FFg, FDrawRect, FCaption, FCaptionAlign, FShadowColor, FShadowY, FShadowX, FCaptionAngle);
  if (FBlend) FillByMode(FBg, FBrushBg, FPenBg, FDrawRect, FGradColorBg, FGradStyleBg, FFillBg, FPictBg, FPictBgTransparent);
}

void TXSCustomControl::DrawCaption(QImage& canvas, const TFieldRect& r, const QString& caption,
                                   TRectPosition align, TColor shadowColor, int shadowY, int shadowX, int angle) {
  const TColor fontColor = ColorToRGB(FFontColor), shadow = ColorToRGB(shadowColor);
  // The key stands for "no text here" and so must differ from both the text and the shadow colour;
  // pixels equal to it are skipped in both loops below.
  const TColor key = CaptionKeyColor(fontColor, shadow);
  // Plain pixels only: a blended edge would carry the key colour into the picture.
  QFont f = font();
  f.setStyleStrategy(QFont::NoAntialias);
  // The caption is drawn in a square so that it can be turned about its middle. A text 60 pixels
  // wide gets a square of 84, where the extra 24 leave room for the shadow offset.
  const int n = QFontMetrics(f).horizontalAdvance(caption) + 24;
  const QRgb keyRgb = RgbOf(key);
  QImage source(n, n, QImage::Format_RGB32);
  source.fill(keyRgb);
  {
    QPainter p(&source);
    p.setFont(f);
    const int flags = TextFlagsOf(align);
    // A shadow needs both offsets to be non-zero: 2 and 1 draw one, 2 and 0 do not. It is drawn
    // first so that the text covers it.
    if (shadowX != 0 && shadowY != 0) {
      p.setPen(QColor(RgbOf(shadow)));
      p.drawText(QRect(shadowX, shadowY, n, n), flags, caption);
    }
    p.setPen(QColor(RgbOf(fontColor)));
    p.drawText(QRect(0, 0, n, n), flags, caption);
  }
  QImage target(n, n, QImage::Format_RGB32);
  target.fill(keyRgb);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const QRgb px = source.pixel(x, y);
      if (px == keyRgb) continue;
      // Each text pixel is moved to its turned position one at a time; a pixel for which no
      // position comes back is dropped.
      if (auto to = RotatedCaptionPixel(x, y, n, angle)) target.setPixel(to->X, to->Y, px);
    }
  const TPixelPos at = CaptionSquareOrigin(align, r, n, FCaptionX, FCaptionY);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const QRgb px = target.pixel(x, y);
      const int cx = at.X + x, cy = at.Y + y;
      // Copying only the text pixels leaves the fill visible around the letters. The bounds test
      // clips to the whole image and not to the draw rectangle, so an offset caption may reach
      // over the border.
      if (px != keyRgb && cx >= 0 && cy >= 0 && cx < canvas.width() && cy < canvas.height())
        canvas.setPixel(cx, cy, px);
    }
}

void TXSCustomControl::paintEvent(QPaintEvent*) {
  RenderBuffers();
  QPainter p(this);
  p.drawImage(0, 0, FFg);
  // The focus frame goes onto the widget and not into FFg, so it leaves no trace there when the
  // focus is lost.
  if (hasFocus()) {
    p.setPen(QPen(ToQColor(ColorToRGB(0xFF000006)), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline is drawn one pixel wider and taller than its rectangle; without the
    // reduction its right and bottom sides would fall outside the control.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TXSCustomControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FCentreX = width() / 2.0f;
  FCentreY = height() / 2.0f;
  Rebuild();
}

void TXSCustomControl::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  if (OnMouseEnter) OnMouseEnter(this);
  update();
}

void TXSCustomControl::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  if (OnMouseLeave) OnMouseLeave(this);
  update();
}

void TXSCustomControl::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void TXSCustomControl::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void TXSCustomControl::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The caption and PaintContent both use font(), so a new font makes the picture out of date.
  if (e->type() == QEvent::FontChange) Rebuild();
}

// ---- property writers ----------------------------------------------------------------------

#define XS_STORE_REPAINT(Setter, Type, Field) \
  void TXSCustomControl::Setter(Type v) {     \
    if (Field == v) return;                   \
    Field = v;                                \
    update();                                 \
  }
// For values that need more than a repaint, such as the border settings behind FDrawRect. As in
// the macro above, storing an equal value does nothing, so setting a property repeatedly costs no
// extra work.
#define XS_STORE_REBUILD(Setter, Type, Field) \
  void TXSCustomControl::Setter(Type v) {     \
    if (Field == v) return;                   \
    Field = v;                                \
    Rebuild();                                \
  }

XS_STORE_REPAINT(SetCaptionAngle, int, FCaptionAngle)
XS_STORE_REPAINT(SetCaptionShadowColor, TColor, FShadowColor)
XS_STORE_REPAINT(SetCaptionShadowX, int, FShadowX)
XS_STORE_REPAINT(SetCaptionShadowY, int, FShadowY)
XS_STORE_REPAINT(SetCaptionX, int, FCaptionX)
XS_STORE_REPAINT(SetCaptionY, int, FCaptionY)
XS_STORE_REPAINT(SetGradientStyleFgnd, TFillDirection, FGradStyleFg)
XS_STORE_REPAINT(SetGradientStyleBkGnd, TFillDirection, FGradStyleBg)
XS_STORE_REPAINT(SetGradientColorFGnd, TColor, FGradColorFg)
XS_STORE_REPAINT(SetGradientColorBkGnd, TColor, FGradColorBg)
XS_STORE_REPAINT(SetBlendAmount, float, FBlendAmount)
XS_STORE_REPAINT(SetFontColor, TColor, FFontColor)
XS_STORE_REBUILD(SetCaptionAlign, TRectPosition, FCaptionAlign)
XS_STORE_REBUILD(SetBlend, bool, FBlend)
XS_STORE_REBUILD(SetFillModeFGnd, TBrushFillMode, FFillFg)
XS_STORE_REBUILD(SetFillModeBkGnd, TBrushFillMode, FFillBg)
XS_STORE_REBUILD(SetBorderWidth, int, FBorderWidth)
XS_STORE_REBUILD(SetBorderStyle, bool, FBorderStyle)
XS_STORE_REBUILD(SetPictFGndTransparent, bool, FPictFgTransparent)
XS_STORE_REBUILD(SetPictBkGndTransparent, bool, FPictBgTransparent)

#undef XS_STORE_REPAINT
#undef XS_STORE_REBUILD

void TXSCustomControl::SetAllowEraseBkGnd(bool v) {
  if (v == FAllowErase) return;
  FAllowErase = v;
  // Without erasing, Qt leaves the old pixels for the buffer copy to cover.
  setAttribute(Qt::WA_OpaquePaintEvent, !v);
  update();
}

void TXSCustomControl::SetCaption(const QString& c) {
  if (c == FCaption) return;
  FCaption = c;
  update();
}

void TXSCustomControl::SetBrushFgnd(const QBrush& b) {
  FBrushFg = b;
  // While loading, the brush is only stored and takes effect with the rebuild in Loaded(). There
  // is no test for an equal brush, so each later call reports a change.
  if (!FLoading && !FDestroying) BrushChanged();
}

void TXSCustomControl::SetBrushBkGnd(const QBrush& b) {
  FBrushBg = b;
  if (!FLoading && !FDestroying) BrushChanged();
}

void TXSCustomControl::SetPenFgnd(const QPen& p) {
  FPenFg = p;
  if (!FLoading && !FDestroying) PenChanged();
}

void TXSCustomControl::SetPenBkGnd(const QPen& p) {
  FPenBg = p;
  if (!FLoading && !FDestroying) PenChanged();
}

void TXSCustomControl::SetPictFGnd(const QImage& p) {
  FPictFg = p;
  // Pictures are not compared with the old one, so assigning the same picture again still goes
  // through Rebuild.
  Rebuild();
}

void TXSCustomControl::SetPictBkGnd(const QImage& p) {
  FPictBg = p;
  Rebuild();
}
