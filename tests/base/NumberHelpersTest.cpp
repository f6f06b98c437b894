/*
 * Holds the numeric helpers to exact results at their edges: halves, zero, NaN, overflow, empty
 * ranges and swapped bounds. Exact comparison is used where the result is a chosen constant or
 * representable, and a tolerance where logarithms or powers are involved. The tests are
 * independent of each other; only the random one sets a seed first, so that its draws repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "base/NumberHelpers.h"

TEST(NumberHelpers, RoundingHalvesToEvenAndTruncation) {
  struct {
    double In;
    int32_t Out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.4999, 1}, {-0.6, -1}};
  for (auto c : cases) EXPECT_EQ(RoundToInt(c.In), c.Out) << c.In;
  // Too large a value stops at the largest int32, and NaN becomes 0.
  EXPECT_EQ(RoundToInt(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt(std::nan("")), 0);
  EXPECT_EQ(TruncToInt(-0.3), 0);
  EXPECT_EQ(TruncHalf(3.0), 3);
  EXPECT_EQ(TruncToIntB(-7.9), -7);
  EXPECT_EQ(FracDouble(3.0), 0.0);
  // The fraction keeps the sign of its number.
  EXPECT_EQ(FracDouble(-2.25), -0.25);
  EXPECT_EQ(RoundToMultiple(25, 10), 20);  // 2.5 rounds to 2
  EXPECT_EQ(RoundToMultiple(35, 10), 40);
  // A step of 0 gives 0 and no division.
  EXPECT_EQ(RoundToMultiple(35, 0), 0);
}

TEST(NumberHelpers, Powers) {
  EXPECT_EQ(PowerDouble(2, 3), 8);
  EXPECT_EQ(PowerDouble(0, 2), 0);
  EXPECT_EQ(PowerDouble(0, 0), 1);
  EXPECT_EQ(PowerDouble(2, -2), 0.25);
  EXPECT_NEAR(PowerDouble(2, 0.5), std::sqrt(2.0), 1e-12);
  EXPECT_EQ(IntPowerDouble(3, 5), 243);
  EXPECT_NEAR(LogNDouble(10, 1000), 3, 1e-12);
  EXPECT_NEAR(Log10Double(100), 2, 1e-12);
}

TEST(NumberHelpers, PitchAndTimecents) {
  EXPECT_NEAR(NoteToFreq(69), 440, 0.0001);
  EXPECT_NEAR(NoteToFreqSingle(69), 440, 0.001);
  EXPECT_NEAR(FreqToNote(440), 69, 0.0001);
  EXPECT_NEAR(FreqToNoteSingle(880), 81, 0.001);
  EXPECT_FLOAT_EQ(AbsCentsToHz(0), 8.176f);
  EXPECT_NEAR(HzToAbsCents(8.176f * 2), 1200, 0.01);
  // Note 81 is 880 Hz, twice the 440 given.
  EXPECT_NEAR(NoteRatioForFreq(440, 81, 1), 2.0, 1e-4);
  // Zero has no logarithm, so zero and negative times share one fixed lowest value.
  EXPECT_EQ(MsToTimecents(0), -13160);
  EXPECT_EQ(SecToTimecents(-1), -13160);
  EXPECT_FLOAT_EQ(TimecentsToMs(0), 1000);
  // 0 timecents is one second and 1200 are a doubling, so 2000 ms gives 1200.
  EXPECT_EQ(RoundMsToTimecents(2000), 1200);
  EXPECT_EQ(RoundTimecentsToMs(1200), 2000);
}

TEST(NumberHelpers, LevelsAndFader) {
  // 0.0005 would be about -66 dB; the scale ends at -60.
  EXPECT_EQ(AmpToDbSingle(0.0005f), -60);
  EXPECT_NEAR(AmpToDbSingle(0.5f), -6.0206, 1e-3);
  EXPECT_NEAR(DbToAmp(-6.0206f), 0.5, 1e-4);
  EXPECT_NEAR(CentibelToAmp(-200), 0.1, 1e-6);
  EXPECT_EQ(FaderToGain(0), 0);
  EXPECT_NEAR(FaderToGain(1), 1, 1e-6);
  EXPECT_NEAR(FaderToGain(-1), -1, 1e-6);
  // The fader spans 60 dB, so its middle lies 30 dB below full level. The way back returns
  // thousandths: 0.75 is -15 dB and gives 750.
  EXPECT_NEAR(FaderToGain(0.5), std::pow(10.0, -30.0 / 20), 1e-6);
  EXPECT_EQ(GainToFader(1), 1000);
  EXPECT_EQ(GainToFader(-1), -1000);
  EXPECT_EQ(GainToFader(0.0005), 0);
  EXPECT_EQ(GainToFader(FaderToGain(0.75)), 750);
}

TEST(NumberHelpers, ClampSignDenormalMap) {
  int16_t s = -40;
  ClampSmallInt(s, -10, 10);
  EXPECT_EQ(s, -10);
  double d = 7.5;
  ClampDouble(d, 0, 1);
  EXPECT_EQ(d, 1);
  // Zero counts as negative here.
  EXPECT_EQ(SignSmallInt(0), -1);
  EXPECT_EQ(SignShortInt(0.1), 1);
  // 2^-1016 is still a normal double but is cleared too; the limit lies between it and 2^-1014.
  double tiny = std::ldexp(1.0, -1016), small = std::ldexp(1.0, -1014), den = 1e-310;
  KillDenormal(tiny);
  KillDenormal(small);
  KillDenormal(den);
  EXPECT_EQ(tiny, 0);
  EXPECT_NE(small, 0);
  EXPECT_EQ(den, 0);
  EXPECT_EQ(SafeReciprocal(0), 0);
  EXPECT_EQ(SafeReciprocal(4), 0.25);
  // An empty source range gives the low end of the target range.
  EXPECT_EQ(MapRange(5, 2, 2, 7, 9), 7);
  EXPECT_EQ(MapRange(5, 0, 10, 100, 200), 150);
}

TEST(NumberHelpers, Geometry) {
  EXPECT_EQ(PointAngle({0, 0}, {10, 0}), 0);
  // Y grows downwards as on a screen, so a point with smaller Y lies above, at 90 degrees.
  EXPECT_EQ(PointAngle({0, 0}, {0, -10}), 90);
  EXPECT_EQ(PointAngle({0, 0}, {0, 10}), 270);
  EXPECT_EQ(PointDistance({0, 0}, {3, 4}), 5);
  // The corners are (10,20) and (0,5). Inflating by 1 gives (9,19) and (1,6), and only then are
  // the sides swapped.
  TIntRect r{10, 20, 0, 5};
  InflateNormRect(r, 1);
  // Inflated before normalising: an inverted rectangle shrinks.
  EXPECT_EQ(r.Left, 1);
  EXPECT_EQ(r.Right, 9);
  EXPECT_EQ(r.Top, 6);
  EXPECT_EQ(r.Bottom, 19);
  EXPECT_EQ(RectWidth(r), 8);

  TIntPoint pts[5];
  LineHitPolygon({10, 10}, {0, 0}, pts);  // q = (10,10) lies lower: angle 315
  EXPECT_EQ(pts[0].X, 0);                 // h = round((90-45)/360*4) = round(0.5) = 0
  LineHitPolygon({0, 100}, {1, 0}, pts);  // steep rise: angle ~89.4, h = 1
  EXPECT_EQ(pts[0].X, -1);
  EXPECT_EQ(pts[1].X, 1);
  EXPECT_EQ(pts[2].X, 2);
  EXPECT_EQ(pts[3].X, 0);
  EXPECT_EQ(pts[4].X, -1);
  EXPECT_EQ(pts[3].Y, -1);
}

TEST(NumberHelpers, RandomInRangeStaysInsideAndNeverDividesByZero) {
  SeedRandomInRange(1);
  EXPECT_EQ(RandomInRange(5, 5), 5);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(RandomInRange(3, 1));
  // Swapped bounds are put in order and the upper one is left out, so 3 never comes. With 200
  // draws, missing 1 or 2 is practically impossible.
  EXPECT_EQ(seen, (std::set<int>{1, 2}));
  EXPECT_EQ(RandomInRange(-5, 0), -5);
  EXPECT_EQ(RandomInRange(-3, -9), -9);
  for (int i = 0; i < 50; ++i) {
    int v = RandomInRange(-4, 2);
    EXPECT_TRUE(v == 0 || v == 1);
  }
}

TEST(NumberHelpers, ZeroedBufferAndControlWords) {
  void* raw = nullptr;
  float* typed = nullptr;
  AllocZeroedBuffer(raw, typed, 16);
  ASSERT_EQ(static_cast<void*>(typed), raw);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(typed[i], 0.0f);  // size + 32 bytes
  // Freeing also clears both pointers.
  FreeZeroedBuffer(raw, typed);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(typed, nullptr);
  InitFastListUnit();
  EXPECT_EQ(CodecFpuControlWord(), 0x033F);
}
