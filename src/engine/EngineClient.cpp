#include "engine/EngineClient.h"

#include <random>

namespace {

int32_t CommandEntry(TEngineCommand* command) {
  if (!SoundEngine || !command) return 0;
  return SoundEngine->HandleCommand(command);
}

int32_t MidiEntry(TEngineCommand* record) {
  if (!SoundEngine || !record) return 0;
  return SoundEngine->SendMidiShort(record);
}

int32_t Send(TSoundEngineClient& client, int32_t code, intptr_t value = 0, intptr_t extra = 0) {
  if (!client.CommandEntry) return 1;
  TEngineCommand c;
  c.Client = &client;
  c.Code = code;
  c.Value = value;
  c.Extra = extra;
  return client.CommandEntry(&c);
}

intptr_t RoutineValue(TSPCallbackRoutine r) { return reinterpret_cast<intptr_t>(r); }
intptr_t ContextValue(void* p) { return reinterpret_cast<intptr_t>(p); }

const TDeviceInfoTable* Table(const TSoundEngineClient& client, int i) {
  return client.DeviceTables ? client.DeviceTables[i] : nullptr;
}

int32_t PortCount(const TDeviceInfoTable* t) { return t ? t->Count : 0; }

const std::string& PortNameAt(const TDeviceInfoTable* t, int32_t i) {
  return t->Entries[static_cast<size_t>(i % t->Count)].Name;
}

}  // namespace

int32_t RegisterEngineClient(TSoundEngineClient& client, TEngineNotifyRoutine notify) {
  AcquireSoundEngine();
  TSPSoundEngine* e = SoundEngine;
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int32_t> draw(1, 100000);
  int32_t id;
  bool taken;
  do {
    id = draw(gen);
    taken = false;
    for (const auto& h : e->Clients)
      if (h.Client->ClientId == id) taken = true;
  } while (taken);
  client.ClientId = id;
  client.Engine = e;
  client.DeviceTables = e->DeviceTables;
  client.CommandEntry = &CommandEntry;
  client.MidiEntry = &MidiEntry;
  e->Clients.push_back(TSoundEngineClientHdr{&client, std::move(notify)});
  e->ClientCount = static_cast<int32_t>(e->Clients.size());
  return 0;
}

int32_t UnregisterEngineClient(TSoundEngineClient& client) {
  if (TSPSoundEngine* e = SoundEngine) {
    for (auto it = e->Clients.begin(); it != e->Clients.end(); ++it) {
      if (it->Client->ClientId == client.ClientId) {
        e->Clients.erase(it);
        break;
      }
    }
    e->ClientCount = static_cast<int32_t>(e->Clients.size());
  }
  ReleaseSoundEngine();
  client.Engine = nullptr;
  client.DeviceTables = nullptr;
  return 0;
}

int32_t EngineSendMidi(TSoundEngineClient& client, int32_t port, uint32_t message) {
  if (!client.MidiEntry) return 0;
  TEngineCommand r;
  r.Client = nullptr;
  r.Code = port;
  r.Value = static_cast<intptr_t>(message);
  return client.MidiEntry(&r);
}

int32_t EngineCommand(TSoundEngineClient& client, int32_t code, intptr_t value, intptr_t extra) {
  return Send(client, code, value, extra);
}

