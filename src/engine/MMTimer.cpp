/*
 * Runs a periodic callback on a dedicated thread and gives drivers a way to have messages handled
 * on the GUI thread. Enabling the timer starts a thread that sleeps until absolute deadlines and
 * calls the handler at each; disabling it sets a stop flag and waits for the thread, unless the
 * call comes from that thread. The window control pairs a handler with a non-zero handle, posts
 * messages through the GUI hand-off, and withdraws the queued ones before the handler goes away.
 */
#include "engine/MMTimer.h"

#include <time.h>

#include <cerrno>

#include "base/RealTime.h"
#include "engine/EngineMessages.h"

std::atomic<uint32_t> TMMTimer::NextId_{1};

namespace {

constexpr int64_t kNsPerMs = 1000000;

// Keeps tv_nsec below one second, as clock_nanosleep rejects larger values: 998000000 ns plus a 5
// ms period becomes 3000000 ns and one more second.
void AddNs(timespec& t, int64_t ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000) {
    t.tv_nsec -= 1000000000;
    ++t.tv_sec;
  }
}

int64_t ToNs(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

// The cast drops the high bits, so the count wraps after about 49.7 days. Unsigned subtraction
// still gives the right distance: from 4294967290 to 4 is 10 ms.
uint32_t SystemMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(ToNs(now) / kNsPerMs);
}

TMMTimer::~TMMTimer() {
  Stop();
  Running = false;
}

void TMMTimer::SetEnabled(bool on) {
  if (on == Running) return;
  if (on) {
    // A failed start leaves Running false, so a later SetEnabled(true) tries again.
    Running = Start();
  } else {
    Stop();
    Running = false;
  }
}

// A period of 0 is stored, then refused by Start, which leaves a running timer off. Setting a
// valid period afterwards does not revive it, because RestartTimer acts only on a running timer.
void TMMTimer::SetPeriod(uint8_t ms) {
  if (ms == Period) return;
  Period = ms;
  RestartTimer();
}

void TMMTimer::SetResolution(uint8_t ms) {
  if (ms == Resolution) return;
  Resolution = ms;
  RestartTimer();
}

void TMMTimer::RestartTimer() {
  if (!Running) return;
  SetEnabled(false);
  SetEnabled(true);
}

bool TMMTimer::Start() {
  // The system timer accepts resolutions of 1..1000 ms and periods of at least 1 ms.
  if (Resolution < 1) {
    ShowErrorFromAnyThread("The midi timer on this system does not support the resolution you have selected ...");
    return false;
  }
  if (Period < 1) {
    ShowErrorFromAnyThread("The midi timer cannot be created ! Try adjusting the midi timer settings in audio/midi setup ...");
    return false;
  }
  // Assigning to a std::thread that is still joinable would terminate the program.
  if (Thread_.joinable()) Thread_.join();
  // Must be cleared before the thread exists, or the loop could see the old stop request and end
  // without a tick.
  StopFlag_.store(false);
  TimerId = NextId_.fetch_add(1);
  try {
    Thread_ = std::thread(&TMMTimer::ThreadMain, this, Period);
  } catch (...) {
    ShowErrorFromAnyThread("The midi timer cannot be created ! Try adjusting the midi timer settings in audio/midi setup ...");
    TimerId = 0;
    return false;
  }
  return true;
}

void TMMTimer::Stop() {
  if (!Thread_.joinable()) return;
  StopFlag_.store(true);
  if (Thread_.get_id() == std::this_thread::get_id()) {
    // Stopped from its own handler: the loop ends after this tick.
    Thread_.detach();
  } else {
    // Waits out the current sleep and a tick in progress, so the caller must not hold a lock that
    // the handler needs.
    Thread_.join();
  }
  TimerId = 0;
}

void TMMTimer::ThreadMain(uint8_t period) {
  const int64_t periodNs = static_cast<int64_t>(period) * kNsPerMs;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  AddNs(next, periodNs);
  while (!StopFlag_.load(std::memory_order_acquire)) {
    // The deadline is absolute, so a sleep cut short by a signal just resumes with the same value.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
    // Stop may have been requested during the sleep; this check spares the handler one more tick.
    if (StopFlag_.load(std::memory_order_acquire)) break;
    OnTick();
    // Deadlines advance by whole periods from the start, so ticks never drift.
    AddNs(next, periodNs);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // After a long stall (suspend, debugger) resume the rhythm instead of a burst.
    if (ToNs(now) - ToNs(next) > 100 * periodNs) {
      next = now;
      AddNs(next, periodNs);
    }
  }
}

void TMMTimer::OnTick() {
  ZARVO_REALTIME_SCOPE();
  TickTime = SystemMilliseconds();
  // A LastTickTime of 0 means no tick has happened yet, so the first one reports 0 ms. The next
  // line stores 1 for a real time of 0 to keep that meaning.
  ElapsedMs = LastTickTime == 0 ? 0 : static_cast<int32_t>(TickTime - LastTickTime);
  LastTickTime = TickTime == 0 ? 1 : TickTime;
  TotalMs += ElapsedMs;
  TMMTickRecord record;
  record.ElapsedMs = ElapsedMs;
  record.TotalMs = TotalMs;
  Ticks_.fetch_add(1, std::memory_order_relaxed);
  if (!OnTimer) return;
  try {
    // The record lives on this stack frame, so the handler must copy what it wants to keep.
    OnTimer(&record);
  } catch (...) {
    // A failing handler must not end the timer thread.
  }
}

// ---- TSPWindowControl ---------------------------------------------------------

namespace {
// Starts at 1 because 0 stands for no window.
std::atomic<uintptr_t> g_nextWindowHandle{1};
}

TSPWindowControl::~TSPWindowControl() {
  if (WindowAllocated) DeallocateWindow(WindowHandle);
}

uintptr_t TSPWindowControl::AllocateWindow(TWindowHandler handler) {
  if (WindowAllocated) DeallocateWindow(WindowHandle);
  Handler_ = std::move(handler);
  WindowHandle = g_nextWindowHandle.fetch_add(1);
  WindowAllocated = true;
  return WindowHandle;
}

void TSPWindowControl::DeallocateWindow(uintptr_t handle) {
  // A handle from an earlier allocation is ignored and cannot close the current window.
  if (!WindowAllocated || handle != WindowHandle) return;
  // Queued posts carry a pointer to this object, so they are withdrawn before the handler is
  // cleared or the object destroyed. The pair named here must match the one in PostWindowMessage.
  CancelPostsOf(MakePostHandler<TSPWindowControl, &TSPWindowControl::Deliver>(this));
  WindowAllocated = false;
  WindowHandle = 0;
  Handler_ = nullptr;
}

void TSPWindowControl::PostWindowMessage(int32_t msg, float value1, float value2) {
  if (!WindowAllocated) return;
  PostToGui(MakePostHandler<TSPWindowControl, &TSPWindowControl::Deliver>(this), msg, nullptr, value1, value2);
}

void TSPWindowControl::Deliver(const TPostBackRecord* record) {
  if (!WindowAllocated || !Handler_) return;
  TSPWindowMessage m;
  m.Msg = record->MessageId;
  m.Value1 = record->Value1;
  m.Value2 = record->Value2;
  m.Data = record->Data;
  Handler_(m);
}
