/*
 * Animates small controls by repainting them on a timer. The base class owns the timer and the
 * back buffer; a derived paintEvent calls BeginFrame, draws its prepared pictures and the border,
 * ends the painter and then calls BlitBuffer. Gradients are drawn ahead into QImages, so a frame
 * mostly copies pixels, and whatever alters a gradient's colour or size has to rebuild those
 * images. The timer carries no state of its own: it just asks for a repaint.
 */
#include "ui/gui/AnimControls.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/gui/QuickGlobalControls.h"

namespace {
// A look change leaves these controls as they are; they only need to be known.
void EnsureAnimRestyler() {
  // The static initialiser runs once per process, when the first control is built, so later
  // controls do not add the restyler again.
  static const bool done = [] {
    AddQuickRestyler([](QWidget* w) { return qobject_cast<TAnimatedControl*>(w) != nullptr; });
    return true;
  }();
  (void)done;
}
}  // namespace

// ---- base -------------------------------------------------------------------------------

TAnimatedControl::TAnimatedControl(QWidget* owner) : QWidget(owner), FTimer(new QTimer(this)) {
  EnsureAnimRestyler();
  // Qt no longer clears the background before a paint, so each frame has to cover the whole
  // control itself.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  resize(60, 30);
  FBuffer = *NewWorkBitmap();
  connect(FTimer, &QTimer::timeout, this, [this] { update(); });
  FTimer->start(FFrameRate);
  RegisterQuickControl(this);
}

// Undoes RegisterQuickControl, so that the global list keeps no pointer to a destroyed control.
TAnimatedControl::~TAnimatedControl() { TQGlobalControls::Remove(this); }

void TAnimatedControl::SetFrameRate(int ms) {
  if (ms < 10) ms = 10;
  if (ms > 10000) ms = 1000;
  FFrameRate = ms;
  FTimer->setInterval(ms);
}

// The look setters go through the virtual Redraw, which lets TAnimProgress rebuild its pictures
// where the base class would only repaint.
void TAnimatedControl::SetBrushColor(TColor c) { FBrushColor = c; Redraw(); }
void TAnimatedControl::SetPenColor(TColor c) { FPenColor = c; Redraw(); }
void TAnimatedControl::SetBorderWidth(int w) { FBorderWidth = std::max(w, 0); Redraw(); }
void TAnimatedControl::SetBorderHighlight(TColor c) { FBorderHighlight = c; Redraw(); }
void TAnimatedControl::SetBorderShadow(TColor c) { FBorderShadow = c; Redraw(); }

void TAnimatedControl::Redraw() { update(); }

void TAnimatedControl::BeginFrame(QPainter& canvas) {
  // The buffer is replaced before the painter opens on it, as an image must not be swapped under
  // an active painter. With an empty control the former buffer stays.
  if (FBuffer.size() != size() && width() > 0 && height() > 0)
    FBuffer = QImage(size(), QImage::Format_RGB888);
  canvas.begin(&FBuffer);
  canvas.setBrush(ToQColor(FBrushColor));
  canvas.setPen(ToQColor(FPenColor));
}

void TAnimatedControl::DrawBorder(QPainter& canvas) {
  if (FBorderWidth > 0) DrawBevelCanvas(canvas, FBuffer.rect(), FBorderHighlight, FBorderWidth, FBorderShadow);
}

void TAnimatedControl::BlitBuffer() {
  // Opens a painter on the widget, so this belongs inside a paintEvent, after the frame's own
  // painter has ended.
  QPainter p(this);
  p.drawImage(QRect(0, 0, width(), height()), FBuffer, QRect(0, 0, width(), height()));
}

// ---- LED row ----------------------------------------------------------------------------

TSquaresAnim::TSquaresAnim(QWidget* owner) : TAnimatedControl(owner) {
  FOnBitmap = NewWorkBitmap();
  FOffBitmap = NewWorkBitmap();
  SetBrushColor(0x010101);
  SetPenColor(0x010101);
  SetFrameRate(400);
  RebuildLeds();
}

TSquaresAnim::~TSquaresAnim() = default;

QSize TSquaresAnim::sizeHint() const {
  // With the initial values, 5 squares of 6 and 4 gaps of 2 make 38; a margin of 2 on both sides
  // gives 42 x 10 without a border.
  const int w = (FNumLeds - 1) * FLedSpace + FNumLeds * FLedWidth;
  return QSize(w + 2 * (FLedSpace + BorderWidth()), FLedHeight + 2 * (FLedSpace + BorderWidth()));
}

void TSquaresAnim::SetLedSpace(int v) { FLedSpace = v; RebuildLeds(); }
void TSquaresAnim::SetLedHeight(int v) { FLedHeight = v; RebuildLeds(); }
void TSquaresAnim::SetLedWidth(int v) { FLedWidth = v; RebuildLeds(); }
void TSquaresAnim::SetNumLeds(int v) { FNumLeds = v; RebuildLeds(); }
void TSquaresAnim::SetColorOn(TColor c) { FColorOn = c; RebuildLeds(); }
void TSquaresAnim::SetColorOff(TColor c) { FColorOff = c; RebuildLeds(); }

