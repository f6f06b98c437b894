#include "plugin/VstWindowLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(VstWindowLayout, SizesFollowTheEditor) {
  struct TCase {
    int W, H;
    int WindowW, WindowH, Left, Top;
  };
  const int bar = 46;
  const TCase cases[] = {
      {300, 200, 378, bar + 240, 39, bar + 20},     // narrow: minimum width, centred
      {600, 400, 620, bar + 440, 10, bar + 20},     // wide: 20 more than the editor
      {2000, 300, 1900, bar + 340, 0, bar + 20},    // wider than the screen
      {500, 1200, 520, 1080, 10, bar},              // higher than the screen
      {-1, -1, 378, bar + 160, 189, bar + 20},      // no rectangle: 120 high
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.W);
    const TVstWindowLayout l = LayoutVstWindow(c.W, c.H, bar, 1920, 1080);
    EXPECT_EQ(l.WindowWidth, c.WindowW);
    EXPECT_EQ(l.WindowHeight, c.WindowH);
    EXPECT_EQ(l.PanelLeft, c.Left);
    EXPECT_EQ(l.PanelTop, c.Top);
  }
}

TEST(VstWindowLayout, ProgramStepsWrap) {
  EXPECT_EQ(StepProgram(4, 5, +1), 0);
  EXPECT_EQ(StepProgram(0, 5, -1), 4);
  EXPECT_EQ(StepProgram(2, 5, +1), 3);
  EXPECT_EQ(StepProgram(0, 0, +1), -1);
}

}  // namespace
