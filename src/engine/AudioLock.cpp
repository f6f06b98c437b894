#include "engine/AudioLock.h"
#include "engine/BuildAside.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "base/RealTimeLockWait.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

std::mutex g_lockCreation;
std::atomic<std::recursive_mutex*> g_audioLock{nullptr};
std::atomic<std::recursive_mutex*> g_pluginNotifyLock{nullptr};
// The locks are made in place here, never on the heap: the first entry may
// come from an audio thread, where nothing may allocate.
alignas(std::recursive_mutex) unsigned char g_audioLockStore[sizeof(std::recursive_mutex)];
alignas(std::recursive_mutex) unsigned char g_pluginNotifyLockStore[sizeof(std::recursive_mutex)];

std::recursive_mutex& AudioLock() {
  std::recursive_mutex* l = g_audioLock.load(std::memory_order_acquire);
  if (!l) {
    InitAudioLocks();
    l = g_audioLock.load(std::memory_order_acquire);
  }
  return *l;
}

// Pending posts: a bounded lock-free queue (one sequence number per cell), so
// a producer on any thread claims a cell with one compare-and-swap and never
// waits. The consuming side (delivery, cancel, free) runs on the GUI thread;
// its own mutex only orders consumers and is never taken by a producer.
// Cancelled posts keep their cell with a cleared handler.
struct TPostCell {
  std::atomic<uint64_t> Seq{0};
  TPostBackRecord Record;
};
static_assert((kPostQueueCapacity & (kPostQueueCapacity - 1)) == 0, "the post queue's size is a power of two");
constexpr uint64_t kPostMask = kPostQueueCapacity - 1;

struct TPostQueue {
  TPostQueue() {
    for (uint64_t i = 0; i < static_cast<uint64_t>(kPostQueueCapacity); ++i) Cells[i].Seq.store(i);
  }
  std::array<TPostCell, kPostQueueCapacity> Cells;
  std::atomic<uint64_t> EnqueuePos{0};
  std::atomic<uint64_t> DequeuePos{0};
  std::atomic<bool> Open{false};
  std::mutex ConsumerLock;
};
TPostQueue g_posts;
std::atomic<void (*)()> g_wakeup{nullptr};
// Set by the first post after the GUI began a delivery: the posts after it
// need no wake-up of their own (the song's position goes to every window at
// once), and the audio thread makes one system call instead of one a post.
std::atomic<bool> g_wakePending{false};

void WakeGuiOnce() {
  if (auto w = g_wakeup.load(std::memory_order_acquire))
    if (!g_wakePending.exchange(true, std::memory_order_acq_rel)) w();
}
std::atomic<uint64_t> g_dropped{0};

// Consumer side, ConsumerLock held. Answers false when the oldest cell is
// empty or still being written by its producer.
bool TakeOldest(TPostBackRecord& out) {
  const uint64_t pos = g_posts.DequeuePos.load(std::memory_order_relaxed);
  TPostCell& cell = g_posts.Cells[pos & kPostMask];
  if (cell.Seq.load(std::memory_order_acquire) != pos + 1) return false;
  out = cell.Record;
  cell.Record = TPostBackRecord{};
  cell.Seq.store(pos + kPostQueueCapacity, std::memory_order_release);
  g_posts.DequeuePos.store(pos + 1, std::memory_order_relaxed);
  return true;
}

// Watched GUI flags; slots change only on the GUI thread under ConsumerLock.
std::array<std::atomic<TGuiFlag*>, kGuiFlagCapacity> g_flags{};

// Depth of the audio lock on this thread (the mutex itself cannot say who holds it).
thread_local int t_audioLockDepth = 0;

// The hold in progress: when it began (0: the lock is free, or its holder
// has not said yet) and whether its holder is an audio-side thread.
std::atomic<int64_t> g_holdBeganNs{0};
std::atomic<bool> g_holderRealTime{false};
std::atomic<int64_t> g_briefWaitNs{kBriefAudioLockWaitNs};
struct TBriefFigures {
  std::atomic<uint64_t> Waits{0}, Won{0}, BusyBehindRealTime{0}, BusyBehindOther{0};
  std::atomic<int64_t> LongestNs{0};
};
TBriefFigures g_brief;
thread_local TAudioLockHolds t_holds;

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void NoteHoldBegun() {
  g_holderRealTime.store(IsRealTimeThread(), std::memory_order_relaxed);
  g_holdBeganNs.store(MonotonicNs(), std::memory_order_release);
}

