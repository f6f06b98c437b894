/*
 * Draws two level meters into image buffers that their paint events copy to the screen. The bar
 * meter collects values in its model, and the frame clock calls TimerTick, which asks the model
 * for new levels and lets Draw rebuild the buffer if the picture would differ. The peak meter has
 * no clock: its owner feeds Input and calls PaintMeter when the buffer should follow. Sizes, runs
 * and thresholds come from the models, so the code here mostly turns them into filled rectangles.
 */
#include "ui/gui/AudioMeters.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberHelpers.h"
#include "ui/gui/FrameClock.h"
#include "ui/gui/GraphicsX.h"

namespace {
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlack(0, 0, 0);
// Red sits in the low byte of a TColor. Values other than pure red and pure green come out black.
QColor ColorOf(TColor c) { return c == 0x0000FF ? kRed : c == 0x00FF00 ? kGreen : kBlack; }
// Right and bottom are exclusive, and an empty or reversed rect draws nothing. The bar code relies
// on that when a part has no length.
void FillLTRB(QPainter& p, int l, int t, int r, int b, const QColor& c) {
  if (r > l && b > t) p.fillRect(QRect(l, t, r - l, b - t), c);
}
}  // namespace

// ---- the bar meter -------------------------------------------------------------------------

TAudioLevelMeter::TAudioLevelMeter(QWidget* owner) : QWidget(owner) {
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  resize(145, 45);
  JoinFrameClock(this, FModel.TimerInterval(), [this] { TimerTick(); });
}

// The clock holds a callback that captures this, so it must be dropped before the object goes.
TAudioLevelMeter::~TAudioLevelMeter() { LeaveFrameClock(this); }

void TAudioLevelMeter::SetTimerInterval(uint32_t ms) {
  // The clock is joined again just when the model took the new interval, so a refused value leaves
  // the running one in place.
  if (FModel.SetTimerInterval(ms)) JoinFrameClock(this, ms, [this] { TimerTick(); });
}

bool TAudioLevelMeter::TimerActive() const { return InFrameClock(this, FModel.TimerInterval()); }

// The buffer keeps the old picture until the next tick; the orientation is part of the key, so
// Draw then rebuilds it.
void TAudioLevelMeter::SetIsVertical(bool v) {
  FVertical = v;
  ApplyConstraints();
  update();
}

void TAudioLevelMeter::ApplyConstraints() {
  if (FVertical) setMinimumSize(12, 4);
  else setMinimumSize(4, 12);
}

void TAudioLevelMeter::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The resize below sends a nested event, which must not start another correction.
  if (FInResize) return;
  FInResize = true;
  // The thickness is odd, so both channels get the same room beside the middle line.
  if (FVertical && width() % 2 == 0) resize(width() / 2 * 2 + 1, height());
  else if (!FVertical && height() % 2 == 0) resize(width(), height() / 2 * 2 + 1);
  FInResize = false;
}

void TAudioLevelMeter::TimerTick() {
  if (!parentWidget() || !parentWidget()->isVisible()) return;
  bool over = false;
  if (!FModel.Tick(over)) return;
  // The handler runs before the new level is drawn.
  if (over && OnMeterEvent) OnMeterEvent(this, kMeterEventOver);
  Draw();
}

void TAudioLevelMeter::Draw() {
  const QSize s(std::max(width(), 1), std::max(height(), 1));
  // A tick that leaves the picture as it is (a silent channel, a level that
  // moved by less than a pixel) draws nothing.
  std::vector<int32_t> key = PictureKey();
  if (!FBuffer.isNull() && FBuffer.size() == s && key == FDrawn) return;
  FDrawn = std::move(key);
  if (FBuffer.size() != s) FBuffer = QImage(s, QImage::Format_RGB32);
  FBuffer.fill(kBlack);
  QPainter p(&FBuffer);
  if (FBarStyle) DrawBars(p);
  else DrawLeds(p);
  p.end();
  update();
}

std::vector<int32_t> TAudioLevelMeter::PictureKey() const {
  const int w = width(), h = height();
  const float shown[2] = {FModel.Shown1(), FModel.Shown2()};
  std::vector<int32_t> key{w, h, FVertical ? 1 : 0, FBarStyle ? 1 : 0};
  for (const float v : shown) {
    if (FVertical) {
      for (const TMeterRun& r : FBarStyle ? VerticalBarRuns(h, v) : VerticalLedRuns(h, v)) {
        key.push_back(r.From);
        key.push_back(r.To);
        key.push_back(static_cast<int32_t>(r.Color));
      }
    } else {
      const int len = FBarStyle ? w - 1 : w;
      key.push_back(RoundToInt((1 - std::fabs(static_cast<double>(v))) * len));
    }
  }
  return key;
}

