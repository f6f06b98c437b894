#include "base/WorkerPool.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARVO_PAUSE() _mm_pause()
#else
#define ZARVO_PAUSE() std::this_thread::yield()
#endif

namespace {
// About a tenth of a millisecond of pauses: longer than the serial stretch
// between two jobs of a render, short enough not to burn a core once it ends.
constexpr int32_t kSpinsBeforeSleep = 4096;
// The caller waiting for the last workers yields now and then: on a loaded
// machine a worker may have lost its core.
constexpr int32_t kSpinsBeforeYield = 256;
int32_t g_offlineThreads = 0;
}  // namespace

void SetOfflineRenderThreads(int32_t threads) { g_offlineThreads = threads; }
int32_t OfflineRenderThreads() { return g_offlineThreads; }

TWorkerPool::TWorkerPool(int32_t threads) {
  const int32_t n = std::clamp(threads, 1, kMaxThreads);
  Workers_.reserve(static_cast<size_t>(n - 1));
  for (int32_t w = 1; w < n; ++w) Workers_.emplace_back([this, w] { Work(w); });
}

TWorkerPool::~TWorkerPool() {
  Quit_ = true;
  Generation_.fetch_add(1, std::memory_order_release);
  Generation_.notify_all();
  for (std::thread& t : Workers_) t.join();
}

int32_t TWorkerPool::ThreadsFor(int32_t asked) {
  if (asked <= 0) asked = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(asked, 1, kMaxThreads);
}

void TWorkerPool::Run(TJob job, void* context) {
  if (Workers_.empty()) {
    job(context, 0);
    return;
  }
  Job_ = job;
  Context_ = context;
  Pending_.store(static_cast<int32_t>(Workers_.size()), std::memory_order_relaxed);
  Generation_.fetch_add(1, std::memory_order_release);
  Generation_.notify_all();
  job(context, 0);
  for (int32_t spins = 0; Pending_.load(std::memory_order_acquire) > 0; ++spins) {
    if (spins % kSpinsBeforeYield == kSpinsBeforeYield - 1) std::this_thread::yield();
    else ZARVO_PAUSE();
  }
}

void TWorkerPool::Work(int32_t worker) {
  uint32_t seen = 0;
  for (;;) {
    uint32_t now = Generation_.load(std::memory_order_acquire);
    for (int32_t spins = 0; now == seen; now = Generation_.load(std::memory_order_acquire)) {
      if (++spins < kSpinsBeforeSleep) {
        ZARVO_PAUSE();
      } else {
        Generation_.wait(seen, std::memory_order_acquire);
        spins = 0;
      }
    }
    seen = now;
    if (Quit_) return;
    Job_(Context_, worker);
    Pending_.fetch_sub(1, std::memory_order_release);
  }
}
