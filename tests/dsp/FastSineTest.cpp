#include "dsp/FastSine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/DSPMathUtils.h"

namespace {

// The exact sine of a whole phase: the reduction x - nearest whole number is
// exact in double, the sine of the rest is taken in long double.
double ReferenceSin(double x) {
  const long double r = static_cast<long double>(x - std::nearbyint(x));
  return static_cast<double>(std::sin(2.0L * 3.141592653589793238462643383279502884L * r));
}

}  // namespace

TEST(FastSine, WithinOneQuadrillionthOfTheExactSineAtEveryMagnitude) {
  std::mt19937_64 g(11);
  double worst = 0.0;
  for (int e = -40; e < 50; ++e) {
    std::uniform_real_distribution<double> d(-std::ldexp(1.0, e), std::ldexp(1.0, e));
    for (int i = 0; i < 4000; ++i) {
      const double x = d(g);
      worst = std::max(worst, std::fabs(dsp::SinCycles(x) - ReferenceSin(x)));
    }
  }
  EXPECT_LT(worst, 1e-15);
}

TEST(FastSine, QuadrantPointsSignsAndLargeOrNonFinitePhases) {
  struct Case {
    double X, Want;
  };
  const Case cases[] = {{0.0, 0.0},   {0.25, 1.0},   {0.5, 0.0},   {0.75, -1.0}, {-0.25, -1.0},
                        {1e6 + 0.25, 1.0}, {-3.75, 1.0}, {0.125, std::sqrt(0.5)}};
  for (const Case& c : cases) EXPECT_NEAR(dsp::SinCycles(c.X), c.Want, 1e-15) << c.X;
  // Odd: sin(-x) = -sin(x) exactly.
  for (double x : {1e-300, 0.1, 0.3, 0.49, 7.3}) EXPECT_EQ(dsp::SinCycles(-x), -dsp::SinCycles(x)) << x;
  // Tiny phases keep their size (no flush to zero).
  EXPECT_NEAR(dsp::SinCycles(1e-20) / 1e-20, dsp::kTwoPiDouble, 1e-3);
  // From 2^50 cycles on, and for non-finite phases, the library sine answers.
  EXPECT_EQ(dsp::SinCycles(0x1p60), std::sin(dsp::kTwoPiDouble * 0x1p60));
  EXPECT_TRUE(std::isnan(dsp::SinCycles(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(dsp::SinCycles(std::numeric_limits<double>::quiet_NaN())));
}

// The form the FM card uses in place of std::sin(2 pi_single x), over the
// phases its modulator chains reach: the samples move by less than 1e-13.
TEST(FastSine, TheFMCardsSineFormStaysWithinItsBound) {
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> d(-16.0, 16.0);
  double worst = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const double x = d(g);
    const double fast = dsp::SinCycles(x * (dsp::kTwoPiSingle / dsp::kTwoPiDouble));
    worst = std::max(worst, std::fabs(fast - std::sin(dsp::kTwoPiSingle * x)));
  }
  EXPECT_LT(worst, 1e-13);
}

// The wide forms (four lanes where the processor has them, then two, then
// one) give SinCycles' bits at every length, aliased or not, whatever the
// mix of ordinary, huge and non-finite phases.
TEST(FastSine, ArrayFormsGiveTheScalarBitsAtEveryLength) {
  std::mt19937_64 g(5);
  std::uniform_real_distribution<double> d(-40.0, 40.0);
  const double odd[] = {std::ldexp(1.0, 52) + 0.5, -std::ldexp(3.0, 60), std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 0.25, -0.0};
  for (int n = 0; n < 20; ++n) {
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), want(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = trial % 5 == 0 && i % 3 == 1 ? odd[(trial + i) % 6] : d(g);
      for (int i = 0; i < n; ++i) want[static_cast<size_t>(i)] = dsp::SinCycles(x[static_cast<size_t>(i)]);
      dsp::SinCyclesArray(x.data(), y.data(), n);
      std::vector<double> inPlace = x;
      dsp::SinCyclesArray(inPlace.data(), inPlace.data(), n);
      for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (std::isnan(want[k])) {
          EXPECT_TRUE(std::isnan(y[k]) && std::isnan(inPlace[k]));
          continue;
        }
        EXPECT_EQ(std::bit_cast<uint64_t>(y[k]), std::bit_cast<uint64_t>(want[k])) << "n " << n << " at " << i;
        EXPECT_EQ(std::bit_cast<uint64_t>(inPlace[k]), std::bit_cast<uint64_t>(want[k]));
      }
    }
  }
}
