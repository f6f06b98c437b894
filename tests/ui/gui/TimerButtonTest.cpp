// The auto-repeat button: one click for a short press, repeats after 400 ms
// of holding, only the left button starts them, any release stops them.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdint>

#include "ui/gui/TimerButton.h"

namespace {

struct TClockedButton {
  TTimerButton Button;
  uint32_t Now = 1000;
  int Clicks = 0;
  TClockedButton() {
    Button.resize(20, 20);
    Button.TickCount = [this] { return Now; };
    Button.OnClick = [this](TTimerButton*) { ++Clicks; };
  }
  // Timer ticks every 16 ms until the clock reaches `until`.
  void HoldUntil(uint32_t until) {
    while (Now + 16 <= until) {
      Now += 16;
      Button.RepeatTimerTick();
    }
  }
};

}  // namespace

TEST(TimerButton, ClicksAndRepeats) {
  struct Case {
    uint32_t heldMs;
    int clicks;
  } cases[] = {
      {300, 1},  // a short click: the release's click only
      {400, 1},  // exactly 400 ms: still no repeat
      {416, 2},  // the first tick past 400 ms
      {1000, 1 + 37},  // ticks at 416 .. 992 ms, then the release
  };
  for (const Case& c : cases) {
    TClockedButton b;
    QTest::mousePress(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b.Button.Repeating());
    EXPECT_EQ(b.Button.PressTick(), 1000u);
    b.HoldUntil(1000 + c.heldMs);
    QTest::mouseRelease(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b.Button.Repeating());
    EXPECT_EQ(b.Clicks, c.clicks) << c.heldMs;
  }
}

TEST(TimerButton, OnlyTheLeftButtonStartsRepeatingButAnyReleaseStops) {
  TClockedButton b;
  QTest::mousePress(&b.Button, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b.Button.Repeating());
  QTest::mouseRelease(&b.Button, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mousePress(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(b.Button.Repeating());
  QTest::mouseRelease(&b.Button, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b.Button.Repeating());
}

TEST(TimerButton, LeavingTheButtonKeepsRepeating) {
  TClockedButton b;
  QTest::mousePress(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(&b.Button, QPoint(200, 200));
  b.HoldUntil(1000 + 500);
  EXPECT_TRUE(b.Button.Repeating());
  EXPECT_EQ(b.Clicks, 6);  // ticks at 416 .. 496 ms
}

TEST(TimerButton, WithoutHandlerNothingIsCalled) {
  TClockedButton b;
  b.Button.OnClick = nullptr;
  QTest::mousePress(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b.Button.Repeating());
  b.HoldUntil(2000);
  QTest::mouseRelease(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  // A handler set afterwards sees only its own clicks.
  b.Button.OnClick = [&](TTimerButton*) { ++b.Clicks; };
  QTest::mouseClick(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(b.Clicks, 1);
}

TEST(TimerButton, AWrappedTickCountMakesNoClick) {
  TClockedButton b;
  b.Now = 0xFFFFFF00u;
  QTest::mousePress(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  b.Now = 0x00000400u;  // 1280 ms later, across the wrap: a negative difference
  b.Button.RepeatTimerTick();
  b.Button.RepeatTimerTick();
  EXPECT_EQ(b.Clicks, 0);
  QTest::mouseRelease(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(b.Clicks, 1);
}

TEST(TimerButton, TheTimerDrivesTheRepeats) {
  TClockedButton b;
  QTest::mousePress(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  b.Now += 401;  // held long enough; the real timer now makes the clicks
  EXPECT_TRUE(QTest::qWaitFor([&] { return b.Clicks >= 2; }, 5000));
  QTest::mouseRelease(&b.Button, Qt::LeftButton, {}, QPoint(5, 5));
  int after = b.Clicks;
  // Nothing repeats after the release: the timer has stopped, and a tick
  // already queued makes no click.
  EXPECT_FALSE(b.Button.Repeating());
  QCoreApplication::processEvents();
  EXPECT_EQ(b.Clicks, after);
}
