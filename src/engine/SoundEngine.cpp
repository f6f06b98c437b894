#include "engine/SoundEngine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "engine/MidiInputQueue.h"
#include "engine/SilentAudioDriver.h"

TSPSoundEngine* SoundEngine = nullptr;
std::atomic<bool> AudioSetupChanged{false};
std::atomic<bool> AnotherInstanceRunning{false};

namespace {

namespace fs = std::filesystem;

int32_t g_acquireCount = 0;
std::string g_systemFolderOverride;
TAudioDriverFactory g_audioFactory;
std::function<std::unique_ptr<TSPMidiDriver>(TSPSoundEngine*)> g_midiFactory;
std::function<bool(TSPSoundEngine&)> g_setupDialog;
// The first start (no driver chosen yet) and whether its driver opened a device.
bool g_firstStart = false;
bool g_systemDriverOpened = false;

// A PulseAudio server (or one that speaks its protocol) answers on its socket.
bool PulseServerRunning() {
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && fs::exists(std::string(runtime) + "/pulse/native", ec);
}

// What the first start plays through: JACK when its server runs (JACK is
// listed only then), else PulseAudio when its server runs, else ALSA.
uint8_t FirstStartDriverKind() {
  if (!g_audioFactory.KindState) return kDriverKindDefault;
  if (g_audioFactory.KindState(kDriverKindAsio) == TDriverKindState::Available) return kDriverKindAsio;
  if (g_audioFactory.KindState(kDriverKindDirectSound) == TDriverKindState::Available && PulseServerRunning())
    return kDriverKindDirectSound;
  return kDriverKindDefault;
}

constexpr const char* kCrashQuestion =
    "The program appears to have stalled or crashed during the previous session. If you suspect it's an audio or "
    "midi devices problem, please adjust the settings.\r\n\r\nClick Yes to configure the sound system.";

std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string DefaultSystemFolder() {
  if (!DataFolders().SystemFolder.empty()) return DataFolders().SystemFolder;
  if (const char* home = std::getenv("ZARVO_HOME"); home && *home) return WithSlash(home) + "System/";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return WithSlash(xdg) + "zarvo/System/";
  if (const char* home = std::getenv("HOME"); home && *home) return WithSlash(home) + ".local/share/zarvo/System/";
  return "";
}

// A MIDI driver with no ports: MIDI is simply absent until real drivers exist.
class TSPNoMidiDriver : public TSPMidiDriver {
 public:
  using TSPMidiDriver::TSPMidiDriver;
  void Open() override { Opened = true; }
  void AttachDevices() override {
    InputTable = TDeviceInfoTable{};
    OutputTable = TDeviceInfoTable{};
    TablesValid = true;
  }
};

// ---- the settings of SoundEngine.CFG ------------------------------------------
// One line per setting: section, key, default and the field. ReadConfig,
// WriteConfig and ResetToDefaults all walk this table; the write order is the
// order of the lines (it decides the file's bytes).
enum class TSettingKind { Text, Integer, Boolean };

struct TEngineSetting {
  const char* Section;
  const char* Key;
  TSettingKind Kind;
  int32_t Default;  // Integer and Boolean (0/1)
  const char* TextValue;  // Text: the value written (read back and ignored)
  int32_t (*Get)(const TSPSoundEngine&);
  void (*Set)(TSPSoundEngine&, int32_t);  // null: written only
  bool ReadBack;  // false: a read restores the default instead of the stored value
  bool DialogDefault;  // ResetToDefaults restores it
};

// The driver kind: out-of-range stored kinds mean DirectSound.
uint8_t ClampDriverKind(int32_t kind) { return static_cast<uint8_t>(kind > 2 || kind < 0 ? kDriverKindDirectSound : kind); }

const TEngineSetting kEngineSettings[] = {
    {"VERSION", "VERSION", TSettingKind::Text, 0, "3.03", nullptr, nullptr, true, false},
    {"AUDIO", "DRIVERINDEX", TSettingKind::Integer, kDriverKindDefault, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return ClampDriverKind(e.DriverKind); },
     [](TSPSoundEngine& e, int32_t v) { e.DriverKind = ClampDriverKind(v); }, true, true},
    {"TIMERS", "MIDI_INTERVAL", TSettingKind::Integer, 3, nullptr,
     [](const TSPSoundEngine& e) { return e.TimerIntervalSetting; },
     [](TSPSoundEngine& e, int32_t v) { e.TimerIntervalSetting = v; }, true, true},
    {"TIMERS", "MIDI_RESOLUTION", TSettingKind::Integer, 3, nullptr,
     [](const TSPSoundEngine& e) { return e.TimerResolutionSetting; },
     [](TSPSoundEngine& e, int32_t v) { e.TimerResolutionSetting = v; }, true, true},
    {"DATA", "QUANTIZEDATA", TSettingKind::Boolean, 0, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.QuantizeData; },
     [](TSPSoundEngine& e, int32_t v) { e.QuantizeData = v != 0; }, true, false},
    {"DATA", "DITHERDATA", TSettingKind::Boolean, 0, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.DitherData; },
     [](TSPSoundEngine& e, int32_t v) { e.DitherData = v != 0; }, true, false},
    {"DATA", "DITHERDEPTH", TSettingKind::Integer, 1000, nullptr,
     [](const TSPSoundEngine& e) { return e.DitherDepth; },
     [](TSPSoundEngine& e, int32_t v) { e.SetDitherDepth(v); }, true, false},
    // Audio is always on at start; the key is kept for older readers of the file.
    {"ENABLED", "AUDIO", TSettingKind::Boolean, 1, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.AudioEnabled; },
     [](TSPSoundEngine& e, int32_t v) { e.AudioEnabled = v != 0; }, false, false},
    {"ENABLED", "MIDI", TSettingKind::Boolean, 1, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.MidiEnabled; },
     [](TSPSoundEngine& e, int32_t v) { e.MidiEnabled = v != 0; }, true, false},
    {"ENABLED", "OPENINPUTFIRST", TSettingKind::Boolean, 1, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.OpenInputFirst; },
     [](TSPSoundEngine& e, int32_t v) { e.OpenInputFirst = v != 0; }, true, false},
    {"ENABLED", "STARTINPUTFIRST", TSettingKind::Boolean, 1, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.StartInputFirst; },
     [](TSPSoundEngine& e, int32_t v) { e.StartInputFirst = v != 0; }, true, false},
    {"SETUP", "SHOWSETUPAFTERCRASH", TSettingKind::Boolean, 1, nullptr,
     [](const TSPSoundEngine& e) -> int32_t { return e.ShowSetupAfterCrash; },
     [](TSPSoundEngine& e, int32_t v) { e.ShowSetupAfterCrash = v != 0; }, true, false},
};

}  // namespace

