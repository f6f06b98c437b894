// The offline render's worker pool: every job of a run runs exactly once,
// job 0 on the caller, and Run returns only after all of them; a thread stuck
// in a job never keeps the others' jobs from being done.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/WorkerPool.h"

TEST(WorkerPool, EachJobRunsOnceBeforeRunReturns) {
  // Runs of none, one, fewer jobs than threads, many, and more than one round.
  struct TCase {
    int32_t Threads, Jobs, Runs;
  };
  for (TCase t : {TCase{1, 5, 3}, {2, 0, 3}, {2, 1, 50}, {5, 3, 500}, {5, 200, 500}, {3, 70000, 2}}) {
    SCOPED_TRACE(testing::Message() << t.Threads << " threads, " << t.Jobs << " jobs");
    TWorkerPool pool(t.Threads);
    ASSERT_EQ(pool.Threads(), t.Threads);
    std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(t.Jobs));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> zeroOnCaller{true}, workerInRange{true};
    for (int run = 1; run <= t.Runs; ++run) {
      auto f = [&](int32_t k, int32_t w) {
        if (k == 0 && (w != 0 || std::this_thread::get_id() != caller)) zeroOnCaller = false;
        if (w < 0 || w >= t.Threads) workerInRange = false;
        runs[static_cast<size_t>(k)].fetch_add(1);
      };
      pool.Run(t.Jobs, f);
      for (int32_t k = 0; k < t.Jobs; ++k)
        ASSERT_EQ(runs[static_cast<size_t>(k)].load(), run) << "job " << k << " of run " << run;
    }
    EXPECT_TRUE(zeroOnCaller);
    EXPECT_TRUE(workerInRange);
  }
}

// A worker number belongs to one thread, so it can pick per-thread scratch.
TEST(WorkerPool, AWorkerNumberIsAlwaysTheSameThread) {
  TWorkerPool pool(4);
  std::vector<std::thread::id> owner(4);
  std::atomic<bool> same{true};
  for (int run = 0; run < 300; ++run) {
    auto f = [&](int32_t, int32_t w) {
      std::thread::id& o = owner[static_cast<size_t>(w)];
      if (o == std::thread::id()) o = std::this_thread::get_id();
      else if (o != std::this_thread::get_id()) same = false;
    };
    pool.Run(64, f);
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(owner[0], std::this_thread::get_id());
}

// A worker that stops in its job holds that job only: the caller takes every
// other one, so the stalled job is the only one the run waits for.
TEST(WorkerPool, AStalledWorkerHoldsOnlyTheJobItTook) {
  TWorkerPool pool(3);
  constexpr int32_t kJobs = 400;
  for (int run = 0; run < 20; ++run) {
    std::atomic<int32_t> done{0}, held{0};
    std::vector<std::atomic<int32_t>> runs(kJobs);
    std::atomic<bool> holding[3] = {false, false, false};
    auto f = [&](int32_t k, int32_t w) {
      runs[static_cast<size_t>(k)].fetch_add(1);
      // A pool thread's first job waits until every job not held like it is done.
      if (w > 0 && !holding[w].exchange(true)) {
        held.fetch_add(1);
        while (done.load() + held.load() < kJobs) std::this_thread::yield();
      }
      done.fetch_add(1);
    };
    pool.Run(kJobs, f);
    for (int32_t k = 0; k < kJobs; ++k) ASSERT_EQ(runs[static_cast<size_t>(k)].load(), 1) << "job " << k;
  }
}

// A run of a narrower width wakes only the first threads of the pool: the
// others sleep on, also when a wider run went just before.
TEST(WorkerPool, ARunOfAWidthRunsOnItsFirstThreadsOnly) {
  TWorkerPool pool(4);
  std::atomic<int32_t> beyond{0}, jobs{0};
  for (int run = 0; run < 200; ++run) {
    const int32_t width = 1 + run % 4;
    auto f = [&](int32_t, int32_t w) {
      if (w >= width) beyond.fetch_add(1);
      jobs.fetch_add(1);
      for (int32_t spins = 0; spins < 300; ++spins) TWorkerPool::WaitStep(spins);  // long enough to share
    };
    pool.Run(32, f, width);
  }
  EXPECT_EQ(jobs.load(), 200 * 32);
  EXPECT_EQ(beyond.load(), 0);
}

TEST(WorkerPool, ThreadCountsAskedForAndTheProcesssCpuSet) {
  EXPECT_GE(TWorkerPool::ThreadsFor(0), 1);
  EXPECT_EQ(TWorkerPool::ThreadsFor(3), 3);
  EXPECT_EQ(TWorkerPool::ThreadsFor(1000), TWorkerPool::kMaxThreads);
  // Confined to one core, every core means that one.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const int32_t confined = TWorkerPool::ThreadsFor(0);
  ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
  EXPECT_EQ(confined, 1);
  EXPECT_EQ(TWorkerPool::ThreadsFor(0), std::min(CPU_COUNT(&saved), TWorkerPool::kMaxThreads));
}

// A started run goes on while the caller does other things. The jobs may
// wait for the caller's own share (the lead): Finish does it when nobody
// did, on whichever thread finishes the run, and a Run first finishes the
// one in flight.
// Threads woken ahead of a run (a chord's starts) take its jobs like any
// run's: each job once, whether the run comes while they spin or after they
// slept again; a rouse while a started run is in flight leaves it alone.
TEST(WorkerPool, ARousedPoolRunsEachJobOfTheNextRunOnce) {
  TWorkerPool pool(4);
  std::vector<std::atomic<int32_t>> runs(40);
  auto f = [&](int32_t k, int32_t) { runs[static_cast<size_t>(k)].fetch_add(1); };
  for (int round = 1; round <= 300; ++round) {
    pool.Rouse(round % 5, std::chrono::microseconds(round % 3 == 0 ? 0 : 200));
    if (round % 2 == 0) pool.Rouse(0, std::chrono::microseconds(50));  // twice before one run
    pool.Run(40, f, round % 4);
    for (int32_t k = 0; k < 40; ++k) ASSERT_EQ(runs[static_cast<size_t>(k)].load(), round) << "job " << k;
  }
  struct TContext {
    std::atomic<int32_t> Jobs{0};
  } t;
  auto job = [](void* c, int32_t, int32_t) { static_cast<TContext*>(c)->Jobs.fetch_add(1); };
  pool.Start(6, job, &t);
  pool.Rouse(0, std::chrono::microseconds(100));
  EXPECT_TRUE(pool.Started());
  pool.Finish();
  EXPECT_EQ(t.Jobs.load(), 6);
}

// A settled pool's threads spin no later than asked, and a settle never
// lengthens a rouse; the runs after it take each job once.
TEST(WorkerPool, SettlingCutsARousesSpinShortAndNeverLengthensIt) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  TWorkerPool pool(4);
  std::atomic<int32_t> jobs{0};
  auto f = [&](int32_t, int32_t) { jobs.fetch_add(1); };
  const auto before = steady_clock::now();
  pool.Rouse(0, milliseconds(50));
  EXPECT_GE(pool.SpinDeadline(), before + milliseconds(50));
  pool.Settle(steady_clock::now() + milliseconds(100));
  EXPECT_LT(pool.SpinDeadline(), steady_clock::now() + milliseconds(51)) << "a later settle leaves the rouse's end";
  const auto now = steady_clock::now();
  pool.Settle(now);
  EXPECT_EQ(pool.SpinDeadline(), now);
  pool.Run(12, f);
  pool.Rouse(0, milliseconds(20));
  pool.Settle(steady_clock::now());
  pool.Run(12, f);
  EXPECT_EQ(jobs.load(), 24);
}

