// Zoom limits and the scroll-bar layout of the scrolling view port.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/ViewPortModel.h"

namespace {

// Both axes share the lower limit of 0.05 but differ at the top, 64 for X and 256 for Y, so 100 is
// cut only in X. The second argument is the fallback for values that are not finite: infinity
// gives 7 and not the upper limit, while the finite 1e9 is limited.
TEST(ViewPortZoom, ClampKeepsZoomsInsideTheLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double In;
    float X, Y;
  } cases[] = {
      {1.0, 1.0f, 1.0f},       {0.05, 0.05f, 0.05f},   {0.01, 0.05f, 0.05f}, {0.0, 0.05f, 0.05f},
      {-3.0, 0.05f, 0.05f},    {100.0, 64.0f, 100.0f}, {1e9, 64.0f, 256.0f}, {nan, 7.0f, 7.0f},
      {inf, 7.0f, 7.0f},       {-inf, 7.0f, 7.0f},
  };
  for (const TCase& c : cases) {
    EXPECT_FLOAT_EQ(ClampViewPortZoomX(c.In, 7.0f), c.X) << c.In;
    EXPECT_FLOAT_EQ(ClampViewPortZoomY(c.In, 7.0f), c.Y) << c.In;
  }
}

TEST(ViewPortZoom, HeldZoomButtonsStopAtTheLimits) {
  // A second of repeats at 16 ms is about 60 steps; a minute is thousands.
  float in = 1.0f, out = 1.0f;
  // Each result feeds the next step, as with a held button, so this also shows that the zoom stays
  // put once it reaches a limit.
  for (int i = 0; i < 5000; ++i) {
    in = ClampViewPortZoomX(ZoomInFactor(in));
    out = ClampViewPortZoomX(ZoomOutFactor(out));
  }
  EXPECT_FLOAT_EQ(in, kMaxViewPortZoomX);
  EXPECT_FLOAT_EQ(out, kMinViewPortZoom);
  EXPECT_GT(out, 0.0f);
}

TEST(ViewPortBarLayout, ScrollBarTakesWhatTheButtonsLeave) {
  struct TCase {
    bool Horizontal;
    int W, H;
    // Bar length minus two square buttons as wide as the bar is thick: 200 - 2 * 18 = 164. It may
    // be negative, 30 - 36 = -6. The scroll rectangle then has width 0, but the buttons are still
    // placed from -6, which keeps them flush with the far end: 12 + 18 = 30.
    int Length;
    TBarPartRect Scroll, In, Out;
  } cases[] = {
      {true, 200, 18, 164, {0, 0, 164, 18}, {164, 0, 18, 18}, {182, 0, 18, 18}},
      {false, 18, 100, 64, {0, 0, 18, 64}, {0, 64, 18, 18}, {0, 82, 18, 18}},
      // Narrower than two buttons: no scroll bar left, the buttons keep their size.
      {true, 30, 18, -6, {0, 0, 0, 18}, {-6, 0, 18, 18}, {12, 0, 18, 18}},
      {false, 18, 36, 0, {0, 0, 18, 0}, {0, 0, 18, 18}, {0, 18, 18, 18}},
  };
  for (const TCase& c : cases) {
    const TViewPortBarLayout l = LayoutViewPortBar(c.Horizontal, c.W, c.H);
    EXPECT_EQ(l.ScrollLength, c.Length) << c.W << "x" << c.H;
    EXPECT_EQ(l.Scroll, c.Scroll) << c.W << "x" << c.H;
    EXPECT_EQ(l.ZoomIn, c.In) << c.W << "x" << c.H;
    EXPECT_EQ(l.ZoomOut, c.Out) << c.W << "x" << c.H;
  }
}

TEST(ViewPortBarLayout, BottomBarSpansTheWidthAndThePanelTakesTheRest) {
  const TViewPortLayout l = LayoutViewPort(150, 150, 18, 0);
  EXPECT_EQ(l.HorzBar, (TBarPartRect{0, 132, 150, 18}));
  EXPECT_EQ(l.VertBar, (TBarPartRect{132, 0, 18, 132}));
  EXPECT_EQ(l.Panel, (TBarPartRect{0, 0, 132, 132}));
  // The last argument is a border on all sides: the bottom bar starts at 100 - 2 - 18 = 80 and is
  // 150 - 4 = 146 wide.
  const TViewPortLayout b = LayoutViewPort(150, 100, 18, 2);
  EXPECT_EQ(b.HorzBar, (TBarPartRect{2, 80, 146, 18}));
  EXPECT_EQ(b.VertBar, (TBarPartRect{130, 2, 18, 78}));
  EXPECT_EQ(b.Panel, (TBarPartRect{2, 2, 128, 78}));
  const TViewPortLayout tiny = LayoutViewPort(10, 5, 18, 0);
  // The panel size stops at zero when the bars need more room than there is, unlike ScrollLength
  // above.
  EXPECT_EQ(tiny.Panel, (TBarPartRect{0, 0, 0, 0}));
}

}  // namespace
