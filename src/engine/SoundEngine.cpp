#include "engine/SoundEngine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"
#include "engine/EngineClient.h"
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
      SoundEngine->ShowSetupDialog();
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
  AudioDriver->WriteSettings();
  AudioDriver->SetInputActive(false);
  AudioDriver->SetOutputActive(false);
  {
    TAudioLockGuard lock;
    DeviceTables[0] = DeviceTables[1] = nullptr;
  }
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
  MidiDriver = std::move(driver);
  MidiDriverCreated = true;
}

void TSPSoundEngine::DestroyMidiDriver() {
  if (!MidiDriver) return;
  MidiDriver->WriteSettings();
  MidiDriver->SetInputActive(false);
  MidiDriver->SetOutputActive(false);
  {
    TAudioLockGuard lock;  // SendMidiShort reads the MIDI table under this lock
    DeviceTables[2] = DeviceTables[3] = nullptr;
  }
  MidiDriver->Close();
  MidiDriver.reset();
  MidiDriverCreated = false;
}

void TSPSoundEngine::RefreshDeviceTables() {
  // The tables are read by MIDI senders on other threads: rebuild under the lock.
  TAudioLockGuard lock;
  if (AudioDriver) AudioDriver->AttachDevices();
  if (MidiDriver) MidiDriver->AttachDevices();
  DeviceTables[0] = AudioDriver ? &AudioDriver->InputTable : nullptr;
  DeviceTables[1] = AudioDriver ? &AudioDriver->OutputTable : nullptr;
  DeviceTables[2] = MidiDriver ? &MidiDriver->InputTable : nullptr;
  DeviceTables[3] = MidiDriver ? &MidiDriver->OutputTable : nullptr;
}

bool TSPSoundEngine::DevicesOk() {
  if (MidiDriver && !MidiDriver->SettingsMatchDevices()) return false;
  if (AudioDriver && !AudioDriver->SettingsMatchDevices()) return false;
  return true;
}

void TSPSoundEngine::UpdateDriverStates() {
  if (PauseCount > 0) return;
  ResetOutputLevels();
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
  if (MidiDriver) MidiDriver->SetInputActive(MidiDestinations.Count() > 0 && MidiEnabled);
  if (Timer) {
    if (!Timer->Running) {
      Timer->Period = static_cast<uint8_t>(TimerResolutionSetting);
      Timer->Resolution = static_cast<uint8_t>(TimerIntervalSetting);
    }
    Timer->SetEnabled(TimerCallbacks.Count() > 0);
  }
  if (MidiDriver) MidiDriver->SetOutputActive(MidiEnabled);
  RefreshDeviceTables();
}

void TSPSoundEngine::StopAllDrivers() {
  if (AudioDriver) {
    AudioDriver->SetInputActive(false);
    AudioDriver->SetOutputActive(false);
  }
  if (MidiDriver) {
    MidiDriver->SetInputActive(false);
    MidiDriver->SetOutputActive(false);
  }
  if (Timer) Timer->SetEnabled(false);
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
  TimerResolutionSetting = 3;
  TimerIntervalSetting = 3;
  SetAudioDriverKind(0);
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
            "OpenASIO is found, but no ASIO devices are enabled on the system.\r\n\r\nIf you don't know what ASIO is, "
            "don't bother, just use DirectSound, otherwise install OpenASIO");
        kind = kDriverKindDirectSound;
      } else if (s == TDriverKindState::Missing) {
        ShowInfoMessage(
            "OpenASIO not found. Get it from the Zarvo website or search the internet for OpenASIO.\r\n\r\n"
            "OpenASIO is a dll file and you'll need to put it in the Zarvo root directory or windows directory.\r\n\r\n"
            "If you don't know what ASIO is, don't bother, just use DirectSound.");
        kind = kDriverKindDirectSound;
      }
    }
    if (kind == kDriverKindDirectSound && state(kind) != TDriverKindState::Available) {
      ShowInfoMessage("DirectSound is not present on this system. DirectX 7.0 or later must be installed.");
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
  if (!SoundEngineSystemFolderExists()) return false;
  SettingsFile = std::make_unique<TIniFile>(SoundEngineSettingsFileName());
  TIniFile& f = *SettingsFile;
  (void)f.ReadString("VERSION", "VERSION", "");
  int32_t kind = f.ReadInteger("AUDIO", "DRIVERINDEX", 0);
  if (kind > 2 || kind < 0) kind = 1;
  DriverKind = static_cast<uint8_t>(kind);
  TimerIntervalSetting = f.ReadInteger("TIMERS", "MIDI_INTERVAL", 3);
  TimerResolutionSetting = f.ReadInteger("TIMERS", "MIDI_RESOLUTION", 3);
  QuantizeData = f.ReadBool("DATA", "QUANTIZEDATA", false);
  DitherData = f.ReadBool("DATA", "DITHERDATA", false);
  SetDitherDepth(f.ReadInteger("DATA", "DITHERDEPTH", 1000));
  MidiEnabled = f.ReadBool("ENABLED", "MIDI", true);
  OpenInputFirst = f.ReadBool("ENABLED", "OPENINPUTFIRST", true);
  StartInputFirst = f.ReadBool("ENABLED", "STARTINPUTFIRST", true);
  ShowSetupAfterCrash = f.ReadBool("SETUP", "SHOWSETUPAFTERCRASH", true);
  AudioEnabled = true;
  SettingsFile.reset();
  return true;
}

