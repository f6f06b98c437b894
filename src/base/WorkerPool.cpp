#include "base/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARVO_PAUSE() _mm_pause()
#else
#define ZARVO_PAUSE() std::this_thread::yield()
#endif

namespace {
// A millisecond of pauses before a worker sleeps: longer than the serial
// stretch between two runs of a render (a span's blocks going through the
// rest of the rack), short enough not to burn a core once the render ends.
// Waking a sleeping worker costs the caller tens of microseconds.
constexpr std::chrono::microseconds kSpinBeforeSleep{1000};
// The clock is read once every so many pauses.
constexpr int32_t kSpinsPerClockCheck = 256;
// A wait for another thread yields now and then: on a loaded machine the
// thread it waits for may have lost its core.
constexpr int32_t kSpinsBeforeYield = 256;
int32_t g_offlineThreads = 0;

constexpr uint64_t Pack(uint32_t generation, int32_t jobs, int32_t next) {
  return uint64_t{generation} << 32 | static_cast<uint64_t>(jobs) << 16 | static_cast<uint64_t>(next);
}
}  // namespace

void SetOfflineRenderThreads(int32_t threads) { g_offlineThreads = threads; }
int32_t OfflineRenderThreads() { return g_offlineThreads; }

TWorkerPool::TWorkerPool(int32_t threads) {
  const int32_t n = std::clamp(threads, 1, kMaxThreads);
  Workers_.reserve(static_cast<size_t>(n - 1));
  for (int32_t w = 1; w < n; ++w) Workers_.emplace_back([this, w] { Work(w); });
}

TWorkerPool::~TWorkerPool() {
  Quit_.store(true, std::memory_order_relaxed);
  Generation_.fetch_add(1, std::memory_order_release);
  Generation_.notify_all();
  for (std::thread& t : Workers_) t.join();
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

void TWorkerPool::Run(int32_t jobs, TJob job, void* context) {
  Finish();
  if (jobs <= 0) return;
  if (Workers_.empty() || jobs == 1) {
    for (int32_t k = 0; k < jobs; ++k) job(context, k, 0);
    return;
  }
  Job_ = job;
  Context_ = context;
  for (int32_t first = 0; first < jobs; first += kMaxRound) RunRound(first, std::min(kMaxRound, jobs - first));
}

void TWorkerPool::RunRound(int32_t first, int32_t jobs) {
  First_ = first;
  Done_.store(0, std::memory_order_relaxed);
  // Job 0 is the caller's: the others are open from the start.
  const uint32_t generation = Generation_.load(std::memory_order_relaxed) + 1;
  Claim_.store(Pack(generation, jobs, 1), std::memory_order_release);
  Generation_.store(generation, std::memory_order_release);
  Generation_.notify_all();
  Job_(Context_, first, 0);
  Done_.fetch_add(1, std::memory_order_acq_rel);
  TakeJobs(0);
  for (int32_t spins = 0; Done_.load(std::memory_order_acquire) < jobs; ++spins) WaitStep(spins);
}

void TWorkerPool::Start(int32_t jobs, TJob job, void* context, void (*lead)(void*)) {
  Finish();
  Job_ = job;
  Context_ = context;
  Lead_ = lead;
  First_ = 0;
  Started_ = std::clamp(jobs, 0, kMaxRound);
  Done_.store(0, std::memory_order_relaxed);
  if (Started_ == 0) return;
  const uint32_t generation = Generation_.load(std::memory_order_relaxed) + 1;
  Claim_.store(Pack(generation, Started_, 0), std::memory_order_release);
  Generation_.store(generation, std::memory_order_release);
  Generation_.notify_all();
}

void TWorkerPool::Finish() {
  if (void (*lead)(void*) = Lead_) {
    Lead_ = nullptr;
    lead(Context_);
  }
  if (Started_ == 0) return;
  TakeJobs(0);
  for (int32_t spins = 0; Done_.load(std::memory_order_acquire) < Started_; ++spins) WaitStep(spins);
  Started_ = 0;
}

void TWorkerPool::WaitStep(int32_t spins) {
  if (spins % kSpinsBeforeYield == kSpinsBeforeYield - 1) std::this_thread::yield();
  else ZARVO_PAUSE();
}

void TWorkerPool::TakeJobs(int32_t worker) {
  uint64_t c = Claim_.load(std::memory_order_acquire);
  for (;;) {
    const int32_t jobs = static_cast<int32_t>(c >> 16 & 0xFFFF);
    const int32_t next = static_cast<int32_t>(c & 0xFFFF);
    if (next >= jobs) return;
    // Taken only while the word still names this run: a run cannot end (nor
    // the next one change the job) before a job taken from it is done.
    if (!Claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    Job_(Context_, First_ + next, worker);
    Done_.fetch_add(1, std::memory_order_acq_rel);
    c = Claim_.load(std::memory_order_acquire);
  }
}

void TWorkerPool::Work(int32_t worker) {
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = Generation_.load(std::memory_order_acquire);
    std::chrono::steady_clock::time_point since;
    for (int32_t spins = 0; now == seen; now = Generation_.load(std::memory_order_acquire)) {
      ZARVO_PAUSE();
      if (++spins % kSpinsPerClockCheck != 0) continue;
      const auto t = std::chrono::steady_clock::now();
      if (spins == kSpinsPerClockCheck) {
        since = t;
      } else if (t - since >= kSpinBeforeSleep) {
        Generation_.wait(seen, std::memory_order_acquire);
        spins = 0;
      }
    }
    seen = now;
    if (Quit_.load(std::memory_order_relaxed)) return;
    TakeJobs(worker);
  }
}
