#pragma once
// The driver and device bases: the engine talks to one audio and one MIDI
// driver; each driver owns one device list per direction whose items are the
// actual ports, and publishes its active ports in two device tables.
//
// Class tree: TSPWindowControl -> TCustomSPDriver -> TSPDriver -> TSPSoundDriver
// -> concrete drivers (TSPAudioDriver and its descendants, TSPMidiDriver);
// TSPWindowControl -> TSPCustomDevice -> concrete devices;
// TDSPControl -> TSPDevices -> concrete device lists.
//
// Two-phase creation: a constructor only sets fields; the creator then calls
// Open (drivers, see CreateDriver) or Enumerate (device lists, see Initialize),
// so the overrides of the concrete classes run. Concrete drivers call Close()
// from their own destructor when they need their override to run.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CallbackLists.h"
#include "engine/MMErrors.h"
#include "engine/MMTimer.h"

class TIniFile;
class TSPSoundEngine;

// Latency in ms: round(factor * byteCount / (sampleRate / 1000 * blockAlign)),
// ties to even; align 0 counts as 1. A rate of 0 or below gives 0.
int32_t BytesToMs(double factor, int64_t byteCount, int32_t sampleRate, int32_t blockAlign);

// The wave format of a direction (the fields of a WAVEFORMATEX).
struct TSPWaveFormat {
  uint16_t FormatTag = 3;  // 1 PCM, 3 IEEE float
  uint16_t Channels = 2;
  uint32_t SamplesPerSec = 44100;
  uint32_t AvgBytesPerSec = 44100 * 8;
  uint16_t BlockAlign = 8;
  uint16_t BitsPerSample = 32;
  uint16_t ExtraSize = 0;
};

struct TDeviceInfoEntry {
  std::string Name;  // at most 255 characters
  uint32_t DriverVersion = 0;
  uint32_t Reserved1 = 0;
  uint32_t Reserved2 = 0;
  uintptr_t Handle = 0;
};

struct TDeviceInfoTable {
  int32_t Count = 0;
  std::vector<TDeviceInfoEntry> Entries;
  const TSPWaveFormat* Format = nullptr;
  int32_t LockCount = 0;
  int32_t LockLength = 0;
  int32_t LatencyLocks = 1;
};

class TSPCustomDevice;
class TSPDevices;

class TCustomSPDriver : public TSPWindowControl {
 public:
  // Called on the driver's own thread with an output request / input block.
  using TDataHandler = std::function<void(void*)>;

  explicit TCustomSPDriver(TSPSoundEngine* owner);
  ~TCustomSPDriver() override;

  virtual void Open() { Opened = false; }
  virtual void Close() { Opened = false; }
  virtual void ReadSettings() {}
  virtual void WriteSettings() {}
  virtual bool SettingsMatchDevices() { return true; }
  virtual bool ShowSetupDialog() { return false; }
  virtual bool HasActiveInput() { return false; }
  virtual bool HasActiveOutput() { return false; }
  virtual void StopInput() { InputRunning = false; }
  virtual void StartInput() { InputRunning = false; }
  virtual void StopOutput() { OutputRunning = false; }
  virtual void StartOutput() { OutputRunning = false; }
  virtual void LoadDriver() {}
  virtual void AttachDevices() {}
  // Empties both device tables (the driver's table buffers, not DSP buffers).
  virtual void FreeTableBuffers();
  virtual void RequestOutput(TSPOutputRequest* request);
  virtual void DeliverInput(void* input);
  virtual bool SetInputSampleRate(int32_t /*rate*/) { return false; }
  virtual bool SetOutputSampleRate(int32_t /*rate*/) { return false; }
  virtual bool SetOutputLatency(int32_t /*ms*/) { return false; }
  virtual bool SetInputLatency(int32_t /*ms*/) { return false; }

  void SetInputActive(bool on);
  void SetOutputActive(bool on);
  // Opens the engine's settings file when the system folder exists.
  bool OpenSettingsFile();
  void CloseSettingsFile();

