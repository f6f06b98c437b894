// The fader, the bar meter and the peak meter as drawn and as driven by the mouse and keys.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/gui/AudioFader.h"
#include "ui/gui/AudioMeters.h"
#include "ui/gui/GraphicsX.h"
#include "support/WaitFor.h"

namespace {
// Creates the directory on each call because QImage::save does not create missing ones; mkpath
// also succeeds when it exists.
QString OutputPath(const char* name) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  return QString(ZARVO_TEST_OUTPUT) + "/" + name;
}
// Compares exactly, so a blended edge pixel does not match. A point outside the image yields an
// invalid colour, which equals none of the colours tested here.
bool IsColor(const QImage& img, int x, int y, QColor c) { return img.pixelColor(x, y) == c; }
// Rows lit (red or green) in column x.
int LitRows(const QImage& img, int x) {
  // Counts rows wherever they are, so a gap in the bar shows up as a lower number. A null image
  // has no rows and gives 0.
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    if (IsColor(img, x, y, QColor(255, 0, 0)) || IsColor(img, x, y, QColor(0, 255, 0))) ++n;
  return n;
}
}  // namespace

TEST(AudioFader, KindSwapsSidesAndMakesAKnobSquare) {
  TAudioFader f;
  EXPECT_EQ(f.size(), QSize(64, 200));
  f.SetKind(fkHorzFader);
  EXPECT_EQ(f.size(), QSize(200, 64));
  f.SetKind(fkVertFader);
  EXPECT_EQ(f.size(), QSize(64, 200));
  // The knob takes the shorter side, so 64 by 200 becomes 64 by 64.
  f.SetKind(fkKnob);
  EXPECT_EQ(f.size(), QSize(64, 64));
  // Shown, a knob stays square whatever it is given.
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.resize(50, 80);
  EXPECT_EQ(f.size(), QSize(50, 50));
}

TEST(AudioFader, EveryAssignmentFiresOnChangeAndKeysStep) {
  TAudioFader f;
  int changes = 0;
  f.OnChange = [&](TAudioFader*) { ++changes; };
  f.SetPosition(150);
  EXPECT_EQ(f.Position(), 100);
  f.SetPosition(100);
  // Since an unchanged value fires too, a handler that assigns the position on every call would
  // re-enter itself without end.
  EXPECT_EQ(changes, 2) << "the same value fires again";
  QTest::keyClick(&f, Qt::Key_Down);
  QTest::keyClick(&f, Qt::Key_Left);
  // Down and Left each take one step off 100.
  EXPECT_EQ(f.Position(), 98);
  QTest::keyClick(&f, Qt::Key_Up);
  EXPECT_EQ(f.Position(), 99);
}

TEST(AudioFader, PressBesideTheThumbStepsInsteadOfDragging) {
  QWidget form;
  auto* f = new TAudioFader(&form);
  f->SetStyle(fdsDefault);
  f->resize(40, 150);
  f->SetPosition(50);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  f->RenderBuffers();
  const TFaderRect thumb = f->ThumbRect();
  // If the thumb reached the left edge, the press at x = 0 below would land on it, so the test
  // stops here.
  ASSERT_GT(thumb.Left, 0);
  const int mid = (thumb.Top + thumb.Bottom) / 2;
  // Left of the thumb: no grab, the move does nothing, the click steps down.
  QTest::mousePress(f, Qt::LeftButton, {}, QPoint(0, mid));
  EXPECT_FALSE(f->Grabbed());
  QTest::mouseMove(f, QPoint(0, 10));
  // The step belongs to the release: the position is still 50 after press and move, and 49 once
  // the button is up.
  EXPECT_EQ(f->Position(), 50);
  QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(f->Position(), 49);
  // On the thumb: dragged up to the top.
  f->RenderBuffers();
  // Read again because the step to 49 changed the position the first rectangle was taken for.
  const TFaderRect t2 = f->ThumbRect();
  QTest::mousePress(f, Qt::LeftButton, {}, QPoint(20, t2.Top + 2));
  EXPECT_TRUE(f->Grabbed());
  QTest::mouseMove(f, QPoint(20, 2));
  EXPECT_EQ(f->Position(), 100);
  QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(20, 2));
  EXPECT_FALSE(f->Dragging());
  EXPECT_EQ(f->Position(), 100) << "released on the thumb: no step";
}

