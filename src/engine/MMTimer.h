#pragma once
// A periodic timer on its own thread (absolute-deadline sleeps, so ticks do not
// drift), and TSPWindowControl, the DSP base of drivers and devices that may
// own a message target for their own thread's notices.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "engine/AudioLock.h"
#include "engine/DSPBase.h"

struct TMMTickRecord {
  int32_t ElapsedMs = 0;
  int32_t TotalMs = 0;
};

// Milliseconds of a monotonic clock, wrapping like a 32-bit system tick count.
uint32_t SystemMilliseconds();

class TMMTimer {
 public:
  using THandler = std::function<void(TMMTickRecord*)>;

  TMMTimer() = default;
  ~TMMTimer();
  TMMTimer(const TMMTimer&) = delete;
  TMMTimer& operator=(const TMMTimer&) = delete;

  void SetEnabled(bool on);
  bool Enabled() const { return Running; }
  void SetPeriod(uint8_t ms);
  void SetResolution(uint8_t ms);
  void RestartTimer();
  // Set before enabling; runs on the timer thread.
  void SetOnTimer(THandler handler) { OnTimer = std::move(handler); }

  // Ticks delivered since creation (for diagnostics and tests).
  uint64_t TickCount() const { return Ticks_.load(std::memory_order_relaxed); }

  int32_t ElapsedMs = 0;
  uint32_t LastTickTime = 0;
  uint32_t TickTime = 0;
  int32_t TotalMs = 0;
  THandler OnTimer;
  uint32_t TimerId = 0;
  uint8_t Resolution = 3;
  uint8_t Period = 5;
  bool Running = false;

 private:
  bool Start();
  void Stop();
  void ThreadMain(uint8_t period);
  void OnTick();

  std::thread Thread_;
  std::atomic<bool> StopFlag_{false};
  std::atomic<uint64_t> Ticks_{0};
  static std::atomic<uint32_t> NextId_;
};

// Messages a window control receives on the GUI thread.
struct TSPWindowMessage {
  int32_t Msg = 0;
  float Value1 = 0.0f;
  float Value2 = 0.0f;
  void* Data = nullptr;
};

// Drivers and devices derive from it. The "hidden window" is a GUI-thread
// message target: PostWindowMessage may be called from any thread, and the
// handler runs later on the GUI thread through the GUI hand-off.
class TSPWindowControl : public TDSPControl {
 public:
  using TWindowHandler = std::function<void(const TSPWindowMessage&)>;

  ~TSPWindowControl() override;
  virtual void WindowHook() {}

  // Returns the handle (non-zero) of the message target.
  uintptr_t AllocateWindow(TWindowHandler handler);
  void DeallocateWindow(uintptr_t handle);
  // Queues a message for the GUI thread; dropped when no window is allocated.
  void PostWindowMessage(int32_t msg, float value1 = 0.0f, float value2 = 0.0f);

  bool WindowAllocated = false;
  uintptr_t WindowHandle = 0;

 private:
  void Deliver(const TPostBackRecord* record);
  TWindowHandler Handler_;
};
