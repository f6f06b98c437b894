#pragma once
// TCPUGuard: times the rack's render calls and tells its owner when the rack
// has been too slow for too long. Between observation windows it waits for a
// run of consecutive over-budget calls, so a single slow call never trips it;
// inside a window it counts over- and under-budget calls and fires when their
// ratio reaches the trip ratio.
//
// Threads: Start and Stop run on the audio driver's thread inside the render
// call (no allocation, no system call but the clock read); the setters run on
// the GUI thread. Fields are plain values: a torn read misjudges one call.

#include <cstdint>

// Ticks of the monotonic clock (steady_clock nanoseconds). Any thread.
int64_t SteadyCounter() noexcept;
constexpr double kCounterTicksPerMs = 1.0e6;

class TCPUGuard;
// Raised on the audio thread, inside Stop, when a window trips.
using TCPUGuardEvent = void (*)(void* data, TCPUGuard& sender);

// The guard's values among the program options (all plain numbers; the
// setters apply the stored-value rules).
struct TCpuGuardOptions {
  int32_t Budget = 90;              // hundredths of a ms of render time per ms of audio
  int32_t TripRatioPerMille = 1500; // over/under ratio that fires, in thousandths
  int32_t WindowLength = 1000;      // calls per observation window
  int32_t TripCount = 20;           // consecutive over-budget calls that open a window
  bool Enabled = true;
};

class TCPUGuard {
 public:
  using TCounter = int64_t (*)() noexcept;
  explicit TCPUGuard(TCounter counter = SteadyCounter);

  void Start() noexcept { StartCount = Counter_(); }
  void Stop() noexcept;
  // Stop for a call that took this many ticks (Stop measures, then calls this).
  void Evaluate(int64_t elapsedTicks) noexcept;

  void SetWindowLength(int32_t calls);
  void SetTripRatio(float ratio);
  void SetBudget(int32_t hundredthsMs);
  void SetBlockMs(int32_t ms);
  void SetTripCount(int32_t calls);
  void SetEnabled(bool on) { Enabled = on; }
  void SetSuspended(bool on) { Suspended = on; }
  void SetOnOverload(TCPUGuardEvent routine, void* data) {
    OnOverload_ = routine;
    OnOverloadData_ = data;
  }
  // Applies the options (ratio in thousandths) and the block length in whole
  // milliseconds of audio per measured call, then waits.
  void Configure(const TCpuGuardOptions& options, int32_t blockMs);

  void ResetObserving() noexcept;
  void ResetWaiting() noexcept;

  int32_t GetWindowLength() const { return WindowLength; }
  float GetTripRatio() const { return TripRatio; }
  int32_t GetBudget() const { return Budget; }
  double GetBudgetTicks() const { return BudgetTicks; }
  int32_t GetBlockMs() const { return BlockMs; }
  int32_t GetTripCount() const { return TripCount; }

  int64_t StartCount = 0;
  float LastLoad = 0.0f;       // last call in hundredths of a ms (ms x 100)
  float SmoothedLoad = 0.0f;   // (LastLoad + previous) x 0.5
  float OverRatio = 0.0f;      // over / under of the current window or run
  int32_t OverCount = 1, UnderCount = 1;
  int32_t CallCount = 0;       // calls seen in the current window
  bool Observing = false;      // inside an observation window
  bool Enabled = true;         // the event may fire
  bool Suspended = false;      // offline rendering: the event may not fire

 private:
  TCounter Counter_;
  double MsPerTick_;
  int32_t WindowLength = 100;
  float TripRatio = 0.5f;
  int32_t Budget = 0;
  double BudgetTicks = 1.0;
  int32_t BlockMs = 1;
  int32_t TripCount = 1;
  TCPUGuardEvent OnOverload_ = nullptr;
  void* OnOverloadData_ = nullptr;
};
