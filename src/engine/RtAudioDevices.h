#pragma once
// The "DirectSound" and default audio drivers with their device lists and
// devices, played through RtAudio: the DirectSound kind runs on PulseAudio
// (PipeWire's Pulse server), the default kind on ALSA's default device.
// Settings keep their sections and keys; poll-timer and exclusive settings
// have no meaning here and are only kept in the file.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/CallbackLists.h"
#include "engine/InputPortBuffers.h"
#include "engine/SPDriver.h"

class RtAudio;
class TIniFile;

// The system audio service behind a driver kind.
enum class TRtAudioApi { Alsa, Pulse, Jack };

// (lock count, latency in locks) for a lock length of 6 and 2 channels.
std::pair<uint32_t, uint32_t> ComputeBufferForLatency(int32_t ms, int32_t rate);
// N x L / (R / 1000 x K), ties to even; K 0 counts as 1.
int32_t LocksToMs(int64_t locks, int64_t lockLength, int32_t rate, int32_t channels);

// Float slice to 16 bits as the output devices store it (dither and quantize
// options of the engine); count values from src into dst.
struct TOutputDither {
  bool Dither = false;
  bool Quantize = false;
  float Depth = 1.0f;
  uint32_t Seed = 22222;
  float NextUniform();
};
void ConvertTo16(const float* src, int16_t* dst, int32_t count, TOutputDither& dither);
void ConvertTo8(const float* src, uint8_t* dst, int32_t count);

class TSPAudioDevices : public TSPDevices {
 public:
  explicit TSPAudioDevices(TCustomSPDriver* driver);
  void ReadSettings() override {}
  void WriteSettings() override {}
  void FillDeviceInfo(TDeviceInfoTable& table) override;
  void SetRateContext(TDSPRateContext* given) override;
  void SetSampleRate(int32_t rate, int32_t block) override;
  virtual const TSPWaveFormat* GetWaveFormat() const { return &WaveFormat; }
  virtual bool IsRateSupported(int32_t rate) { return rate >= 5001 && rate <= 48000; }

  void SetLockLength(uint32_t v) { LockLength = (v & 1u) ? v + 1 : v; }
  int32_t SampleRate() const { return static_cast<int32_t>(WaveFormat.SamplesPerSec); }
  int32_t LatencyMs() const;

  int32_t TimerResolution = 3;
  int32_t TimerPeriod = 3;
  uint32_t LockCount = 52000;
  uint32_t LockLength = 6;
  uint32_t LatencyLocks = 5872;
  TSPWaveFormat WaveFormat;

 protected:
  void UpdateFormatRate();
};

// A present system device as RtAudio lists it.
struct TRtDeviceEntry {
  uint32_t Id = 0;
  std::string Name;
  uint32_t Version = 1;
  uint32_t Channels = 0;
};

class TDSoundDevices : public TSPAudioDevices {
 public:
  TDSoundDevices(TCustomSPDriver* driver, bool output, TRtAudioApi api);
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatch() override;
  void Enumerate() override;
  void SetExclusive(bool on);

  // Section of the settings file; the default lists override.
  virtual std::string Section() const { return IsOutput ? "DIRECTSOUND_OUTPUT" : "DIRECTSOUND_INPUT"; }

  bool IsOutput;
  TRtAudioApi Api;
  bool Exclusive = false;
  std::vector<TRtDeviceEntry> Present;  // the enumeration
  bool EnumerationFailed = false;

 protected:
  // Lists the system devices of this direction; false when the service is absent.
  bool ListSystemDevices(std::vector<TRtDeviceEntry>& out, std::string& why);
  void ReadBody(TIniFile& f, bool withDevices);
  void WriteBody(TIniFile& f, bool withDevices);
};

class TDSoundOutDevices : public TDSoundDevices {
 public:
  TDSoundOutDevices(TCustomSPDriver* driver, TRtAudioApi api) : TDSoundDevices(driver, true, api) {}
  bool IsRateSupported(int32_t rate) override;
};

class TDSoundInDevices : public TDSoundDevices {
 public:
  TDSoundInDevices(TCustomSPDriver* driver, TRtAudioApi api) : TDSoundDevices(driver, false, api) {}
};

class TDefaultOutDevices : public TDSoundOutDevices {
 public:
  using TDSoundOutDevices::TDSoundOutDevices;
  std::string Section() const override { return "DEFAULTSOUND_OUTPUT"; }
  void Enumerate() override;
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatch() override { return true; }
};

class TDefaultInDevices : public TDSoundInDevices {
 public:
  using TDSoundInDevices::TDSoundInDevices;
  std::string Section() const override { return "DEFAULTSOUND_INPUT"; }
  void Enumerate() override;
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatch() override { return true; }
};

class TSPDirectSoundDriver;

// One system device of a list; started, it owns an RtAudio stream.
class TAudioDevice : public TSPCustomDevice {
 public:
  using TSPCustomDevice::TSPCustomDevice;
  TSPAudioDevices* AudioList() const { return static_cast<TSPAudioDevices*>(OwnerList); }
  std::atomic<bool> Playing{false};
};