// The holder's own: only it writes the hold's record.
void NoteHoldEnded() {
  const int64_t began = g_holdBeganNs.load(std::memory_order_relaxed);
  g_holdBeganNs.store(0, std::memory_order_relaxed);
  if (began == 0 || g_holderRealTime.load(std::memory_order_relaxed)) return;
  const int64_t held = MonotonicNs() - began;
  ++t_holds.Holds;
  t_holds.TotalNs += held;
  t_holds.LongestNs = std::max(t_holds.LongestNs, held);
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}
// Written under the audio lock, read by threads that have just taken it.
void (*g_settle)(void*) = nullptr;
void* g_settleObject = nullptr;
std::thread::id g_settleOwner;

void SettleLentWork() {
  if (!g_settle || g_settleOwner == std::this_thread::get_id()) return;
  void (*settle)(void*) = g_settle;
  void* object = g_settleObject;
  g_settle = nullptr;
  g_settleObject = nullptr;
  settle(object);
}

// Work left by a holder for the next one; written and run under the lock.
struct TLeftWork {
  void (*Work)(void*) = nullptr;
  void* Object = nullptr;
};
std::array<TLeftWork, kLeftWorkCapacity> g_leftWork{};
std::atomic<int> g_leftWorkCount{0};

void RunLeftWork() {
  const int n = g_leftWorkCount.load(std::memory_order_relaxed);
  if (n == 0 || g_settle) return;
  // Cleared first: work that leaves work again leaves it for the next holder.
  std::array<TLeftWork, kLeftWorkCapacity> work = g_leftWork;
  g_leftWorkCount.store(0, std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) work[static_cast<size_t>(i)].Work(work[static_cast<size_t>(i)].Object);
}

}  // namespace

void InitAudioLocks() {
  std::lock_guard<std::mutex> g(g_lockCreation);
  if (g_audioLock.load()) return;
  g_audioLock.store(new (g_audioLockStore) std::recursive_mutex());
  g_pluginNotifyLock.store(new (g_pluginNotifyLockStore) std::recursive_mutex());
}

void FreeAudioLocks() {
  std::lock_guard<std::mutex> g(g_lockCreation);
  // Work left for a next holder that will not come names objects that are going.
  g_leftWorkCount.store(0, std::memory_order_relaxed);
  if (std::recursive_mutex* l = g_audioLock.exchange(nullptr)) l->~recursive_mutex();
  if (std::recursive_mutex* l = g_pluginNotifyLock.exchange(nullptr)) l->~recursive_mutex();
}

bool AudioLocksExist() { return g_audioLock.load() != nullptr; }
void EnterAudioLock() {
  // Re-entry by the holder never waits; a first entry may.
  if (t_audioLockDepth == 0) CheckRealTimeLockWait("audio lock");
  AudioLock().lock();
  if (t_audioLockDepth == 0) NoteHoldBegun();
  if (t_audioLockDepth++ == 0) {
    SettleLentWork();
    RunLeftWork();
  }
}
void LeaveAudioLock() {
  if (--t_audioLockDepth == 0) NoteHoldEnded();
  AudioLock().unlock();
}
bool TryEnterAudioLock() {
  // Real-time threads never wait for lent work: while an offline render runs,
  // the engine's clients they would reach the rack through are suspended.
  if (!AudioLock().try_lock()) return false;
  if (t_audioLockDepth++ == 0) {
    NoteHoldBegun();
    RunLeftWork();
  }
  return true;
}

