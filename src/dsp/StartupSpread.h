// Start-up work spread over a few threads. Building the shared tables is
// mostly arithmetic and first touches of fresh memory; both scale with threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

// Runs job(0..count-1), each index once, on this thread and up to maxHelpers
// others, after this thread has run callerFirst(); returns when all are done.
// The jobs write disjoint memory taken beforehand by the caller and never throw.
template <class First, class Job>
void RunSpreadOverThreads(int32_t count, First&& callerFirst, Job&& job, unsigned maxHelpers = 3) {
  std::atomic<int32_t> next{0};
  auto work = [&] {
    for (int32_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed))
      job(i);
  };
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned helpers = std::min(maxHelpers, cores > 1 ? cores - 1 : 0u);
  std::vector<std::thread> threads;
  for (unsigned h = 0; h < helpers && static_cast<int32_t>(h) < count; ++h) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers: this thread does more
    }
  }
  callerFirst();
  work();
  for (std::thread& t : threads) t.join();
}