  // Creates a driver and opens it (so the concrete Open runs).
  template <class T, class... A>
  static std::unique_ptr<T> CreateDriver(TSPSoundEngine* owner, A&&... args) {
    auto d = std::make_unique<T>(owner, std::forward<A>(args)...);
    d->Open();
    return d;
  }

  TDataHandler OnOutput;
  TDataHandler OnInput;
  TSPSoundEngine* Owner = nullptr;
  bool TablesValid = false;
  std::unique_ptr<TIniFile> SettingsFile;
  bool Opened = false;
  bool InputRunning = false;
  bool OutputRunning = false;
  // Wanted states; set on the GUI thread, read by device threads.
  std::atomic<bool> InputActive{false};
  std::atomic<bool> OutputActive{false};
  TDeviceInfoTable InputTable;
  TDeviceInfoTable OutputTable;
};

class TSPDriver : public TCustomSPDriver {
 public:
  using TCustomSPDriver::TCustomSPDriver;
};

class TSPSoundDriver : public TSPDriver {
 public:
  using TSPDriver::TSPDriver;
};

// Audio drivers: what the engine asks of any of them beyond the base.
class TSPAudioDriver : public TSPSoundDriver {
 public:
  using TSPSoundDriver::TSPSoundDriver;
  virtual int32_t GetOutputLatency() { return 0; }
  virtual int32_t GetInputLatency() { return 0; }
  // The output format in force (nil while no output device is open).
  virtual const TSPWaveFormat* OutputFormat() { return OutputTable.Format; }
};

// MIDI drivers: short messages go to an output port's handle.
class TSPMidiDriver : public TSPSoundDriver {
 public:
  using TSPSoundDriver::TSPSoundDriver;
  // Sends a packed short message (status in the low byte); answers a
  // multimedia result code (MMErrors.h), 0 when sent.
  virtual int32_t SendShortMessage(uintptr_t /*handle*/, uint32_t /*message*/) { return kMMNoDriver; }
  // Hands the input queued by the ports' callbacks to DeliverInput, in order.
  // One caller at a time: the engine calls it under the audio lock.
  virtual void DrainInput() {}
  // Input records dropped because a port's queue was full.
  virtual uint64_t DroppedInput() const { return 0; }
};

class TSPCustomDevice : public TSPWindowControl {
 public:
  explicit TSPCustomDevice(TSPDevices* owner);
  ~TSPCustomDevice() override;

  virtual void SetOwner(TSPDevices* list) { OwnerList = list; }
  virtual std::string GetName() { return "Unknown"; }
  virtual uint32_t GetDriverVersion() { return 1; }
  virtual uintptr_t GetHandle() { return 0; }
  virtual void SetDeviceIndex(int16_t i) { DeviceIndex = i; }
  virtual void Start() { Started = false; }
  virtual void Stop() { Started = false; }

  TSPDevices* OwnerList = nullptr;
  // Index in the driver's device table (-1: inactive). Set on the GUI thread
  // before the device opens; read by its callback thread.
  std::atomic<int32_t> TableIndex{-1};
  bool Started = false;
  int16_t DeviceIndex = 0;
  bool Active = false;
};

class TSPDevices : public TDSPControl {
 public:
  explicit TSPDevices(TCustomSPDriver* driver);
  // Writes the crash marker's all-clear (an orderly end of a device list).
  ~TSPDevices() override;

  // Second phase of creation: runs the concrete Enumerate.
  void Initialize() { Enumerate(); }

  virtual void ReadSettings() = 0;
  virtual void WriteSettings() = 0;
  virtual bool SettingsMatch() { return true; }
  virtual void OpenAll();
  virtual void CloseAll();
  virtual void Enumerate() {}
  virtual void FreeDevices();
  virtual void FillDeviceInfo(TDeviceInfoTable& table);

  int32_t ActiveCount() const;
  // Numbers the active devices in table order (the others -1).
  void AssignTableIndices();
  bool OpenSettingsFile();
  void CloseSettingsFile();

  TCustomSPDriver* Driver = nullptr;
  int16_t DeviceCount = 0;
  std::unique_ptr<TIniFile> SettingsFile;
  bool OpenedAll = false;
  std::vector<std::unique_ptr<TSPCustomDevice>> Devices;
};