TEST(AudioFader, KnobDragAndDotAtBothEnds) {
  QWidget form;
  auto* f = new TAudioFader(&form);
  f->SetKind(fkKnob);
  f->resize(60, 60);
  // A colour of its own lets the dot be told apart from the rest of the knob by an exact pixel
  // test.
  f->SetPenFgnd(QPen(QColor(255, 0, 255)));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  struct {
    double Position;
    // Angles run from the top around the centre (30, 30). The points fit a radius of 24: at 150
    // degrees x is 30 plus or minus 12, and y is 30 + 20.8, about 51.
    int X, Y;
  } ends[] = {{0, 18, 51}, {100, 42, 51}};  // -150 and +150 degrees
  for (auto c : ends) {
    f->SetPosition(c.Position);
    f->RenderBuffers();
    const QImage& img = f->Foreground();
    EXPECT_TRUE(IsColor(img, c.X, c.Y, QColor(255, 0, 255))) << c.Position;
    // The mirrored point, 42 for 18, must be free; otherwise a dot at the wrong end, or at both,
    // would pass.
    EXPECT_FALSE(IsColor(img, 60 - c.X, c.Y, QColor(255, 0, 255))) << c.Position;
  }
  f->Foreground().save(OutputPath("ui-audio-knob.png"));
  const int builds = f->FaceBuilds();
  f->RenderBuffers();
  EXPECT_EQ(f->FaceBuilds(), builds) << "the face is kept while nothing changed";
  f->SetPosition(50);
  QTest::mousePress(f, Qt::LeftButton, {}, QPoint(30, 30));
  QTest::mouseMove(f, QPoint(30, 29));
  EXPECT_EQ(f->Position(), 51);
  QTest::mouseMove(f, QPoint(30, 26));
  // Travel is not one step per pixel: the first pixel gave 1, the next three together add 2.
  EXPECT_EQ(f->Position(), 53);
  QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(30, 26));
}

TEST(AudioFader, ZeroSettingsDrawAndDragWithoutFault) {
  QWidget form;
  auto* f = new TAudioFader(&form);
  f->SetStyle(fdsDefault);
  f->SetThumbFactor(0);
  f->SetStepSize(0);
  // Equal limits make the range zero, so a position taken as a share of the range would divide by
  // zero.
  f->SetMinValue(10);
  f->SetMaxValue(10);
  // NaN fails every ordered comparison, so a plain clamp can let it through. It has to end as 10,
  // the one value in the range.
  f->SetPosition(std::nan(""));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  f->RenderBuffers();
  QTest::mousePress(f, Qt::LeftButton, {}, QPoint(30, 100));
  QTest::mouseMove(f, QPoint(30, 50));
  QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(30, 50));
  EXPECT_EQ(f->Position(), 10);
  f->SetKind(fkKnob);
  f->SetKnobTicks(true);
  f->SetKnobTickCount(0);
  f->RenderBuffers();
  // No expectation follows: the test passes if drawing with no area returns.
  f->resize(0, 0);
  f->RenderBuffers();
}

