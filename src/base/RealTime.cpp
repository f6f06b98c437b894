#include "base/RealTime.h"
#include "base/RealTimeLockWait.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Plain thread-locals: no constructor, so operator new may read them at any time.
thread_local const char* t_routine = nullptr;
thread_local uint64_t t_allocations = 0;
thread_local int t_lockWaitPermits = 0;

}  // namespace

TRealTimeScope::TRealTimeScope(const char* routine) noexcept : Previous_(t_routine) {
  t_routine = routine ? routine : "real-time entry";
}

TRealTimeScope::~TRealTimeScope() { t_routine = Previous_; }

bool IsRealTimeThread() noexcept { return t_routine != nullptr; }

bool RaiseDeviceThreadPriority() noexcept {
  thread_local int state = 0;  // 1 real-time, -1 refused, 0 not asked yet
  if (state != 0) return state > 0;
  int policy = SCHED_OTHER;
  sched_param p{};
  if (pthread_getschedparam(pthread_self(), &policy, &p) == 0 && (policy == SCHED_FIFO || policy == SCHED_RR)) {
    state = 1;
    return true;
  }
  rlimit limit{};
  const int allowed = getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 99))
                          : kDeviceThreadPriority;
  const int top = sched_get_priority_max(SCHED_FIFO), bottom = sched_get_priority_min(SCHED_FIFO);
  state = -1;
  // The wanted priority first: a privileged process is not bound by its limit.
  for (const int wanted : {kDeviceThreadPriority, allowed}) {
    if (wanted < bottom || wanted > top) continue;
    p.sched_priority = wanted;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0) {
      state = 1;
      break;
    }
  }
  return state > 0;
}
const char* RealTimeRoutine() noexcept { return t_routine; }
uint64_t ThreadAllocationCount() noexcept { return t_allocations; }

TRealTimeLockWaitPermit::TRealTimeLockWaitPermit() noexcept { ++t_lockWaitPermits; }
TRealTimeLockWaitPermit::~TRealTimeLockWaitPermit() { --t_lockWaitPermits; }

namespace {
std::atomic<int> g_offlineRenders{0};
}  // namespace

void CountOfflineRender(int delta) noexcept { g_offlineRenders.fetch_add(delta, std::memory_order_relaxed); }
bool OfflineRenderRunning() noexcept { return g_offlineRenders.load(std::memory_order_relaxed) > 0; }

TRealTimeAllocationPermit::TRealTimeAllocationPermit() noexcept : Saved_(t_routine) { t_routine = nullptr; }
TRealTimeAllocationPermit::~TRealTimeAllocationPermit() { t_routine = Saved_; }

namespace {

void WriteText(const char* s) {
  if (s) (void)!write(2, s, std::strlen(s));
}

}  // namespace

void CountAllocation() noexcept {
  ++t_allocations;
  if (const char* routine = t_routine) {
    t_routine = nullptr;  // the report itself must not recurse
    WriteText("real-time violation: heap allocation inside ");
    WriteText(routine);
    WriteText("\n");
    std::abort();
  }
}

#if ZARVO_REALTIME_CHECKS
void CheckRealTimeLockWait(const char* lock) noexcept {
  const char* routine = t_routine;
  if (!routine || t_lockWaitPermits > 0) return;
  t_routine = nullptr;
  WriteText("real-time violation: waiting for the ");
  WriteText(lock ? lock : "lock");
  WriteText(" inside ");
  WriteText(routine);
  WriteText("\n");
  std::abort();
}
#endif

// The checking operator new lives in RealTimeNew.cpp, which the build links
// into every program rather than into this library: a definition in a shared
// library loses to the sanitizer's own. This reference makes a program that
// lacks it fail to link instead of running without the checks.
extern "C" const int zarvo_checking_new_linked;
[[gnu::used]] static const int* const kCheckingNewLinked = &zarvo_checking_new_linked;
