#include "ui/gui/SpeedButtonX.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/gui/QuickGlobalControls.h"
#include "ui/gui/XPButton.h"

namespace {
void EnsureSpeedButtonRestyler() {
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) { return qobject_cast<TSpeedButtonX*>(w) != nullptr; });
    return true;
  }();
  (void)done;
}

// A picture over a white ground with its own bottom-left colour see-through.
QImage FacePicture(const QImage& picture) {
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  if (img.isNull()) return img;
  const QRgb key = img.pixel(0, img.height() - 1);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return img;
}
}  // namespace

TSpeedButtonX::TSpeedButtonX(QWidget* owner) : QWidget(owner) {
  EnsureSpeedButtonRestyler();
  setAttribute(Qt::WA_Hover, true);
  resize(100, 25);
  RegisterQuickControl(this);
}

TSpeedButtonX::~TSpeedButtonX() { TQGlobalControls::Remove(this); }

// Every setter below only schedules the repaint: letting pending events run
// inside a setter could delete this button (or its owner) mid-call.
void TSpeedButtonX::SetButtonOn(bool v) {
  if (v == FButtonOn) return;
  const bool wasOn = FButtonOn;
  FButtonOn = v;
  if (!wasOn || FHoldOn) {
    if (FButtonOn && !FHoldOn) FButtonOn = false;
    update();
  }
}

void TSpeedButtonX::SetPictureOff(const QImage* picture) {
  if (!picture) return;
  FPictureOff = *picture;
  RebuildFaces();
  update();
}

void TSpeedButtonX::SetPictureOn(const QImage* picture) {
  if (!picture) return;
  FPictureOn = *picture;
  RebuildFaces();
  update();
}

void TSpeedButtonX::SetColorHover(TColor c) { FColorHover = c; update(); }
void TSpeedButtonX::SetGradientStyle(TFillDirection d) { FGradientStyle = d; update(); }
void TSpeedButtonX::SetGradientColor(TColor c) { FGradientColor = c; update(); }
void TSpeedButtonX::SetTransparent(bool v) { FTransparent = v; update(); }
void TSpeedButtonX::SetFadedBorder(bool v) { FFadedBorder = v; update(); }
void TSpeedButtonX::SetLoop(int v) { FLoop = std::max(v, 0); }
void TSpeedButtonX::SetFramesPerSecond(int v) { FFramesPerSecond = std::clamp(v, 1, 100); }
void TSpeedButtonX::SetSpeed(int v) {
  FSpeed = std::clamp(v, 1, 512);
  update();
}
void TSpeedButtonX::SetColor(TColor c) { FColor = c; update(); }

void TSpeedButtonX::Loaded() { RebuildFaces(); }

void TSpeedButtonX::RebuildFaces() {
  FOffBitmap = FPictureOff.isNull() ? QImage() : FacePicture(FPictureOff);
  FOnBitmap = FPictureOn.isNull() ? QImage() : FacePicture(FPictureOn);
}

void TSpeedButtonX::Click() {
  if (OnClick) OnClick(this);
  emit clicked();
  if (FClickTogglesOn) SetButtonOn(!FButtonOn);
}

void TSpeedButtonX::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  if (FTransparent) {
    PaintParentBackground(this, p);
  } else {
    p.setBrush(ToQColor(ResolveColor(FHover ? FColorHover : FColor)));
    FillGradient(p, r, FGradientStyle, ResolveColor(FGradientColor));
  }
  p.setFont(font());
  const TColor face = ResolveColor(FColor);
  if (FHover) {
    if (!FFadedBorder) {
      // A soft two-ring edge: raised at rest, sunk while held.
      const QPalette& pal = palette();
      TColor outerTL = FromQColor(pal.color(QPalette::Light)), outerBR = FromQColor(pal.color(QPalette::Shadow));
      TColor innerTL = FromQColor(pal.color(QPalette::Midlight)), innerBR = FromQColor(pal.color(QPalette::Dark));
      if (FPressed) {
        std::swap(outerTL, outerBR);
        std::swap(innerTL, innerBR);
      }
      DrawBevelDC(p, r, outerTL, 1, outerBR);
      DrawBevelDC(p, r.adjusted(1, 1, -1, -1), innerTL, 1, innerBR);
    } else {
      DrawBevelDC(p, r, ScaleColor(face, 0.6f), 1, ScaleColor(face, 1.4f));
    }
  } else if (FFadedBorder) {
    DrawBevelDC(p, r, ScaleColor(face, 0.9f), 1, ScaleColor(face, 0.7f));
  }
  // The picture drawn decides the size: the on picture while on (when there
  // is one), else the off picture.
  const QImage& pic = FButtonOn && !FOnBitmap.isNull() ? FOnBitmap : FOffBitmap;
  if (pic.isNull()) return;
  p.drawImage((width() - pic.width()) / 2, (height() - pic.height()) / 2, pic);
}

void TSpeedButtonX::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  FPressed = true;
  update();
  if (e->button() == Qt::LeftButton) emit pressed();
}

void TSpeedButtonX::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  const bool was = FPressed;
  FPressed = false;
  update();
  if (was && e->button() == Qt::LeftButton) emit released();
  if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
}

void TSpeedButtonX::mouseMoveEvent(QMouseEvent* e) { e->accept(); }  // nothing, not even the inherited handling

void TSpeedButtonX::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  FHover = true;
  update();
}

void TSpeedButtonX::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  FHover = false;
  update();
}

void TSpeedButtonX::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange) update();
}
