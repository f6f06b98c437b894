/*
 * Measures each render call between Start and Stop and hands the elapsed ticks to Evaluate, which
 * runs a two-state machine. While waiting, an unbroken run of slow calls opens a window; when that
 * window closes, the ratio of slow to fast calls decides whether the owner's callback runs, and
 * waiting begins again. Setters clamp what Evaluate later divides by or compares with.
 */
#include "plugin/CPUGuard.h"

#include <chrono>
#include <cstdint>

int64_t SteadyCounter() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A null counter falls back to SteadyCounter; one passed in must count kCounterTicksPerMs ticks
// per ms, as both the load and the budget rest on that rate.
TCPUGuard::TCPUGuard(TCounter counter) : Counter_(counter ? counter : SteadyCounter), MsPerTick_(1.0 / kCounterTicksPerMs) {
  SetBudget(0);
}

void TCPUGuard::SetWindowLength(int32_t calls) { WindowLength = calls == 0 ? 1 : calls; }
void TCPUGuard::SetTripRatio(float ratio) { TripRatio = ratio < 0.01f ? 0.01f : ratio; }
void TCPUGuard::SetBlockMs(int32_t ms) { BlockMs = ms <= 0 ? 1 : ms; }
void TCPUGuard::SetTripCount(int32_t calls) { TripCount = calls == 0 ? 1 : calls; }

void TCPUGuard::SetBudget(int32_t hundredthsMs) {
  Budget = hundredthsMs;
  BudgetTicks = Budget * 0.01 * kCounterTicksPerMs;
  if (BudgetTicks == 0.0) BudgetTicks = 1.0;
}

void TCPUGuard::Configure(const TCpuGuardOptions& options, int32_t blockMs) {
  SetBlockMs(blockMs);
  SetBudget(options.Budget);
  SetTripRatio(static_cast<float>(options.TripRatioPerMille * 0.001));
  SetWindowLength(options.WindowLength);
  SetTripCount(options.TripCount);
  SetEnabled(options.Enabled);
  ResetWaiting();
}

void TCPUGuard::ResetObserving() noexcept {
  OverCount = 1;
  UnderCount = 1;
  Observing = true;
  CallCount = 0;
}

void TCPUGuard::ResetWaiting() noexcept {
  OverCount = 1;
  UnderCount = 15;
  Observing = false;
  CallCount = 0;
}

void TCPUGuard::Stop() noexcept { Evaluate(Counter_() - StartCount); }

void TCPUGuard::Evaluate(int64_t elapsed) noexcept {
  LastLoad = static_cast<float>(static_cast<double>(elapsed) * MsPerTick_ * 100.0);
  SmoothedLoad = (LastLoad + SmoothedLoad) * 0.5f;
  // With Budget 90 and 10 ms blocks the limit is 10 x 900000 ticks, so a call is over beyond 9 ms.
  const bool over = static_cast<double>(elapsed) > BlockMs * BudgetTicks;
  if (Observing) {
    if (over) ++OverCount;
    else ++UnderCount;
    if (++CallCount > WindowLength) {
      // UnderCount starts at 1, so this never divides by zero.
      OverRatio = static_cast<float>(OverCount) / static_cast<float>(UnderCount);
      // Fires before ResetWaiting, so the handler still sees the window's counts.
      if (OverRatio >= TripRatio && Enabled && !Suspended && OnOverload_) OnOverload_(OnOverloadData_, *this);
      ResetWaiting();
    }
    return;
  }
  if (over) {
    // OverCount starts at 1: a window opens after more than TripCount consecutive slow calls.
    if (++OverCount - 1 > TripCount) ResetObserving();
  } else {
    if (UnderCount < INT32_MAX) ++UnderCount;  // a long quiet run must not overflow
    OverCount = 1;
  }
  OverRatio = static_cast<float>(OverCount) / static_cast<float>(UnderCount);
}