class TDSoundDevice : public TAudioDevice {
 public:
  TDSoundDevice(TSPDevices* owner, const TRtDeviceEntry* entry);
  ~TDSoundDevice() override;
  std::string GetName() override { return HasEntry ? Entry.Name : "Default"; }
  uint32_t GetDriverVersion() override { return HasEntry ? Entry.Version : 1; }
  TDSoundDevices* SoundList() const { return static_cast<TDSoundDevices*>(OwnerList); }
  TSPDirectSoundDriver* SoundDriver() const;
  void Stop() override;
  // Opens a stream on the device; false with the reason when it cannot.
  bool OpenStream(std::string& why);
  // Called on the GUI thread after the stream reported a failure.
  void CheckLost();

  bool HasEntry = false;
  TRtDeviceEntry Entry;
  bool Exclusive = false;
  std::atomic<bool> Lost{false};

 protected:
  static int StreamCallback(void* out, void* in, unsigned int frames, double time, unsigned int status, void* self);
  virtual void Process(void* out, void* in, uint32_t frames) = 0;
  virtual void PrepareBuffers(uint32_t frames) = 0;
  std::unique_ptr<RtAudio> Audio_;
  uint32_t OutputFrameBytes_ = 0;  // bytes of one frame of the output buffer; 0: no output
};

class TDSoundOutDevice : public TDSoundDevice {
 public:
  using TDSoundDevice::TDSoundDevice;
  void Start() override;
  TTestToneGenerator TestTone;
  int32_t BytesPerSample = 2;

 protected:
  void Process(void* out, void* in, uint32_t frames) override;
  void PrepareBuffers(uint32_t frames) override;

 private:
  std::vector<float> Slice_;
  std::vector<uint8_t> Converted_;
  std::vector<uint8_t> Ring_;  // converted samples in the device width
  int64_t RingSamples_ = 0, RingWrite_ = 0, RingRead_ = 0;
  int64_t Pending_ = 0;  // frames played and not yet rendered
  TOutputDither Dither_;
};

class TDSoundInDevice : public TDSoundDevice {
 public:
  using TDSoundDevice::TDSoundDevice;
  void Start() override;

 protected:
  void Process(void* out, void* in, uint32_t frames) override;
  void PrepareBuffers(uint32_t frames) override;

 private:
  std::vector<uint8_t> Chunk_;
  size_t ChunkFill_ = 0;
  size_t LockBytes_ = 0;
};

class TSPDirectSoundDriver : public TSPAudioDriver {
 public:
  explicit TSPDirectSoundDriver(TSPSoundEngine* owner, TRtAudioApi api = TRtAudioApi::Pulse);
  ~TSPDirectSoundDriver() override;

  void Open() override;
  void Close() override;
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatchDevices() override;
  bool ShowSetupDialog() override;
  bool HasActiveInput() override;
  bool HasActiveOutput() override;
  void StartInput() override;
  void StopInput() override;
  void StartOutput() override;
  void StopOutput() override;
  void AttachDevices() override;
  bool SetOutputSampleRate(int32_t rate) override;
  bool SetInputSampleRate(int32_t rate) override;
  bool SetOutputLatency(int32_t ms) override;
  bool SetInputLatency(int32_t ms) override;
  int32_t GetOutputLatency() override { return Out ? Out->LatencyMs() : 0; }
  int32_t GetInputLatency() override { return In ? In->LatencyMs() : 0; }
  const TSPWaveFormat* OutputFormat() override { return Out ? Out->GetWaveFormat() : nullptr; }
  void SetRateContext(TDSPRateContext* given) override;

  virtual int32_t DefaultBufferCount() { return 4; }
  virtual int32_t DefaultBufferSize() { return 512; }
  virtual const TSPWaveFormat* GetWaveFormat() { return &WaveFormat; }
  virtual void CreateDevices();

  // Tries the first active output device; false with the reason when it fails.
  bool ProbeOutput(std::string& deviceName, std::string& why);
  // Stops the devices whose stream failed and tells the user (GUI thread).
  void CheckLostDevices();
  // The kind's name in messages.
  virtual std::string KindName() const { return "PulseAudio"; }

  TRtAudioApi Api;
  TSPWaveFormat WaveFormat;  // PCM, 2 channels, 44100, 16 bits
  std::unique_ptr<TDSoundDevices> In;
  std::unique_ptr<TDSoundDevices> Out;
};

class TSPDefaultSoundDriver : public TSPDirectSoundDriver {
 public:
  explicit TSPDefaultSoundDriver(TSPSoundEngine* owner) : TSPDirectSoundDriver(owner, TRtAudioApi::Alsa) {}
  void CreateDevices() override;
  bool ShowSetupDialog() override;
  std::string KindName() const override { return "default device (ALSA)"; }
};

// True when RtAudio was built with the service.
bool RtAudioApiCompiled(TRtAudioApi api);

// The dialogs the drivers open (installed by the GUI); none: false.
void SetDirectSoundSetupDialog(std::function<bool(TSPDirectSoundDriver&)> dialog);
void SetDefaultSoundSetupDialog(std::function<bool(TSPDirectSoundDriver&)> dialog);
