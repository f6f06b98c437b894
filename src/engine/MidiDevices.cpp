/*
 * Implements the MIDI driver, its input and output lists, and the devices that open ports through
 * RtMidi or a JACK port. Opening the driver builds both lists, and starting a direction opens its
 * devices. Incoming messages are queued on the port's own thread and reach DeliverInput when
 * DrainInput runs, while outgoing ones are routed by handle to a device and sent at once. Handles
 * are device addresses, so they last only as long as the device list they came from. Settings are
 * stored by position in the list, and SettingsMatch tells whether those positions still name the
 * same ports.
 */
#include "engine/MidiDevices.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "base/IniFile.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/DeviceNotices.h"
#include "engine/JackMidiPort.h"
#include "engine/MMErrors.h"
#include "engine/SoundEngine.h"

namespace {

// Stays empty until SetMidiSetupDialog installs a dialog; ShowSetupDialog then answers false.
std::function<bool(TSPRtMidiDriver&)> g_midiDialog;

RtMidi::Api ToRtApi(TMidiApi api) { return api == TMidiApi::AlsaSeq ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK; }

// Index 2 with "_NAME" gives "DEV002_NAME".
std::string DevKey(int i, const char* suffix) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "DEV%03d", i);
  return std::string(buf) + suffix;
}

// RtMidi reports errors through exceptions or, with a callback, silently.
void QuietErrors(RtMidiError::Type, const std::string&, void*) {}

// The cast is unchecked, so these lists must belong to a TSPRtMidiDriver; the ClientName used for
// ports comes from there.
TSPRtMidiDriver* DriverOf(TSPDevices* list) { return static_cast<TSPRtMidiDriver*>(list->Driver); }

bool UsesJack(TSPDevices* list) { return static_cast<TMidiDevices*>(list)->Api == TMidiApi::Jack; }

// The JACK port a device names, or the one at its place in the list when
// that name has gone (as the ALSA sequencer's ports are found).
bool JackPortOf(TMidiDevice& dev, bool sources, const std::string& name, int16_t index, std::string& port) {
  std::vector<std::string> names;
  if (!JackMidiPortNames(DriverOf(dev.OwnerList)->ClientName + " list", sources, names)) return false;
  for (const auto& n : names)
    if (n == name) {
      port = n;
      return true;
    }
  // The name was not found, so the stored position decides. With two ports left, index 1 still
  // gives a port while index 2 fails.
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return false;
  port = names[static_cast<size_t>(index)];
  return true;
}

void ReportOpenFailure(int16_t deviceIndex) {
  ShowErrorMessage("MIDIINOPEN DEVICE( Problem opening MIDI Driver) " + std::to_string(deviceIndex) +
                   " Problem creating record handle");
}

}  // namespace

void SetMidiSetupDialog(std::function<bool(TSPRtMidiDriver&)> d) { g_midiDialog = std::move(d); }

// Access counts, not mere existence: a sequencer node that the user may not both read and write
// selects JACK as well.
TMidiApi DefaultMidiApi() { return access("/dev/snd/seq", R_OK | W_OK) == 0 ? TMidiApi::AlsaSeq : TMidiApi::Jack; }

// Counts the status byte too. 0x90 (note on) gives 3, 0xC0 (program change) gives 2 and 0xF8
// (timing clock) gives 1. SysEx gives 0 because its length does not follow from its status, and
// SendShort refuses it for that reason.
int32_t ShortMessageLength(uint8_t status) {
  if (status < midi::kNoteOff) return 0;  // a data byte
  if (status < midi::kSysEx) {
    const uint8_t command = midi::StatusCommand(status);
    return command == midi::kProgramChange || command == midi::kChannelPressure ? 2 : 3;
  }
  switch (status) {
    case midi::kMtcQuarterFrame:
    case midi::kSongSelect: return 2;
    case midi::kSongPosition: return 3;
    case midi::kSysEx:
    case midi::kEndOfSysEx: return 0;
    default: return 1;
  }
}

// The first byte goes lowest: 90 3C 64 becomes 0x00643C90. Bytes after the third are ignored and
// absent ones stay 0.
uint32_t PackShortMessage(const uint8_t* bytes, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n && i < 3; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return v;
}

// ---- devices ----------------------------------------------------------------------