bool TryEnterAudioLockBriefly() {
  if (TryEnterAudioLock()) return true;
  const int64_t bound = g_briefWaitNs.load(std::memory_order_relaxed);
  const int64_t start = MonotonicNs();
  const auto busy = [] {
    (g_holderRealTime.load(std::memory_order_relaxed) ? g_brief.BusyBehindRealTime : g_brief.BusyBehindOther)
        .fetch_add(1, std::memory_order_relaxed);
    return false;
  };
  // Only an audio-side holder is waited for (the GUI's holds silence the
  // slice, never delay it), and a hold that has lasted the bound not at all.
  int64_t began = g_holdBeganNs.load(std::memory_order_acquire);
  if (began != 0 && (!g_holderRealTime.load(std::memory_order_relaxed) || start - began >= bound)) return busy();
  g_brief.Waits.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    CpuRelax();
    if (TryEnterAudioLock()) {
      const int64_t waited = MonotonicNs() - start;
      g_brief.Won.fetch_add(1, std::memory_order_relaxed);
      int64_t longest = g_brief.LongestNs.load(std::memory_order_relaxed);
      while (waited > longest &&
             !g_brief.LongestNs.compare_exchange_weak(longest, waited, std::memory_order_relaxed)) {
      }
      return true;
    }
    const int64_t now = MonotonicNs();
    // Never longer than the bound in all, never behind a GUI hold or one that has lasted the bound.
    began = g_holdBeganNs.load(std::memory_order_acquire);
    if (now - start >= bound ||
        (began != 0 && (!g_holderRealTime.load(std::memory_order_relaxed) || now - began >= bound)))
      return busy();
  }
}

int64_t SetBriefAudioLockWait(int64_t ns) {
  return g_briefWaitNs.exchange(ns < 0 ? 0 : ns, std::memory_order_relaxed);
}

TBriefAudioLockFigures BriefAudioLockFigures() {
  TBriefAudioLockFigures f;
  f.Waits = g_brief.Waits.load(std::memory_order_relaxed);
  f.Won = g_brief.Won.load(std::memory_order_relaxed);
  f.LongestNs = g_brief.LongestNs.load(std::memory_order_relaxed);
  f.BusyBehindRealTime = g_brief.BusyBehindRealTime.load(std::memory_order_relaxed);
  f.BusyBehindOther = g_brief.BusyBehindOther.load(std::memory_order_relaxed);
  return f;
}

void ResetBriefAudioLockFigures() {
  g_brief.Waits = 0;
  g_brief.Won = 0;
  g_brief.LongestNs = 0;
  g_brief.BusyBehindRealTime = 0;
  g_brief.BusyBehindOther = 0;
}

TAudioLockHolds ThisThreadAudioLockHolds() { return t_holds; }
void ResetThisThreadAudioLockHolds() { t_holds = TAudioLockHolds{}; }

void SetAudioLockSettle(void (*settle)(void*), void* object) {
  g_settle = settle;
  g_settleObject = object;
  g_settleOwner = std::this_thread::get_id();
}

void ClearAudioLockSettle(void* object) {
  if (g_settleObject != object) return;
  g_settle = nullptr;
  g_settleObject = nullptr;
}
void LeaveForNextAudioLockHolder(void (*work)(void*), void* object) {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  if (!work) return;
  const int n = g_leftWorkCount.load(std::memory_order_relaxed);
  if (n == kLeftWorkCapacity) {
    RunLeftWork();
    work(object);
    return;
  }
  g_leftWork[static_cast<size_t>(n)] = TLeftWork{work, object};
  g_leftWorkCount.store(n + 1, std::memory_order_relaxed);
}

int LeftAudioLockWorkCount() { return g_leftWorkCount.load(std::memory_order_relaxed); }

bool AudioLockHeldByThisThread() { return t_audioLockDepth > 0; }

namespace {
thread_local int t_buildingAside = 0;
}
TBuildingAside::TBuildingAside() { ++t_buildingAside; }
TBuildingAside::~TBuildingAside() { --t_buildingAside; }
bool BuildingAside() { return t_buildingAside > 0; }

void ReportAudioLockNotHeld(const char* routine) {
  const char* parts[] = {"audio lock not held in ", routine ? routine : "?", "\n"};
  for (const char* p : parts) (void)!write(2, p, std::strlen(p));
  std::abort();
}

void EnterPluginNotifyLock() {
  CheckRealTimeLockWait("plug-in notify lock");
  if (!g_pluginNotifyLock.load()) InitAudioLocks();
  g_pluginNotifyLock.load()->lock();
}
void LeavePluginNotifyLock() { g_pluginNotifyLock.load()->unlock(); }

void InitPostToGui() { g_posts.Open.store(true, std::memory_order_release); }

void FreePostToGui() {
  std::lock_guard<std::mutex> g(g_posts.ConsumerLock);
  g_posts.Open.store(false, std::memory_order_release);
  // Heap blocks of undelivered posts belong to nobody else now.
  TPostBackRecord r;
  while (TakeOldest(r))
    if (r.Handler.Routine) std::free(r.Data);
}

