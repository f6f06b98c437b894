#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/UiServices.h"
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
  std::mutex m;
  timer.SetOnTimer([&](TMMTickRecord* r) {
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
  using Clock = std::chrono::steady_clock;
  TMMTimer timer;
  timer.SetPeriod(3);
  std::atomic<int64_t> ticks{0};
  Clock::time_point first, last;
  timer.SetOnTimer([&](TMMTickRecord*) {
    last = Clock::now();
    if (ticks++ == 0) first = last;
  });
  timer.SetEnabled(true);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  timer.SetEnabled(false);
  const double spanMs = std::chrono::duration<double, std::milli>(last - first).count();
  ASSERT_GT(spanMs, 9000.0);
  EXPECT_NEAR(static_cast<double>(ticks.load() - 1), spanMs / 3.0, 1.0) << "span " << spanMs << " ms";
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
