// The zone panel's envelope picture as numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "sampler/EnvGraphModel.h"

namespace {

TEST(EnvGraphModel, ClearedGraphLiesOnTheBottomLine) {
  TEnvGraphStages s;
  s.Clear();
  const TEnvGraphBounds b = EnvGraphBoundsOf(s, 145);
  for (double x : b.B) EXPECT_EQ(x, 0.0);
  EXPECT_EQ(EnvGraphSustainLine(s), 0.0);
  for (double x : {0.0, 1.0, 144.0}) EXPECT_EQ(EnvGraphLevelAt(s, b, x), 0.0) << x;
  EXPECT_FALSE(s.ShowReleaseMarker);
}

// The width equals the total time, so x counts time units: attack ends at 100, peak at 110, decay
// at 210, sustain at 310 and release at 410. With CurvePower 0 the lines are straight, so x = 160,
// halfway through the decay from 1 to 0.5, gives 0.75.
TEST(EnvGraphModel, StagesAndLevels) {
  TEnvGraphStages s;  // defaults: attack 100, peak 10, decay 100, sustain hold 100, release 100; total 410
  // The default curve bends the line: a sustain of 0.5 is drawn at 0.5^4 = 0.0625.
  EXPECT_DOUBLE_EQ(EnvGraphSustainLine(s), 0.0625);
  s.CurvePower = 0;
  const TEnvGraphBounds b = EnvGraphBoundsOf(s, 410);
  EXPECT_DOUBLE_EQ(b.B[1], 100);
  EXPECT_DOUBLE_EQ(b.B[7], 310);
  EXPECT_DOUBLE_EQ(b.Release, 100);
  const struct {
    double X, Level;
  } cases[] = {{0, 0}, {50, 0.5}, {105, 1}, {160, 0.75}, {250, 0.5}, {360, 0.25}, {410, 0}};
  for (const auto& c : cases) EXPECT_NEAR(EnvGraphLevelAt(s, b, c.X), c.Level, 1e-9) << c.X;
  s.DbLog = true;
  EXPECT_NEAR(EnvGraphLevelAt(s, b, 50), std::pow(10.0, -1.5), 1e-6);  // 30 dB down at half level
}

// The second argument picks the envelope, here Env2, so each field gets its own value to expose a
// mix-up.
TEST(EnvGraphModel, FilledFromTheZonesEnvelope) {
  TSBZoneGenerators g = InstrumentDefaultGenerators();
  g.Env2Delay = 5, g.Env2Attack = 20, g.Env2Hold = 1, g.Env2Decay = 30, g.Env2Hold2 = -4, g.Env2Release = 40;
  g.Env2Sustain = 0.3f, g.Env2DbLog = 1;
  const TEnvGraphStages s = EnvGraphStagesOf(g, 2);
  EXPECT_EQ(s.DelayTime, 5);
  EXPECT_EQ(s.AttackTime, 20);
  EXPECT_EQ(s.PeakHoldTime, 1);
  EXPECT_EQ(s.DecayTime, 30);
  EXPECT_EQ(s.SustainHoldTime, 0);  // a negative time draws nothing
  EXPECT_EQ(s.ReleaseTime, 40);
  EXPECT_FLOAT_EQ(s.SustainLevel, 0.3f);
  EXPECT_TRUE(s.DbLog);
  // Times that are not set count as 0.
  EXPECT_EQ(EnvGraphStagesOf(NotSetGenerators(), 1).AttackTime, 0);
}

}  // namespace
