/*
 * Connects clients to the shared sound engine. Registering acquires the engine, fills in the
 * client's pointers and puts it on the notification list; unregistering takes it off and releases
 * the engine. Commands go through one handler that looks up SoundEngine on each call, so they
 * still answer when there is no engine. Changes to the callback lists are followed by
 * UpdateDriverStates, while rate and latency changes run between pausing and resuming the drivers.
 * The port name functions read the device tables the client received when it registered.
 */
#include "engine/EngineClient.h"

#include <random>

namespace {

// Declared here, defined with the engine's side below.
TEngineCommands& EngineHandler();

// Unregistering clears the client's tables, so later lookups give null and the name functions fall
// back to their "no port" texts.
const TDeviceInfoTable* Table(const TSoundEngineClient& client, int i) {
  return client.DeviceTables ? client.DeviceTables[i] : nullptr;
}

int32_t PortCount(const TDeviceInfoTable* t) { return t ? t->Count : 0; }

const std::string& PortNameAt(const TDeviceInfoTable* t, int32_t i) {
  // Port numbers past the end wrap round: with 3 ports, index 4 names entry 1. The index must not
  // be negative and the count must not be 0, so callers check PortCount first.
  return t->Entries[static_cast<size_t>(i % t->Count)].Name;
}

}  // namespace

int32_t RegisterEngineClient(TSoundEngineClient& client, TEngineNotifyRoutine notify) {
  // Comes before SoundEngine is read, since the engine may not exist until it is acquired.
  AcquireSoundEngine();
  TSPSoundEngine* e = SoundEngine;
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int32_t> draw(1, 100000);
  int32_t id;
  bool taken;
  // Draws again until no registered client has the id. Ids start at 1, so 0 never belongs to a
  // client.
  do {
    id = draw(gen);
    taken = false;
    for (const auto& h : e->Clients)
      if (h.Client->ClientId == id) taken = true;
  } while (taken);
  client.ClientId = id;
  client.Engine = e;
  client.DeviceTables = e->DeviceTables;
  client.Commands = &EngineHandler();
  // The list stores the client's address, so the client must stay in place until it is
  // unregistered.
  e->Clients.push_back(TSoundEngineClientHdr{&client, std::move(notify)});
  e->ClientCount = static_cast<int32_t>(e->Clients.size());
  return 0;
}

int32_t UnregisterEngineClient(TSoundEngineClient& client) {
  if (TSPSoundEngine* e = SoundEngine) {
    for (auto it = e->Clients.begin(); it != e->Clients.end(); ++it) {
      // Matched by id, not by address, so ClientId must be unchanged since registration.
      if (it->Client->ClientId == client.ClientId) {
        e->Clients.erase(it);
        break;
      }
    }
    e->ClientCount = static_cast<int32_t>(e->Clients.size());
  }
  // Runs even if the client was not in the list, so each call must pair with one registration.
  ReleaseSoundEngine();
  // The engine may be gone after the release, so the pointers into it are dropped; Commands stays
  // set, as the handler outlives the engine.
  client.Engine = nullptr;
  client.DeviceTables = nullptr;
  return 0;
}

const TSPWaveFormat* EngineOutputFormat(const TSoundEngineClient& client) {
  const TDeviceInfoTable* t = Table(client, kAudioOutTable);
  return t ? t->Format : nullptr;
}

// ---- the engine's side ---------------------------------------------------------

void TSPSoundEngine::NotifyClients(int32_t code) {
  // Copy: a notification routine may register or unregister clients.
  const TSoundEngineClientList clients = Clients;
  // A client unregistered by an earlier routine in this round is still called, so whatever its
  // routine uses must last until the round ends.
  for (const auto& h : clients) {
    // Calling an empty std::function throws, so a client registered without a routine is passed
    // over.
    if (!h.Notify) continue;
    h.Notify(code);
  }
}

void TSPSoundEngine::MarkNotification(int32_t code) {
  if (code == kNotifyFormatChanged) PendingSettingsChanged = true;
  if (code == kNotifyEngineRestarted) PendingDriverChanged = true;
  if (code == kNotifySetupChanged) PendingDevicesChanged = true;
  // Sends whatever is pending, including flags set earlier by others; an unknown code sets no flag
  // but still triggers the sending.
  SendPendingNotifications();
}

void TSPSoundEngine::SendPendingNotifications() {
  NotificationsHeld = false;
  // The order is fixed: format first, then restart, then setup, however the flags were raised.
  struct {
    bool* Flag;
    int32_t Code;
  } order[] = {{&PendingSettingsChanged, kNotifyFormatChanged},
               {&PendingDriverChanged, kNotifyEngineRestarted},
               {&PendingDevicesChanged, kNotifySetupChanged}};
  for (auto& o : order) {
    if (!*o.Flag) continue;
    *o.Flag = false;
    // The flag is already down at this point, so a routine that sends pending notifications again
    // does not repeat this code endlessly.
    AudioSetupChanged.store(true);
    NotifyClients(o.Code);
  }
}

