#pragma once
// A small pool of worker threads for offline renders. Run hands one job to
// every thread, the caller's included, and returns when all have done it.
// Between jobs the workers spin a short while (an offline render hands them
// one every few tens of microseconds), then sleep until the next. Starting
// and stopping a pool allocate and join: never on the live audio path.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// The threads the next offline render's cards may use (0: every core). Set
// by what starts the render, read by the rack as the render begins; both on
// the GUI thread.
void SetOfflineRenderThreads(int32_t threads);
int32_t OfflineRenderThreads();

class TWorkerPool {
 public:
  using TJob = void (*)(void* context, int32_t worker);
  // threads: the threads a job runs on, the caller's included (at least 1).
  explicit TWorkerPool(int32_t threads);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int32_t Threads() const { return static_cast<int32_t>(Workers_.size()) + 1; }
  // Runs job(context, w) once for each w in 0..Threads() - 1, w 0 on the
  // calling thread, and returns when every one has returned. One caller at a
  // time; allocates nothing and takes no lock.
  void Run(TJob job, void* context);
  template <class F>
  void Run(F& f) {
    Run([](void* c, int32_t w) { (*static_cast<F*>(c))(w); }, &f);
  }

  // The threads a render asked for: 0 is every core; held to 1..kMaxThreads.
  static int32_t ThreadsFor(int32_t asked);
  static constexpr int32_t kMaxThreads = 64;

 private:
  void Work(int32_t worker);
  std::vector<std::thread> Workers_;
  alignas(64) std::atomic<uint32_t> Generation_{0};
  alignas(64) std::atomic<int32_t> Pending_{0};
  TJob Job_ = nullptr;
  void* Context_ = nullptr;
  bool Quit_ = false;
};
