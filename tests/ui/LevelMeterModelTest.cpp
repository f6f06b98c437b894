/*
 * Tests a stereo level meter: smoothing of levels, peak hold, texts, and the layout of its bars.
 * Pairs collect through AddLevels until Tick folds them into the shown levels and peaks, so a test
 * feeds first, ticks, then reads. Levels are in tenths, with 960 as the zero mark. The last test
 * needs no model and checks the layout functions alone.
 */
#include <gtest/gtest.h>

#include "ui/LevelMeterModel.h"

namespace {
// A model showing `level` on both sides (a long steady signal).
TLevelMeterModel SteadyAt(float level) {
  TLevelMeterModel m;
  // A rise closes an eighth of the gap per tick, so after 400 ticks the remainder, 0.875^400 of
  // the level, is negligible.
  for (int i = 0; i < 400; ++i) {
    m.AddLevels(level, level);
    m.Tick();
  }
  return m;
}
}  // namespace

TEST(LevelMeterModel, SilenceFallsByTheSameFactorEveryTick) {
  // The factor is (0.75 + w) / (1 + w) with w = 300 / interval: 15 at 20, 7.5 at 40 and 3 at 100.
  // Longer intervals therefore fall further per tick.
  struct {
    uint32_t Interval;
    double Factor;
  } cases[] = {{20, (0.75 + 15) / 16}, {40, (0.75 + 7.5) / 8.5}, {100, (0.75 + 3) / 4}};
  for (auto c : cases) {
    TLevelMeterModel m = SteadyAt(900);
    ASSERT_NEAR(m.ShownLeft(), 900, 0.01);
    m.SetTimerInterval(c.Interval);
    ASSERT_EQ(m.TimerInterval(), c.Interval);
    double expected = m.ShownLeft();
    for (int i = 0; i < 5; ++i) {
      m.Tick();
      expected *= c.Factor;
      EXPECT_NEAR(m.ShownLeft(), expected, 0.01) << c.Interval;
      EXPECT_NEAR(m.ShownRight(), expected, 0.01) << c.Interval;
    }
  }
  EXPECT_NEAR((0.75 + 15) / 16, 0.984, 0.001);
}

TEST(LevelMeterModel, ARiseMovesAnEighthOfTheWay) {
  TLevelMeterModel m;
  double shown = 0;
  for (int i = 0; i < 4; ++i) {
    m.AddLevels(960, 800);
    m.AddLevels(960, 800);
    m.Tick();
    // From 0 towards 960 the first tick shows 120, the second 120 + 840 / 8 = 225.
    shown += (960 - shown) / 8;
    EXPECT_NEAR(m.ShownLeft(), shown, 0.01);
  }
  EXPECT_NEAR(m.ShownLeft(), 960 * (1 - 0.875 * 0.875 * 0.875 * 0.875), 0.01);
  EXPECT_NEAR(m.ShownRight(), 800 * (1 - 0.875 * 0.875 * 0.875 * 0.875), 0.01);
}

TEST(LevelMeterModel, PeakHoldsAndFallsBack) {
  TLevelMeterModel m;
  m.AddLevels(100, 100);
  m.AddLevels(980, 100);  // one loud pair among quiet ones
  m.Tick();
  // The peak takes the loudest pending value, not the mean of 540. In tenths above the zero mark
  // it reads 980 - 960 = 20.
  EXPECT_FLOAT_EQ(m.PeakLeft(), 980);
  EXPECT_FLOAT_EQ(m.PeakRight(), 100);
  EXPECT_EQ(m.PeakLeftTenths(), 20);
  double peak = 980;
  for (int i = 0; i < 3; ++i) {
    m.Tick();
    // With no new pair the peak loses a sixteenth per tick: 980 becomes 918.75.
    peak *= 15.0 / 16.0;
    EXPECT_NEAR(m.PeakLeft(), peak, 0.01);
  }
  // A louder pair takes over at once.
  m.AddLevels(990, 0);
  m.Tick();
  EXPECT_FLOAT_EQ(m.PeakLeft(), 990);
}

TEST(LevelMeterModel, IntervalBelowTwentyOrUnchangedIsIgnored) {
  TLevelMeterModel m;
  EXPECT_FALSE(m.SetTimerInterval(10));
  EXPECT_EQ(m.TimerInterval(), 20u);
  EXPECT_FALSE(m.SetTimerInterval(20));
  EXPECT_TRUE(m.SetTimerInterval(40));
  // A refused interval leaves the earlier 40 in force.
  EXPECT_FALSE(m.SetTimerInterval(19));
  EXPECT_EQ(m.TimerInterval(), 40u);
}

