/*
 * Tests the numbers behind a fader or knob, a bar meter and a VU meter, without painting. For the
 * fader, range, step and kind are set first, then SetPosition or a drag moves the value, and the
 * geometry calls turn it into thumb, line and dot coordinates. The meters take levels in, apply
 * decay on a tick or on the next input, and give back the value to show. NaN, infinities and empty
 * ranges must still end in a usable value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/FaderModel.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(FaderModel, PositionRuleClampsThenQuantises) {
  // With step 5, 47.6 is 9.52 steps, which rounds to 10 and gives 50. Ties go to the even number:
  // 47.5 becomes 48, but 46.5 becomes 46. NaN lands on the minimum.
  struct {
    double Min, Max, Step, Value, Expected;
  } cases[] = {
      {0, 100, 1, 150, 100},   {0, 100, 1, -3, 0},     {0, 100, 5, 47.6, 50},  {0, 100, 1, 47.5, 48},
      {0, 100, 1, 46.5, 46},   {0, 127, 1, 99.6, 100}, {0, 100, 0, 47.6, 47.6},  // step 0: unquantised
      {0, 100, 0, 150, 100},   {0, 100, 1, kNaN, 0},   {0, 100, 1, kInf, 100}, {0, 100, 1, -kInf, 0},
      {10, 10, 1, 50, 10},
  };
  for (auto c : cases) {
    TFaderModel f;
    f.MinValue = c.Min;
    f.MaxValue = c.Max;
    f.SetStepSize(c.Step);
    // Set last, because the position is clamped and rounded against the range and step in force.
    f.SetPosition(c.Value);
    EXPECT_DOUBLE_EQ(f.Position(), c.Expected) << c.Value << " step " << c.Step;
  }
}

TEST(FaderModel, StepChangeRequantisesAndBadSettingsStayUsable) {
  TFaderModel f;
  f.SetStepSize(0);
  f.SetPosition(47.6);
  // The stored 47.6 is rounded again by the step change itself, with no new SetPosition.
  f.SetStepSize(5);
  EXPECT_DOUBLE_EQ(f.Position(), 50);
  f.SetStepSize(kNaN);
  EXPECT_EQ(f.StepSize(), 0);
  // The scale is held within 0 to 0.5, and NaN becomes 0.
  struct {
    float In, Stored;
  } scales[] = {{0.7f, 0.5f}, {-0.1f, 0.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.0f}};
  for (auto c : scales) {
    f.SetFaderLineScale(c.In);
    EXPECT_FLOAT_EQ(f.FaderLineScale(), c.Stored) << c.In;
  }
  f.SetThumbFactor(0);
  f.SetKnobTickCount(0);
  EXPECT_EQ(f.ThumbFactor(), 1);
  EXPECT_EQ(f.KnobTickCount(), 1);
  f.Style = fdsDefault;
  // The factor divides the height, so 0 has to be raised to 1: 160 / 1 + 2 = 162.
  EXPECT_EQ(f.ThumbRect(26, 160).Bottom - f.ThumbRect(26, 160).Top, 162);
  EXPECT_EQ(f.KnobTickLines(40, 40).size(), 1u);
}

TEST(FaderModel, EmptyRangeSitsAtTheStartAndNeverDrags) {
  TFaderModel f;
  // Maximum minus minimum is 0 here, so the percentage cannot come from a plain division; 0 is
  // expected instead.
  f.MinValue = f.MaxValue = 20;
  f.SetPosition(20);
  EXPECT_EQ(f.Percent(), 0);
  EXPECT_NEAR(f.KnobAngle(), -150, 1e-9);
  // Vertical: the thumb at the bottom of the track.
  const TFaderTrack t = f.Track(26, 160);
  EXPECT_EQ(f.ThumbRect(26, 160).Top, static_cast<int>(std::lround(t.End)));
  f.Kind = fkHorzFader;
  EXPECT_EQ(f.ThumbRect(160, 26).Left, static_cast<int>(std::lround(f.Track(160, 26).Start)));
  // A control with no pixels to travel does not drag.
  f.MaxValue = 100;
  f.SetPosition(40);
  EXPECT_FALSE(f.FaderDrag(0, 0, 0, 0, 0));
  f.Style = fdsOwner;
  EXPECT_FALSE(f.FaderDrag(10, 10, 0, 100, 100));
  EXPECT_EQ(f.Position(), 40);
}

TEST(FaderModel, TrackAndThumbGeometry) {
  TFaderModel f;  // bitmap style, vertical
  f.SetPosition(50);
  const TFaderTrack t = f.Track(26, 160);
  EXPECT_FLOAT_EQ(t.End, 160 * 86.0f / 100);
  EXPECT_FLOAT_EQ(t.Start, 160 * 3.2345f / 100);
  // nearbyint rounds a half to even, unlike the lround used for the empty range, so the two are
  // not interchangeable at exact halves.
  const int top = static_cast<int>(std::nearbyint(50 * t.Range() / 100 + t.Start));
  EXPECT_EQ(f.ThumbRect(26, 160), (TFaderRect{0, top, 26, top + 26}));
  f.Style = fdsDefault;
  f.SetPosition(100);
  // Top of the track; the thumb as high as the height over the factor plus 2.
  EXPECT_EQ(f.ThumbRect(40, 150), (TFaderRect{1, 0, 39, 12}));
  EXPECT_EQ(f.LineRect(40, 150), (TFaderRect{10, 0, 30, 150}));
  f.Kind = fkHorzFader;
  // Horizontally the extra 2 pixels are absent: the thumb is 10 wide, so the track ends at 150 -
  // 10 = 140.
  EXPECT_EQ(f.Track(150, 40).End, 140);
  EXPECT_EQ(f.ThumbRect(150, 40), (TFaderRect{140, 1, 150, 39}));
  EXPECT_EQ(f.LineRect(150, 40), (TFaderRect{0, 10, 150, 30}));
}

TEST(FaderModel, KnobDragsMoveAtLeastOneStep) {
  // One pixel is worth 100 / 255, about 0.39, which rounding to step 1 would throw away, so a slow
  // drag would never move. The step adds to the travel: 3 pixels reach 52, and one pixel at step 2
  // reaches 54. Unquantised, 51 pixels give 51 * 100 / 255 = 20.
  struct {
    double Step, Start;
    int Pixels;  // positive: up
    double Expected;
  } cases[] = {
      {1, 50, 1, 51}, {1, 50, 3, 52}, {2, 50, 1, 54}, {1, 50, -1, 49}, {1, 100, 5, 100},
      {0, 50, 51, 70},  // unquantised: 1/255 of the range a pixel
  };
  for (auto c : cases) {
    TFaderModel f;
    f.Kind = fkKnob;
    f.SetStepSize(c.Step);
    f.SetPosition(c.Start);
    // Screen y grows downwards, so a smaller second y is an upward drag and raises the value.
    f.KnobDrag(100, 100 - c.Pixels);
    EXPECT_NEAR(f.Position(), c.Expected, 1e-9) << c.Step << " " << c.Pixels;
  }
}

TEST(FaderModel, KnobDotSpansThreeHundredDegrees) {
  // The angle is 3 * position - 150. The dot circles (20, 20) at radius 16: at 150 degrees it is 8
  // to the right and 13.86 down, giving (28, 34).
  struct {
    double Position;
    double Angle;
    TFaderPoint Dot;
  } cases[] = {{0, -150, {12, 34}}, {50, 0, {20, 4}}, {100, 150, {28, 34}}};
  for (auto c : cases) {
    TFaderModel f;
    f.SetPosition(c.Position);
    EXPECT_NEAR(f.KnobAngle(), c.Angle, 1e-9);
    EXPECT_EQ(f.KnobDot(40, 40), c.Dot) << c.Position;
  }
}

TEST(FaderModel, FaderDragFollowsTheGrabbedPoint) {
  TFaderModel f;
  f.Style = fdsDefault;  // vertical 20 x 115: track 0..108
  f.SetPosition(0);
  const TFaderTrack t = f.Track(20, 115);
  ASSERT_EQ(t.End, 108);
  // The third argument is subtracted from the pointer coordinate along the track. Here it is 0,
  // and y = 54 is half of 108, so the position is 50.
  EXPECT_TRUE(f.FaderDrag(5, 54, 0, 20, 115));
  EXPECT_DOUBLE_EQ(f.Position(), 50);
  EXPECT_TRUE(f.FaderDrag(5, -30, 0, 20, 115));
  EXPECT_DOUBLE_EQ(f.Position(), 100);
  f.Kind = fkHorzFader;
  // 2 - 30 = -28 lies before the start of the track and is clamped to 0.
  EXPECT_TRUE(f.FaderDrag(2, 5, 30, 115, 20));
  EXPECT_DOUBLE_EQ(f.Position(), 0);
}

TEST(FaderModel, ClickBesideTheThumbStepsOnlyLeftOrRight) {
  TFaderModel f;
  f.Style = fdsDefault;
  f.SetPosition(50);
  const TFaderRect r = f.ThumbRect(40, 150);  // 1..39 wide
  EXPECT_EQ(f.ClickStep(0, 75, 40, 150), -1);
  // The right edge is exclusive, so x = 39 is already beside the thumb.
  EXPECT_EQ(f.ClickStep(39, 75, 40, 150), 1);
  EXPECT_EQ(f.ClickStep(20, r.Top - 10, 40, 150), 0) << "above the thumb";
  EXPECT_EQ(f.ClickStep(20, r.Bottom + 10, 40, 150), 0) << "below the thumb";
  EXPECT_EQ(f.ClickStep(-1, 75, 40, 150), 0) << "outside";
}

TEST(FaderModel, HotColorBlendsByThePositionAndRange) {
  // Red sits in the low byte. Half way, 127.5 rounds to 0x80. hrMid is dark in the middle and
  // bright at the ends; hrMidFlip is the reverse.
  struct {
    THotPosRange Range;
    double Position;
    TColor Expected;
  } cases[] = {
      {hrMinMax, 0, 0x000000},   {hrMinMax, 100, 0x0000FF}, {hrMinMax, 50, 0x000080},
      {hrMaxMin, 100, 0x000000}, {hrMid, 50, 0x000000},     {hrMid, 0, 0x0000FF},
      {hrMidFlip, 50, 0x0000FF}, {hrMidFlip, 100, 0x000000},
  };
  for (auto c : cases) {
    TFaderModel f;
    f.HotPosStyle = hsHotGlow;
    f.HotPosRange = c.Range;
    f.SetPosition(c.Position);
    EXPECT_EQ(f.HotColor(0x123456), c.Expected) << int(c.Range) << " " << c.Position;
  }
  TFaderModel plain;
  // By default the given colour passes through unchanged.
  EXPECT_EQ(plain.HotColor(0x123456), 0x123456u);
}

TEST(BarMeterModel, IntervalTickFalloffAndOverflow) {
  TBarMeterModel m;
  EXPECT_FALSE(m.SetTimerInterval(10));
  EXPECT_FALSE(m.SetTimerInterval(20));
  EXPECT_EQ(m.TimerInterval(), 20u);
  bool over = false;
  m.AddLevel(0.5f, 0.25f);
  m.AddLevel(0.7f, 0.25f);
  ASSERT_TRUE(m.Tick(over));
  // Levels added between ticks are averaged: (0.5 + 0.7) / 2 = 0.6, shown at once without a
  // gradual rise.
  EXPECT_FLOAT_EQ(m.Shown1(), 0.6f);
  EXPECT_FALSE(over);
  // No values: falls to 15.75/16 of itself per tick.
  ASSERT_TRUE(m.Tick(over));
  EXPECT_NEAR(m.Shown1(), 0.6 * 15.75 / 16, 1e-6);
  EXPECT_NEAR(m.Shown2(), 0.25 * 15.75 / 16, 1e-6);
  // Without falloff the bars keep still and nothing is drawn.
  m.Falloff = false;
  const float kept = m.Shown1();
  EXPECT_FALSE(m.Tick(over));
  EXPECT_EQ(m.Shown1(), kept);
  // Above full scale: the event at every tick.
  for (int i = 0; i < 3; ++i) {
    m.AddLevel(1.2f, 0.1f);
    ASSERT_TRUE(m.Tick(over));
    EXPECT_TRUE(over) << i;
  }
  // A value that is not a number counts as full scale.
  m.AddLevel(std::nanf(""), -std::numeric_limits<float>::infinity());
  ASSERT_TRUE(m.Tick(over));
  EXPECT_EQ(m.Shown1(), 1.0f);
  EXPECT_EQ(m.Shown2(), 1.0f);
  // The flag was still true from the loop, so Tick has to clear it. Full scale itself does not
  // count as overflow.
  EXPECT_FALSE(over);
}

TEST(BarMeterModel, BarRunsAndLeds) {
  // 161 high: 160 rows of scale, the red quarter above row 40.
  std::vector<TMeterRun> half = {{0, 80, 0}, {80, 161, 0x00FF00}};
  // Half scale lights the lower part from row 160 * (1 - 0.5) = 80 down, which stays below the red
  // quarter and gives a single run.
  EXPECT_EQ(VerticalBarRuns(161, 0.5f), half);
  std::vector<TMeterRun> full = {{0, 40, 0x0000FF}, {40, 161, 0x00FF00}};
  EXPECT_EQ(VerticalBarRuns(161, 1.0f), full);
  EXPECT_EQ(VerticalBarRuns(161, 1.5f), full);
  EXPECT_TRUE(VerticalBarRuns(0, 1.0f).empty());
  // LEDs: every segment at full scale and above, none at 0.
  const size_t all = VerticalLedRuns(161, 1.0f).size();
  EXPECT_EQ(all, 23u);
  EXPECT_EQ(VerticalLedRuns(161, 1.3f).size(), all);
  EXPECT_TRUE(VerticalLedRuns(161, 0.0f).empty());
  // Half of 23 segments is 11.5, and 12 are lit.
  EXPECT_EQ(VerticalLedRuns(161, 0.5f).size(), 12u);
}

TEST(VUMeterModel, HoldAndSlowDecay) {
  TVUMeterModel m;
  m.Input(-16000);
  EXPECT_EQ(m.HeldPeak(), 16000);
  EXPECT_EQ(m.InputValue(), 16000);
  m.Input(0);
  EXPECT_DOUBLE_EQ(m.HeldPeak(), 16000 * 0.999);
  int n = 1;
  // 16000 * 0.999^n drops under a millionth after roughly 23,500 inputs; the cap ends the loop if
  // the peak never reaches 0.
  while (m.HeldPeak() > 0 && n < 100000) {
    m.Input(0);
    ++n;
  }
  EXPECT_EQ(m.HeldPeak(), 0);
  EXPECT_GT(n, 20000) << "falls slowly, to 0 below a millionth";
  m.Input(kNaN);
  EXPECT_EQ(m.HeldPeak(), kVUFullScale);
  EXPECT_EQ(m.LitLength(140), 140);
  m.Recalculate(140, true, TVUMeterModel::itInteger);
  // The colour changes at three quarters of 140 with true, and at one quarter, 35, with false.
  EXPECT_EQ(m.ColorThreshold(), 105);
  m.Recalculate(140, false, TVUMeterModel::itInteger);
  EXPECT_EQ(m.ColorThreshold(), 35);
}