void TSquaresAnim::RebuildLeds() {
  if (!FOnBitmap || !FOffBitmap) return;
  // A size of 0 would give a null image that no painter can open, so at least one pixel is kept.
  // The row layout still uses the plain values.
  const int w = std::max(FLedWidth, 1), h = std::max(FLedHeight, 1);
  for (auto* pair : {&FOnBitmap, &FOffBitmap}) {
    const bool on = pair == &FOnBitmap;
    **pair = QImage(w, h, QImage::Format_RGB888);
    QPainter p(pair->get());
    p.setBrush(ToQColor(on ? FColorOn : FColorOff));
    FillGradient(p, QRect(0, 0, w, h), fdRCMix, clWhite);
  }
  // Both pictures get the same gradient treatment; the unlit one is darkened afterwards, on top of
  // having its own colour.
  ScaleBitmapBrightness(*FOffBitmap, -0.5);
  update();
}

void TSquaresAnim::resizeEvent(QResizeEvent* e) {
  TAnimatedControl::resizeEvent(e);
  RebuildLeds();
}

void TSquaresAnim::paintEvent(QPaintEvent*) {
  QPainter canvas;
  BeginFrame(canvas);
  // Every repaint moves the light on, also those the system asks for.
  if (++FCounter >= FNumLeds) FCounter = 0;
  canvas.fillRect(FBuffer.rect(), ToQColor(BrushColor()));
  if (!FOnBitmap || !FOffBitmap) return;
  // Centres the row: in a 60 x 30 control the initial row of 38 starts at x = 30 - 19 = 11 and y =
  // 15 - 3 = 12.
  const int total = (FNumLeds - 1) * FLedSpace + FNumLeds * FLedWidth;
  int x = width() / 2 - total / 2;
  const int y = height() / 2 - FLedHeight / 2;
  for (int i = 0; i < FNumLeds; ++i) {
    canvas.drawImage(x, y, i == FCounter ? *FOnBitmap : *FOffBitmap);
    x += FLedWidth + FLedSpace;
  }
  DrawBorder(canvas);
  canvas.end();
  BlitBuffer();
}

// ---- progress bar -----------------------------------------------------------------------

TAnimProgress::TAnimProgress(QWidget* owner) : TAnimatedControl(owner) {
  // The pictures must exist before the setters below, since each colour setter reaches RebuildBars
  // through Redraw.
  FDoneBitmap = NewWorkBitmap();
  FUnDoneBitmap = NewWorkBitmap();
  SetBrushColor(clBlack);
  SetPenColor(0x808000);
  SetBorderHighlight(clBlack);
  SetBorderShadow(clBlack);
  SetBorderWidth(2);
  RebuildBars();
}

TAnimProgress::~TAnimProgress() = default;

void TAnimProgress::Loaded() { RebuildBars(); }

void TAnimProgress::SetPosition(int v) {
  if (v < FMin) v = FMin;
  if (v > FMax) v = FMax;
  FPosition = v;
  update();
}
// The stored position is not adjusted to the new limit; DoneWidth clamps the drawn part instead.
void TAnimProgress::SetMin(int v) { FMin = v; update(); }
void TAnimProgress::SetMax(int v) { FMax = v; update(); }
void TAnimProgress::SetGStyleDone(TFillDirection d) { FGStyleDone = d; RebuildBars(); }
void TAnimProgress::SetGStyleUnDone(TFillDirection d) { FGStyleUnDone = d; RebuildBars(); }

void TAnimProgress::Redraw() {
  // The pen colour feeds the done picture and the brush colour the undone one, so a repaint alone
  // would still show the former colours.
  RebuildBars();
  TAnimatedControl::Redraw();
}

void TAnimProgress::RebuildBars() {
  if (!FDoneBitmap || !FUnDoneBitmap) return;
  // Both pictures span the full control. A change of position therefore needs no rebuild, only
  // another crop when painting.
  const int w = std::max(width(), 1), h = std::max(height(), 1);
  *FDoneBitmap = QImage(w, h, QImage::Format_RGB888);
  *FUnDoneBitmap = QImage(w, h, QImage::Format_RGB888);
  {
    QPainter p(FDoneBitmap.get());
    p.setBrush(ToQColor(PenColor()));
    FillGradient(p, QRect(0, 0, w, h), FGStyleDone, clWhite);
  }
  {
    QPainter p(FUnDoneBitmap.get());
    p.setBrush(ToQColor(BrushColor()));
    FillGradient(p, QRect(0, 0, w, h), FGStyleUnDone, clWhite);
  }
  update();
}

void TAnimProgress::resizeEvent(QResizeEvent* e) {
  TAnimatedControl::resizeEvent(e);
  RebuildBars();
}

int TAnimProgress::DoneWidth() const {
  // An empty range would divide by zero. Otherwise position 50 in 0..100 on a width of 60 gives
  // 0.5 * 60 = 30 columns.
  if (FMax == FMin) return 0;
  const double f = static_cast<double>(FPosition - FMin) / (static_cast<double>(FMax) - FMin);
  // A position outside Min..Max (Min above Max, or a range changed after the
  // position) would give a negative or too wide part.
  const double w = std::nearbyint(f * width());
  return static_cast<int>(std::clamp(w, 0.0, static_cast<double>(width())));
}

void TAnimProgress::paintEvent(QPaintEvent*) {
  QPainter canvas;
  BeginFrame(canvas);
  if (!FDoneBitmap || !FUnDoneBitmap) return;
  // A size set before the control was shown reaches us without a resize event.
  if (FDoneBitmap->size() != size()) RebuildBars();
  canvas.drawImage(0, 0, *FUnDoneBitmap);
  const int done = DoneWidth();
  // Crops the left columns instead of scaling, so the gradient stays still while the bar grows
  // over the undone picture.
  if (done > 0) canvas.drawImage(QPoint(0, 0), *FDoneBitmap, QRect(0, 0, done, height()));
  DrawBorder(canvas);
  canvas.end();
  BlitBuffer();
}