TEST(LevelMeterModel, PendingPairsAreAllAveraged) {
  TLevelMeterModel m = SteadyAt(500);
  // Many pairs before one tick (a hidden parent): their mean counts, not the last.
  for (int i = 0; i < 100; ++i) m.AddLevels(i < 50 ? 300 : 400, 500);
  EXPECT_EQ(m.PendingCount(), 100u);
  m.Tick();
  EXPECT_EQ(m.PendingCount(), 0u);
  // The mean of 300 and 400 is 350. Being below the shown 500, it enters with weight 1 against 15,
  // giving 490.625, a slower move than the eighth used for a rise.
  EXPECT_NEAR(m.ShownLeft(), (350 + 500 * 15.0) / 16, 0.01);
  EXPECT_NEAR(m.ShownRight(), 500, 0.01);
}

TEST(LevelMeterModel, TextsOnlyTheRightPeakCarriesAPlus) {
  // The decimal separator is a comma. Zero also gets the plus, while a negative value keeps just
  // its minus: 955 - 960 = -5 tenths, "-0,5".
  struct {
    float Level;
    const char *PeakLeft, *PeakRight, *LevelRight;
  } cases[] = {{960, "0,0", "+0,0", "0,0"}, {970, "1,0", "+1,0", "1,0"}, {955, "-0,5", "-0,5", "-0,5"}};
  for (auto c : cases) {
    TLevelMeterModel m;
    for (int i = 0; i < 400; ++i) {
      m.AddLevels(c.Level, c.Level);
      m.Tick();
    }
    EXPECT_EQ(m.PeakLeftText(), c.PeakLeft);
    EXPECT_EQ(m.PeakRightText(), c.PeakRight);
    EXPECT_EQ(m.LevelRightText(), c.LevelRight);
  }
}

TEST(LevelMeterModel, BarFillsAndGeometry) {
  // 450 wide, bar from 20: A = 384, threshold 285.
  struct {
    TLevelBar Bar;
    int32_t V;
    TMeterSpan Low, High;
  } cases[] = {
      {lbLeftLevel, 0, {20, 305, 0x06E0AA}, {305, 371, 0x15F0F0}},
      {lbLeftLevel, -963, {20, 21, 0x06E0AA}, {21, 21, 0x15F0F0}},
      {lbRightLevel, -300, {20, 262, 0x06E0AA}, {262, 262, 0x15F0F0}},
      {lbLeftPeak, 90, {20, 305, 0x03B077}, {305, 404, 0x05C0AA}},
  };
  for (auto c : cases) {
    TMeterBarFill f = MeterBarFill(c.Bar, 450, 20, c.V);
    EXPECT_EQ(f.Low, c.Low) << c.V;
    EXPECT_EQ(f.High, c.High) << c.V;
  }
  // An even side is raised to the next odd number; an odd one is kept.
  EXPECT_EQ(MeterOddSide(62), 63);
  EXPECT_EQ(MeterOddSide(63), 63);
  EXPECT_EQ(MeterBarRect(lbLeftPeak, 450, 63), (TFieldRect{20, 6, 400, 8}));
  EXPECT_EQ(MeterBarRect(lbLeftLevel, 450, 63), (TFieldRect{20, 15, 400, 12}));
  EXPECT_EQ(MeterBarRect(lbRightLevel, 450, 63), (TFieldRect{20, 36, 400, 12}));
  EXPECT_EQ(MeterBarRect(lbRightPeak, 450, 63), (TFieldRect{20, 49, 400, 9}));
  TMeterScale s = MeterScaleOf(450);
  // The scale marks run leftwards at a spacing of 33 pixels.
  EXPECT_EQ(s.X0, 403);
  EXPECT_EQ(s.X1, 370);
  EXPECT_EQ(s.X2, 337);
  EXPECT_EQ(MeterTextPoint(mtPeakRight, 450, 63, 8), (TMeterPoint{414, 63 - 16 - 1}));
  EXPECT_EQ(MeterTextPoint(mtLeftLabel, 450, 63, 8), (TMeterPoint{6, 15 - 6}));
}
