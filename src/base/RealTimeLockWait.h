#pragma once
// The lock-wait half of the real-time check (base/RealTime.h holds the
// allocation half). Every blocking lock the audio path may meet calls
// CheckRealTimeLockWait before it may wait: in checking builds a thread inside
// a ZARVO_REALTIME_SCOPE aborts there with the lock's and the entry's name,
// the way it does on an allocation. Real-time callers try-lock instead.

#include "base/RealTime.h"

// lock: a string literal naming the lock. Nothing outside a marked scope,
// inside a TRealTimeLockWaitPermit or a TRealTimeAllocationPermit (foreign
// code), or in builds without the checks.
#if ZARVO_REALTIME_CHECKS
void CheckRealTimeLockWait(const char* lock) noexcept;
#else
inline void CheckRealTimeLockWait(const char*) noexcept {}
#endif

// A stretch on a marked thread that may wait for a lock, for the rare entry
// that must not lose its call. Allocations stay checked.
class TRealTimeLockWaitPermit {
 public:
  TRealTimeLockWaitPermit() noexcept;
  ~TRealTimeLockWaitPermit();
  TRealTimeLockWaitPermit(const TRealTimeLockWaitPermit&) = delete;
  TRealTimeLockWaitPermit& operator=(const TRealTimeLockWaitPermit&) = delete;
};
