#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/UiServices.h"
#include "engine/MMTimer.h"
#include "EngineTestSupport.h"

namespace {

TEST(MMTimer, DefaultsAndFirstTick) {
  TMMTimer timer;
  EXPECT_EQ(timer.Period, 5);
  EXPECT_EQ(timer.Resolution, 3);
  EXPECT_FALSE(timer.Running);
  std::atomic<int> ticks{0};
  std::vector<TMMTickRecord> seen;
  seen.reserve(64);  // the tick allocates nothing
  std::mutex m;
  timer.SetOnTimer([&](TMMTickRecord* r) {
    if (seen.size() == seen.capacity()) return;
    std::lock_guard<std::mutex> g(m);
    seen.push_back(*r);
    ++ticks;
  });
  timer.SetEnabled(true);
  ASSERT_TRUE(timer.Running);
  ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
  timer.SetEnabled(false);
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(seen[0].ElapsedMs, 0);
  EXPECT_EQ(seen[2].TotalMs, seen[1].ElapsedMs + seen[2].ElapsedMs);
}

TEST(MMTimer, PeriodChangesAndRefusals) {
  ScopedHeadlessUi ui;
  TMMTimer timer;
  timer.SetPeriod(7);  // stopped: only stored
  EXPECT_EQ(timer.Period, 7);
  EXPECT_FALSE(timer.Running);
  timer.SetEnabled(true);
  const uint32_t firstId = timer.TimerId;
  timer.SetPeriod(2);  // running: restarted once
  EXPECT_TRUE(timer.Running);
  EXPECT_NE(timer.TimerId, firstId);
  timer.SetEnabled(false);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);

  timer.Resolution = 0;
  timer.SetEnabled(true);
  EXPECT_FALSE(timer.Running);
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error)[0],
            "The midi timer on this system does not support the resolution you have selected ...");
}

// Ticks follow absolute deadlines: over ten seconds the count matches the
// time between the first and the last tick within one tick, however long each
// handler took and however the thread was scheduled.
TEST(MMTimer, NoDriftOverTenSeconds) {
  // Each tick's lateness against its ideal time on the grid of the first tick.
  // A loaded machine may delay single ticks, but a drifting timer lets the
  // earliest ticks of the last second fall ever further behind the grid.
  using Clock = std::chrono::steady_clock;
  constexpr int kPeriodMs = 3;
  constexpr int kMaxTicks = 4000;
  std::vector<Clock::time_point> times(kMaxTicks);
  std::atomic<int> ticks{0};
  TMMTimer timer;
  timer.SetPeriod(kPeriodMs);
  timer.SetOnTimer([&](TMMTickRecord*) {
    const int i = ticks.load(std::memory_order_relaxed);
    if (i < kMaxTicks) times[i] = Clock::now();
    ticks.store(i + 1, std::memory_order_release);
  });
  timer.SetEnabled(true);
  // Ten seconds of ticks: the timer's own pace, however long that takes here.
  constexpr int kTenSeconds = 10 * 1000 / kPeriodMs;
  const bool ran = WaitFor([&] { return ticks.load(std::memory_order_acquire) >= kTenSeconds; }, 60000);
  timer.SetEnabled(false);
  const int n = std::min(ticks.load(std::memory_order_acquire), kMaxTicks);
  ASSERT_TRUE(ran) << "ticks " << n;
  auto lateness = [&](int i) {
    return std::chrono::duration<double, std::milli>(times[i] - times[0]).count() - i * kPeriodMs;
  };
  double earliestFirst = 1e9, earliestLast = 1e9;
  for (int i = 0; i < 300; ++i) earliestFirst = std::min(earliestFirst, lateness(i));
  for (int i = n - 300; i < n; ++i) earliestLast = std::min(earliestLast, lateness(i));
  EXPECT_NEAR(earliestLast, earliestFirst, kPeriodMs) << "ticks " << n;
}

TEST(SPWindowControl, MessagesArriveOnTheGuiPump) {
  InitPostToGui();
  DeliverPostsToGui();
  TSPWindowControl control;
  std::vector<int32_t> got;
  const uintptr_t h = control.AllocateWindow([&](const TSPWindowMessage& m) { got.push_back(m.Msg); });
  EXPECT_NE(h, 0u);
  std::thread other([&] { control.PostWindowMessage(42, 1.0f, 2.0f); });
  other.join();
  DeliverPostsToGui();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], 42);
  control.PostWindowMessage(43);
  control.DeallocateWindow(h);  // pending messages go with the window
  DeliverPostsToGui();
  EXPECT_EQ(got.size(), 1u);
  EXPECT_FALSE(control.WindowAllocated);
}

}  // namespace
