// The depth limit of the three bending sine stages: the bound is never below
// the slope the stages reach, the hold scales the depths just enough, and the
// twice-rate low-pass keeps the band.
#include <gtest/gtest.h>

#include <cmath>

#include "synthesis/PhaseStageLimit.h"

namespace {

double Stages(double w, const double* k, bool absolute) {
  for (int j = 0; j < 3; ++j) {
    const double s = std::sin(2 * M_PI * w) * k[j];
    w *= absolute ? std::fabs(s) : s;
  }
  return w;
}

TEST(PhaseStageLimit, TheBoundLiesAtOrAboveTheSteepestSlope) {
  struct TCase {
    double K[3];
    double Range;
    bool Absolute;
  };
  const TCase cases[] = {{{1.9, 1.9, 1.9}, 1.0, true}, {{-1.3, 0.6, 2.4}, 1.0, false},
                         {{0.7, -2.2, 1.1}, 2.5, true}, {{2.5, 2.5, -2.5}, 3.14, false}};
  for (const TCase& c : cases) {
    constexpr int kSteps = 1 << 18;
    double steepest = 0, prev = Stages(-c.Range, c.K, c.Absolute);
    for (int i = 1; i <= kSteps; ++i) {
      const double w = -c.Range + 2 * c.Range * i / kSteps;
      const double y = Stages(w, c.K, c.Absolute);
      steepest = std::max(steepest, std::fabs(y - prev) * kSteps / (2 * c.Range));
      prev = y;
    }
    EXPECT_GE(stagelimit::SlopeBound(c.K, c.Range), steepest) << c.K[0] << " " << c.Range;
  }
}

TEST(PhaseStageLimit, DepthsBeyondTheLimitAreHeldJustToIt) {
  const double step = 440.0 / 44100.0, top = stagelimit::kTopShare / step;
  const double within[3] = {0.2, 0.3, -0.2};
  ASSERT_LT(stagelimit::SlopeBound(within, 1.0), top);
  EXPECT_EQ(stagelimit::DepthScale(within, 1.0, step), 1.0);
  const double beyond[3] = {1.9, -1.9, 1.9};
  const double held = stagelimit::DepthScale(beyond, 1.0, step);
  ASSERT_GT(held, 0.0);
  ASSERT_LT(held, 1.0);
  const double k[3] = {held * beyond[0], held * beyond[1], held * beyond[2]};
  EXPECT_LE(stagelimit::SlopeBound(k, 1.0), top);
  EXPECT_GT(stagelimit::SlopeBound(k, 1.0), 0.999 * top);
  // A still note or no step at all holds nothing.
  EXPECT_EQ(stagelimit::DepthScale(beyond, 1.0, 0.0), 1.0);
}

// The twice-rate low-pass, fed a tone read twice a sample: the band passes at
// its level, what would fold back into it does not, and the lower edge takes
// the partials past 16 kHz down while keeping 10 kHz.
TEST(PhaseStageLimit, TheTwiceRateLowPassKeepsTheBandAndStopsWhatWouldFold) {
  const auto gainDb = [](double hz, double edge) {
    stagelimit::TTwiceRate t;
    t.SetEdge(edge);
    const double w = 2 * M_PI * hz / 88200.0;
    double sum = 0;
    for (int i = 0; i < 8192; ++i) {
      const double y = t.Take(std::sin(w * 2 * i), std::sin(w * (2 * i + 1)));
      if (i >= 64) sum += y * y;
    }
    return 10 * std::log10(sum / (8192 - 64) / 0.5 + 1e-30);
  };
  struct TCase {
    double Hz, Edge, Low, High;
  };
  const TCase cases[] = {{1000, 0, -0.01, 0.01},  {16000, 0, -0.2, 0.01},  {24000, 0, -200, -60},
                         {40000, 0, -200, -60},   {10000, 1, -0.05, 0.05}, {16000, 1, -200, -15},
                         {18000, 1, -200, -50},   {30000, 1, -200, -60},   {1000, 0.5, -0.01, 0.01}};
  for (const TCase& c : cases) {
    const double g = gainDb(c.Hz, c.Edge);
    EXPECT_GT(g, c.Low) << c.Hz << " Hz, edge " << c.Edge;
    EXPECT_LT(g, c.High) << c.Hz << " Hz, edge " << c.Edge;
  }
}

}  // namespace
