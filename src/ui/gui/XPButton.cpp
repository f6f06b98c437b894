/*
 * Paints a push button from its mouse state and turns a left click into callbacks. Press, release
 * and hover events record FIsDown and FIsHovered and schedule a repaint; paintEvent later reads
 * both through FaceColor and FrameIndex to pick the face and the picture frame. A left release
 * inside the button runs Click, which ends the enclosing dialog first and notifies the listeners
 * afterwards. The setters here store their value and call update(), so several changes in a row
 * can share one paint.
 */
#include "ui/gui/XPButton.h"

#include <QDialog>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/SchemeColors.h"

TColor ResolveColor(TColor c) {
  // A zero top byte means the value is plain RGB already, so 0x646464 comes back unchanged;
  // anything else is looked up as a scheme colour.
  if ((c & 0xFF000000u) == 0) return c;
  return FromQColor(SchemeColorToQColor(static_cast<int32_t>(c)));
}

namespace {
void EnsureXPRestyler() {
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) { return qobject_cast<TXPSpeedButton*>(w) != nullptr; });
    return true;
  }();
  (void)done;
}

// A horizontal or vertical line from a towards b, b itself not drawn.
void LineExcl(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
  if (y1 == y2) {
    if (x1 == x2) return;
    // The start pixel is drawn and the end pixel is not, in either direction: from x 5 to x 2 this
    // fills 3 to 5, and from 2 to 5 it fills 2 to 4.
    const int lo = x1 < x2 ? x1 : x2 + 1, hi = x1 < x2 ? x2 - 1 : x1;
    p.fillRect(QRect(lo, y1, hi - lo + 1, 1), c);
  } else if (x1 == x2) {
    const int lo = y1 < y2 ? y1 : y2 + 1, hi = y1 < y2 ? y2 - 1 : y1;
    p.fillRect(QRect(x1, lo, 1, hi - lo + 1), c);
  }
}
}  // namespace

TXPSpeedButton::TXPSpeedButton(QWidget* owner) : QWidget(owner) {
  EnsureXPRestyler();
  // Qt no longer clears the area before a paint, so DrawFace has to cover the whole widget each
  // time.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setAttribute(Qt::WA_Hover, true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  resize(25, 25);
  RegisterQuickControl(this);
}

TXPSpeedButton::~TXPSpeedButton() { TQGlobalControls::Remove(this); }

void TXPSpeedButton::SetPicture(const QImage& picture) { FPicture = picture; update(); }
void TXPSpeedButton::SetPictureTransparent(bool v) { FPictureTransparent = v; update(); }
void TXPSpeedButton::SetNumImages(int v) { FNumImages = v; update(); }
void TXPSpeedButton::SetImagesVert(bool v) { FImagesVert = v; update(); }
void TXPSpeedButton::SetColorMouseOver(TColor c) { FColorMouseOver = c; update(); }
void TXPSpeedButton::SetColorMouseOut(TColor c) { FColorMouseOut = c; update(); }
void TXPSpeedButton::SetColorMouseDown(TColor c) { FColorMouseDown = c; update(); }
void TXPSpeedButton::SetFadeColorProp(bool v) { FFadeColorProp = v; update(); }
void TXPSpeedButton::SetFontResize(bool v) { FFontResize = v; update(); }
void TXPSpeedButton::SetGradientStyle(TFillDirection d) { FGradientStyle = d; update(); }
void TXPSpeedButton::SetBorderLight(TColor c) { FBorderLight = c; update(); }
void TXPSpeedButton::SetBorderDark(TColor c) { FBorderDark = c; update(); }
void TXPSpeedButton::SetBorderSolid(bool v) { FBorderSolid = v; update(); }
void TXPSpeedButton::SetColor(TColor c) { FColor = c; update(); }
void TXPSpeedButton::SetCaption(const QString& c) { FCaption = c; update(); }

TColor TXPSpeedButton::FaceColor() const {
  // Held down wins over hovered. With FFadeColorProp on, the three states are FColor scaled by
  // 0.8, 1.2 and 1.0, and the separate mouse colours are not read.
  if (FIsDown) return FFadeColorProp ? ScaleColor(ResolveColor(FColor), 0.8f) : ResolveColor(FColorMouseDown);
  if (FIsHovered) return FFadeColorProp ? ScaleColor(ResolveColor(FColor), 1.2f) : ResolveColor(FColorMouseOver);
  return FFadeColorProp ? ScaleColor(ResolveColor(FColor), 1.0f) : ResolveColor(FColorMouseOut);
}

int TXPSpeedButton::FrameIndex() const {
  // Only a strip of exactly three frames follows the mouse, in the order rest, hovered, down; any
  // other count stays on the first frame.
  if (FNumImages != 3) return 0;
  return FIsDown ? 2 : FIsHovered ? 1 : 0;
}

