#pragma once
// Waiting in tests: for a condition, never for a stretch of time. Each wait
// returns as soon as its condition holds; the limit only ends a test that
// would otherwise hang, and is generous for a loaded machine.

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// Polls until the condition holds (true) or the limit passes (false).
inline bool WaitFor(const std::function<bool()>& condition, int limitMs = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// This thread's kernel id, for WaitUntilBlocked from another thread.
inline pid_t ThisThreadId() { return gettid(); }

// True when the thread (a ThisThreadId() of this process) sleeps in the
// kernel, as one does waiting on a lock, or has ended.
inline bool ThreadSleepsOrEnded(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;  // gone
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return true;
  return stat[close + 2] == 'S' || stat[close + 2] == 'Z';
}

// Waits until the thread sleeps in the kernel or has ended; true when that
// happened within the limit.
inline bool WaitUntilBlocked(pid_t tid, int limitMs = 20000) {
  return WaitFor([&] { return ThreadSleepsOrEnded(tid); }, limitMs);
}