void TSPSoundEngine::WriteConfig() {
  std::error_code ec;
  fs::create_directories(SoundEngineSystemFolder() + "Config", ec);
  // Keep the sections of the drivers and the crash marker.
  SettingsFile = std::make_unique<TIniFile>(SoundEngineSettingsFileName());
  TIniFile& f = *SettingsFile;
  f.WriteString("VERSION", "VERSION", "3.03");
  f.WriteInteger("AUDIO", "DRIVERINDEX", DriverKind > 2 ? 1 : DriverKind);
  f.WriteInteger("TIMERS", "MIDI_INTERVAL", TimerIntervalSetting);
  f.WriteInteger("TIMERS", "MIDI_RESOLUTION", TimerResolutionSetting);
  f.WriteBool("DATA", "QUANTIZEDATA", QuantizeData);
  f.WriteBool("DATA", "DITHERDATA", DitherData);
  f.WriteInteger("DATA", "DITHERDEPTH", DitherDepth);
  f.WriteBool("ENABLED", "AUDIO", AudioEnabled);
  f.WriteBool("ENABLED", "MIDI", MidiEnabled);
  f.WriteBool("ENABLED", "OPENINPUTFIRST", OpenInputFirst);
  f.WriteBool("ENABLED", "STARTINPUTFIRST", StartInputFirst);
  f.WriteBool("SETUP", "SHOWSETUPAFTERCRASH", ShowSetupAfterCrash);
  f.UpdateFile();
  SettingsFile.reset();
}

int32_t TSPSoundEngine::SendMidiShort(const TEngineCommand* record) {
  if (!record || record->Client != nullptr) return 0;
  // The MIDI output table is rebuilt on the GUI thread under the audio lock.
  if (!TryEnterAudioLock()) {
    MidiOutDropped.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  TDeviceInfoTable* table = DeviceTables[3];
  // A table in place means its driver lives: both go only under this lock.
  if (table && table->Count > 0 && MidiDriver) {
    const int32_t port = static_cast<int32_t>(record->Code);
    int32_t index = port % table->Count;
    if (index < 0) index += table->Count;
    MidiDriver->SendShortMessage(table->Entries[static_cast<size_t>(index)].Handle,
                                 static_cast<uint32_t>(record->Value));
  }
  LeaveAudioLock();
  return 0;
}

// ---- thread entries ------------------------------------------------------------

void TSPSoundEngine::TimerTick(TMMTickRecord* tick) {
  // Milliseconds of ticks skipped while the lock was busy reach the next tick.
  TMMTickRecord record = *tick;
  record.ElapsedMs += CarriedTimerMs_;
  if (TimerCallbacks.DispatchValue(&record))
    CarriedTimerMs_ = 0;
  else
    CarriedTimerMs_ = record.ElapsedMs;
}

void TSPSoundEngine::AudioOut(TSPOutputRequest* request) { AudioSources.DispatchValue(request); }

void TSPSoundEngine::AudioIn(void* inputBlock) { AudioDestinations.DispatchValue(inputBlock); }

void TSPSoundEngine::MidiIn(void* inputRecord) {
  // Not a real-time thread: wait briefly for the lock rather than lose input.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (MidiDestinations.DispatchValue(inputRecord)) return;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  MidiInDropped.fetch_add(1, std::memory_order_relaxed);
}