TMidiDevice::TMidiDevice(TSPDevices* owner, std::string name) : TSPCustomDevice(owner), Name_(std::move(name)) {}

uint32_t TMidiDevice::GetDriverVersion() {
  // Stable between runs: derived from the port name.
  uint32_t h = 2166136261u;
  for (unsigned char c : Name_) h = (h ^ c) * 16777619u;
  // Folds the hash to 16 bits and sets the lowest one, so the result is 1 to 65535 and never
  // equals the 0 that SettingsMatch reads for an absent entry.
  return (h & 0xffffu) | 1u;
}

// The qualified call spells out that this class's Stop runs, as virtual calls in a destructor do
// not reach derived classes. The port has to close first because its callback holds a raw pointer
// to this device.
TMidiInDevice::~TMidiInDevice() { TMidiInDevice::Stop(); }

void TMidiInDevice::Start() {
  if (Started) Stop();
  if (!Active) return;
  if (UsesJack(OwnerList)) {
    std::string source;
    Jack_ = std::make_unique<TJackMidiPort>();
    // OpenInput runs only when a source port was found; either failure ends in the same cleanup
    // and report below.
    Started = JackPortOf(*this, true, Name_, DeviceIndex, source) &&
              Jack_->OpenInput(DriverOf(OwnerList)->ClientName, "in " + std::to_string(DeviceIndex + 1), source,
                               &TMidiInDevice::Received, this);
    if (Started) return;
    Jack_.reset();
    ReportOpenFailure(DeviceIndex);
    return;
  }
  try {
    Port_ = std::make_unique<RtMidiIn>(ToRtApi(static_cast<TMidiDevices*>(OwnerList)->Api),
                                       DriverOf(OwnerList)->ClientName, 1024);
    Port_->setErrorCallback(&QuietErrors, nullptr);
    // Find the port by name: the numbering may have moved since enumeration.
    unsigned index = static_cast<unsigned>(DeviceIndex);
    for (unsigned i = 0; i < Port_->getPortCount(); ++i)
      if (Port_->getPortName(i) == Name_) index = i;
    if (index >= Port_->getPortCount()) throw std::runtime_error("port gone");
    // RtMidi drops SysEx, timing and active sensing by default; three times false lets them all
    // through.
    Port_->ignoreTypes(false, false, false);
    // Set before the port opens, so that the first message already goes to the callback and not to
    // RtMidi's internal queue.
    Port_->setCallback(&TMidiInDevice::Callback, this);
    Port_->openPort(index, "in " + std::to_string(DeviceIndex + 1));
    // With an error callback installed, openPort can fail without throwing, so the state is asked
    // for explicitly.
    if (!Port_->isPortOpen()) throw std::runtime_error("open failed");
    Started = true;
  } catch (const std::exception&) {
    Port_.reset();
    Started = false;
    ReportOpenFailure(DeviceIndex);
  }
}

void TMidiInDevice::Stop() {
  if (!Started) return;
  Jack_.reset();
  if (Port_) {
    try {
      // Detaches the callback before closing. An exception here is swallowed so that the port
      // object is still released and Started still cleared.
      Port_->cancelCallback();
      Port_->closePort();
    } catch (const std::exception&) {
    }
    Port_.reset();
  }
  Started = false;
}

void TMidiInDevice::Callback(double, std::vector<unsigned char>* message, void* self) {
  // Received reads the first byte unchecked, so empty messages have to stop here.
  if (message && !message->empty()) Received(message->data(), message->size(), self);
}

void TMidiInDevice::Received(const uint8_t* data, size_t n, void* self) {
  ZARVO_REALTIME_SCOPE();
  auto* dev = static_cast<TMidiInDevice*>(self);
  // SysEx goes in whole, tagged with its status, while anything else fits into one packed value.
  // DrainInput gets both kinds back from the same queue.
  if (data[0] == midi::kSysEx)
    dev->Queue.Push(midi::kSysEx, data, static_cast<uint32_t>(n));
  else
    dev->Queue.Push(PackShortMessage(data, n));
}

TMidiOutDevice::~TMidiOutDevice() { TMidiOutDevice::Stop(); }