void TAudioLevelMeter::DrawBars(QPainter& p) {
  const int w = width(), h = height();
  const float shown[2] = {FModel.Shown1(), FModel.Shown2()};
  if (FVertical) {
    // At width 45 the first bar fills columns 0 to 21 and the second 22 to 43. Column 21 is then
    // painted black as the divider, so that fill has to come after the bars.
    const int lefts[2] = {0, w / 2}, rights[2] = {w - w / 2 - 1, w - 1};
    for (int c = 0; c < 2; ++c)
      for (const TMeterRun& r : VerticalBarRuns(h, shown[c]))
        FillLTRB(p, lefts[c], r.From, rights[c], r.To, ColorOf(r.Color));
    FillLTRB(p, w / 2 - 1, 0, w / 2, h, kBlack);
    return;
  }
  const int len = w - 1, quarter = len / 4;
  const int tops[2] = {1, h / 2 + 1}, bottoms[2] = {h / 2, h - 1};
  for (int c = 0; c < 2; ++c) {
    // A level above full scale would give a negative length, hence the 0. At width 145 the last 36
    // of 144 pixels are red: a level of 0.9 leaves 14 unlit, so green runs to 108 and red from
    // there to 130.
    const int unlit = std::max(0, RoundToInt((1 - std::fabs(static_cast<double>(shown[c]))) * len));
    FillLTRB(p, len - unlit, tops[c], w, bottoms[c], kBlack);
    if (unlit < quarter) FillLTRB(p, len - quarter, tops[c], len - unlit, bottoms[c], kRed);
    FillLTRB(p, 0, tops[c], std::min(len - quarter, len - unlit), bottoms[c], kGreen);
  }
  // Drawn last, so that the frame rows and the middle line lie over the bars.
  for (int y : {0, h / 2, h - 1}) FillLTRB(p, 0, y, w, y + 1, kBlack);
}

void TAudioLevelMeter::DrawLeds(QPainter& p) {
  const int w = width(), h = height();
  const float shown[2] = {FModel.Shown1(), FModel.Shown2()};
  if (FVertical) {
    const int lefts[2] = {2, w / 2 + 1}, rights[2] = {w / 2 - 1, w - 2};
    for (int c = 0; c < 2; ++c)
      for (const TMeterRun& r : VerticalLedRuns(h, shown[c]))
        FillLTRB(p, lefts[c], r.From, rights[c], r.To, ColorOf(r.Color));
    return;
  }
  const int len = w, quarter = RoundToInt(len * 0.25);
  const int tops[2] = {2, h / 2 + 1}, bottoms[2] = {h / 2 - 1, h - 2};
  for (int c = 0; c < 2; ++c) {
    const int unlit = RoundToInt((1 - std::fabs(static_cast<double>(shown[c]))) * len);
    // Segments are 5 pixels wide with gaps of 2, counted from the right end. The segment at x ==
    // len fails the first test even at full scale, so the second one lights it. Unlit segments
    // need no fill, as Draw has blackened the buffer.
    for (int x = len; x > 0; x -= 7)
      if (x < len - unlit || unlit <= 0) FillLTRB(p, x - 3, tops[c], x + 2, bottoms[c], x > len - quarter ? kRed : kGreen);
  }
}

void TAudioLevelMeter::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // After a resize the buffer keeps its old size until the next Draw, so the area is blackened
  // first.
  if (FBuffer.size() != size()) p.fillRect(rect(), kBlack);
  if (!FBuffer.isNull()) BlitExposed(p, e->region(), FBuffer);
}

// ---- the peak meter ------------------------------------------------------------------------

TAudioVUMeter::TAudioVUMeter(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  resize(145, 25);
  Recalculate();
}

void TAudioVUMeter::SetOrientation(int8_t o) {
  FOrientation = o;
  Recalculate();
}

void TAudioVUMeter::SetInputType(TVUMeterModel::TInputType t) {
  FType = t;
  Recalculate();
}

// The model needs the length along the meter, the direction and the input type, so this has to
// follow a change of any of them.
void TAudioVUMeter::Recalculate() { FModel.Recalculate(Vertical() ? height() : width(), !Vertical(), FType); }

void TAudioVUMeter::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Recalculate();
}

void TAudioVUMeter::PaintMeter() {
  const int w = std::max(width(), 1), h = std::max(height(), 1);
  if (FBuffer.size() != QSize(w, h)) FBuffer = QImage(w, h, QImage::Format_RGB32);
  FBuffer.fill(kBlack);
  QPainter p(&FBuffer);
  const int threshold = FModel.ColorThreshold();
  if (!Vertical()) {
    const int lit = FModel.LitLength(w);
    // Each step of 10 holds a lit segment of 5 and a gap of 5. A lit length of 40 draws the
    // segments at 5, 15, 25 and 35.
    for (int x = 5; x < w && x < lit; x += 10) FillLTRB(p, x, 2, x + 5, h - 2, x < threshold ? kRed : kGreen);
  } else {
    // A full-scale peak lights every segment.
    const int unlit = h - FModel.LitLength(h);
    if (FModel.LitLength(h) > 0)
      for (int y = h; y > 0 && y > unlit; y -= 10) FillLTRB(p, 2, y - 5, w - 2, y, y > threshold ? kRed : kGreen);
  }
  p.end();
  update();
}

// Wipes the picture but not the model, so the held peak shows again at the next PaintMeter.
void TAudioVUMeter::Clear() {
  if (!FBuffer.isNull()) FBuffer.fill(kBlack);
  update();
}

void TAudioVUMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The buffer gets its new size in PaintMeter, so after a resize it may not cover the widget.
  p.fillRect(rect(), kBlack);
  if (!FBuffer.isNull()) p.drawImage(0, 0, FBuffer);
}