int32_t EngineShowSetup(TSoundEngineClient& c) { return Send(c, kCmdShowSetup); }
int32_t EngineGetOutputLatency(TSoundEngineClient& c) { return Send(c, kCmdGetOutputLatency); }
int32_t EngineGetInputLatency(TSoundEngineClient& c) { return Send(c, kCmdGetInputLatency); }
int32_t EngineAddTimerCallback(TSoundEngineClient& c, TSPCallbackRoutine r, void* ctx) {
  return Send(c, kCmdAddTimerCallback, RoutineValue(r), ContextValue(ctx));
}
int32_t EngineRemoveTimerCallback(TSoundEngineClient& c, int32_t id) { return Send(c, kCmdRemoveTimerCallback, id); }
int32_t EngineAddAudioSource(TSoundEngineClient& c, TSPCallbackRoutine r, void* ctx) {
  return Send(c, kCmdAddAudioSource, RoutineValue(r), ContextValue(ctx));
}
int32_t EngineRemoveAudioSource(TSoundEngineClient& c, int32_t id) { return Send(c, kCmdRemoveAudioSource, id); }
int32_t EngineSuspendClient(TSoundEngineClient& c) { return Send(c, kCmdSuspendClient); }
int32_t EngineResumeClient(TSoundEngineClient& c) { return Send(c, kCmdResumeClient); }
int32_t EnginePause(TSoundEngineClient& c) { return Send(c, kCmdPause); }
int32_t EngineResume(TSoundEngineClient& c) { return Send(c, kCmdResume); }
int32_t EngineAddAudioDestination(TSoundEngineClient& c, TSPCallbackRoutine r, void* ctx) {
  return Send(c, kCmdAddAudioDestination, RoutineValue(r), ContextValue(ctx));
}
int32_t EngineRemoveAudioDestination(TSoundEngineClient& c, int32_t id) {
  return Send(c, kCmdRemoveAudioDestination, id);
}
int32_t EngineAddMidiDestination(TSoundEngineClient& c, TSPCallbackRoutine r, void* ctx) {
  return Send(c, kCmdAddMidiDestination, RoutineValue(r), ContextValue(ctx));
}
int32_t EngineRemoveMidiDestination(TSoundEngineClient& c, int32_t id) {
  return Send(c, kCmdRemoveMidiDestination, id);
}
int32_t EngineSetOutputLatency(TSoundEngineClient& c, int32_t ms) { return Send(c, kCmdSetOutputLatency, ms); }
int32_t EngineSetOutputSampleRate(TSoundEngineClient& c, int32_t rate) {
  return Send(c, kCmdSetOutputSampleRate, rate);
}
int32_t EngineGetAudioDriverKind(TSoundEngineClient& c) { return Send(c, kCmdGetAudioDriverKind); }
int32_t EngineSetAudioDriverKind(TSoundEngineClient& c, int32_t kind) {
  return Send(c, kCmdSetAudioDriverKind, kind);
}
int32_t EngineSetInputLatency(TSoundEngineClient& c, int32_t ms) { return Send(c, kCmdSetInputLatency, ms); }
int32_t EngineSetInputSampleRate(TSoundEngineClient& c, int32_t rate) {
  return Send(c, kCmdSetInputSampleRate, rate);
}

const TSPWaveFormat* EngineOutputFormat(const TSoundEngineClient& client) {
  const TDeviceInfoTable* t = Table(client, kAudioOutTable);
  return t ? t->Format : nullptr;
}

// ---- the engine's side ---------------------------------------------------------

void TSPSoundEngine::NotifyClients(int32_t code) {
  // Copy: a notification routine may register or unregister clients.
  const TSoundEngineClientList clients = Clients;
  for (const auto& h : clients) {
    if (!h.Notify) continue;
    TEngineCommand c;
    c.Client = h.Client;
    c.Code = code;
    h.Notify(&c);
  }
}

void TSPSoundEngine::MarkNotification(int32_t code) {
  if (code == kNotifyFormatChanged) PendingSettingsChanged = true;
  if (code == kNotifyEngineRestarted) PendingDriverChanged = true;
  if (code == kNotifySetupChanged) PendingDevicesChanged = true;
  SendPendingNotifications();
}

void TSPSoundEngine::SendPendingNotifications() {
  NotificationsHeld = false;
  struct {
    bool* Flag;
    int32_t Code;
  } order[] = {{&PendingSettingsChanged, kNotifyFormatChanged},
               {&PendingDriverChanged, kNotifyEngineRestarted},
               {&PendingDevicesChanged, kNotifySetupChanged}};
  for (auto& o : order) {
    if (!*o.Flag) continue;
    *o.Flag = false;
    AudioSetupChanged.store(true);
    NotifyClients(o.Code);
  }
}

namespace {

int32_t RateOrLatencyChange(TSPSoundEngine& e, bool (TCustomSPDriver::*op)(int32_t), int32_t value) {
  e.PauseDrivers();
  int32_t result = 1;
  try {
    if (e.AudioDriver && ((*e.AudioDriver).*op)(value)) {
      e.RefreshDeviceTables();
      e.PendingSettingsChanged = true;
      e.PendingDevicesChanged = true;
      e.SendPendingNotifications();
      result = 0;
    }
  } catch (...) {
    e.ResumeDrivers();
    throw;
  }
  e.ResumeDrivers();
  return result;
}

}  // namespace