// Same order as for inputs: restart if running, skip if not Active, look up by name and then by
// position. Started tells afterwards whether it worked.
void TMidiOutDevice::Start() {
  if (Started) Stop();
  if (!Active) return;
  if (UsesJack(OwnerList)) {
    // Output open failures are silent.
    std::string destination;
    Jack_ = std::make_unique<TJackMidiPort>();
    Started = JackPortOf(*this, false, Name_, DeviceIndex, destination) &&
              Jack_->OpenOutput(DriverOf(OwnerList)->ClientName, "out " + std::to_string(DeviceIndex + 1),
                                destination);
    if (!Started) Jack_.reset();
    return;
  }
  try {
    Port_ = std::make_unique<RtMidiOut>(ToRtApi(static_cast<TMidiDevices*>(OwnerList)->Api),
                                        DriverOf(OwnerList)->ClientName);
    Port_->setErrorCallback(&QuietErrors, nullptr);
    unsigned index = static_cast<unsigned>(DeviceIndex);
    for (unsigned i = 0; i < Port_->getPortCount(); ++i)
      if (Port_->getPortName(i) == Name_) index = i;
    if (index >= Port_->getPortCount()) throw std::runtime_error("port gone");
    Port_->openPort(index, "out " + std::to_string(DeviceIndex + 1));
    // Errors are muted on this port, so isPortOpen is what shows whether the open succeeded.
    Started = Port_->isPortOpen();
    if (!Started) Port_.reset();
  } catch (const std::exception&) {
    // Output open failures are silent.
    Port_.reset();
    Started = false;
  }
}

void TMidiOutDevice::Stop() {
  if (!Started) return;
  Jack_.reset();
  if (Port_) {
    try {
      Port_->closePort();
    } catch (const std::exception&) {
    }
    Port_.reset();
  }
  Started = false;
}

// Undoes PackShortMessage and lets the status choose the length: 0x00643C90 sends 90 3C 64, and
// 0x000005C0 sends just C0 05. A data byte or a SysEx status in the low byte gives
// kMMInvalidParam.
int32_t TMidiOutDevice::SendShort(uint32_t message) {
  if (!Started) return kMMNoDriver;
  uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                      static_cast<uint8_t>(message >> 16)};
  const int32_t n = ShortMessageLength(bytes[0]);
  if (n == 0) return kMMInvalidParam;
  return Send(bytes, static_cast<size_t>(n));
}

int32_t TMidiOutDevice::SendLong(const uint8_t* data, size_t n) {
  if (!Started) return kMMNoDriver;
  // Accepts only one complete message, F0 through F7. The size test comes before data[n - 1],
  // which would read out of bounds for n of 0.
  if (!data || n < 2 || data[0] != midi::kSysEx || data[n - 1] != midi::kEndOfSysEx) return kMMInvalidParam;
  return Send(data, n);
}

int32_t TMidiOutDevice::Send(const uint8_t* data, size_t n) {
  // A refused JACK send is reported as kMMNotReady, which unlike kMMNoDriver does not mean that
  // the port is gone.
  if (Jack_) return Jack_->Send(data, n) ? kMMNoError : kMMNotReady;
  if (!Port_) return kMMNoDriver;
  try {
    Port_->sendMessage(data, n);
  } catch (const std::exception&) {
    return kMMNoDriver;
  }
  return kMMNoError;
}

// ---- lists ------------------------------------------------------------------------

TMidiDevices::TMidiDevices(TCustomSPDriver* driver, bool input, TMidiApi api)
    : TSPDevices(driver), IsInput(input), Api(api) {}

