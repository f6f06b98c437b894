#pragma once
// A small pool of worker threads for offline renders. Run hands out a number
// of jobs; the pool's threads and the caller take them from one shared counter
// and Run returns when every job is done. A thread that took no job is never
// waited for, so a worker that lost its core on a loaded machine does not
// hold the run up. A run may wake fewer threads than the pool has (its
// width): work too small to share is left to the few it pays for, and the
// rest sleep on. Between runs a worker spins a few tens of microseconds (the
// next run of a render often follows at once), then sleeps until it is woken
// again. Starting and stopping a pool allocate and join: never on the live
// audio path.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The threads the next offline render's cards may use (0: every core). Set
// by what starts the render, read by the rack as the render begins; both on
// the GUI thread.
void SetOfflineRenderThreads(int32_t threads);
int32_t OfflineRenderThreads();

class TWorkerPool {
 public:
  // index: the job, 0..jobs - 1; worker: the thread running it, 0 for the
  // caller and 1..Threads() - 1 for the pool's own (for per-thread scratch).
  using TJob = void (*)(void* context, int32_t index, int32_t worker);
  // threads: the threads jobs may run on, the caller's included (at least 1).
  explicit TWorkerPool(int32_t threads);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  int32_t Threads() const { return static_cast<int32_t>(Workers_.size()) + 1; }
  // Runs job(context, index, worker) once for each index in 0..jobs - 1 and
  // returns when all have returned. Job 0 always runs on the calling thread,
  // first; the others on whichever thread takes them. width: the threads
  // woken for it, the caller's included (0 or more than Threads(): all). One
  // caller at a time; allocates nothing and takes no lock.
  void Run(int32_t jobs, TJob job, void* context, int32_t width = 0);
  template <class F>
  void Run(int32_t jobs, F& f, int32_t width = 0) {
    Run(jobs, [](void* c, int32_t index, int32_t worker) { (*static_cast<F*>(c))(index, worker); }, &f, width);
  }