// ---- settings file location ---------------------------------------------------

void SetSoundEngineSystemFolder(const std::string& folder) { g_systemFolderOverride = folder; }

std::string SoundEngineSystemFolder() {
  return WithSlash(g_systemFolderOverride.empty() ? DefaultSystemFolder() : g_systemFolderOverride);
}

bool SoundEngineSystemFolderExists() {
  const std::string f = SoundEngineSystemFolder();
  std::error_code ec;
  return !f.empty() && fs::is_directory(f, ec);
}

std::string SoundEngineSettingsFileName() { return SoundEngineSystemFolder() + "Config/SoundEngine.CFG"; }

bool SoundEngineSettingsFileExists() {
  std::error_code ec;
  return fs::is_regular_file(SoundEngineSettingsFileName(), ec);
}

std::string ProgramBaseName() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "zarvo";
  return exe.stem().string();
}

std::string CrashMarkerSection() { return "LASTSESSIONCRASHED" + ProgramBaseName(); }

void SetAudioDriverFactory(TAudioDriverFactory factory) { g_audioFactory = std::move(factory); }
void SetMidiDriverFactory(std::function<std::unique_ptr<TSPMidiDriver>(TSPSoundEngine*)> create) {
  g_midiFactory = std::move(create);
}
void SetSoundSetupDialog(std::function<bool(TSPSoundEngine&)> dialog) { g_setupDialog = std::move(dialog); }

// ---- acquisition --------------------------------------------------------------

int32_t SoundEngineAcquireCount() { return g_acquireCount; }