TEST(AudioLevelMeter, VerticalBarsLightHalfAndAllOfTheirHeight) {
  QWidget form;
  form.resize(100, 200);
  auto* m = new TAudioLevelMeter(&form);
  m->SetIsVertical(true);
  // 161 rows are 160 of scale and one base row, so a level of 0.5 lights 80 + 1.
  m->setGeometry(10, 10, 15, 161);
  EXPECT_EQ(m->TimerInterval(), 20u);
  m->SetTimerInterval(10);
  // A request for 10 leaves 20 in force.
  EXPECT_EQ(m->TimerInterval(), 20u);
  m->AddLevel(0.5f, 0.5f);
  m->TimerTick();  // hidden parent: nothing
  EXPECT_TRUE(m->Buffer().isNull());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // No level is added again: the one given while the parent was hidden is still waiting and is
  // drawn now.
  m->TimerTick();
  // 160 rows of scale: half of them lit, plus the base row.
  EXPECT_EQ(LitRows(m->Buffer(), 2), 81);
  EXPECT_EQ(LitRows(m->Buffer(), 10), 81);
  EXPECT_EQ(LitRows(m->Buffer(), 6), 0) << "the middle line";
  int events = 0;
  // The comparison adds 1 for the over-scale code and 0 for others, so just overloads are counted.
  m->OnMeterEvent = [&](TAudioLevelMeter*, int32_t code) { events += code == kMeterEventOver; };
  // Without falloff the bars follow each new level at once, which makes the row counts exact.
  m->SetFalloff(false);
  m->AddLevel(1.0f, 1.0f);
  m->TimerTick();
  EXPECT_EQ(LitRows(m->Buffer(), 2), 161);
  EXPECT_TRUE(IsColor(m->Buffer(), 2, 0, QColor(255, 0, 0)));
  EXPECT_TRUE(IsColor(m->Buffer(), 2, 160, QColor(0, 255, 0)));
  // Exactly 1.0 is full scale but not over it; the 1.2 below raises the event while the bar stays
  // at 161 rows.
  EXPECT_EQ(events, 0);
  m->AddLevel(1.2f, 0);
  m->TimerTick();
  EXPECT_EQ(LitRows(m->Buffer(), 2), 161);
  EXPECT_EQ(events, 1);
  // LEDs at full scale light every segment.
  m->SetBarStyle(false);
  m->AddLevel(1.0f, 1.0f);
  m->TimerTick();
  EXPECT_TRUE(IsColor(m->Buffer(), 3, 2, QColor(255, 0, 0)));
  EXPECT_TRUE(IsColor(m->Buffer(), 3, 158, QColor(0, 255, 0)));
  m->Buffer().save(OutputPath("ui-audio-level-meter.png"));
}

// The meters of one interval redraw at the same turn of the event loop, one
// made later and one whose interval came back among them; one freed by
// another's event is left out of the turn.
TEST(AudioLevelMeter, MetersOfOneIntervalRedrawTogether) {
  QWidget form;
  form.resize(200, 100);
  // The form owns the meters; these are plain pointers, and the last one dangles once the event
  // handler has deleted it.
  std::vector<TAudioLevelMeter*> meters;
  auto add = [&] {
    auto* m = new TAudioLevelMeter(&form);
    m->setGeometry(10, 10 + 12 * static_cast<int>(meters.size()), 145, 11);
    meters.push_back(m);
    return m;
  };
  add();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto drawnOnce = [](TAudioLevelMeter* m) {
    return WaitFor([m] {
      // Pumps the event loop inside the condition so that the meter's timer can fire while
      // waiting.
      QApplication::processEvents();
      return !m->Buffer().isNull();
    });
  };
  ASSERT_TRUE(drawnOnce(meters[0]));
  // A child added to a form already on screen stays hidden until it is shown itself.
  add()->show();
  TAudioLevelMeter* slow = add();
  slow->show();
  slow->SetTimerInterval(60);
  EXPECT_EQ(slow->TimerInterval(), 60u);
  slow->SetTimerInterval(20);
  TAudioLevelMeter* freed = add();
  freed->show();
  meters[0]->OnMeterEvent = [&](TAudioLevelMeter*, int32_t) {
    delete freed;
    // Clearing the pointer makes a second event harmless, since deleting null does nothing, and
    // lets the test see that the deletion took place.
    freed = nullptr;
  };
  for (TAudioLevelMeter* m : meters) EXPECT_TRUE(m->TimerActive());
  for (TAudioLevelMeter* m : meters) m->AddLevel(m == meters[0] ? 1.5f : 0.5f, 0.5f);
  // The first meter's level over full scale frees the last meter in its turn.
  ASSERT_TRUE(WaitFor([&] {
    QApplication::processEvents();
    return meters[0]->Model().Count() == 0;
  }));
  EXPECT_EQ(freed, nullptr);
  // Leaves out the last entry, whose meter has been deleted. No events run between the wait and
  // this loop, so the others must already have taken their levels by the time the first one had.
  for (size_t i = 1; i + 1 < meters.size(); ++i) {
    EXPECT_EQ(meters[i]->Model().Count(), 0u) << i;
    EXPECT_FALSE(meters[i]->Buffer().isNull()) << i;
  }
}

