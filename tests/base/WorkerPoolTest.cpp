// The offline render's worker pool: each job runs exactly once on every
// thread, the caller's as worker 0, and Run returns only after all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/WorkerPool.h"

TEST(WorkerPool, EachJobRunsOnceOnEveryThreadBeforeRunReturns) {
  for (int32_t threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    TWorkerPool pool(threads);
    ASSERT_EQ(pool.Threads(), threads);
    std::vector<int64_t> runs(static_cast<size_t>(threads), 0);
    std::atomic<int32_t> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    bool workerZeroOnCaller = true;
    for (int job = 0; job < 2000; ++job) {
      done = 0;
      auto f = [&](int32_t w) {
        ++runs[static_cast<size_t>(w)];
        if (w == 0 && std::this_thread::get_id() != caller) workerZeroOnCaller = false;
        done.fetch_add(1);
      };
      pool.Run(f);
      ASSERT_EQ(done.load(), threads) << "job " << job;
    }
    EXPECT_TRUE(workerZeroOnCaller);
    for (int64_t n : runs) EXPECT_EQ(n, 2000);
  }
}

TEST(WorkerPool, ThreadCountsAskedFor) {
  EXPECT_GE(TWorkerPool::ThreadsFor(0), 1);
  EXPECT_EQ(TWorkerPool::ThreadsFor(3), 3);
  EXPECT_EQ(TWorkerPool::ThreadsFor(1000), TWorkerPool::kMaxThreads);
}
