// Bar view geometry: tick and x, clamping, grid lines, ruler loop drags.
#include <gtest/gtest.h>

#include "views/BarGeometry.h"

TEST(BarGeometry, TickToXRoundsAndClips) {
  TBarGeometry g;
  g.Width = 400;
  g.ViewStart = 480;
  g.ZoomX = 0.5;
  g.Recompute();
  EXPECT_EQ(g.TickToX(480), 0);
  EXPECT_EQ(g.ViewEnd, 1280);
}
