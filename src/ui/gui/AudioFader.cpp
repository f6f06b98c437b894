/*
 * Draws and drives a fader or knob control whose arithmetic sits in FModel. The setters write into
 * the model, mark what became stale and ask for a repaint. PaintContent then draws either a fader,
 * whose thumb rect is kept in FThumb for the next mouse press, or a knob, whose costly face is
 * cached in FFace with the position dot painted over it. Clicks and keys change the value through
 * SetPosition, while drags go straight to the model and call OnChange themselves.
 */
#include "ui/gui/AudioFader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"

namespace {

// Right and Bottom are exclusive: Left 10 and Right 30 give a width of 20, so the last pixel
// column is 29.
QRect AudioFaderToQRect(const TFaderRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
// TColor keeps red in the low byte, so 0xFF0000 is blue here.
QColor Q(TColor c) { return ToQColor(ColorToRGB(c)); }

// The skin pictures: drawn once on first use, then only stretched.
struct TFaderSkins {
  QImage VertTrack, VertThumb, HorzTrack, HorzThumb;
};

// Draws a slot 6 pixels wide with eleven ticks on both sides of it, on a transparent ground so
// that the widget's background shows through.
QImage DrawTrack(bool vertical) {
  const int len = 200, thick = 34;
  QImage img(vertical ? QSize(thick, len) : QSize(len, thick), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  const QRect slot = vertical ? QRect(thick / 2 - 3, 6, 6, len - 12) : QRect(6, thick / 2 - 3, len - 12, 6);
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(slot);
  p.setPen(QColor(150, 150, 150));
  for (int i = 0; i <= 10; ++i) {
    // Multiplying before dividing keeps the rounding from adding up: i = 0, 5 and 10 give 8, 100
    // and 192, which leaves the same 8 pixel margin at both ends of the 200.
    const int at = 8 + i * (len - 16) / 10;
    if (vertical) {
      p.drawLine(2, at, 8, at);
      p.drawLine(thick - 9, at, thick - 3, at);
    } else {
      p.drawLine(at, 2, at, 8);
      p.drawLine(at, thick - 9, at, thick - 3);
    }
  }
  return img;
}

QImage DrawThumb(bool vertical) {
  const int len = 26, thick = 34;
  QImage img(vertical ? QSize(thick, len) : QSize(len, thick), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  QLinearGradient g(0, 0, vertical ? 0 : len, vertical ? len : 0);
  g.setColorAt(0, QColor(235, 235, 235));
  g.setColorAt(1, QColor(120, 120, 120));
  p.setBrush(g);
  p.setPen(QColor(60, 60, 60));
  // A one pixel pen draws the right and bottom edges just outside the given size, so the rect
  // shrinks by one to keep the frame inside the picture.
  p.drawRect(img.rect().adjusted(0, 0, -1, -1));
  p.setPen(QColor(20, 20, 20));
  if (vertical) p.drawLine(2, len / 2, thick - 3, len / 2);
  else p.drawLine(len / 2, 2, len / 2, thick - 3);
  return img;
}

const TFaderSkins& Skins() {
  // The initializer order must match the field order of TFaderSkins, as all four are plain QImage
  // and a swap would still compile.
  static const TFaderSkins skins{DrawTrack(true), DrawThumb(true), DrawTrack(false), DrawThumb(false)};
  return skins;
}

// Spokes from 0.35 r to r, brightening over the first half turn and darkening over the second,
// then 16 blue marks from 0.6 r to 0.8 r.
void DrawDialRing(QPainter& p, const QRect& r, double step, double start, TColor c) {
  const int radius = std::min(r.width(), r.height()) / 2;
  const double cx = r.x() + r.width() / 2.0, cy = r.y() + r.height() / 2.0;
  auto at = [&](double s, double f) {
    // Angle 0 points up and grows clockwise: pi / 2 lands to the right of the centre, pi below it.
    return QPoint(RoundToInt(cx + f * radius * std::sin(s)), RoundToInt(cy - f * radius * std::cos(s)));
  };
  const double pi = std::numbers::pi;
  for (double s = start; s < start + 2 * pi; s += step) {
    // t climbs from 0 at start to 1 half a turn later and falls back to 0. A quarter turn after
    // start it is 0.5, so a channel of 200 is drawn as 100.
    const double t = s < start + pi ? (s - start) / pi : 1 - (s - start - pi) / pi;
    const TColor shade = static_cast<TColor>(RoundToInt(GetRValue(c) * t)) |
                         static_cast<TColor>(RoundToInt(((c >> 8) & 0xFF) * t)) << 8 |
                         static_cast<TColor>(RoundToInt(((c >> 16) & 0xFF) * t)) << 16;
    p.setPen(Q(shade));
    p.drawLine(at(s, 0.35), at(s, 1.0));
  }
  p.setPen(Q(0xFF0000));
  for (int i = 0; i < 16; ++i) p.drawLine(at(i * pi / 8, 0.6), at(i * pi / 8, 0.8));
}

}  // namespace

TAudioFader::TAudioFader(QWidget* owner) : TXSCustomControl(owner) {
  // Without a focus policy the widget would not get the key events that keyPressEvent handles.
  setFocusPolicy(Qt::StrongFocus);
  resize(64, 200);
}

// For changes that move or size parts. The cached knob face depends on them too, so it is marked
// stale along with the geometry.
void TAudioFader::GeometryDirty() {
  FGeometryDirty = true;
  FFaceDirty = true;
  update();
}

// For changes that alter the look of the knob face but not the place of the parts.
void TAudioFader::FaceDirty() {
  FFaceDirty = true;
  update();
}

// The face is not marked stale here, because the dot is painted over it; under hsHotGlow PaintKnob
// rebuilds it anyway. An OnChange handler that sets the position of the same fader again must have
// its own stop, as equal values are not filtered out.
void TAudioFader::SetPosition(double v) {
  FModel.SetPosition(v);
  update();
  if (OnChange) OnChange(this);
}

// Changes the bound without going through SetPosition, so OnChange does not fire.
void TAudioFader::SetMinValue(double v) {
  FModel.MinValue = v;
  GeometryDirty();
}

void TAudioFader::SetMaxValue(double v) {
  FModel.MaxValue = v;
  GeometryDirty();
}

void TAudioFader::SetStepSize(double v) {
  FModel.SetStepSize(v);
  update();
}

// A vertical fader of 64 by 200 becomes a horizontal one of 200 by 64. Coming from a knob the size
// stays as it is, since a square has no long side to turn. The kind is stored before the resize
// because resizeEvent reads it.
void TAudioFader::SetKind(TFaderKind k) {
  const TFaderKind old = FModel.Kind;
  FModel.Kind = k;
  if (k == fkKnob) resize(width(), width());
  else if (old != k && old != fkKnob) resize(height(), width());
  GeometryDirty();
}

void TAudioFader::SetStyle(TFaderDrawStyle s) {
  FModel.Style = s;
  FaceDirty();
}

void TAudioFader::SetThumbFactor(int v) {
  FModel.SetThumbFactor(v);
  FaceDirty();
}

void TAudioFader::SetFaderLineScale(float v) {
  FModel.SetFaderLineScale(v);
  GeometryDirty();
}

void TAudioFader::SetFaderThumbScale(float v) {
  FModel.FaderThumbScale = v;
  GeometryDirty();
}

void TAudioFader::SetKnobTopOffset(float v) {
  FModel.KnobTopOffset = v;
  GeometryDirty();
}

void TAudioFader::SetKnobTicks(bool v) {
  FKnobTicks = v;
  FaceDirty();
}

void TAudioFader::SetKnobTickCount(int v) {
  FModel.SetKnobTickCount(v);
  FaceDirty();
}

void TAudioFader::SetHotPosStyle(THotPosStyle s) {
  FModel.HotPosStyle = s;
  GeometryDirty();
}

void TAudioFader::SetHotPosRange(THotPosRange r) {
  FModel.HotPosRange = r;
  GeometryDirty();
}

void TAudioFader::SetHotPosParts(THotPosParts p) {
  FModel.HotPosParts = p;
  GeometryDirty();
}

void TAudioFader::SetHotColors(TColor from, TColor to) {
  FModel.HotColorFrom = from;
  FModel.HotColorTo = to;
  GeometryDirty();
}

// The bevels are drawn by PaintFader and are no part of the cached knob face, so a repaint is
// enough.
void TAudioFader::SetBorders(bool base, bool top, int width, TColor dark, TColor light) {
  FBorderBase = base;
  FBorderTop = top;
  FBordersWidth = width;
  FBorderDark = dark;
  FBorderLight = light;
  update();
}

void TAudioFader::RebuildBuffer() {
  TXSCustomControl::RebuildBuffer();
  // Makes the next PaintKnob draw the face again with the brushes that are current by then.
  FGeometryDirty = FFaceDirty = true;
}

void TAudioFader::resizeEvent(QResizeEvent* e) {
  TXSCustomControl::resizeEvent(e);
  // The width decides: a knob set to 80 by 120 becomes 80 by 80. The resize brings a second event,
  // in which both sides are equal, so the nesting ends there.
  if (FModel.Kind == fkKnob && height() != width()) resize(width(), width());
  FFaceDirty = true;
  update();
}

// ---- drawing -------------------------------------------------------------------------------

void TAudioFader::PaintContent(QPainter& p) {
  FGeometryDirty = false;
  if (FModel.Kind == fkKnob) PaintKnob(p);
  else PaintFader(p);
}

void TAudioFader::PaintFader(QPainter& p) {
  const int w = width(), h = height();
  const bool vertical = FModel.Kind == fkVertFader;
  // Leaves before FThumb is set, so the mouse code goes on using the thumb rect of the last drawn
  // fader.
  if (FModel.Style == fdsOwner) return;
  // Kept for mousePressEvent, so that a press is tested against the thumb the user sees and not
  // against one computed later.
  FThumb = FModel.ThumbRect(w, h);
  if (FModel.Style == fdsBitmap) {
    const TFaderSkins& s = Skins();
    p.drawImage(rect(), vertical ? s.VertTrack : s.HorzTrack);
    p.drawImage(AudioFaderToQRect(FThumb), vertical ? s.VertThumb : s.HorzThumb);
    // The bitmap style ends here, without hot colours, gradients, bevels or the focus frame.
    return;
  }
  const TColor keep = FromQColor(BrushFgnd().color());
  TColor brush = keep;
  // HotPosParts chooses who takes the hot colour. hpTop leaves the line in the plain foreground
  // brush colour and hpBase does the same for the thumb; a part that does take it starts from its
  // own colour, the background brush for the line and the foreground pen for the thumb.
  if (FModel.HotPosParts != hpTop) brush = FModel.HotColor(FromQColor(BrushBkGnd().color()));
  const QRect line = AudioFaderToQRect(FModel.LineRect(w, h));
  p.save();
  p.setBrush(Q(brush));
  p.fillRect(line, Q(brush));
  FillGradient(p, line, GradientStyleBkGnd(), GradientColorBkGnd());
  if (FBorderBase) DrawBevelDC(p, line, FBorderDark, FBordersWidth, FBorderLight);
  brush = keep;
  if (FModel.HotPosParts != hpBase) brush = FModel.HotColor(FromQColor(PenFgnd().color()));
  const QRect thumb = AudioFaderToQRect(FThumb);
  p.setBrush(Q(brush));
  p.fillRect(thumb, Q(brush));
  FillGradient(p, thumb, GradientStyleFgnd(), GradientColorFGnd());
  // The two colours are passed in the opposite order from the line's bevel, so the two parts are
  // shaded in opposite ways.
  if (FBorderTop) DrawBevelDC(p, thumb, FBorderLight, FBordersWidth, FBorderDark);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  p.restore();
}

void TAudioFader::BuildKnobFace() {
  // Counts the rebuilds, which lets a caller of FaceBuilds see whether the cache was used.
  ++FFaceBuilds;
  const int w = width(), h = height();
  // At least one pixel each way, because a painter cannot open an empty image.
  FFace = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
  FFace.fill(Qt::transparent);
  const TColor back = FromQColor(BrushBkGnd().color());
  const TColor fore = FromQColor(BrushFgnd().color());
  QPainter p(&FFace);
  const TColor ring = FModel.HotPosParts == hpTop ? back : FModel.HotColor(back);
  // With steps of 0.001 the outer ends of neighbouring spokes lie 0.1 pixel apart at a radius of
  // 100, so the ring shows no gaps. The start angle puts the darkest spoke at the lower right and
  // the brightest at the upper left.
  DrawDialRing(p, QRect(0, 0, w, h), 0.001, 3 * std::numbers::pi / 4, ring);
  // A width of 64 and an offset of 0.1 give an inset of 6 and a top 52 wide.
  const int inset = RoundToInt(w * static_cast<double>(FModel.KnobTopOffset));
  QRect top(inset, inset, w - 2 * inset, h - 2 * inset);
  // An offset above one half turns the size negative (64 and 0.6 give 64 - 76 = -12). The top then
  // collapses to an empty rect and the ellipse is left out.
  if (top.width() < 0 || top.height() < 0) top = QRect(w / 2, h / 2, 0, 0);
  const TColor face = FModel.HotPosParts != hpBase ? FModel.HotColor(fore) : fore;
  p.setPen(Q(face));
  p.setBrush(Q(face));
  if (!top.isEmpty()) {
    p.drawEllipse(top);
    // The painter has to let go of the image before ShadeRadial works on it. Beginning again
    // resets pen and brush, which is why the tick pen is set after this block.
    p.end();
    ShadeRadial(FFace, top, false, 0.7f);
    p.begin(&FFace);
  }
  const TColor half = static_cast<TColor>(RoundToInt(GetRValue(back) / 2.0)) |
                      static_cast<TColor>(RoundToInt(((back >> 8) & 0xFF) / 2.0)) << 8 |
                      static_cast<TColor>(RoundToInt(((back >> 16) & 0xFF) / 2.0)) << 16;
  p.setPen(QPen(Q(half), 1));
  if (FKnobTicks)
    for (const auto& [a, b] : FModel.KnobTickLines(w, h)) p.drawLine(a.X, a.Y, b.X, b.Y);
}

void TAudioFader::PaintKnob(QPainter& p) {
  // Under hsHotGlow the face is rebuilt at each paint; otherwise it is kept while the dot moves.
  // The size test also covers the first paint, when FFace is still empty.
  if (FFaceDirty || FModel.HotPosStyle == hsHotGlow || FFace.size() != size()) {
    FFaceDirty = false;
    BuildKnobFace();
  }
  p.drawImage(0, 0, FFace);
  const TFaderPoint dot = FModel.KnobDot(width(), height());
  const QColor c = PenFgnd().color();
  p.save();
  p.setPen(c);
  p.setBrush(c);
  // A square of 3 by 3 centred on the dot: X = 20 covers columns 19 to 21.
  p.fillRect(dot.X - 1, dot.Y - 1, 3, 3, c);
  p.restore();
}

// ---- mouse and keys ------------------------------------------------------------------------

void TAudioFader::mousePressEvent(QMouseEvent* e) {
  // Any button takes the focus, but the left one alone starts a drag or a click.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  FPressed = true;
  const QPoint at = e->position().toPoint();
  FDragging = true;
  FLastX = at.x();
  FLastY = at.y();
  if (FModel.Kind == fkKnob) return;
  FGrabbed = FThumb.Contains(at.x(), at.y());
  // The distance from the thumb's leading edge to the pointer: a thumb at 100 pressed at 108 gives
  // 8. FaderDrag gets it with each move, so the thumb keeps its place under the pointer.
  if (FGrabbed) FGrab = FModel.Kind == fkVertFader ? at.y() - FThumb.Top : at.x() - FThumb.Left;
}

void TAudioFader::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (!FDragging) return;
  if (FModel.Kind == fkKnob) {
    // A knob follows vertical movement alone. FLastY advances with each step, so KnobDrag gets the
    // distance since the last move and not since the press.
    if (at.y() == FLastY) return;
    FModel.KnobDrag(FLastY, at.y());
    FLastY = at.y();
    update();
    if (OnChange) OnChange(this);
    return;
  }
  // Movement across the fader's axis is ignored.
  if (FModel.Kind == fkVertFader ? at.y() == FLastY : at.x() == FLastX) return;
  // FDragging is set by a left press anywhere on the widget, so a press beside the thumb is
  // stopped here.
  if (!FGrabbed) return;
  if (FModel.FaderDrag(at.x(), at.y(), FGrab, width(), height())) {
    update();
    if (OnChange) OnChange(this);
  }
  FLastX = at.x();
  FLastY = at.y();
}

void TAudioFader::mouseReleaseEvent(QMouseEvent* e) {
  FDragging = false;
  if (e->button() == Qt::LeftButton && FPressed) {
    FPressed = false;
    const QPoint at = e->position().toPoint();
    // Letting go outside the widget cancels the click.
    if (rect().contains(at)) Click(at.x(), at.y());
  }
}

void TAudioFader::Click(int x, int y) {
  const int step = FModel.ClickStep(x, y, width(), height());
  // A step of 0 leaves the value alone and fires nothing. With position 40, step size 5 and a step
  // of -1 the new position is 35.
  if (step != 0) SetPosition(FModel.Position() + step * FModel.StepSize());
}

void TAudioFader::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: SetPosition(FModel.Position() - FModel.StepSize()); break;
    case Qt::Key_Up:
    case Qt::Key_Right: SetPosition(FModel.Position() + FModel.StepSize()); break;
    // Other keys go to the base class, and the return skips accept so that its decision about the
    // event stands.
    default: TXSCustomControl::keyPressEvent(e); return;
  }
  e->accept();
}