namespace {

// Answers 0 when the driver accepted the value, 1 when it refused or there is no audio driver.
int32_t RateOrLatencyChange(TSPSoundEngine& e, bool (TCustomSPDriver::*op)(int32_t), int32_t value) {
  e.PauseDrivers();
  int32_t result = 1;
  try {
    if (e.AudioDriver && ((*e.AudioDriver).*op)(value)) {
      // The tables are refreshed before anyone is told, so clients that read the format in their
      // routine see the new one. The routines run while the drivers are still paused.
      e.RefreshDeviceTables();
      e.PendingSettingsChanged = true;
      e.PendingDevicesChanged = true;
      e.SendPendingNotifications();
      result = 0;
    }
  } catch (...) {
    // An exception must not leave the drivers paused, so the pause is undone before it travels on.
    e.ResumeDrivers();
    throw;
  }
  e.ResumeDrivers();
  return result;
}

// Serves every registered client. Each call finds the engine in force (none:
// answers 0); the commands that change drivers pause them around the change.
class TEngineHandler final : public TEngineCommands {
 public:
  void ShowSetup() override {
    TSPSoundEngine* e = SoundEngine;
    // A dialog that answers false notifies nobody.
    if (!e || !e->ShowSetupDialog()) return;
    AudioSetupChanged.store(true);
    e->NotifyClients(kNotifySetupChanged);
  }
  int32_t OutputLatency() override {
    TSPSoundEngine* e = SoundEngine;
    return e && e->AudioDriver ? e->AudioDriver->GetOutputLatency() : 0;
  }
  int32_t InputLatency() override {
    TSPSoundEngine* e = SoundEngine;
    return e && e->AudioDriver ? e->AudioDriver->GetInputLatency() : 0;
  }
  bool InputActive() override {
    TSPSoundEngine* e = SoundEngine;
    // No engine answers as the running input did.
    return !e || (e->AudioDriver && e->AudioDriver->InputActive);
  }
  int32_t AddTimerCallback(int32_t owner, TSPCallbackRoutine routine, void* context) override {
    return Add(&TSPSoundEngine::TimerCallbacks, owner, routine, context);
  }
  int32_t RemoveTimerCallback(int32_t owner, int32_t id) override {
    return Remove(&TSPSoundEngine::TimerCallbacks, owner, id);
  }
  int32_t AddAudioSource(int32_t owner, TSPCallbackRoutine routine, void* context) override {
    return Add(&TSPSoundEngine::AudioSources, owner, routine, context);
  }
  int32_t RemoveAudioSource(int32_t owner, int32_t id) override {
    return Remove(&TSPSoundEngine::AudioSources, owner, id);
  }
  int32_t AddAudioDestination(int32_t owner, TSPCallbackRoutine routine, void* context) override {
    return Add(&TSPSoundEngine::AudioDestinations, owner, routine, context);
  }
  int32_t RemoveAudioDestination(int32_t owner, int32_t id) override {
    return Remove(&TSPSoundEngine::AudioDestinations, owner, id);
  }
  int32_t AddMidiDestination(int32_t owner, TSPCallbackRoutine routine, void* context) override {
    return Add(&TSPSoundEngine::MidiDestinations, owner, routine, context);
  }
  int32_t RemoveMidiDestination(int32_t owner, int32_t id) override {
    return Remove(&TSPSoundEngine::MidiDestinations, owner, id);
  }
  void SuspendClient(int32_t owner) override {
    TSPSoundEngine* e = SoundEngine;
    if (!e) return;
    ResetOutputLevels();
    // Only these three lists are switched off; the client's MIDI destinations stay as they are.
    // The entries are disabled, not removed, so ResumeClient can bring them back under the same
    // owner.
    e->AudioSources.Disable(owner);
    e->AudioDestinations.Disable(owner);
    e->TimerCallbacks.Disable(owner);
  }
  void ResumeClient(int32_t owner) override {
    TSPSoundEngine* e = SoundEngine;
    if (!e) return;
    ResetOutputLevels();
    e->AudioSources.Enable(owner);
    e->AudioDestinations.Enable(owner);
    e->TimerCallbacks.Enable(owner);
  }
  void Pause() override {
    // The drivers belong to the engine, so this pauses them for every client, not just the caller.
    if (TSPSoundEngine* e = SoundEngine) e->PauseDrivers();
  }
  void Resume() override {
    if (TSPSoundEngine* e = SoundEngine) e->ResumeDrivers();
  }
  int32_t SetOutputLatency(int32_t ms) override { return Change(&TCustomSPDriver::SetOutputLatency, ms); }
  int32_t SetOutputSampleRate(int32_t rate) override { return Change(&TCustomSPDriver::SetOutputSampleRate, rate); }
  int32_t SetInputLatency(int32_t ms) override { return Change(&TCustomSPDriver::SetInputLatency, ms); }
  int32_t SetInputSampleRate(int32_t rate) override { return Change(&TCustomSPDriver::SetInputSampleRate, rate); }
  int32_t AudioDriverKind() override {
    TSPSoundEngine* e = SoundEngine;
    return e ? e->DriverKind : 0;
  }
  void SetAudioDriverKind(int32_t kind) override {
    TSPSoundEngine* e = SoundEngine;
    if (!e) return;
    // Only the low 8 bits of the kind are kept. The clients are notified below whether or not the
    // kind differs from the one in force.
    e->SetAudioDriverKind(static_cast<uint8_t>(kind));
    AudioSetupChanged.store(true);
    e->NotifyClients(kNotifySetupChanged);
  }
  void SendMidi(int32_t port, uint32_t message) override {
    if (TSPSoundEngine* e = SoundEngine) e->SendMidiShort(port, message);
  }