int32_t TSPSoundEngine::HandleCommand(TEngineCommand* c) {
  const int32_t owner = c->Client ? c->Client->ClientId : 0;
  auto routine = reinterpret_cast<TSPCallbackRoutine>(c->Value);
  auto context = reinterpret_cast<void*>(c->Extra);
  const auto id = static_cast<int32_t>(c->Value);
  int32_t result = 0;
  switch (c->Code) {
    case kCmdShowSetup:
      if (ShowSetupDialog()) {
        AudioSetupChanged.store(true);
        NotifyClients(kNotifySetupChanged);
      }
      break;
    case kCmdGetOutputLatency: result = AudioDriver ? AudioDriver->GetOutputLatency() : 0; break;
    case kCmdGetInputLatency: result = AudioDriver ? AudioDriver->GetInputLatency() : 0; break;
    case kCmdAddTimerCallback:
      result = TimerCallbacks.Add(owner, routine, context);
      UpdateDriverStates();
      break;
    case kCmdRemoveTimerCallback:
      result = TimerCallbacks.Remove(owner, id);
      UpdateDriverStates();
      break;
    case kCmdAddAudioSource:
      result = AudioSources.Add(owner, routine, context);
      UpdateDriverStates();
      break;
    case kCmdRemoveAudioSource:
      result = AudioSources.Remove(owner, id);
      UpdateDriverStates();
      break;
    case kCmdSuspendClient:
      ResetOutputLevels();
      AudioSources.Disable(owner);
      AudioDestinations.Disable(owner);
      TimerCallbacks.Disable(owner);
      break;
    case kCmdResumeClient:
      ResetOutputLevels();
      AudioSources.Enable(owner);
      AudioDestinations.Enable(owner);
      TimerCallbacks.Enable(owner);
      break;
    case kCmdPause: PauseDrivers(); break;
    case kCmdResume: ResumeDrivers(); break;
    case kCmdAddAudioDestination:
      result = AudioDestinations.Add(owner, routine, context);
      UpdateDriverStates();
      break;
    case kCmdRemoveAudioDestination:
      result = AudioDestinations.Remove(owner, id);
      UpdateDriverStates();
      break;
    case kCmdInputInactive: result = (AudioDriver && AudioDriver->InputActive) ? 0 : 1; break;
    case kCmdAddMidiDestination:
      result = MidiDestinations.Add(owner, routine, context);
      UpdateDriverStates();
      break;
    case kCmdRemoveMidiDestination:
      result = MidiDestinations.Remove(owner, id);
      UpdateDriverStates();
      break;
    case kCmdSetOutputLatency:
      result = RateOrLatencyChange(*this, &TCustomSPDriver::SetOutputLatency, static_cast<int32_t>(c->Value));
      break;
    case kCmdSetOutputSampleRate:
      result = RateOrLatencyChange(*this, &TCustomSPDriver::SetOutputSampleRate, static_cast<int32_t>(c->Value));
      break;
    case kCmdGetAudioDriverKind: result = DriverKind; break;
    case kCmdSetAudioDriverKind:
      SetAudioDriverKind(static_cast<uint8_t>(c->Value));
      AudioSetupChanged.store(true);
      NotifyClients(kNotifySetupChanged);
      break;
    case kCmdSetInputLatency:
      result = RateOrLatencyChange(*this, &TCustomSPDriver::SetInputLatency, static_cast<int32_t>(c->Value));
      break;
    case kCmdSetInputSampleRate:
      result = RateOrLatencyChange(*this, &TCustomSPDriver::SetInputSampleRate, static_cast<int32_t>(c->Value));
      break;
    default: break;  // 1526, 1527, 1538-1540, 1544, 1545, 1548-1565 and unknown codes
  }
  return result;
}

// ---- port names -----------------------------------------------------------------

std::string MidiOutPortName(const TSoundEngineClient& client, int32_t n) {
  const TDeviceInfoTable* t = Table(client, kMidiOutTable);
  if (PortCount(t) == 0) return std::to_string(n) + ": (MIDI) " + " No MIDI Port";
  return std::to_string(n) + ": (MIDI) " + PortNameAt(t, n < 0 ? 0 : n);
}

std::string MidiInPortName(const TSoundEngineClient& client, int32_t n) {
  const TDeviceInfoTable* t = Table(client, kMidiInTable);
  if (PortCount(t) == 0) return std::to_string(n) + ":" + " No Ports";
  if (n == 0) return "0: All";
  return std::to_string(n) + ": " + PortNameAt(t, n < 1 ? 0 : n - 1);
}

std::string AudioPortName(const TSoundEngineClient& client, int32_t n) {
  const TDeviceInfoTable* t = Table(client, kAudioInTable);
  if (PortCount(t) == 0) return std::to_string(n) + ": " + " No Audio Port";
  if (n == 0) return "0: All";
  return std::to_string(n) + ": (Audio) " + PortNameAt(t, n < 1 ? 0 : n - 1);
}

void ListMidiOutPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings) {
  for (int32_t n = 1; n <= 16; ++n) strings.push_back(MidiOutPortName(client, n));
}

void ListMidiInPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings) {
  for (int32_t n = 0; n <= 16; ++n) strings.push_back(MidiInPortName(client, n));
}