  // A run the caller does not wait for: Start hands the jobs to the pool's own
  // threads and returns at once; `lead(context)`, when given, is the caller's
  // own share, which the others may wait for. Finish, before anything else is
  // run (Run and Start call it first), does the lead if nobody did yet, takes
  // what no thread took and returns when every job is done; on any thread,
  // one at a time. TakeOpenJobs runs, meanwhile, the jobs nobody took yet.
  // The job and its context must live until Finish returns. width as for Run.
  void Start(int32_t jobs, TJob job, void* context, void (*lead)(void*) = nullptr, int32_t width = 0);
  void TakeOpenJobs() { TakeJobs(0, Generation_); }
  // Wakes the first `width` threads (the caller's counted) ahead of a run the
  // caller is about to make, and keeps them spinning for up to `spin` unless
  // the run comes first: a chord's note-ons, handled one by one, give a
  // sleeping thread the time it takes to get its core back. A rouse that
  // asks for less than one before leaves that one's spin as it is (the
  // sequencer's, to the chord's time and a margin, outlasts the card's own
  // at the chord's fourth note-on). Ignored while a started run is in flight.
  void Rouse(int32_t width, std::chrono::microseconds spin);
  // Cuts the roused threads' spin short: they spin no later than `until`
  // (then as between any two runs). The caller of the runs, when it knows
  // none is coming for a while.
  void Settle(std::chrono::steady_clock::time_point until);
  // The first `width` threads (the caller's counted; 0: all) that sleep then
  // wake by themselves at `at` and spin until `at + spin`, unless a run
  // comes first: a sound card's next period, foreseen, finds them awake.
  // A later call replaces an earlier one; a time gone by asks nothing.
  void WakeAhead(std::chrono::steady_clock::time_point at, std::chrono::microseconds spin, int32_t width = 0);
  // The pool's own threads asleep now (in the system's wait, or about to be).
  int32_t SleepingThreads() const;
  // Until when the roused threads spin (the caller's thread).
  std::chrono::steady_clock::time_point SpinDeadline() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(SpinUntil_.load(std::memory_order_relaxed)));
  }
  void Finish();
  bool Started() const { return Started_ > 0; }
  // The most threads a run of this pool has woken, the caller's included
  // (the caller's thread only).
  int32_t WidestRun() const { return Widest_; }

  // One step of a job's wait for another job's progress (spins: the steps so
  // far): a pause, and now and then the core for someone else (on a loaded
  // machine the thread it waits for may have lost its own).
  static void WaitStep(int32_t spins);
  // Waits while `word` holds `seen`: spins up to 150 microseconds, then
  // sleeps until whoever changes it calls Wake on it (or it changed).
  static void WaitWhile(const std::atomic<int32_t>& word, int32_t seen);
  static void Wake(std::atomic<int32_t>& word) { word.notify_all(); }

  // A run's workers take on the caller's standing: a caller at real-time
  // priority (a sound card's callback thread) has them at its priority, so a
  // busy machine does not put a voice a worker took behind other programs,
  // and inside its real-time scope they count as real-time threads too. A
  // caller at normal priority leaves them at normal priority.
  // The caller's real-time priority (0: none), read once per thread.
  static int32_t CallerPriority();

  // The threads a render asked for: 0 is every core this process may run on
  // (its CPU set); held to 1..kMaxThreads.
  static int32_t ThreadsFor(int32_t asked);
  static constexpr int32_t kMaxThreads = 64;

 private:
  // The jobs of one run at most; Run hands out more in rounds of this many.
  static constexpr int32_t kMaxRound = 0xFFFF;
  void Work(int32_t worker);
  // Takes and runs the jobs of run `generation` until none is left.
  void TakeJobs(int32_t worker, uint32_t generation);
  void RunRound(int32_t first, int32_t jobs);
  // Opens the run just set up to `width` threads: tells the first width - 1
  // workers its number.
  void Open(uint32_t generation, int32_t width);
  // A woken worker wakes workers 2w and 2w + 1 of the run it was woken for.
  void WakeNext(int32_t worker);
  void WakeWorker(int32_t worker);
  // Sleeps until its word changes from `seen` (or the time WakeAhead set);
  // answers until when to spin when that time woke it, else 0.
  int64_t Sleep(int32_t worker, uint32_t seen);
  std::vector<std::thread> Workers_;
  // The last run each worker was woken for, on a line of its own: a worker
  // waits on its own word, so a run wakes only the workers it asks for.
  struct alignas(64) TWakeWord {
    std::atomic<uint32_t> Generation{0};
    std::atomic<uint32_t> Sleeping{0};  // in the kernel's wait, or about to be
  };
  std::unique_ptr<TWakeWord[]> Wake_;
  uint32_t Generation_ = 0;
  // The run's number (high 32 bits), its job count (16) and the next job to
  // take (low 16), in one word: a thread takes a job only of the run it read.
  alignas(64) std::atomic<uint64_t> Claim_{0};
  alignas(64) std::atomic<int32_t> Done_{0};
  TJob Job_ = nullptr;
  void* Context_ = nullptr;
  int32_t First_ = 0;
  int32_t Started_ = 0;
  int32_t Width_ = 0;
  int32_t Widest_ = 1;
  void (*Lead_)(void*) = nullptr;
  // The standing of the run's caller (CallerPriority, IsRealTimeThread), set before it opens.
  std::atomic<int32_t> Priority_{0};
  std::atomic<int32_t> OpenWidth_{0};  // the threads the run opened (the caller's included)
  std::atomic<bool> RealTimeRun_{false};
  void TakeStanding();
  std::atomic<bool> Quit_{false};
  // Until when (steady clock, ns) a roused worker spins before it sleeps.
  std::atomic<int64_t> SpinUntil_{0};
  // WakeAhead's time, spin and threads.
  std::atomic<int64_t> WakeAt_{0}, WakeAheadSpinUntil_{0};
  std::atomic<int32_t> WakeAheadWidth_{0};
};
