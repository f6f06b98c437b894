#pragma once
// The ASIO-kind audio driver, run on JACK: the "driver list" is RtAudio's list
// of JACK devices (clients with audio ports, e.g. "system"); loading a driver
// opens our JACK client with one port per channel of that device; the JACK
// process callback is the buffer switch. A server that goes away stops the
// stream and the user is told on the GUI thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/AudioLock.h"
#include "engine/InputPortBuffers.h"
#include "engine/SPDriver.h"

struct TAsioDriverEntry {
  std::string Name;
  uint32_t InputChannels = 0;
  uint32_t OutputChannels = 0;
};

struct TXInChannel {
  int32_t PairIndex = 0;
  std::string Name;
  int32_t TableIndex = -1;
};

// Lists the JACK devices (the clients with physical ports) through RtAudio;
// empty when no server answers.
std::vector<TAsioDriverEntry> ListAsioDrivers();
// Name of ASIO channel pairs: "a / b", a last odd one "a" (inputs) or "a / " (outputs).
std::vector<std::string> ChannelPairNames(const std::vector<std::string>& channels, bool outputs);

class TSPASIODriver : public TSPAudioDriver {
 public:
  explicit TSPASIODriver(TSPSoundEngine* owner);
  ~TSPASIODriver() override;

  void Open() override;
  void Close() override;
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatchDevices() override;
  bool ShowSetupDialog() override;
  bool HasActiveOutput() override { return OutputActive; }
  void StartOutput() override;
  void StopOutput() override;
  void LoadDriver() override;
  void AttachDevices() override;
  int32_t GetOutputLatency() override;
  int32_t GetInputLatency() override;
  const TSPWaveFormat* OutputFormat() override { return &WaveFormat; }
  virtual const TSPWaveFormat* GetWaveFormat();

  // The buffer switch with F frames per channel (also called by tests).
  // InputPairs is swapped under the audio lock and walked only under it.
  void BufferSwitch(const float* const* inputs, float* const* outputs, int32_t frames);
  // The base's buffer allocation keeps its own meaning; this one sizes for F frames.
  using TSPAudioDriver::AllocateBuffers;
  void AllocateBuffers(int32_t frames);
  void RefreshFormat();
  // Builds the pairs aside and swaps them in under the audio lock (GUI thread).
  void RebuildInputPairs();

  // Host facts (valid while a driver is loaded).
  bool DriverLoaded() const { return Client_ != nullptr; }
  std::string LoadedName() const;
  int32_t HostBufferSize() const { return BufferSize_; }
  int32_t HostSampleRate() const { return HostRate_; }
  int32_t InputChannelCount() const { return static_cast<int32_t>(InputNames.size()); }
  int32_t OutputChannelCount() const { return static_cast<int32_t>(OutputNames.size()); }
  bool CanSampleRate(int32_t rate) const { return DriverLoaded() && rate == HostRate_; }
  // Tries to load the chosen driver; false with the reason.
  bool Probe(std::string& why);

  std::string ClientName = "zarvo";
  std::vector<TAsioDriverEntry> DriverList;
  int32_t DriverIndex = 0;
  int32_t OutputPair = 0;
  std::vector<TXInChannel> InputPairs;
  std::vector<std::string> InputNames, OutputNames;
  std::atomic<bool> Stopped{true};
  std::atomic<bool> Destroying{false};
  bool Busy = false;
  int32_t CachedRate = -1;
  TSPWaveFormat WaveFormat;
  int32_t InputLatencyFrames = 0, OutputLatencyFrames = 0;
  std::atomic<bool> Lost{false};
  // Blocks whose input was skipped because the audio lock was busy.
  std::atomic<uint64_t> InputDropouts{0};

  // For tests that run BufferSwitch without a server.
  void SetHostForTest(int32_t bufferSize, int32_t rate, int32_t ins, int32_t outs);

 private:
  bool OpenClient(std::string& why);
  void CloseClient();
  void ConnectPorts();
  void KeepConnections();
  void OnServerGone(const TPostBackRecord*);
  void SwapInputPairs(std::vector<TXInChannel>& fresh);
  void WalkInputPairs(const float* const* inputs, int32_t frames);
  void RenderOutput(float* const* outputs, int32_t frames);
  static int ProcessCallback(uint32_t frames, void* self);
  static void ShutdownCallback(int code, const char* reason, void* self);
  static int BufferSizeCallback(uint32_t frames, void* self);
  static int SampleRateCallback(uint32_t rate, void* self);

  void* Client_ = nullptr;  // jack_client_t
  std::vector<void*> InPorts_, OutPorts_;
  std::vector<const float*> InPtrs_;
  std::vector<float*> OutPtrs_;
  int32_t BufferSize_ = 0;
  int32_t HostRate_ = 0;
  std::vector<float> Work_, RingL_, RingR_;
  int32_t RingSize_ = 0, RingWrite_ = 0, RingRead_ = 0;
  int32_t Pending_ = 0;
  std::atomic<bool> BufferSizeChanged_{false};
  // The client stays active while the output stops and starts: JACK drops a
  // deactivated client's connections, the ones the user made among them.
  bool Active_ = false;
  std::atomic<bool> InSwitch_{false};  // the process callback is in BufferSwitch
  // The connections of the client closed last (our port, the other port) and its device.
  std::vector<std::pair<std::string, std::string>> Kept_;
  std::string KeptDevice_;
  TGuiFlag ServerGoneFlag_;  // raised by the JACK shutdown callback
};

void SetAsioSetupDialog(std::function<bool(TSPASIODriver&)> dialog);