 private:
  // The list is passed as a pointer to member, so one body serves all four callback lists and
  // picks the list from the engine in force at the call.
  template <class TList>
  static int32_t Add(TList TSPSoundEngine::*list, int32_t owner, TSPCallbackRoutine routine, void* context) {
    TSPSoundEngine* e = SoundEngine;
    if (!e) return 0;
    const int32_t id = (e->*list).Add(owner, routine, context);
    // Follows the change to the list, so the driver states are worked out with the new entry
    // counted.
    e->UpdateDriverStates();
    return id;
  }
  template <class TList>
  static int32_t Remove(TList TSPSoundEngine::*list, int32_t owner, int32_t id) {
    TSPSoundEngine* e = SoundEngine;
    if (!e) return 0;
    const int32_t result = (e->*list).Remove(owner, id);
    e->UpdateDriverStates();
    return result;
  }
  static int32_t Change(bool (TCustomSPDriver::*op)(int32_t), int32_t value) {
    TSPSoundEngine* e = SoundEngine;
    // 0 stands for success and also for no engine, so a caller cannot tell the two apart by the
    // result.
    return e ? RateOrLatencyChange(*e, op, value) : 0;
  }
};

// One handler for the whole program, built on first use; it keeps no state of its own, so clients
// can share it.
TEngineCommands& EngineHandler() {
  static TEngineHandler handler;
  return handler;
}

}  // namespace

// ---- port names -----------------------------------------------------------------

std::string MidiOutPortName(const TSoundEngineClient& client, int32_t n) {
  const TDeviceInfoTable* t = Table(client, kMidiOutTable);
  if (PortCount(t) == 0) return std::to_string(n) + ": (MIDI) " + " No MIDI Port";
  // The number is the table index itself: with 3 ports, 1 names entry 1 and 3 wraps to entry 0. A
  // negative number takes entry 0 but is still printed as given.
  return std::to_string(n) + ": (MIDI) " + PortNameAt(t, n < 0 ? 0 : n);
}

std::string MidiInPortName(const TSoundEngineClient& client, int32_t n) {
  const TDeviceInfoTable* t = Table(client, kMidiInTable);
  // Tested before the "All" case, so with no ports even 0 reads as no ports.
  if (PortCount(t) == 0) return std::to_string(n) + ":" + " No Ports";
  if (n == 0) return "0: All";
  // Since 0 means all, port n is entry n - 1: with 2 ports, 1 and 2 name entries 0 and 1, and 3
  // wraps back to entry 0.
  return std::to_string(n) + ": " + PortNameAt(t, n < 1 ? 0 : n - 1);
}

std::string AudioPortName(const TSoundEngineClient& client, int32_t n) {
  const TDeviceInfoTable* t = Table(client, kAudioInTable);
  if (PortCount(t) == 0) return std::to_string(n) + ": " + " No Audio Port";
  if (n == 0) return "0: All";
  // Shifted by one like the MIDI inputs, as 0 is taken by "All".
  return std::to_string(n) + ": (Audio) " + PortNameAt(t, n < 1 ? 0 : n - 1);
}

void ListMidiOutPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings) {
  // Appends 16 names without clearing the list; with fewer ports the names repeat under new
  // numbers.
  for (int32_t n = 1; n <= 16; ++n) strings.push_back(MidiOutPortName(client, n));
}

void ListMidiInPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings) {
  // Starts at 0 to include the "All" entry, so 17 names are appended.
  for (int32_t n = 0; n <= 16; ++n) strings.push_back(MidiInPortName(client, n));
}