// Threads asleep, given a time, wake by themselves then and no sooner, spin
// for as long as asked, sleep again, and the next run takes each job once.
TEST(WorkerPool, ThreadsToldToWakeAheadWakeByThemselvesAtThatTimeAndSleepAgainAfterTheSpin) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  TWorkerPool pool(3);
  std::atomic<int32_t> jobs{0};
  auto f = [&](int32_t, int32_t) { jobs.fetch_add(1); };
  // Answers when the pool's threads asleep came to `sleeping` (or never, in ten seconds).
  auto until = [&](int32_t sleeping) {
    const auto limit = steady_clock::now() + std::chrono::seconds(10);
    while (pool.SleepingThreads() != sleeping && steady_clock::now() < limit) std::this_thread::sleep_for(milliseconds(1));
    return pool.SleepingThreads() == sleeping ? steady_clock::now() : steady_clock::time_point::max();
  };
  pool.Run(8, f);
  ASSERT_NE(until(2), steady_clock::time_point::max()) << "after a run the threads sleep";
  const auto at = steady_clock::now() + milliseconds(400);
  pool.WakeAhead(at, milliseconds(300));
  // They go back to sleep at once, with the time.
  std::this_thread::sleep_for(milliseconds(50));
  ASSERT_NE(until(2), steady_clock::time_point::max());
  const auto awake = until(0);
  ASSERT_NE(awake, steady_clock::time_point::max()) << "the threads woke by themselves";
  EXPECT_GE(awake, at);
  const auto asleep = until(2);
  ASSERT_NE(asleep, steady_clock::time_point::max());
  EXPECT_GE(asleep, at + milliseconds(300)) << "they spun until the time and the spin";
  pool.Run(8, f);
  EXPECT_EQ(jobs.load(), 16);
}

TEST(WorkerPool, AStartedRunEndsWithItsLeadOnWhicheverThreadFinishesIt) {
  struct TContext {
    std::atomic<bool> Led{false};
    std::atomic<int32_t> Jobs{0}, Leads{0};
  };
  auto job = [](void* c, int32_t, int32_t) {
    auto& t = *static_cast<TContext*>(c);
    for (int32_t spins = 0; !t.Led.load(); ++spins) TWorkerPool::WaitStep(spins);
    t.Jobs.fetch_add(1);
  };
  auto lead = [](void* c) {
    auto& t = *static_cast<TContext*>(c);
    t.Leads.fetch_add(1);
    t.Led = true;
  };
  TWorkerPool pool(4);
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    TContext t;
    pool.Start(6, job, &t, lead);
    EXPECT_TRUE(pool.Started());
    EXPECT_EQ(t.Jobs.load(), 0) << "the jobs wait for the lead";
    if (way == 0) {
      pool.Finish();
    } else if (way == 1) {
      std::thread([&] { pool.Finish(); }).join();
    } else {
      int32_t ran = 0;
      auto none = [&](int32_t, int32_t) { ++ran; };
      pool.Run(1, none);
      EXPECT_EQ(ran, 1);
    }
    EXPECT_FALSE(pool.Started());
    EXPECT_EQ(t.Jobs.load(), 6);
    EXPECT_EQ(t.Leads.load(), 1);
    pool.Finish();
    EXPECT_EQ(t.Leads.load(), 1) << "a finished run's lead is done once";
  }
}