bool AcquireSoundEngine() {
  if (!SoundEngine && g_acquireCount == 0) {
    SoundEngine = new TSPSoundEngine();
    SoundEngine->Start();
    if (!SoundEngine->DevicesOk()) {
      // A first start whose sound server took the device asks nothing.
      if (!(g_firstStart && g_systemDriverOpened)) SoundEngine->ShowSetupDialog();
    } else if (!AnotherInstanceRunning.load() && !IsBatchRun()) {
      // The headless driver may run beside the program: it leaves the marker alone.
      bool crashed = false;
      std::error_code ec;
      if (SoundEngineSystemFolderExists()) {
        TIniFile ini(SoundEngineSettingsFileName());
        crashed = ini.ReadBool(CrashMarkerSection(), "DIDCRASH", false);
      }
      if (crashed && SoundEngine->ShowSetupAfterCrash && ConfirmYesNo(kCrashQuestion)) SoundEngine->ShowSetupDialog();
      if (SoundEngineSystemFolderExists()) {
        fs::create_directories(SoundEngineSystemFolder() + "Config", ec);
        TIniFile ini(SoundEngineSettingsFileName());
        ini.WriteBool(CrashMarkerSection(), "DIDCRASH", true);
        ini.UpdateFile();
      }
    }
  }
  ++g_acquireCount;
  return true;
}

bool ReleaseSoundEngine() {
  if (g_acquireCount <= 0) return false;
  if (--g_acquireCount > 0) return false;
  TSPSoundEngine* engine = SoundEngine;
  SoundEngine = nullptr;
  delete engine;
  return true;
}

// ---- TSPSoundEngine -----------------------------------------------------------

TSPSoundEngine::TSPSoundEngine() {
  AudioSources.SetScratchSize(32768);
  DitherScale = DitherDepth * 0.001f;
}

TSPSoundEngine::~TSPSoundEngine() {
  Stop();
  TimerCallbacks.Clear();
  AudioDestinations.Clear();
  AudioSources.Clear();
  MidiDestinations.Clear();
}

void TSPSoundEngine::SetDitherDepth(int32_t v) {
  if (v == DitherDepth) return;
  DitherDepth = v;
  DitherScale = DitherDepth * 0.001f;
}

void TSPSoundEngine::Start() {
  if (Started) Stop();
  ReadConfig();
  Timer = std::make_unique<TMMTimer>();
  Timer->SetOnTimer([this](TMMTickRecord* tick) { TimerTick(tick); });
  CreateMidiDriver();
  CreateAudioDriver();
  RefreshDeviceTables();
  Started = true;
}

void TSPSoundEngine::Stop() {
  if (!Started) return;
  DestroyAudioDriver();
  DestroyMidiDriver();
  Timer.reset();
  WriteConfig();
  Started = false;
}

void TSPSoundEngine::CreateAudioDriver() {
  DestroyAudioDriver();
  std::unique_ptr<TSPAudioDriver> driver;
  if (g_audioFactory.Create) driver = g_audioFactory.Create(this, DriverKind);
  g_systemDriverOpened = driver != nullptr;
  // No driver for this kind (or none installed): the silent device keeps time.
  if (!driver) driver = TCustomSPDriver::CreateDriver<TSPSilentAudioDriver>(this);
  driver->OnOutput = [this](void* r) { AudioOut(static_cast<TSPOutputRequest*>(r)); };
  driver->OnInput = [this](void* b) { AudioIn(b); };
  driver->ReadSettings();
  AudioDriver = std::move(driver);
  AudioDriverCreated = true;
}

void TSPSoundEngine::DestroyAudioDriver() {
  if (!AudioDriver) return;
  {
    TAudioLockGuard lock;
    DeviceTables[kAudioInTable] = DeviceTables[kAudioOutTable] = nullptr;
  }
  if (!IsBatchRun()) AudioDriver->WriteSettings();
  AudioDriver->SetInputActive(false);
  AudioDriver->SetOutputActive(false);
  AudioDriver->Close();
  AudioDriver.reset();
  AudioDriverCreated = false;
}

void TSPSoundEngine::CreateMidiDriver() {
  DestroyMidiDriver();
  std::unique_ptr<TSPMidiDriver> driver;
  if (g_midiFactory) driver = g_midiFactory(this);
  if (!driver) driver = TCustomSPDriver::CreateDriver<TSPNoMidiDriver>(this);
  driver->OnInput = [this](void* r) { MidiIn(r); };
  driver->ReadSettings();
  // Its ports queue nothing before this: what other queues took is not the timer's to drain.
  DrainedMidiInput_.store(MidiInputQueuedCount(), std::memory_order_release);
  MidiDriver = std::move(driver);
  MidiDriverCreated = true;
}

