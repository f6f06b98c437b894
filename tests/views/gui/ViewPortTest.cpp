// The scrolling view port: bars and panel, zoom hooks and limits, scroll reports.
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/gui/TimerButton.h"
#include "views/gui/ViewPort.h"

namespace {

// Checks the view port's layout, zoom and scrolling by clicking its real buttons and bars. This
// subclass logs the virtual hooks in call order, and tests append their event callbacks to the
// same log, so one comparison proves the order of both. HorzScrolled also logs the bar's position
// at the moment of the call, which shows whether it was stored before the hook ran. ZoomInX has to
// pass the call on to the base class, or the zoom would not change.
class TCountingPort : public TViewPort {
 public:
  std::vector<std::string> Calls;
  void ZoomChanged() override { Calls.push_back("ZoomChanged"); }
  void UpdateGeometry() override { Calls.push_back("UpdateGeometry"); }
  void HorzScrolled(int code, int32_t pos) override {
    Calls.push_back("HorzScrolled " + std::to_string(code) + " " + std::to_string(pos) + " " +
                    std::to_string(HorzScrollBar()->Position()));
  }
  void ZoomInX() override {
    Calls.push_back("ZoomInX");
    TViewPort::ZoomInX();
  }
};

// Bars are 18 thick, so a 150 square leaves a 132 square panel. The horizontal bar takes the full
// width and the vertical one stops above it, which puts its zoom-out button at 132 - 18 = 114.
TEST(ViewPort, StartsWithItsBarsAroundThePanel) {
  TViewPort port;
  EXPECT_EQ(port.size(), QSize(150, 150));
  EXPECT_FLOAT_EQ(port.HorzZoom(), 1.0f);
  EXPECT_FLOAT_EQ(port.VertZoom(), 12.0f);
  EXPECT_FLOAT_EQ(port.VertZoomStep(), 1.0f);
  EXPECT_EQ(port.HorzScrollBar()->Kind(), sbHorizontal);
  EXPECT_EQ(port.VertScrollBar()->Kind(), sbVertical);
  EXPECT_EQ(port.HorzScrollBar()->geometry(), QRect(0, 132, 150, 18));
  EXPECT_EQ(port.VertScrollBar()->geometry(), QRect(132, 0, 18, 132));
  EXPECT_EQ(port.ViewPanel()->geometry(), QRect(0, 0, 132, 132));
  EXPECT_EQ(port.HorzScrollBar()->ScrollBar()->pageStep(), 10);
  EXPECT_EQ(port.HorzScrollBar()->ScrollBar()->orientation(), Qt::Horizontal);
  EXPECT_EQ(port.HorzScrollBar()->ZoomOutButton()->geometry(), QRect(132, 0, 18, 18));
  EXPECT_EQ(port.VertScrollBar()->ZoomOutButton()->geometry(), QRect(0, 114, 18, 18));
}

TEST(ViewPort, ZoomButtonsRunTheHookThenTheEvent) {
  TCountingPort port;
  port.OnHorzZoomIn = [&](QObject* sender) {
    EXPECT_EQ(sender, &port);
    port.Calls.push_back("OnHorzZoomIn");
  };
  int vertIn = 0;
  port.OnVertZoomIn = [&](QObject*) { ++vertIn; };
  port.show();
  QTest::mouseClick(port.HorzScrollBar()->ZoomInButton(), Qt::LeftButton);
  // The new zoom is stored and laid out before the event fires, so a handler of OnHorzZoomIn
  // already sees 1.05.
  EXPECT_EQ(port.Calls, (std::vector<std::string>{"ZoomInX", "ZoomChanged", "UpdateGeometry", "OnHorzZoomIn"}));
  EXPECT_FLOAT_EQ(port.HorzZoom(), 1.05f);
  QTest::mouseClick(port.VertScrollBar()->ZoomInButton(), Qt::LeftButton);
  EXPECT_FLOAT_EQ(port.VertZoom(), 13.0f);
  QTest::mouseClick(port.VertScrollBar()->ZoomOutButton(), Qt::LeftButton);
  QTest::mouseClick(port.VertScrollBar()->ZoomOutButton(), Qt::LeftButton);
  // From 12 one step in gives 13 and two steps out give 11; zooming out does not fire the zoom-in
  // event, so its count stays 1.
  EXPECT_FLOAT_EQ(port.VertZoom(), 11.0f);
  EXPECT_EQ(vertIn, 1);
}

TEST(ViewPort, SettingTheSameZoomCallsNoHook) {
  TCountingPort port;
  port.SetHorzZoom(1.0);
  port.SetVertZoom(12.0);
  EXPECT_TRUE(port.Calls.empty());
  port.SetHorzZoom(2.0);
  // One real change costs two hook calls, ZoomChanged and UpdateGeometry. The total of 4 further
  // down therefore means that only one of the two settings below the limit counted as a change.
  EXPECT_EQ(port.Calls.size(), 2u);
  // Below the lower limit twice: the second is the stored value again.
  port.SetVertZoom(0.0);
  port.SetVertZoom(-1.0);
  EXPECT_FLOAT_EQ(port.VertZoom(), 0.05f);
  EXPECT_EQ(port.Calls.size(), 4u);
}

TEST(ViewPort, ZoomingOutStopsAboveZero) {
  TViewPort port;
  // Vertically 11 steps of 1 lead from 12 to 1, and the twelfth would reach 0, so the remaining
  // steps all run against the limit.
  for (int i = 0; i < 500; ++i) {
    port.ZoomOutX();
    port.ZoomOutY();
  }
  EXPECT_FLOAT_EQ(port.HorzZoom(), 0.05f);
  EXPECT_FLOAT_EQ(port.VertZoom(), 0.05f);
}

TEST(ViewPort, HeldZoomInStopsAtTheLimit) {
  TViewPort port;
  port.show();
  TTimerButton* in = port.HorzScrollBar()->ZoomInButton();
  uint32_t now = 1000;
  // A clock under the test's control replaces real time: it moves on by 500 ms after the press and
  // then stands still while the repeat ticks are called directly.
  in->TickCount = [&] { return now; };
  QTest::mousePress(in, Qt::LeftButton);
  now += 500;
  // A minute of repeats at 16 ms.
  for (int i = 0; i < 3750; ++i) in->RepeatTimerTick();
  QTest::mouseRelease(in, Qt::LeftButton);
  EXPECT_FLOAT_EQ(port.HorzZoom(), kMaxViewPortZoomX);
}

TEST(ViewPort, ScrollReportsStoreThePositionFirst) {
  TCountingPort port;
  int horz = 0;
  port.OnHorzScroll = [&](QObject* sender) {
    EXPECT_EQ(sender, &port);
    ++horz;
  };
  QScrollBar* sb = port.HorzScrollBar()->ScrollBar();
  // The bar needs a range before a page step can move it; with 0 to 100 the page step of 10 lands
  // on 10.
  sb->setRange(0, 100);
  sb->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_EQ(port.Calls.size(), 1u);
  EXPECT_EQ(port.Calls[0], "HorzScrolled " + std::to_string(scPageDown) + " 10 10");
  EXPECT_EQ(horz, 1);
  EXPECT_EQ(port.HorzScrollBar()->Position(), 10);
  // Setting the position from code moves the bar but is not reported as a scroll, so the event
  // count stays 1.
  port.HorzScrollBar()->SetPosition(42);
  EXPECT_EQ(sb->value(), 42);
  EXPECT_EQ(port.HorzScrollBar()->Position(), 42);
  EXPECT_EQ(horz, 1);
}

TEST(ViewPortScrollBar, NarrowBarKeepsItsButtons) {
  TViewPortScrollBar bar;
  bar.show();
  bar.SetKind(sbHorizontal);
  bar.resize(30, 18);
  EXPECT_EQ(bar.ZoomInButton()->size(), QSize(18, 18));
  // Two 18 wide buttons need 36, more than the 30 available. The zoom-out button stays at the far
  // end, 30 - 18 = 12, overlapping the other, and the bar between them is hidden. At 100 there is
  // room again: 100 - 36 = 64.
  EXPECT_EQ(bar.ZoomOutButton()->geometry(), QRect(12, 0, 18, 18));
  EXPECT_FALSE(bar.ScrollBar()->isVisibleTo(&bar));
  bar.SetKind(sbVertical);
  bar.resize(18, 100);
  EXPECT_EQ(bar.ScrollBar()->geometry(), QRect(0, 0, 18, 64));
  EXPECT_EQ(bar.ScrollBar()->orientation(), Qt::Vertical);
}

TEST(XSScrollBox, ReportsEachDirectionAfterTheContentMoved) {
  TXSScrollBox box;
  box.resize(100, 100);
  auto* content = new QWidget;
  content->resize(400, 400);
  // The scroll box takes ownership of the content here, so the test does not delete it.
  box.setWidget(content);
  box.show();
  int h = 0, v = 0;
  box.OnScrollH = [&](QObject* sender) {
    EXPECT_EQ(sender, &box);
    EXPECT_LT(content->x(), 0);
    ++h;
  };
  box.OnScrollV = [&](QObject*) { ++v; };
  box.horizontalScrollBar()->setValue(50);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(v, 0);
  box.verticalScrollBar()->setValue(30);
  EXPECT_EQ(v, 1);
}

}  // namespace