void TXPSpeedButton::Click() {
  // The walk up the parents stops at the nearest QDialog, so an outer dialog around it stays open.
  // A result of 0 leaves the dialogs alone.
  if (FModalResult != 0)
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* d = qobject_cast<QDialog*>(w)) {
        d->done(FModalResult);
        break;
      }
  if (OnClick) OnClick(this);
  emit clicked();
}

void TXPSpeedButton::DrawFace(QPainter& p) {
  const TColor face = FaceColor();
  const int right = width(), bottom = height();
  p.fillRect(QRect(0, 0, right, bottom), ToQColor(face));
  // With s at 0 the four lines run round the edge and each corner pixel is drawn once, by the line
  // that starts there. With s at 1 the lines stop short and the corners keep the face colour,
  // which makes them look rounded.
  const int s = FBorderSolid ? 0 : 1;
  const QColor light = ToQColor(ResolveColor(FBorderLight));
  // While held down the dark edges take the face colour and so disappear.
  const QColor dark = FIsDown ? ToQColor(face) : ToQColor(ResolveColor(FBorderDark));
  LineExcl(p, s, 0, right - s - 1, 0, light);
  LineExcl(p, right - 1, s, right - 1, bottom - s - 1, dark);
  LineExcl(p, right - s - 1, bottom - 1, s, bottom - 1, dark);
  LineExcl(p, 0, bottom - s - 1, 0, s, light);
}

void TXPSpeedButton::DrawButtonCaption(QPainter& p) {
  QFontMetrics m(p.font());
  QRect r = rect();
  const int h = m.height();
  const int w = m.horizontalAdvance(FCaption);
  const int top = (RectBottom(r) + r.top() - h) / 2;
  const int c = r.width() / 2;
  // The box is the text width plus two pixels a side: a 40 pixel caption on a 100 pixel button
  // spans 28 to 72. The focus frame below uses the same box.
  r = RectLTRB(c - w / 2 - 2, top, c + w / 2 + 2, top + h);
  p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);
  if (hasFocus()) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = r;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
}

void TXPSpeedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawFace(p);
  if (!FPicture.isNull()) {
    // A count of zero or less is treated as one frame, which also keeps the divisions below from
    // dividing by zero.
    const int n = FNumImages > 0 ? FNumImages : 1;
    const int fw = FImagesVert ? FPicture.width() : FPicture.width() / n;
    const int fh = FImagesVert ? FPicture.height() / n : FPicture.height();
    // A strip with fewer pixels than frames gives an empty frame; only the face is shown then.
    if (fw <= 0 || fh <= 0) return;
    const int idx = FrameIndex();
    // A vertical 20 by 60 strip with three frames has 20 pixel frames, so the hovered one is cut
    // out at y 20. ARGB32 gives the pixels the alpha that the keying below needs and fixes them at
    // four bytes for the QRgb access.
    QImage frame = FPicture.copy(FImagesVert ? QRect(0, fh * idx, fw, fh) : QRect(fw * idx, 0, fw, fh))
                       .convertToFormat(QImage::Format_ARGB32);
    if (FPictureTransparent) {
      // The bottom-left pixel names the transparent colour, as bitmaps do.
      const QRgb key = frame.pixel(0, fh - 1);
      for (int y = 0; y < fh; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < fw; ++x)
          if (line[x] == key) line[x] = 0;
      }
    }
    if (!isEnabled()) DarkenBitmap(frame);
    p.drawImage(width() / 2 - fw / 2, height() / 2 - fh / 2, frame);
    // A picture replaces the caption; the text below is drawn only when there is none.
    return;
  }
  QFont f = font();
  if (FFontResize && FIsHovered) f.setPointSizeF(f.pointSizeF() + 2);
  p.setFont(f);
  p.setPen(palette().color(QPalette::ButtonText));
  DrawButtonCaption(p);
}

// State changes only schedule a repaint: running pending events here could
// let a queued close delete this button in the middle of the handler.
void TXPSpeedButton::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  FIsDown = true;
  update();
}

void TXPSpeedButton::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  const bool was = FIsDown;
  FIsDown = false;
  update();
  // The press must have begun on this button and the release must fall inside it, so dragging off
  // cancels the click. Click comes last because its handlers may close the dialog, and by then
  // FIsDown is already false for them.
  if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
}

void TXPSpeedButton::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  FIsHovered = true;
  update();
}

void TXPSpeedButton::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  FIsHovered = false;
  update();
}

void TXPSpeedButton::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange)
    update();
}

void TXPSpeedButton::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void TXPSpeedButton::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}