void TSPSoundEngine::DestroyMidiDriver() {
  if (!MidiDriver) return;
  {
    // Senders and the input drain reach the driver only through these tables,
    // under this lock: once they are gone the ports may close.
    TAudioLockGuard lock;
    DeviceTables[kMidiInTable] = DeviceTables[kMidiOutTable] = nullptr;
  }
  if (!IsBatchRun()) MidiDriver->WriteSettings();
  MidiDriver->SetInputActive(false);
  MidiDriver->SetOutputActive(false);
  MidiDriver->Close();
  MidiDriver.reset();
  MidiDriverCreated = false;
}

void TSPSoundEngine::RefreshDeviceTables() {
  // The tables are read by MIDI senders on other threads: rebuild under the lock.
  TAudioLockGuard lock;
  if (AudioDriver) AudioDriver->AttachDevices();
  if (MidiDriver) MidiDriver->AttachDevices();
  DeviceTables[kAudioInTable] = AudioDriver ? &AudioDriver->InputTable : nullptr;
  DeviceTables[kAudioOutTable] = AudioDriver ? &AudioDriver->OutputTable : nullptr;
  DeviceTables[kMidiInTable] = MidiDriver ? &MidiDriver->InputTable : nullptr;
  DeviceTables[kMidiOutTable] = MidiDriver ? &MidiDriver->OutputTable : nullptr;
}

bool TSPSoundEngine::DevicesOk() {
  if (MidiDriver && !MidiDriver->SettingsMatchDevices()) return false;
  if (AudioDriver && !AudioDriver->SettingsMatchDevices()) return false;
  return true;
}

void TSPSoundEngine::UpdateDriverStates() {
  if (PauseCount > 0) return;
  ResetOutputLevels();
  // MIDI outputs open (and their table is published) before anything that
  // plays runs: the audio thread and the timer send on them.
  if (MidiDriver) {
    if (!MidiEnabled) {
      TAudioLockGuard lock;  // no sender may reach a closing port
      DeviceTables[kMidiOutTable] = nullptr;
    }
    MidiDriver->SetOutputActive(MidiEnabled);
  }
  RefreshDeviceTables();
  const bool wantIn = AudioDestinations.Count() > 0 && AudioEnabled;
  const bool wantOut = AudioSources.Count() > 0 && AudioEnabled;
  if (AudioDriver) {
    if (OpenInputFirst) {
      AudioDriver->SetOutputActive(false);
      AudioDriver->SetInputActive(wantIn);
      AudioDriver->SetOutputActive(wantOut);
    } else {
      AudioDriver->SetInputActive(false);
      AudioDriver->SetOutputActive(wantOut);
      AudioDriver->SetInputActive(wantIn);
    }
  }
  const bool wantMidiIn = MidiDestinations.Count() > 0 && MidiEnabled;
  if (MidiDriver) MidiDriver->SetInputActive(wantMidiIn);
  RefreshDeviceTables();
  if (Timer) {
    if (!Timer->Running) {
      Timer->Period = static_cast<uint8_t>(TimerResolutionSetting);
      Timer->Resolution = static_cast<uint8_t>(TimerIntervalSetting);
    }
    // The tick also hands queued MIDI input on, so input keeps it running.
    Timer->SetEnabled(TimerCallbacks.Count() > 0 || wantMidiIn);
  }
}

void TSPSoundEngine::StopAllDrivers() {
  // The timer first and the MIDI tables next: after that no thread of ours
  // sends on a port or drains one, so the ports may close.
  if (Timer) Timer->SetEnabled(false);
  {
    TAudioLockGuard lock;
    DeviceTables[kMidiInTable] = DeviceTables[kMidiOutTable] = nullptr;
  }
  if (AudioDriver) {
    AudioDriver->SetInputActive(false);
    AudioDriver->SetOutputActive(false);
  }
  if (MidiDriver) {
    MidiDriver->SetInputActive(false);
    MidiDriver->SetOutputActive(false);
  }
}

void TSPSoundEngine::PauseDrivers() {
  if (PauseCount == 0) {
    StopAllDrivers();
    NotifyClients(kNotifyDriversPaused);
  }
  ++PauseCount;
}

