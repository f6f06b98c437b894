#pragma once
// The silent output device: a driver with one output port that has no sound
// card behind it. Its own thread asks the engine for one buffer at a time at
// real-time pace, exactly as a sound card would, and throws the result away
// (or hands it to an observer). The engine uses it when no sound device is
// configured or available: headless runs and CI.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "engine/SPDriver.h"

class TSPSilentOutputDevice;

class TSPSilentDevices : public TSPDevices {
 public:
  using TSPDevices::TSPDevices;
  void ReadSettings() override {}
  void WriteSettings() override {}
  void Enumerate() override;
};

class TSPSilentAudioDriver : public TSPAudioDriver {
 public:
  // Called on the device thread with each rendered buffer (interleaved stereo).
  using TObserver = std::function<void(const float* values, int32_t count)>;

  explicit TSPSilentAudioDriver(TSPSoundEngine* owner, int32_t rate = 44100, int32_t bufferMs = 10);
  ~TSPSilentAudioDriver() override;

  void Open() override;
  void Close() override;
  bool HasActiveOutput() override { return true; }
  void StartOutput() override;
  void StopOutput() override;
  void AttachDevices() override;
  bool SetOutputSampleRate(int32_t rate) override;
  bool SetOutputLatency(int32_t ms) override;
  int32_t GetOutputLatency() override { return BufferMs; }

  // Renders one buffer on the calling thread (what the device thread does each period).
  void RenderOneBuffer();
  // Set while the output is stopped.
  void SetObserver(TObserver observer) { Observer_ = std::move(observer); }
  uint64_t BuffersRendered() const { return Buffers_.load(std::memory_order_relaxed); }

  int32_t Rate;
  int32_t BufferMs;
  TSPWaveFormat Format;
  std::unique_ptr<TSPSilentDevices> OutputDevices;

 private:
  friend class TSPSilentOutputDevice;
  void UpdateFormat();
  bool StartThread();
  void StopThread();
  void ThreadMain();

  std::vector<float> Buffer_;
  std::thread Thread_;
  std::atomic<bool> StopFlag_{false};
  std::atomic<uint64_t> Buffers_{0};
  TObserver Observer_;
};

class TSPSilentOutputDevice : public TSPCustomDevice {
 public:
  using TSPCustomDevice::TSPCustomDevice;
  ~TSPSilentOutputDevice() override { Stop(); }
  std::string GetName() override { return "Silent output"; }
  void Start() override;
  void Stop() override;
};
