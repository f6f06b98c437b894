#pragma once
// The program-wide audio lock and the hand-off of calls to the GUI thread.
//
// The audio lock serialises everything the audio, timer and MIDI-input threads
// read against edits made on the GUI thread. The audio thread itself only
// try-locks it: when the GUI holds it, that block renders silence instead of waiting.
//
// PostToGui queues a call for the GUI thread. The queue is a fixed lock-free
// ring made at start-up, so posting never allocates nor waits; when it is full
// the post is dropped and counted. The host installs a wake-up routine (the Qt program: an eventfd
// watched by the event loop; headless runs pump with DeliverPostsToGui()).

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/RealTime.h"

// ---- audio lock ---------------------------------------------------------------
void InitAudioLocks();
void FreeAudioLocks();
void EnterAudioLock();
void LeaveAudioLock();
// Non-blocking entry for real-time threads; false when another thread holds it.
bool TryEnterAudioLock();
// The device callback's entry: when another audio-side thread (the timer's
// tick, a pool worker) holds the lock, spins (never sleeps, never allocates)
// while that hold is younger than the brief wait, and never longer than the
// wait in all, so a short hold delays the slice by its own length instead of
// silencing it. A GUI-thread hold, or one that has lasted the wait, is not
// waited for at all. False when it gave up.
bool TryEnterAudioLockBriefly();
constexpr int64_t kBriefAudioLockWaitNs = 100000;
// Sets the brief wait (ns; tests); answers the one before.
int64_t SetBriefAudioLockWait(int64_t ns);
// What the brief entries met, since the start: waits begun, waits that got
// the lock and the longest of those, and give-ups by the kind of holder.
struct TBriefAudioLockFigures {
  uint64_t Waits = 0, Won = 0, BusyBehindRealTime = 0, BusyBehindOther = 0;
  int64_t LongestNs = 0;
};
TBriefAudioLockFigures BriefAudioLockFigures();
void ResetBriefAudioLockFigures();
// The calling thread's own holds, unless it is an audio-side thread (the
// GUI's: each one may silence a slice), since it started or last reset them:
// how many, and the longest and total time held (first entry to last leave).
struct TAudioLockHolds {
  uint64_t Holds = 0;
  int64_t LongestNs = 0, TotalNs = 0;
};
TAudioLockHolds ThisThreadAudioLockHolds();
void ResetThisThreadAudioLockHolds();
// Work the calling thread lent out while it holds no lock (an offline render's
// threads going on between two blocks): until cleared, any other thread that
// enters the audio lock (not one that only tries it) first runs
// `settle(object)`, under the lock, to bring that work to its end. Set and
// cleared with the audio lock held.
void SetAudioLockSettle(void (*settle)(void*), void* object);
void ClearAudioLockSettle(void* object);
// Work a holder leaves for the next one: `work(object)` runs under the lock at
// the next first entry of any thread (the audio callback's try-entry too)
// before that holder does anything else, so it keeps its place among all that
// is done under the lock while the hold that left it ends sooner. Left with
// the audio lock held; never allocates. Not run while lent work is out (a
// render's threads going on): the entry that settles that work runs it after.
// When the few slots are full, what was left and this one run at once, in order.
constexpr int kLeftWorkCapacity = 8;
void LeaveForNextAudioLockHolder(void (*work)(void*), void* object);
// Work left and not yet run (any thread; tests and reports).
int LeftAudioLockWorkCount();

// The second lock that lives and dies with the audio lock.
void EnterPluginNotifyLock();
void LeavePluginNotifyLock();
bool AudioLocksExist();
// True while the calling thread holds the audio lock (any depth). Any thread.
bool AudioLockHeldByThisThread();
[[noreturn]] void ReportAudioLockNotHeld(const char* routine);

// First line of a routine that relies on its caller holding the audio lock:
// checking builds abort with the routine's name when it does not.
#if ZARVO_REALTIME_CHECKS
#define ZARVO_ASSERT_AUDIO_LOCK_HELD() \
  do {                                  \
    if (!AudioLockHeldByThisThread()) ReportAudioLockNotHeld(__PRETTY_FUNCTION__); \
  } while (0)
#else
#define ZARVO_ASSERT_AUDIO_LOCK_HELD() \
  do {                                  \
  } while (0)
#endif

class TAudioLockGuard {
 public:
  TAudioLockGuard() { EnterAudioLock(); }
  ~TAudioLockGuard() { LeaveAudioLock(); }
  TAudioLockGuard(const TAudioLockGuard&) = delete;
  TAudioLockGuard& operator=(const TAudioLockGuard&) = delete;
};

// ---- GUI hand-off -------------------------------------------------------------
struct TPostBackRecord;

// A method pointer: the routine and the object it is called on.
struct TPostHandler {
  void (*Routine)(void* object, const TPostBackRecord* record) = nullptr;
  void* Object = nullptr;
  bool operator==(const TPostHandler& o) const { return Routine == o.Routine && Object == o.Object; }
};

struct TPostBackRecord {
  TPostHandler Handler;
  int32_t MessageId = 0;
  float Value1 = 0.0f;
  float Value2 = 0.0f;
  void* Data = nullptr;  // std::malloc block or null; when set, the handler owns it
};

// Makes a handler that calls (obj->*Method)(record).
template <class T, void (T::*Method)(const TPostBackRecord*)>
TPostHandler MakePostHandler(T* obj) {
  return TPostHandler{[](void* o, const TPostBackRecord* r) { (static_cast<T*>(o)->*Method)(r); }, obj};
}

constexpr int kPostQueueCapacity = 8192;

void InitPostToGui();
void FreePostToGui();
// Callable from any thread; never allocates, never waits for the GUI.
void PostToGui(TPostHandler handler, int32_t messageId, void* data, float value1, float value2);
// Drops every pending record of this handler (same routine and object) posted
// before the call; GUI thread. Waits only for producers half-way through a post.
void CancelPostsOf(TPostHandler handler);
// Runs every pending post on the calling thread (the GUI thread); answers how many ran.
int DeliverPostsToGui();
// A flag for threads that should not even post (a library's shutdown callback,
// a signal-like context): raising it only sets it and wakes the host; the next
// DeliverPostsToGui runs Handler once on the GUI thread (record: MessageId 0).
struct TGuiFlag {
  std::atomic<bool> Raised{false};
  TPostHandler Handler;
};
constexpr int kGuiFlagCapacity = 64;
// GUI thread. False when all slots are taken.
bool WatchGuiFlag(TGuiFlag* flag);
// GUI thread; once it returns the flag's handler no longer runs.
void UnwatchGuiFlag(TGuiFlag* flag);
// Any thread; never allocates, never waits.
void RaiseGuiFlag(TGuiFlag& flag) noexcept;
// The host's wake-up: called (from any thread) after a post or a raised flag,
// once until the next DeliverPostsToGui begins. Must not allocate.
void SetPostToGuiWakeup(void (*wakeup)());
// Posts dropped because the queue was full or closing.
uint64_t DroppedPostCount();
int PendingPostCount();