// Destroys the existing devices first, so handles and device pointers taken earlier become
// invalid. New devices are built unstarted from the port names.
void TMidiDevices::Enumerate() {
  FreeDevices();
  std::vector<std::string> names;
  if (Api == TMidiApi::Jack) {
    // No server answering means no ports (none is started for a list).
    (void)JackMidiPortNames(DriverOf(this)->ClientName + " list", IsInput, names);
  } else try {
    // The probe objects live only for this block, so the client used for listing is gone before a
    // device opens its own.
    const auto collect = [&](RtMidi& probe) {
      probe.setErrorCallback(&QuietErrors, nullptr);
      for (unsigned i = 0; i < probe.getPortCount(); ++i) names.push_back(probe.getPortName(i));
    };
    if (IsInput) {
      RtMidiIn probe(ToRtApi(Api), DriverOf(this)->ClientName + " list");
      collect(probe);
    } else {
      RtMidiOut probe(ToRtApi(Api), DriverOf(this)->ClientName + " list");
      collect(probe);
    }
  } catch (const std::exception&) {
    // An error halfway through discards the names already collected, so a partial list is not
    // shown.
    names.clear();
  }
  int16_t index = 0;
  for (const auto& n : names) {
    std::unique_ptr<TMidiDevice> dev;
    if (IsInput)
      dev = std::make_unique<TMidiInDevice>(this, n);
    else
      dev = std::make_unique<TMidiOutDevice>(this, n);
    // The index is the port's place in the list. It serves as fallback when the name is not found,
    // and it equals the number in the settings keys.
    dev->SetDeviceIndex(index++);
    Devices.push_back(std::move(dev));
  }
  DeviceCount = static_cast<int16_t>(Devices.size());
  if (!IsInput && Devices.empty())
    ReportDeviceNotice(
        "Cannot find any Midi Output Devices ! You will not be able to use any MIDI enabled synthesizers or sync "
        "other MIDI/AUDIO software ...\r\nALSA's virtual MIDI ports give you some: load the snd-virmidi kernel "
        "module (\"sudo modprobe snd-virmidi\"). Without any, play through the built-in synth rack.");
}

// Active flags are matched by position alone, so after ports have moved they could land on the
// wrong device; SettingsMatch detects that. Without a settings file the flags stay as they are,
// and a missing entry reads as inactive.
void TMidiDevices::ReadSettings() {
  if (!SoundEngineSettingsFileExists()) return;
  TIniFile f(SoundEngineSettingsFileName());
  for (size_t i = 0; i < Devices.size(); ++i)
    Devices[i]->Active = f.ReadBool(Section(), DevKey(static_cast<int>(i), "_ACTIVE"), false);
}

// Updates an existing settings file but does not create one. Count, names and versions are stored
// along with the flags because SettingsMatch compares them.
void TMidiDevices::WriteSettings() {
  if (!SoundEngineSettingsFileExists()) return;
  TIniFile f(SoundEngineSettingsFileName());
  f.WriteString(Section(), "DEVICECOUNT", std::to_string(Devices.size()));
  for (size_t i = 0; i < Devices.size(); ++i) {
    f.WriteString(Section(), DevKey(static_cast<int>(i), "_NAME"), Devices[i]->GetName());
    f.WriteBool(Section(), DevKey(static_cast<int>(i), "_ACTIVE"), Devices[i]->Active);
    f.WriteInteger(Section(), DevKey(static_cast<int>(i), "_DRIVER_VER"),
                   static_cast<int>(Devices[i]->GetDriverVersion()));
  }
  f.UpdateFile();
}

bool TMidiDevices::SettingsMatch() {
  if (!SoundEngineSettingsFileExists()) return false;
  TIniFile f(SoundEngineSettingsFileName());
  // An absent count reads as 0, so an empty list matches a file that has no entry for this
  // section.
  if (f.ReadInteger(Section(), "DEVICECOUNT", 0) != static_cast<int>(Devices.size())) return false;
  for (size_t i = 0; i < Devices.size(); ++i) {
    // Order matters: the same two ports in swapped places count as a mismatch, since the stored
    // flags would then apply to the wrong ones.
    if (f.ReadString(Section(), DevKey(static_cast<int>(i), "_NAME"), "") != Devices[i]->GetName()) return false;
    if (f.ReadInteger(Section(), DevKey(static_cast<int>(i), "_DRIVER_VER"), 0) !=
        static_cast<int>(Devices[i]->GetDriverVersion()))
      return false;
  }
  return true;
}

// ---- driver -----------------------------------------------------------------------

TSPRtMidiDriver::TSPRtMidiDriver(TSPSoundEngine* owner, TMidiApi api) : TSPMidiDriver(owner), Api(api) {}

TSPRtMidiDriver::~TSPRtMidiDriver() { TSPRtMidiDriver::Close(); }

void TSPRtMidiDriver::Open() {
  In = std::make_unique<TMidiInDevices>(this, Api);
  In->Initialize();
  Out = std::make_unique<TMidiOutDevices>(this, Api);
  Out->Initialize();
  Opened = true;
}

void TSPRtMidiDriver::Close() {
  // Destroying the lists ends the use of their devices; a second Close, such as the one from the
  // destructor, finds nothing left to do.
  In.reset();
  Out.reset();
  InputRunning = OutputRunning = false;
  Opened = false;
}

