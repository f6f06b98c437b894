#include "base/WorkerPool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "base/CodePages.h"
#include "base/RealTime.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARVO_PAUSE() _mm_pause()
#else
#define ZARVO_PAUSE() std::this_thread::yield()
#endif

namespace {
// The pauses before a waiting thread sleeps: a run that follows at once (or
// a neighbour's progress) is taken without a wake-up, and a thread left with
// nothing to do costs little. Waking a sleeping thread costs the waker a few
// microseconds and the woken one tens.
constexpr std::chrono::microseconds kSpinBeforeSleep{40};
// A wait for another thread's progress (WaitWhile) spins longer: that thread
// is at work and usually moves on within a few tens of microseconds, while a
// sleeper on a loaded machine may take a millisecond to get its core back.
constexpr std::chrono::microseconds kSpinBeforeSleepOnProgress{150};
// The clock is read once every so many pauses.
constexpr int32_t kSpinsPerClockCheck = 256;
// A wait for another thread yields now and then: on a loaded machine the
// thread it waits for may have lost its core.
constexpr int32_t kSpinsBeforeYield = 256;
int32_t g_offlineThreads = 0;

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

// A worker sleeps on its wake word in the kernel; `untilNs` (steady clock,
// 0: none) ends the sleep at that time.
void SleepOn(const std::atomic<uint32_t>& word, uint32_t seen, int64_t untilNs) {
  timespec at{};
  const timespec* timeout = nullptr;
  if (untilNs > 0) {
    at.tv_sec = static_cast<time_t>(untilNs / 1000000000);
    at.tv_nsec = static_cast<long>(untilNs % 1000000000);
    timeout = &at;
  }
  // The steady clock is CLOCK_MONOTONIC, the clock of a bitset wait.
  syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, seen, timeout, nullptr,
          FUTEX_BITSET_MATCH_ANY);
}

int64_t SteadyNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

constexpr uint64_t Pack(uint32_t generation, int32_t jobs, int32_t next) {
  return uint64_t{generation} << 32 | static_cast<uint64_t>(jobs) << 16 | static_cast<uint64_t>(next);
}
}  // namespace

void SetOfflineRenderThreads(int32_t threads) { g_offlineThreads = threads; }
int32_t OfflineRenderThreads() { return g_offlineThreads; }

TWorkerPool::TWorkerPool(int32_t threads) {
  const int32_t n = std::clamp(threads, 1, kMaxThreads);
  Wake_ = std::make_unique<TWakeWord[]>(static_cast<size_t>(n));
  Workers_.reserve(static_cast<size_t>(n - 1));
  for (int32_t w = 1; w < n; ++w) Workers_.emplace_back([this, w] { Work(w); });
}

TWorkerPool::~TWorkerPool() {
  Quit_.store(true, std::memory_order_relaxed);
  for (int32_t w = 1; w < Threads(); ++w) {
    Wake_[static_cast<size_t>(w)].Generation.fetch_add(1, std::memory_order_seq_cst);
    WakeWorker(w);
  }
  for (std::thread& t : Workers_) t.join();
}

void TWorkerPool::Open(uint32_t generation, int32_t width) {
  const int32_t n = width <= 0 ? Threads() : std::min(width, Threads());
  OpenWidth_.store(n, std::memory_order_relaxed);
  Widest_ = std::max(Widest_, n);
  // Every worker still spinning sees the run at once; of those asleep the
  // caller wakes the first only, and each woken one the next two (WakeNext):
  // a sound card's callback pays for one wake-up, not one per thread.
  for (int32_t w = 1; w < n; ++w)
    Wake_[static_cast<size_t>(w)].Generation.store(generation, std::memory_order_seq_cst);
  if (n > 1) WakeWorker(1);
}

void TWorkerPool::WakeWorker(int32_t worker) {
  // A worker that is spinning sees its word change: no system call for it.
  TWakeWord& w = Wake_[static_cast<size_t>(worker)];
  if (w.Sleeping.load(std::memory_order_seq_cst))
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&w.Generation), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void TWorkerPool::WakeNext(int32_t worker) {
  const int32_t n = OpenWidth_.load(std::memory_order_relaxed);
  for (int32_t w = 2 * worker; w <= 2 * worker + 1 && w < n; ++w) WakeWorker(w);
}