void TSPSoundEngine::ResumeDrivers() {
  if (PauseCount <= 0) return;
  if (--PauseCount == 0) {
    UpdateDriverStates();
    NotifyClients(kNotifyDriversResumed);
  }
}

bool TSPSoundEngine::ShowSetupDialog() {
  SavedResolution = TimerResolutionSetting;
  SavedInterval = TimerIntervalSetting;
  SavedDriverKind = DriverKind;
  const bool ok = g_setupDialog ? g_setupDialog(*this) : false;
  if (ok) return true;
  TimerResolutionSetting = SavedResolution;
  TimerIntervalSetting = SavedInterval;
  SetAudioDriverKind(SavedDriverKind);
  return false;
}

void TSPSoundEngine::ResetToDefaults() {
  // The setup dialog's defaults: the timers and the driver kind. The kind goes
  // through SetAudioDriverKind, which reopens the driver when it changes.
  const uint8_t current = DriverKind;
  for (const TEngineSetting& setting : kEngineSettings)
    if (setting.DialogDefault && setting.Set) setting.Set(*this, setting.Default);
  const uint8_t wanted = DriverKind;
  DriverKind = current;
  SetAudioDriverKind(wanted);
}

void TSPSoundEngine::SetAudioDriverKind(int32_t kindIn) {
  uint8_t kind = static_cast<uint8_t>(kindIn < 0 ? 1 : (kindIn > 2 ? 1 : kindIn));
  if (kind == DriverKind) return;
  PauseDrivers();
  try {
    const auto state = [&](uint8_t k) {
      return g_audioFactory.KindState ? g_audioFactory.KindState(k) : TDriverKindState::Available;
    };
    if (kind == kDriverKindAsio) {
      const TDriverKindState s = state(kind);
      if (s == TDriverKindState::NoDevices) {
        ShowInfoMessage(
            "The JACK audio server runs, but it offers no audio devices.\r\n\r\nIf you don't know what JACK is, "
            "don't bother, just use PulseAudio, otherwise check the JACK server's settings");
        kind = kDriverKindDirectSound;
      } else if (s == TDriverKindState::Missing) {
        ShowInfoMessage(
            "JACK not found. Install the JACK audio server (jackd, or PipeWire's JACK support) and start it.\r\n\r\n"
            "If you don't know what JACK is, don't bother, just use PulseAudio.");
        kind = kDriverKindDirectSound;
      }
    }
    if (kind == kDriverKindDirectSound && state(kind) != TDriverKindState::Available) {
      ShowInfoMessage("PulseAudio is not present on this system: the default ALSA device plays instead.");
      kind = kDriverKindDefault;
    }
    DriverKind = kind;
    CreateAudioDriver();
    RefreshDeviceTables();
    MarkNotification(kNotifyFormatChanged);
  } catch (...) {
    ResumeDrivers();
    throw;
  }
  ResumeDrivers();
}

void TSPSoundEngine::Restart() {
  PauseDrivers();
  ResetOutputLevels();
  Stop();
  Start();
  PendingSettingsChanged = true;
  PendingDriverChanged = true;
  SendPendingNotifications();
  ResumeDrivers();
}

void TSPSoundEngine::ResetSoundSettings() {
  Stop();
  std::error_code ec;
  fs::remove(SoundEngineSettingsFileName(), ec);
  Start();
  // Bring the drivers back to what is registered.
  UpdateDriverStates();
  ShowInfoMessage("Sound settings reset.");
}

bool TSPSoundEngine::ReadConfig() {
  g_firstStart = true;
  if (!SoundEngineSystemFolderExists()) {
    DriverKind = FirstStartDriverKind();
    return false;
  }
  SettingsFile = std::make_unique<TIniFile>(SoundEngineSettingsFileName());
  TIniFile& f = *SettingsFile;
  g_firstStart = !f.ValueExists("AUDIO", "DRIVERINDEX");
  for (const TEngineSetting& setting : kEngineSettings) {
    if (!setting.Set) continue;
    int32_t v = setting.Default;
    if (setting.ReadBack) {
      if (setting.Kind == TSettingKind::Boolean)
        v = f.ReadBool(setting.Section, setting.Key, setting.Default != 0) ? 1 : 0;
      else
        v = f.ReadInteger(setting.Section, setting.Key, setting.Default);
    }
    setting.Set(*this, v);
  }
  if (g_firstStart) DriverKind = FirstStartDriverKind();
  SettingsFile.reset();
  return true;
}