void TSPRtMidiDriver::ReadSettings() {
  if (In) In->ReadSettings();
  if (Out) Out->ReadSettings();
}

void TSPRtMidiDriver::WriteSettings() {
  if (In) In->WriteSettings();
  if (Out) Out->WriteSettings();
}

// A list that does not exist, as before Open, counts as matching.
bool TSPRtMidiDriver::SettingsMatchDevices() {
  if (In && !In->SettingsMatch()) return false;
  return !Out || Out->SettingsMatch();
}

bool TSPRtMidiDriver::ShowSetupDialog() { return g_midiDialog ? g_midiDialog(*this) : false; }

void TSPRtMidiDriver::StartInput() {
  if (InputActive && In) {
    In->OpenAll();
    // Set once OpenAll was called, whether or not a port opened; a device's own Started flag tells
    // that.
    InputRunning = true;
  } else {
    InputRunning = false;
  }
}

void TSPRtMidiDriver::StopInput() {
  if (!InputRunning) return;
  if (In) In->CloseAll();
  InputRunning = false;
}

// When output is switched off or the driver is not open, this only clears the flag, so StopOutput
// then has nothing to close.
void TSPRtMidiDriver::StartOutput() {
  if (OutputActive && Out) {
    Out->OpenAll();
    OutputRunning = true;
  } else {
    OutputRunning = false;
  }
}

void TSPRtMidiDriver::StopOutput() {
  if (!OutputRunning) return;
  if (Out) Out->CloseAll();
  OutputRunning = false;
}

void TSPRtMidiDriver::AttachDevices() {
  // The old table contents go before both tables are refilled from the current lists, and
  // TablesValid is set last.
  FreeTableBuffers();
  if (In) In->FillDeviceInfo(InputTable);
  if (Out) Out->FillDeviceInfo(OutputTable);
  TablesValid = true;
}

int32_t TSPRtMidiDriver::SendShortMessage(uintptr_t handle, uint32_t message) {
  if (!Out || handle == 0) return kMMNoDriver;
  // The handle is compared with device addresses and never dereferenced itself, so one that
  // belongs to no listed device just gives kMMNoDriver. Input handles are not found here either.
  for (auto& d : Out->Devices)
    if (reinterpret_cast<uintptr_t>(d.get()) == handle) return static_cast<TMidiOutDevice*>(d.get())->SendShort(message);
  return kMMNoDriver;
}

void TSPRtMidiDriver::DrainInput() {
  if (!In) return;
  for (auto& d : In->Devices) {
    auto* dev = static_cast<TMidiInDevice*>(d.get());
    // This is the reading side of the queue that Received fills.
    dev->Queue.Drain([&](uint32_t message, const uint8_t* data, uint32_t length, uint32_t arrivalUs) {
      TSPMidiInRecord r;
      r.TableIndex = dev->TableIndex.load(std::memory_order_relaxed);
      // Takes the address directly and not through GetHandle, so messages still queued when the
      // device stopped keep a non-zero handle.
      r.Handle = reinterpret_cast<uintptr_t>(dev);
      r.Message = message;
      r.LongData = data;
      r.LongLength = length;
      r.ArrivalUs = arrivalUs;
      // The record is a local of the lambda, so a receiver must copy what it needs before
      // returning.
      DeliverInput(&r);
    });
  }
}

// Sums the queues of the present inputs; drops counted by devices that were since freed no longer
// show, and a closed driver answers 0.
uint64_t TSPRtMidiDriver::DroppedInput() const {
  uint64_t n = 0;
  if (In)
    for (const auto& d : In->Devices) n += static_cast<const TMidiInDevice*>(d.get())->Queue.Dropped();
  return n;
}

// Finds the device as SendShortMessage does; SendLong then checks that it is started and that the
// message is complete.
int32_t TSPRtMidiDriver::SendLongMessage(uintptr_t handle, const uint8_t* data, size_t n) {
  if (!Out || handle == 0) return kMMNoDriver;
  for (auto& d : Out->Devices)
    if (reinterpret_cast<uintptr_t>(d.get()) == handle) return static_cast<TMidiOutDevice*>(d.get())->SendLong(data, n);
  return kMMNoDriver;
}
