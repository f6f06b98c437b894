// The width tuner: runs whose cost depends on their width move the width to
// the cheapest, follow a machine whose best width changes, and stay put when
// only the load drifts; a run's own work still caps its width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "base/WidthTuner.h"

namespace {

// Runs `runs` runs that each could use `wanted` threads, each costing
// cost(width, run) seconds a unit of work.
void Drive(TWidthTuner& tuner, int runs, int32_t wanted, const std::function<double(int32_t, int)>& cost) {
  for (int r = 0; r < runs; ++r) {
    const int32_t width = tuner.Next(wanted);
    ASSERT_GE(width, 1);
    ASSERT_LE(width, wanted);
    const double work = 1000.0 + 500.0 * (r % 2);  // short and long runs in turn
    tuner.Took(cost(width, r) * work, work);
  }
}

double Valley(int32_t width, int32_t best) { return 1.0 + 0.1 * std::abs(width - best); }

}  // namespace

TEST(WidthTuner, FindsTheCheapestWidth) {
  struct TCase {
    int32_t Most, Best;
  };
  for (const TCase& c : {TCase{15, 8}, TCase{15, 15}, TCase{15, 2}, TCase{8, 5}, TCase{3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.Most << " threads, best " << c.Best);
    TWidthTuner tuner(c.Most);
    EXPECT_EQ(tuner.Width(), c.Most) << "starts at every thread";
    Drive(tuner, 600, c.Most, [&](int32_t w, int) { return Valley(w, c.Best); });
    EXPECT_EQ(tuner.Width(), c.Best);
  }
}

TEST(WidthTuner, FollowsAMachineWhoseBestWidthChanges) {
  TWidthTuner tuner(16);
  Drive(tuner, 600, 16, [](int32_t w, int) { return Valley(w, 6); });
  ASSERT_EQ(tuner.Width(), 6);
  Drive(tuner, 900, 16, [](int32_t w, int) { return Valley(w, 13); });
  EXPECT_EQ(tuner.Width(), 13);
}

TEST(WidthTuner, ALoadThatRisesAloneMovesNothing) {
  // Every width costs the same, more with each run: a trial that measured its
  // neighbour's runs later than the others' would take the rise for the width.
  TWidthTuner tuner(12);
  Drive(tuner, 300, 12, [](int32_t, int r) { return 1.0 + 0.02 * r; });
  EXPECT_EQ(tuner.Width(), 12);
  TWidthTuner falling(12);
  Drive(falling, 300, 12, [](int32_t, int r) { return 7.0 - 0.02 * r; });
  EXPECT_EQ(falling.Width(), 12);
}

TEST(WidthTuner, ARunsOwnWorkCapsItsWidthAndNarrowRunsTeachNothing) {
  TWidthTuner tuner(15);
  EXPECT_EQ(tuner.Next(5), 5);
  EXPECT_EQ(tuner.Next(1), 1);
  EXPECT_EQ(tuner.Next(2), 2);
  // Light runs, however cheap at their width, leave the width alone.
  Drive(tuner, 400, 4, [](int32_t, int) { return 0.01; });
  EXPECT_EQ(tuner.Width(), 15);
  // A pool of two has nothing to choose.
  TWidthTuner pair(2);
  EXPECT_EQ(pair.Next(9), 2);
  EXPECT_EQ(pair.Width(), 2);
  // A run that measured nothing counts for nothing.
  TWidthTuner zero(10);
  for (int r = 0; r < 400; ++r) {
    zero.Next(10);
    zero.Took(0.0, 1.0);
  }
  EXPECT_EQ(zero.Width(), 10);
}
