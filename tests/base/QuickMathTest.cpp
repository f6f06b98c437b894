/*
 * Compares QuickTan with the library's tangent, in units of the last place, over the quarter turn
 * it covers, and expects the library's own results outside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "base/QuickMath.h"

namespace {

// Relative distance, in units of the last place at 1.
double Ulps(double got, double want) { return std::fabs(got - want) / std::fabs(want) / 0x1p-52; }

}  // namespace

TEST(QuickMath, TanStaysWithinFourUnitsOfTheLibrarysUpToAQuarterTurn) {
  std::mt19937_64 random(11);
  // The upper bound is the double just below a quarter turn, and the fixed seed makes a failure
  // repeatable.
  std::uniform_real_distribution<double> angle(0.0, std::nextafter(M_PI / 2, 0.0));
  double worst = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const double x = angle(random);
    // Zero is left out because the distance is divided by the library's value; it has its own
    // check below.
    if (x > 0.0) worst = std::max(worst, Ulps(QuickTan(x), std::tan(x)));
  }
  // A filter's range reaches within a few hundredths of both ends.
  for (double x = 1e-9; x < 1.5707; x *= 1.01) worst = std::max(worst, Ulps(QuickTan(x), std::tan(x)));
  for (double y = 1e-9; y < 0.8; y *= 1.01) {
    const double x = M_PI / 2 - y;
    worst = std::max(worst, Ulps(QuickTan(x), std::tan(x)));
  }
  EXPECT_LT(worst, 4.0);
  EXPECT_EQ(QuickTan(0.0), 0.0);
}

TEST(QuickMath, OutsideItsRangeItIsTheLibrarys) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // NaN equals nothing, not even itself, so it needs isnan.
  EXPECT_TRUE(std::isnan(QuickTan(nan)));
  EXPECT_TRUE(std::isnan(QuickTan(inf)));
  EXPECT_EQ(QuickTan(-0.5), std::tan(-0.5));
  EXPECT_EQ(QuickTan(2.0), std::tan(2.0));
}