void TSPSoundEngine::WriteConfig() {
  // A batch run leaves the settings to the program.
  if (IsBatchRun()) return;
  std::error_code ec;
  fs::create_directories(SoundEngineSystemFolder() + "Config", ec);
  // Keep the sections of the drivers and the crash marker.
  SettingsFile = std::make_unique<TIniFile>(SoundEngineSettingsFileName());
  TIniFile& f = *SettingsFile;
  for (const TEngineSetting& setting : kEngineSettings) {
    switch (setting.Kind) {
      case TSettingKind::Text: f.WriteString(setting.Section, setting.Key, setting.TextValue); break;
      case TSettingKind::Integer: f.WriteInteger(setting.Section, setting.Key, setting.Get(*this)); break;
      case TSettingKind::Boolean: f.WriteBool(setting.Section, setting.Key, setting.Get(*this) != 0); break;
    }
  }
  f.UpdateFile();
  SettingsFile.reset();
}

void TSPSoundEngine::SendMidiShort(int32_t port, uint32_t message) {
  // The MIDI output table is rebuilt on the GUI thread under the audio lock.
  // Real-time threads never wait for it; the GUI's all-notes-off and program
  // changes must not be lost, so they do.
  if (IsRealTimeThread()) {
    if (!TryEnterAudioLock()) {
      MidiOutDropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  } else {
    EnterAudioLock();
  }
  TDeviceInfoTable* table = DeviceTables[kMidiOutTable];
  // A table in place means its driver lives: both go only under this lock.
  if (table && table->Count > 0 && MidiDriver) {
    int32_t index = port % table->Count;
    if (index < 0) index += table->Count;
    MidiDriver->SendShortMessage(table->Entries[static_cast<size_t>(index)].Handle, message);
  }
  LeaveAudioLock();
}

void TSPSoundEngine::DrainMidiInput() {
  ZARVO_ASSERT_AUDIO_LOCK_HELD();
  // The input table stands for a live driver whose input may run.
  if (!DeviceTables[kMidiInTable] || !MidiDriver) return;
  const uint64_t queued = MidiInputQueuedCount();
  MidiDriver->DrainInput();
  DrainedMidiInput_.store(queued, std::memory_order_release);
}

// ---- thread entries ------------------------------------------------------------

void TSPSoundEngine::TimerTick(TMMTickRecord* tick) {
  ZARVO_REALTIME_SCOPE();
  // Milliseconds of ticks skipped while the lock was busy reach the next tick.
  TMMTickRecord record = *tick;
  record.ElapsedMs += CarriedTimerMs_;
  // Nothing to call and no input queued since the last drain: the lock stays
  // free for the device's callback.
  if (TimerCallbacks.SharedCount() == 0 &&
      MidiInputQueuedCount() == DrainedMidiInput_.load(std::memory_order_acquire)) {
    CarriedTimerMs_ = 0;
    return;
  }
  if (!TryEnterAudioLock()) {
    TimerCallbacks.BusyCount.fetch_add(1, std::memory_order_relaxed);
    CarriedTimerMs_ = record.ElapsedMs;
    return;
  }
  DrainMidiInput();
  TimerCallbacks.DispatchValue(&record);  // the lock is ours: never busy here
  LeaveAudioLock();
  CarriedTimerMs_ = 0;
}

void TSPSoundEngine::AudioOut(TSPOutputRequest* request) {
  ZARVO_REALTIME_SCOPE();
  // A short hold (the timer's tick, an edit's swap) is waited out; only a
  // long one leaves this slice silent.
  if (TryEnterAudioLockBriefly()) {
    DrainMidiInput();
    AudioSources.DispatchValue(request);
    LeaveAudioLock();
  } else {
    AudioSources.DispatchValue(request);  // renders silence and counts, or gets the lock now
  }
}

void TSPSoundEngine::AudioIn(void* inputBlock) {
  ZARVO_REALTIME_SCOPE();
  AudioDestinations.DispatchValue(inputBlock);
}

void TSPSoundEngine::MidiIn(void* inputRecord) {
  // Runs where the queued input is drained (under the lock) or, for a driver
  // without a queue, on its input thread: never waits.
  if (!MidiDestinations.DispatchValue(inputRecord)) MidiInDropped.fetch_add(1, std::memory_order_relaxed);
}
