/*
 * Draws the meter into a back buffer on each frame clock tick and copies that buffer to the screen
 * when Qt asks for a paint. AddLevels only feeds the model; MeterTick advances the model, renders
 * and requests the repaint, so levels arriving between ticks cause no drawing of their own. The
 * widget belongs to the frame clock from construction until StopMeter or destruction.
 */
#include "ui/gui/LevelMeter.h"

#include <QPainter>

#include "ui/gui/FrameClock.h"
#include "ui/gui/GraphicsX.h"

TAudioLevelMeterEx::TAudioLevelMeterEx(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  ApplyConstraints();
  resize(450, 63);
  JoinFrameClock(this, FModel.TimerInterval(), [this] { MeterTick(); });
}

// The clock's callback captures this, so it has to be gone before the object is.
TAudioLevelMeterEx::~TAudioLevelMeterEx() { LeaveFrameClock(this); }

void TAudioLevelMeterEx::SetTimerInterval(uint32_t ms) {
  // Read before the model takes the new interval, because TimerActive looks the meter up under the
  // model's current one. A stopped meter stays stopped and merely keeps the new value.
  const bool running = TimerActive();
  if (FModel.SetTimerInterval(ms) && running) JoinFrameClock(this, ms, [this] { MeterTick(); });
}

bool TAudioLevelMeterEx::TimerActive() const { return InFrameClock(this, FModel.TimerInterval()); }

void TAudioLevelMeterEx::SetIsVertical(bool v) {
  if (v == FIsVertical) return;
  FIsVertical = v;
  ApplyConstraints();
  if (isVisible()) resize(size());
}

void TAudioLevelMeterEx::ApplyConstraints() {
  if (FIsVertical) setMinimumSize(12, 4);
  else setMinimumSize(4, 12);
}

void TAudioLevelMeterEx::AddLevels(float left, float right, float, float) { FModel.AddLevels(left, right); }

void TAudioLevelMeterEx::StopMeter() { LeaveFrameClock(this); }

void TAudioLevelMeterEx::MeterTick() {
  QWidget* p = parentWidget();
  // The model does not advance either, so what has arrived stays with it until the parent shows
  // again.
  if (!p || !p->isVisible()) return;
  FModel.Tick();
  Render();
  ++FTicksDrawn;
  update();
}

void TAudioLevelMeterEx::Render() {
  const int w = width(), h = height();
  // At least 1 x 1, since a QImage without area is null and QPainter cannot draw on it.
  if (FBuffer.width() != w || FBuffer.height() != h) FBuffer = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB888);
  FBuffer.fill(Qt::black);
  QPainter c(&FBuffer);
  const int ch = FBuffer.height(), fs = FFontSize;
  QFont font = c.font();
  font.setPointSize(fs);
  c.setFont(font);
  c.setPen(Qt::white);
  // A meter smaller than its design has no room for every text: one that would
  // cross the edge or an earlier text is left out rather than drawn over it.
  FTextRects.clear();
  const QRect inside(0, 0, w, ch);
  auto measure = [&](const QRect& box, const QString& s) {
    // Box, text and font together form the key, because the same text in another font or place
    // covers other pixels.
    for (const TPlacedText& t : FPlaced)
      if (t.Box == box && t.Text == s && t.Font == c.font()) return t.Used;
    const QRect used = c.fontMetrics().boundingRect(box, Qt::AlignLeft | Qt::AlignTop, s);
    // Level texts keep changing, so the list is bounded: at 64 entries the oldest 32 go, and the
    // recent ones stay.
    if (FPlaced.size() >= 64) FPlaced.erase(FPlaced.begin(), FPlaced.begin() + 32);
    FPlaced.push_back({box, s, c.font(), used});
    return used;
  };
  auto place = [&](const QRect& box, const QString& s) {
    const QRect used = measure(box, s);
    if (!inside.contains(used)) return;
    for (const QRect& r : FTextRects)
      if (r.intersects(used)) return;
    FTextRects.push_back(used);
    c.drawText(box, Qt::AlignLeft | Qt::AlignTop, s);
  };
  auto text = [&](TMeterText which, const std::string& s) {
    TMeterPoint at = MeterTextPoint(which, w, ch, fs);
    place(QRect(at.X, at.Y, 200, 2 * fs + 4), QString::fromStdString(s));
  };
  // The call order is a ranking: an earlier text keeps its place and a later one that overlaps it
  // is dropped. The scale labels, placed last, give way first.
  text(mtLeftLabel, "L");
  text(mtRightLabel, "R");
  text(mtPeakLeft, FModel.PeakLeftText());
  text(mtLevelLeft, FModel.LevelLeftText());
  text(mtLevelRight, FModel.LevelRightText());
  text(mtPeakRight, FModel.PeakRightText());

  struct {
    TLevelBar Bar;
    int32_t V;
  } bars[] = {{lbLeftLevel, FModel.LevelLeftTenths()},
              {lbRightLevel, FModel.LevelRightTenths()},
              {lbLeftPeak, FModel.PeakLeftTenths()},
              {lbRightPeak, FModel.PeakRightTenths()}};
  for (auto b : bars) {
    TFieldRect r = MeterBarRect(b.Bar, w, h);
    TMeterBarFill f = MeterBarFill(b.Bar, FBuffer.width(), r.Left, b.V);
    // Right is exclusive, so a span from 20 to 120 fills 100 pixels, the last in column 119. An
    // empty span, such as a part the level does not reach, is skipped.
    for (const TMeterSpan& s : {f.Low, f.High})
      if (s.Right > s.Left) c.fillRect(QRect(s.Left, r.Top, s.Right - s.Left, r.Height), ToQColor(s.Color));
  }

  const TMeterScale sc = MeterScaleOf(w);
  const QColor grey = ToQColor(0xC0C0C0);
  c.setPen(grey);
  c.drawLine(20, 5, w - 46, 5);
  c.drawLine(20, h - 5, w - 46, h - 5);
  for (int x : {sc.X0, sc.X1, sc.X2, 304, 270}) {
    // The mark that gets the "0" label is white, the others grey.
    c.setPen(x == sc.X1 ? QColor(Qt::white) : grey);
    c.drawLine(x, 6, x, 20);
    c.drawLine(x, h - 6, x, h - 20);
  }
  font.setPointSize(6);
  c.setFont(font);
  c.setPen(Qt::white);
  const int lfs = 6;
  auto label = [&](int x, const char* s) { place(QRect(x, ch / 2 - lfs, 40, 2 * lfs + 4), QString::fromLatin1(s)); };
  // Each label starts left of its mark by about half its text width: with size 6, integer division
  // gives 9, 3 and 7 pixels.
  label(sc.X0 - lfs * 3 / 2, "+9");
  label(sc.X1 - lfs / 2, "0");
  label(sc.X2 - lfs * 5 / 4, "-9");
}

void TAudioLevelMeterEx::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // There is no buffer until the first tick, and an opaque widget must still fill its own
  // background.
  if (FBuffer.isNull()) p.fillRect(rect(), Qt::black);
  else p.drawImage(0, 0, FBuffer);
}

void TAudioLevelMeterEx::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The resize calls below can re-enter this handler before they return; the flag ends that nested
  // call. A height of 63 is kept, 64 is corrected.
  if (FInResize) return;
  FInResize = true;
  // The side across the bars is odd, so both halves mirror each other.
  if (FIsVertical) {
    if (width() % 2 == 0) resize(MeterOddSide(width()), height());
  } else if (height() % 2 == 0) {
    resize(width(), MeterOddSide(height()));
  }
  FInResize = false;
}