int64_t TWorkerPool::Sleep(int32_t worker, uint32_t seen) {
  TWakeWord& w = Wake_[static_cast<size_t>(worker)];
  // Told it sleeps before it looks at its word and the wake time a last
  // time: a waker that changed either after that look sees the flag and
  // wakes it (a WakeAhead that comes as it falls asleep may find it asleep
  // without the time: it wakes for the run, as it would have without).
  w.Sleeping.store(1, std::memory_order_seq_cst);
  int64_t at = WakeAt_.load(std::memory_order_seq_cst);
  if (worker >= WakeAheadWidth_.load(std::memory_order_relaxed) || at <= SteadyNs()) at = 0;
  const int64_t spinUntil = WakeAheadSpinUntil_.load(std::memory_order_relaxed);
  if (w.Generation.load(std::memory_order_seq_cst) == seen) SleepOn(w.Generation, seen, at);
  w.Sleeping.store(0, std::memory_order_relaxed);
  return at > 0 && SteadyNs() >= at ? spinUntil : 0;
}

void TWorkerPool::WakeAhead(std::chrono::steady_clock::time_point at, std::chrono::microseconds spin, int32_t width) {
  if (Workers_.empty() || at <= std::chrono::steady_clock::now()) return;
  const int64_t when = at.time_since_epoch().count();
  WakeAheadSpinUntil_.store((at + spin).time_since_epoch().count(), std::memory_order_relaxed);
  WakeAheadWidth_.store(width <= 0 ? Threads() : std::min(width, Threads()), std::memory_order_relaxed);
  WakeAt_.store(when, std::memory_order_seq_cst);
  // One already asleep goes back to sleep with the time.
  for (int32_t w = 1; w < WakeAheadWidth_.load(std::memory_order_relaxed); ++w) WakeWorker(w);
}

int32_t TWorkerPool::SleepingThreads() const {
  int32_t n = 0;
  for (int32_t w = 1; w < Threads(); ++w) n += Wake_[static_cast<size_t>(w)].Sleeping.load(std::memory_order_relaxed) != 0;
  return n;
}

int32_t TWorkerPool::ThreadsFor(int32_t asked) {
  if (asked <= 0) {
    // The cores this process may use: a pinned or confined render counts its
    // own, not the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) asked = CPU_COUNT(&set);
    if (asked <= 0) asked = static_cast<int32_t>(std::thread::hardware_concurrency());
  }
  return std::clamp(asked, 1, kMaxThreads);
}

int32_t TWorkerPool::CallerPriority() {
  // A thread's scheduling is set as it starts: once read, it is kept.
  thread_local int32_t priority = -1;
  if (priority < 0) {
    int policy = SCHED_OTHER;
    sched_param p{};
    priority = pthread_getschedparam(pthread_self(), &policy, &p) == 0 &&
                       (policy == SCHED_FIFO || policy == SCHED_RR)
                   ? p.sched_priority
                   : 0;
  }
  return priority;
}

void TWorkerPool::TakeStanding() {
  Priority_.store(CallerPriority(), std::memory_order_relaxed);
  // An offline render's threads may allocate what a live one has made for it beforehand.
  RealTimeRun_.store(IsRealTimeThread() && !OfflineRenderRunning(), std::memory_order_relaxed);
}

void TWorkerPool::Run(int32_t jobs, TJob job, void* context, int32_t width) {
  Finish();
  if (jobs <= 0) return;
  if (Workers_.empty() || jobs == 1 || width == 1) {
    for (int32_t k = 0; k < jobs; ++k) job(context, k, 0);
    return;
  }
  TakeStanding();
  Job_ = job;
  Context_ = context;
  Width_ = width;
  for (int32_t first = 0; first < jobs; first += kMaxRound) RunRound(first, std::min(kMaxRound, jobs - first));
}

void TWorkerPool::RunRound(int32_t first, int32_t jobs) {
  First_ = first;
  Done_.store(0, std::memory_order_relaxed);
  // Job 0 is the caller's: the others are open from the start.
  const uint32_t generation = ++Generation_;
  Claim_.store(Pack(generation, jobs, 1), std::memory_order_release);
  Open(generation, Width_);
  Job_(Context_, first, 0);
  Done_.fetch_add(1, std::memory_order_acq_rel);
  TakeJobs(0, generation);
  for (int32_t spins = 0; Done_.load(std::memory_order_acquire) < jobs; ++spins) WaitStep(spins);
}

void TWorkerPool::Start(int32_t jobs, TJob job, void* context, void (*lead)(void*), int32_t width) {
  Finish();
  Job_ = job;
  Context_ = context;
  Lead_ = lead;
  First_ = 0;
  Started_ = std::clamp(jobs, 0, kMaxRound);
  Done_.store(0, std::memory_order_relaxed);
  if (Started_ == 0) return;
  TakeStanding();
  const uint32_t generation = ++Generation_;
  Claim_.store(Pack(generation, Started_, 0), std::memory_order_release);
  Open(generation, width);
}

