#pragma once
// The real-time marker. ZARVO_REALTIME_SCOPE() stands first in every entry an
// audio-side thread runs (device callbacks, the timer tick, the mix, MIDI
// input): for that scope the thread counts as real-time, which callers can ask
// with IsRealTimeThread() (a real-time caller try-locks, any other waits).
//
// In checking builds (ZARVO_RT_CHECKS, set by the sanitizer build options, or
// any build without NDEBUG) the program replaces the global operator new and
// delete: an allocation on a thread inside a marked scope prints the entry's
// name and aborts. Elsewhere the marker only sets the flag. The replacement is
// built into each program, not the core library (RealTimeNew.cpp).

#include <cstdint>

#if defined(ZARVO_RT_CHECKS) || !defined(NDEBUG)
#define ZARVO_REALTIME_CHECKS 1
#else
#define ZARVO_REALTIME_CHECKS 0
#endif

class TRealTimeScope {
 public:
  // routine: a string literal (the entry's name); kept, not copied.
  explicit TRealTimeScope(const char* routine) noexcept;
  ~TRealTimeScope();
  TRealTimeScope(const TRealTimeScope&) = delete;
  TRealTimeScope& operator=(const TRealTimeScope&) = delete;

 private:
  const char* Previous_;
};

#define ZARVO_REALTIME_SCOPE() TRealTimeScope zarvoRealTimeScope_(__PRETTY_FUNCTION__)

// For routines that run many times inside one marked entry (once per zone or
// voice of a block): checking builds mark them as well, so that a test calling
// one directly still catches its allocations; release builds leave out the
// thread-local write, which at these call counts costs more than it tells.
#if ZARVO_REALTIME_CHECKS
#define ZARVO_REALTIME_INNER_SCOPE() ZARVO_REALTIME_SCOPE()
#else
#define ZARVO_REALTIME_INNER_SCOPE() static_cast<void>(0)
#endif

// True inside a ZARVO_REALTIME_SCOPE on this thread. Never blocks; any thread.
bool IsRealTimeThread() noexcept;
// The innermost marked entry of this thread, or null.
const char* RealTimeRoutine() noexcept;
// True when allocations on marked threads abort (checking builds).
constexpr bool RealTimeChecksEnabled() { return ZARVO_REALTIME_CHECKS != 0; }
// Calls of operator new made on this thread so far (0 without checks).
uint64_t ThreadAllocationCount() noexcept;
// Called by the checking operator new (RealTimeNew.cpp): counts the call and
// aborts with the entry's name on a marked thread.
void CountAllocation() noexcept;

// A sound card's callback thread asks once for real-time scheduling, so that
// a build or a busy window on the same cores does not make it late: FIFO at
// kDeviceThreadPriority, else at the highest the system allows this user
// (RLIMIT_RTPRIO, as the audio group's limits set it). A thread that is
// real-time already (a JACK client's) keeps its own; a refusal leaves the
// thread as it was. True when the thread runs real-time.
constexpr int kDeviceThreadPriority = 70;
bool RaiseDeviceThreadPriority() noexcept;

// An offline render (export, freeze, zarvo-batch) is running: the live engine
// is suspended and no GUI turn comes between its slices, so what the audio
// path would hand to the GUI thread it does in place. The rack counts its
// renders in and out.
void CountOfflineRender(int delta) noexcept;
bool OfflineRenderRunning() noexcept;

// A stretch on a marked thread that may allocate: only for test observers
// that record what the engine hands them, around calls into hosted plug-ins
// (foreign code), and for work an offline render does in place that a live
// audio thread would hand to the GUI thread. Nothing else uses it.
class TRealTimeAllocationPermit {
 public:
  TRealTimeAllocationPermit() noexcept;
  ~TRealTimeAllocationPermit();
  TRealTimeAllocationPermit(const TRealTimeAllocationPermit&) = delete;
  TRealTimeAllocationPermit& operator=(const TRealTimeAllocationPermit&) = delete;

 private:
  const char* Saved_;
};
