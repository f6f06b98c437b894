/*
 * Feeds the guard hand-picked call times in ticks, a million to the millisecond, and checks when a
 * run of slow calls opens an observation window and when that window reports an overload. Evaluate
 * takes a duration directly, so the outcomes do not depend on real time; one test goes through
 * Start and Stop with an injected clock instead.
 */
#include "plugin/CPUGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Budget 1 ms per ms of audio, one ms per call: 2 ms is over, 0.5 ms under.
constexpr int64_t kOver = 2'000'000, kUnder = 500'000;

struct TTrips {
  int Count = 0;
  static void Hit(void* data, TCPUGuard&) { ++static_cast<TTrips*>(data)->Count; }
};

// The guard is given a pointer to trips for its callback, so trips must outlive the returned
// guard. A trip ratio of 500 per mille means 0.5 slow calls for each fast one.
TCPUGuard MakeGuard(TTrips& trips, int32_t window = 100, int32_t tripCount = 3) {
  TCPUGuard g;
  TCpuGuardOptions o;
  o.Budget = 100;
  o.TripRatioPerMille = 500;
  o.WindowLength = window;
  o.TripCount = tripCount;
  g.Configure(o, 1);
  g.SetOnOverload(&TTrips::Hit, &trips);
  return g;
}

// 'o' over budget, 'u' under.
void Feed(TCPUGuard& g, const std::string& calls) {
  for (char c : calls) g.Evaluate(c == 'o' ? kOver : kUnder);
}

}  // namespace

TEST(CPUGuard, WindowOpensAfterMoreThanTripCountSlowCallsInARow) {
  struct TCase {
    const char* Calls;
    bool Observing;
  } cases[] = {
      {"ooo", false},    // three in a row keep waiting
      {"oooo", true},    // the fourth opens a window
      {"ooouooo", false},  // a fast call restarts the run
      {"ooouoooo", true},
  };
  for (const auto& c : cases) {
    TTrips trips;
    TCPUGuard g = MakeGuard(trips);
    Feed(g, c.Calls);
    EXPECT_EQ(g.Observing, c.Observing) << c.Calls;
    EXPECT_EQ(trips.Count, 0) << c.Calls;
  }
}

TEST(CPUGuard, WindowEvaluatesOnCallAfterItsLengthAndFiresAtTheRatio) {
  struct TCase {
    int Over, Under;
    int Trips;
    float Ratio;
  } cases[] = {
      {34, 67, 1, 35.0f / 68.0f},  // 0.515 fires
      {33, 68, 0, 34.0f / 69.0f},  // 0.493 does not
  };
  for (const auto& c : cases) {
    TTrips trips;
    TCPUGuard g = MakeGuard(trips);
    Feed(g, "oooo");
    ASSERT_TRUE(g.Observing);
    // The ratio is slow to fast calls, both counted from 1: 34 slow and 67 fast give 35 / 68 =
    // 0.515, above 0.5. The last fast call is held back, because 100 calls leave the window open
    // and call 101 closes it.
    Feed(g, std::string(static_cast<size_t>(c.Over), 'o') + std::string(static_cast<size_t>(c.Under) - 1, 'u'));
    EXPECT_TRUE(g.Observing) << "100 calls do not end a window of 100";
    EXPECT_EQ(trips.Count, 0);
    Feed(g, "u");
    EXPECT_FLOAT_EQ(g.OverRatio, c.Ratio);
    EXPECT_EQ(trips.Count, c.Trips);
    EXPECT_FALSE(g.Observing);
    EXPECT_EQ(g.OverCount, 1);
    EXPECT_EQ(g.UnderCount, 15);
    EXPECT_EQ(g.CallCount, 0);
  }
}

TEST(CPUGuard, SuspendedOrDisabledSuppressesTheEventButTheWindowResets) {
  for (int mode = 0; mode < 2; ++mode) {
    TTrips trips;
    TCPUGuard g = MakeGuard(trips, 10);
    if (mode == 0) g.SetSuspended(true);
    else g.SetEnabled(false);
    // Eleven slow calls in the window give a ratio of 12 / 1, far above 0.5, so only the mode
    // keeps the event back. UnderCount at 15 shows that the window closed and was reset.
    Feed(g, "oooo" + std::string(11, 'o'));
    EXPECT_EQ(trips.Count, 0) << mode;
    EXPECT_FALSE(g.Observing) << mode;
    EXPECT_EQ(g.UnderCount, 15) << mode;
  }
}

TEST(CPUGuard, LoadIsHundredthsOfAMillisecondAndSmoothed) {
  TTrips trips;
  TCPUGuard g = MakeGuard(trips);
  // Each call moves the smoothed load halfway to the new one: from 0 to 100, 150 and 175 under a
  // steady 200.
  const float want[] = {100.0f, 150.0f, 175.0f};
  for (float w : want) {
    g.Evaluate(2'000'000);
    EXPECT_FLOAT_EQ(g.LastLoad, 200.0f);
    EXPECT_FLOAT_EQ(g.SmoothedLoad, w);
  }
}

TEST(CPUGuard, StoredValueRules) {
  TCPUGuard g;
  g.SetWindowLength(0);
  g.SetTripRatio(0.001f);
  g.SetBudget(0);
  g.SetBlockMs(-3);
  g.SetTripCount(0);
  EXPECT_EQ(g.GetWindowLength(), 1);
  EXPECT_FLOAT_EQ(g.GetTripRatio(), 0.01f);
  EXPECT_DOUBLE_EQ(g.GetBudgetTicks(), 1.0);
  EXPECT_EQ(g.GetBlockMs(), 1);
  EXPECT_EQ(g.GetTripCount(), 1);
  g.SetBudget(90);
  EXPECT_DOUBLE_EQ(g.GetBudgetTicks(), 0.9 * kCounterTicksPerMs);
}

// The budget scales with the milliseconds of audio each call renders.
TEST(CPUGuard, BudgetCoversEveryMillisecondOfTheBlock) {
  TTrips trips;
  TCPUGuard g = MakeGuard(trips, 100, 1);
  g.SetBlockMs(3);
  Feed(g, "oooooo");  // 2 ms for 3 ms of audio is within budget
  EXPECT_FALSE(g.Observing);
  EXPECT_EQ(g.OverCount, 1);
}

// Start and Stop read the injected counter.
TEST(CPUGuard, StopMeasuresFromStart) {
  // Static storage lets the lambda read the clock without a capture.
  static int64_t now = 0;
  TCPUGuard g([]() noexcept { return now; });
  now = 5'000'000;
  g.Start();
  now += 1'250'000;
  g.Stop();
  EXPECT_FLOAT_EQ(g.LastLoad, 125.0f);
}
