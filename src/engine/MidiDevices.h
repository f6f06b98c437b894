#pragma once
// The MIDI driver and its devices over RtMidi: the ALSA sequencer when
// /dev/snd/seq exists, else JACK MIDI. Short messages arrive and leave packed
// as a 32-bit value (status in the low byte, then data 1, data 2); SysEx goes
// out whole and arrives as a long record.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MidiInputQueue.h"
#include "engine/SPDriver.h"

class RtMidiIn;
class RtMidiOut;
class TJackMidiPort;

enum class TMidiApi { AlsaSeq, Jack };

// What DeliverInput gets for every incoming message. For a SysEx message
// Message holds 0xF0 and LongData/LongLength the whole message.
struct TSPMidiInRecord {
  int32_t Reserved0 = 0;
  int32_t TableIndex = -1;
  uint32_t Message = 0;
  int32_t Reserved1 = 0;
  uintptr_t Handle = 0;
  const uint8_t* LongData = nullptr;
  uint32_t LongLength = 0;
  // When the port received it (MidiInputClockUs); 0 when the driver does not know.
  uint32_t ArrivalUs = 0;
};

// Bytes of a packed short message by its status (0 for none).
int32_t ShortMessageLength(uint8_t status);
uint32_t PackShortMessage(const uint8_t* bytes, size_t n);

// The API used here: ALSA when the sequencer device exists, else JACK.
TMidiApi DefaultMidiApi();

class TMidiDevice : public TSPCustomDevice {
 public:
  TMidiDevice(TSPDevices* owner, std::string name);
  std::string GetName() override { return Name_; }
  uint32_t GetDriverVersion() override;
  uintptr_t GetHandle() override { return Started ? reinterpret_cast<uintptr_t>(this) : 0; }

 protected:
  std::string Name_;
};

class TMidiInDevice : public TMidiDevice {
 public:
  using TMidiDevice::TMidiDevice;
  ~TMidiInDevice() override;
  void Start() override;
  void Stop() override;
  // What the port's callback queued; drained by TSPRtMidiDriver::DrainInput.
  TMidiInputQueue Queue;

 private:
  // RtMidi's thread or JACK's process thread: queues and returns.
  static void Callback(double, std::vector<unsigned char>* message, void* self);
  static void Received(const uint8_t* data, size_t n, void* self);
  // ALSA's sequencer through RtMidi, JACK through a port of our own (closed
  // safely: see JackMidiPort.h).
  std::unique_ptr<RtMidiIn> Port_;
  std::unique_ptr<TJackMidiPort> Jack_;
};

class TMidiOutDevice : public TMidiDevice {
 public:
  using TMidiDevice::TMidiDevice;
  ~TMidiOutDevice() override;
  void Start() override;
  void Stop() override;
  int32_t SendShort(uint32_t message);
  int32_t SendLong(const uint8_t* data, size_t n);

 private:
  int32_t Send(const uint8_t* data, size_t n);
  std::unique_ptr<RtMidiOut> Port_;
  std::unique_ptr<TJackMidiPort> Jack_;
};

class TMidiDevices : public TSPDevices {
 public:
  TMidiDevices(TCustomSPDriver* driver, bool input, TMidiApi api);
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatch() override;
  void Enumerate() override;
  std::string Section() const { return IsInput ? "MIDI_IN" : "MIDI_OUT"; }

  bool IsInput;
  TMidiApi Api;
};

class TMidiInDevices : public TMidiDevices {
 public:
  TMidiInDevices(TCustomSPDriver* d, TMidiApi api) : TMidiDevices(d, true, api) {}
};
class TMidiOutDevices : public TMidiDevices {
 public:
  TMidiOutDevices(TCustomSPDriver* d, TMidiApi api) : TMidiDevices(d, false, api) {}
};

class TSPRtMidiDriver : public TSPMidiDriver {
 public:
  explicit TSPRtMidiDriver(TSPSoundEngine* owner, TMidiApi api = DefaultMidiApi());
  ~TSPRtMidiDriver() override;
  void Open() override;
  void Close() override;
  void ReadSettings() override;
  void WriteSettings() override;
  bool SettingsMatchDevices() override;
  bool ShowSetupDialog() override;
  bool HasActiveInput() override { return In && In->ActiveCount() > 0; }
  bool HasActiveOutput() override { return Out && Out->ActiveCount() > 0; }
  void StartInput() override;
  void StopInput() override;
  void StartOutput() override;
  void StopOutput() override;
  void AttachDevices() override;
  int32_t SendShortMessage(uintptr_t handle, uint32_t message) override;
  void DrainInput() override;
  uint64_t DroppedInput() const override;
  // A whole SysEx message to an output handle; 0 when sent.
  int32_t SendLongMessage(uintptr_t handle, const uint8_t* data, size_t n);

  TMidiApi Api;
  std::string ClientName = "zarvo";
  std::unique_ptr<TMidiInDevices> In;
  std::unique_ptr<TMidiOutDevices> Out;
};

void SetMidiSetupDialog(std::function<bool(TSPRtMidiDriver&)> dialog);