void PostToGui(TPostHandler handler, int32_t messageId, void* data, float value1, float value2) {
  if (!g_posts.Open.load(std::memory_order_acquire)) {
    g_dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  uint64_t pos = g_posts.EnqueuePos.load(std::memory_order_relaxed);
  TPostCell* cell;
  for (;;) {
    cell = &g_posts.Cells[pos & kPostMask];
    const uint64_t seq = cell->Seq.load(std::memory_order_acquire);
    const auto diff = static_cast<int64_t>(seq - pos);
    if (diff == 0) {
      if (g_posts.EnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
    } else if (diff < 0) {
      g_dropped.fetch_add(1, std::memory_order_relaxed);  // full
      return;
    } else {
      pos = g_posts.EnqueuePos.load(std::memory_order_relaxed);
    }
  }
  TPostBackRecord& r = cell->Record;
  r.Handler = handler;
  r.MessageId = messageId;
  r.Value1 = value1;
  r.Value2 = value2;
  r.Data = data;
  cell->Seq.store(pos + 1, std::memory_order_release);
  WakeGuiOnce();
}

void CancelPostsOf(TPostHandler handler) {
  std::lock_guard<std::mutex> g(g_posts.ConsumerLock);
  // Every post claimed before this point is cancelled, including one whose
  // producer is still writing it: wait for those few instructions.
  const uint64_t end = g_posts.EnqueuePos.load(std::memory_order_acquire);
  for (uint64_t pos = g_posts.DequeuePos.load(std::memory_order_relaxed); pos != end; ++pos) {
    TPostCell& cell = g_posts.Cells[pos & kPostMask];
    while (cell.Seq.load(std::memory_order_acquire) != pos + 1) std::this_thread::yield();
    TPostBackRecord& r = cell.Record;
    if (r.Handler.Routine && r.Handler == handler) {
      std::free(r.Data);
      r.Handler = TPostHandler{};
      r.Data = nullptr;
    }
  }
}

bool WatchGuiFlag(TGuiFlag* flag) {
  std::lock_guard<std::mutex> g(g_posts.ConsumerLock);
  for (auto& slot : g_flags)
    if (slot.load() == flag) return true;
  for (auto& slot : g_flags) {
    if (slot.load() == nullptr) {
      slot.store(flag);
      return true;
    }
  }
  return false;
}

void UnwatchGuiFlag(TGuiFlag* flag) {
  std::lock_guard<std::mutex> g(g_posts.ConsumerLock);
  for (auto& slot : g_flags)
    if (slot.load() == flag) slot.store(nullptr);
}

void RaiseGuiFlag(TGuiFlag& flag) noexcept {
  flag.Raised.store(true, std::memory_order_release);
  WakeGuiOnce();
}

int DeliverPostsToGui() {
  // Before the queue is read: a post made after this wakes the GUI again.
  g_wakePending.exchange(false, std::memory_order_acq_rel);
  int delivered = 0;
  for (size_t i = 0; i < g_flags.size(); ++i) {
    TPostBackRecord record;
    {
      std::lock_guard<std::mutex> g(g_posts.ConsumerLock);
      TGuiFlag* flag = g_flags[i].load();
      if (!flag || !flag->Raised.exchange(false, std::memory_order_acq_rel)) continue;
      record.Handler = flag->Handler;
    }
    if (record.Handler.Routine) {
      record.Handler.Routine(record.Handler.Object, &record);
      ++delivered;
    }
  }
  for (;;) {
    TPostBackRecord copy;
    {
      std::lock_guard<std::mutex> g(g_posts.ConsumerLock);
      if (!TakeOldest(copy)) break;
    }
    // Handlers run outside the consumer lock and see a copy.
    if (copy.Handler.Routine) {
      copy.Handler.Routine(copy.Handler.Object, &copy);
      ++delivered;
    }
  }
  return delivered;
}

void SetPostToGuiWakeup(void (*wakeup)()) {
  g_wakePending.store(false, std::memory_order_release);
  g_wakeup.store(wakeup, std::memory_order_release);
}
uint64_t DroppedPostCount() { return g_dropped.load(); }

int PendingPostCount() {
  const uint64_t in = g_posts.EnqueuePos.load(std::memory_order_acquire);
  const uint64_t out = g_posts.DequeuePos.load(std::memory_order_acquire);
  return in > out ? static_cast<int>(in - out) : 0;
}
