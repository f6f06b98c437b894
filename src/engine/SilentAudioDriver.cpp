/*
 * Produces output at the pace of the monotonic clock, with no sound hardware behind it.
 * StartOutput opens the one-device list, whose device starts the driver's render thread; each
 * period that thread requests a buffer, shows it to the observer if there is one, and counts it.
 * Format, rate and buffer are shared with the thread without a lock, so the setters join it before
 * they change anything.
 */
#include "engine/SilentAudioDriver.h"

#include <time.h>

#include <cerrno>
#include <cstring>

#include "base/CodePages.h"
#include "base/RealTime.h"

void TSPSilentDevices::Enumerate() {
  FreeDevices();
  auto dev = std::make_unique<TSPSilentOutputDevice>(this);
  dev->SetDeviceIndex(0);
  dev->Active = true;
  Devices.push_back(std::move(dev));
  DeviceCount = 1;
}

// A rate below 1000 would make Rate / 1000 zero and every slice empty, so 44100 replaces it.
TSPSilentAudioDriver::TSPSilentAudioDriver(TSPSoundEngine* owner, int32_t rate, int32_t bufferMs)
    : TSPAudioDriver(owner), Rate(rate < 1000 ? 44100 : rate), BufferMs(bufferMs < 1 ? 1 : bufferMs) {
  UpdateFormat();
}

TSPSilentAudioDriver::~TSPSilentAudioDriver() { TSPSilentAudioDriver::Close(); }

void TSPSilentAudioDriver::UpdateFormat() {
  Format = TSPWaveFormat{};
  Format.FormatTag = 3;
  Format.Channels = 2;
  Format.SamplesPerSec = static_cast<uint32_t>(Rate);
  Format.BitsPerSample = 32;
  Format.BlockAlign = 8;
  Format.AvgBytesPerSec = Format.SamplesPerSec * 8;
  UpdateRateContext(*OwnContext, Rate, Rate / 1000);
}

void TSPSilentAudioDriver::Open() {
  if (!OutputDevices) {
    OutputDevices = std::make_unique<TSPSilentDevices>(this);
    OutputDevices->Initialize();
  }
  Opened = true;
}

void TSPSilentAudioDriver::Close() {
  // Joined before the list goes, so no render is under way; the device's own Stop then finds no
  // thread and returns.
  StopThread();
  OutputRunning = false;
  OutputDevices.reset();
  Opened = false;
}

void TSPSilentAudioDriver::AttachDevices() {
  InputTable = TDeviceInfoTable{};
  if (OutputDevices) OutputDevices->FillDeviceInfo(OutputTable);
  // Has to follow FillDeviceInfo, which resets the table's format to null.
  OutputTable.Format = &Format;
  TablesValid = true;
}

void TSPSilentAudioDriver::StartOutput() {
  OutputRunning = false;
  if (!OutputDevices) return;
  OutputDevices->OpenAll();
  OutputRunning = Thread_.joinable();
}

void TSPSilentAudioDriver::StopOutput() {
  if (OutputDevices) OutputDevices->CloseAll();
  StopThread();
  OutputRunning = false;
}

bool TSPSilentAudioDriver::SetOutputSampleRate(int32_t rate) {
  if (rate < 8000 || rate > 384000) return false;
  // Remembered before stopping, so a driver that was idle stays idle after the change.
  const bool running = Thread_.joinable();
  StopOutput();
  Rate = rate;
  UpdateFormat();
  if (running) StartOutput();
  return true;
}

bool TSPSilentAudioDriver::SetOutputLatency(int32_t ms) {
  if (ms < 1 || ms > 1000) return false;
  const bool running = Thread_.joinable();
  StopOutput();
  BufferMs = ms;
  if (running) StartOutput();
  return true;
}

void TSPSilentAudioDriver::RenderOneBuffer() {
  // Whole frames per millisecond: 44100 Hz with 20 ms gives 44 frames, 88 values per slice, 20
  // slices and 1760 floats.
  const int32_t perMs = Rate / 1000;
  TSPOutputRequest request;
  request.ValuesPerSlice = 2 * perMs;
  request.SliceCount = BufferMs;
  request.Format = &Format;
  const size_t n = static_cast<size_t>(request.ValuesPerSlice) * static_cast<size_t>(request.SliceCount);
  if (Buffer_.size() < n) Buffer_.assign(n, 0.0f);  // sized before the thread starts
  request.Buffer = Buffer_.data();
  RequestOutput(&request);
  if (Observer_) Observer_(Buffer_.data(), static_cast<int32_t>(n));
  Buffers_.fetch_add(1, std::memory_order_relaxed);
}

bool TSPSilentAudioDriver::StartThread() {
  if (Thread_.joinable()) return true;
  Buffer_.assign(static_cast<size_t>(2 * (Rate / 1000)) * static_cast<size_t>(BufferMs), 0.0f);
  // Cleared before the thread exists, since a flag left from the last stop would end its loop at
  // once.
  StopFlag_.store(false);
  try {
    Thread_ = std::thread(&TSPSilentAudioDriver::ThreadMain, this);
  } catch (...) {
    return false;
  }
  return true;
}

// Can block for the rest of a period, as the sleep is not interrupted. Must not run on the render
// thread, for instance from the output handler, because a thread cannot join itself.
void TSPSilentAudioDriver::StopThread() {
  if (!Thread_.joinable()) return;
  StopFlag_.store(true);
  Thread_.join();
}

void TSPSilentAudioDriver::ThreadMain() {
  ZARVO_REALTIME_SCOPE();
  MapThreadStack();
  // One buffer per period; frames are whole milliseconds, so the pace is exact.
  const int64_t periodNs = static_cast<int64_t>(BufferMs) * 1000000;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (!StopFlag_.load(std::memory_order_acquire)) {
    RenderOneBuffer();
    // Deadlines advance by a fixed step from the first one, so render time does not add up as
    // drift; after a late buffer the sleep returns at once until the schedule is caught up.
    next.tv_nsec += periodNs;
    while (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      ++next.tv_sec;
    }
    // A signal can cut the sleep short; the deadline is absolute, so repeating the call waits only
    // for what is left.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
  }
}

void TSPSilentOutputDevice::Start() {
  auto* driver = OwnerList ? static_cast<TSPSilentAudioDriver*>(OwnerList->Driver) : nullptr;
  Started = driver && driver->StartThread();
}

void TSPSilentOutputDevice::Stop() {
  if (!Started) return;
  auto* driver = OwnerList ? static_cast<TSPSilentAudioDriver*>(OwnerList->Driver) : nullptr;
  if (driver) driver->StopThread();
  Started = false;
}