void TWorkerPool::Rouse(int32_t width, std::chrono::microseconds spin) {
  if (Workers_.empty() || Started_ > 0) return;
  // A shorter rouse never cuts a longer one's spin short.
  const int64_t until = (std::chrono::steady_clock::now() + spin).time_since_epoch().count();
  if (until > SpinUntil_.load(std::memory_order_relaxed)) SpinUntil_.store(until, std::memory_order_relaxed);
  TakeStanding();
  // A run of no jobs: the woken threads find nothing to take and spin on.
  const uint32_t generation = ++Generation_;
  Claim_.store(Pack(generation, 0, 0), std::memory_order_release);
  const int32_t widest = Widest_;  // not a run
  Open(generation, width);
  Widest_ = widest;
}

void TWorkerPool::Settle(std::chrono::steady_clock::time_point until) {
  const int64_t at = until.time_since_epoch().count();
  if (at < SpinUntil_.load(std::memory_order_relaxed)) SpinUntil_.store(at, std::memory_order_relaxed);
}

void TWorkerPool::Finish() {
  if (void (*lead)(void*) = Lead_) {
    Lead_ = nullptr;
    lead(Context_);
  }
  if (Started_ == 0) return;
  TakeJobs(0, Generation_);
  for (int32_t spins = 0; Done_.load(std::memory_order_acquire) < Started_; ++spins) WaitStep(spins);
  Started_ = 0;
}

void TWorkerPool::WaitStep(int32_t spins) {
  if (spins % kSpinsBeforeYield == kSpinsBeforeYield - 1) std::this_thread::yield();
  else ZARVO_PAUSE();
}

void TWorkerPool::WaitWhile(const std::atomic<int32_t>& word, int32_t seen) {
  std::chrono::steady_clock::time_point since;
  for (int32_t spins = 1; word.load(std::memory_order_acquire) == seen; ++spins) {
    ZARVO_PAUSE();
    if (spins % kSpinsPerClockCheck != 0) continue;
    const auto t = std::chrono::steady_clock::now();
    if (spins == kSpinsPerClockCheck) {
      since = t;
    } else if (t - since >= kSpinBeforeSleepOnProgress) {
      word.wait(seen, std::memory_order_acquire);
      return;
    }
  }
}

void TWorkerPool::TakeJobs(int32_t worker, uint32_t generation) {
  uint64_t c = Claim_.load(std::memory_order_acquire);
  for (;;) {
    const int32_t jobs = static_cast<int32_t>(c >> 16 & 0xFFFF);
    const int32_t next = static_cast<int32_t>(c & 0xFFFF);
    // Only the run it came for: a later one may not have asked for this thread.
    if (next >= jobs || static_cast<uint32_t>(c >> 32) != generation) return;
    // Taken only while the word still names this run: a run cannot end (nor
    // the next one change the job) before a job taken from it is done.
    if (!Claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    Job_(Context_, First_ + next, worker);
    Done_.fetch_add(1, std::memory_order_acq_rel);
    c = Claim_.load(std::memory_order_acquire);
  }
}

void TWorkerPool::Work(int32_t worker) {
  // A live pool's threads start notes too: their stack is mapped before the first.
  MapThreadStack();
  const std::atomic<uint32_t>& word = Wake_[static_cast<size_t>(worker)].Generation;
  uint32_t seen = 0;
  int32_t priority = 0;  // this thread's real-time priority (0: normal)
  for (;;) {
    uint32_t now = word.load(std::memory_order_acquire);
    std::chrono::steady_clock::time_point since;
    int64_t aheadUntil = 0;  // woken ahead of a run: spins until then
    for (int32_t spins = 0; now == seen; now = word.load(std::memory_order_acquire)) {
      ZARVO_PAUSE();
      if (++spins % kSpinsPerClockCheck != 0) continue;
      // A spinning thread the system put on the core of the thread that woke
      // it (a caller without real-time priority) gives that core back.
      std::this_thread::yield();
      const auto t = std::chrono::steady_clock::now();
      if (spins == kSpinsPerClockCheck) {
        since = t;
      } else if (const int64_t tn = t.time_since_epoch().count(); t - since >= kSpinBeforeSleep &&
                 tn >= SpinUntil_.load(std::memory_order_relaxed) && tn >= aheadUntil) {
        aheadUntil = Sleep(worker, seen);
        spins = 0;
      }
    }
    seen = now;
    if (Quit_.load(std::memory_order_relaxed)) return;
    WakeNext(worker);
    if (const int32_t wanted = Priority_.load(std::memory_order_relaxed); wanted != priority) {
      // Where the system refuses, the thread stays as it is and is not asked again.
      sched_param p{};
      p.sched_priority = wanted;
      pthread_setschedparam(pthread_self(), wanted > 0 ? SCHED_FIFO : SCHED_OTHER, &p);
      priority = wanted;
    }
    if (RealTimeRun_.load(std::memory_order_relaxed)) {
      ZARVO_REALTIME_SCOPE();
      TakeJobs(worker, now);
    } else {
      TakeJobs(worker, now);
    }
  }
}