// A tick that leaves the picture as it was repaints nothing; one that lights
// another row does.
TEST(AudioLevelMeter, RepaintsOnlyWhenThePictureChanges) {
  struct TPaints : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      Count += e->type() == QEvent::Paint;
      // Returning false passes the event on, so the meter still paints.
      return false;
    }
  } paints;
  QWidget form;
  form.resize(100, 200);
  auto* m = new TAudioLevelMeter(&form);
  m->SetIsVertical(true);
  // With falloff on, a repeated level could still change the picture.
  m->SetFalloff(false);
  m->setGeometry(10, 10, 15, 161);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  m->installEventFilter(&paints);
  auto tick = [&](float level) {
    const int before = paints.Count;
    m->AddLevel(level, level);
    m->TimerTick();
    // Qt queues the repaint, so the paint event arrives only when events are processed.
    QApplication::processEvents();
    return paints.Count - before;
  };
  EXPECT_EQ(tick(0.5f), 1);
  EXPECT_EQ(tick(0.5f), 0);
  // 0.0001 of 160 rows is 0.016 of a row.
  EXPECT_EQ(tick(0.5001f), 0);  // less than a row
  EXPECT_EQ(tick(0.6f), 1);
  m->SetBarStyle(false);
  EXPECT_EQ(tick(0.6f), 1);  // the same level as LEDs
}

TEST(AudioLevelMeter, ThicknessIsOdd) {
  QWidget form;
  auto& m = *new TAudioLevelMeter(&form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  m.resize(100, 20);
  // An odd thickness leaves equal bars on both sides of the middle line: 20 becomes 21, and 16
  // becomes 17.
  EXPECT_EQ(m.height(), 21);
  m.SetIsVertical(true);
  m.resize(16, 100);
  EXPECT_EQ(m.width(), 17);
}

TEST(AudioVUMeter, HeldPeakLightsItsShareOfTheLength) {
  TAudioVUMeter m;
  m.resize(145, 25);
  m.Recalculate();
  // Half of 32768 in size, so about 72 of 145 pixels light up; the sign makes no difference.
  m.Input(-16384);
  m.PaintMeter();
  // Segments every 10 pixels from x = 5, lit up to about half the width.
  EXPECT_TRUE(IsColor(m.Buffer(), 65, 10, QColor(255, 0, 0)));
  EXPECT_FALSE(IsColor(m.Buffer(), 85, 10, QColor(255, 0, 0)));
  m.Input(std::nan(""));
  m.PaintMeter();
  // Not a number reads as full scale. Three quarters of 145 is about 109, so x = 135 lies in the
  // green part.
  EXPECT_TRUE(IsColor(m.Buffer(), 135, 10, QColor(0, 255, 0))) << "full scale: green past three quarters";
  m.SetOrientation(1);
  m.resize(25, 145);
  m.PaintMeter();
  // Upright, the high end is at the top. Two rows are tried because one of them may fall in the
  // gap between segments.
  EXPECT_TRUE(IsColor(m.Buffer(), 10, 2, QColor(0, 255, 0)) || IsColor(m.Buffer(), 10, 6, QColor(0, 255, 0)));
  m.Clear();
  // Clear redraws the buffer itself; PaintMeter is not called in between.
  EXPECT_TRUE(IsColor(m.Buffer(), 10, 140, QColor(0, 0, 0)));
}
