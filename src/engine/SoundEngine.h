#pragma once
// TSPSoundEngine: the one engine object. It owns the audio and MIDI drivers,
// the timer and the four callback lists; it is created by the first engine
// client and freed when the last one leaves. It keeps its settings in
// System/Config/SoundEngine.CFG and a crash marker that a killed run leaves set.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/CallbackLists.h"
#include "engine/DSPBase.h"
#include "engine/MMTimer.h"
#include "engine/SPDriver.h"

class TIniFile;
struct TSoundEngineClient;

// Hears the engine's notices (kNotify*) on the GUI thread.
using TEngineNotifyRoutine = std::function<void(int32_t notice)>;

struct TSoundEngineClientHdr {
  TSoundEngineClient* Client = nullptr;
  TEngineNotifyRoutine Notify;
};
using TSoundEngineClientList = std::vector<TSoundEngineClientHdr>;

// Notification numbers.
constexpr int32_t kNotifyEngineRestarted = 1526;
constexpr int32_t kNotifyFormatChanged = 1538;
constexpr int32_t kNotifyDriversPaused = 1539;
constexpr int32_t kNotifyDriversResumed = 1540;
constexpr int32_t kNotifySetupChanged = 1545;

// Indices of TSPSoundEngine::DeviceTables.
constexpr int kAudioInTable = 0;
constexpr int kAudioOutTable = 1;
constexpr int kMidiInTable = 2;
constexpr int kMidiOutTable = 3;

// Driver kinds as stored under DRIVERINDEX.
constexpr uint8_t kDriverKindDefault = 0;
constexpr uint8_t kDriverKindDirectSound = 1;
constexpr uint8_t kDriverKindAsio = 2;

// Threads: the GUI thread owns the engine and calls every method not marked otherwise.
class TSPSoundEngine : public TDSPControl {
 public:
  TSPSoundEngine();
  ~TSPSoundEngine() override;

  // GUI thread; Start reads the settings and opens the drivers, Stop closes them and writes the settings.
  void Start();
  void Stop();
  // GUI thread; pauses nest (PauseCount), the last resume restarts what is registered.
  void PauseDrivers();
  void ResumeDrivers();
  // GUI thread; opens or stops each driver and the timer as the callback lists need them.
  void UpdateDriverStates();
  void StopAllDrivers();
  // GUI thread; the settings file (SoundEngine.CFG); blocking file access.
  bool ReadConfig();
  void WriteConfig();
  // GUI thread; a driver is swapped while the audio lock keeps senders off its table.
  void CreateAudioDriver();
  void DestroyAudioDriver();
  void CreateMidiDriver();
  void DestroyMidiDriver();
  void RefreshDeviceTables();
  bool DevicesOk();
  // GUI thread; blocks until the modal setup dialog closes; true on OK.
  bool ShowSetupDialog();
  void ResetToDefaults();
  // GUI thread; may show an information box (blocks) when the kind is not available.
  void SetAudioDriverKind(int32_t kind);
  void Restart();
  void ResetSoundSettings();
  // Any thread. A real-time caller (IsRealTimeThread) try-locks the audio lock
  // and drops and counts the message when it is busy; any other caller waits.
  // A packed short message to a MIDI output port (port modulo the table's count).
  void SendMidiShort(int32_t port, uint32_t message);
  // Hands queued MIDI input to the destinations; under the audio lock.
  void DrainMidiInput();

  // Thread entries: timer thread, driver thread, driver thread; MidiIn runs
  // where queued MIDI input is drained (timer or driver thread, under the lock).
  void TimerTick(TMMTickRecord* tick);
  void AudioOut(TSPOutputRequest* request);
  void AudioIn(void* inputBlock);
  void MidiIn(void* inputRecord);

  // Settings used by the options dialog.
  void SetTimerResolutionSetting(int32_t v) { TimerResolutionSetting = v; }
  void SetTimerIntervalSetting(int32_t v) { TimerIntervalSetting = v; }
  void SetMidiEnabled(bool v) { MidiEnabled = v; }
  void SetAudioEnabled(bool v) { AudioEnabled = v; }
  void SetOpenInputFirst(bool v) { OpenInputFirst = v; }
  void SetStartInputFirst(bool v) { StartInputFirst = v; }
  // Per mille (1000 = full depth); sets DitherScale.
  void SetDitherDepth(int32_t v);
  void SetQuantizeData(bool v) { QuantizeData = v; }
  void SetDitherData(bool v) { DitherData = v; }
  void SetShowSetupAfterCrash(bool v) { ShowSetupAfterCrash = v; }

  // Notifications of the client interface: mark and send.
  // GUI thread; the client routines run synchronously on it.
  void MarkNotification(int32_t code);
  void SendPendingNotifications();
  void NotifyClients(int32_t code);

  TDeviceInfoTable* DeviceTables[4] = {nullptr, nullptr, nullptr, nullptr};
  // Nesting depth of PauseDrivers.
  int32_t PauseCount = 0;
  std::unique_ptr<TMMTimer> Timer;
  // Settings kept while the setup dialog is open, put back on Cancel.
  int32_t SavedResolution = 0, SavedInterval = 0, SavedDriverKind = 0;
  // ms, stored as MIDI_RESOLUTION / MIDI_INTERVAL; given to the timer's period and resolution.
  int32_t TimerResolutionSetting = 3;
  int32_t TimerIntervalSetting = 3;
  // Per mille.
  int32_t DitherDepth = 1000;
  bool MidiEnabled = true;
  bool QuantizeData = false;
  bool DitherData = false;
  bool AudioEnabled = true;
  bool OpenInputFirst = true;
  bool StartInputFirst = true;
  bool ShowSetupAfterCrash = true;
  TSPTimerCallbacks TimerCallbacks;
  TSPAudioDestinations AudioDestinations;
  TSPAudioSources AudioSources;
  TSPMidiDestinations MidiDestinations;
  TSoundEngineClientList Clients;
  std::unique_ptr<TIniFile> SettingsFile;
  bool AudioDriverCreated = false;
  bool MidiDriverCreated = false;
  bool Started = false;
  // One of kDriverKind*; 240 until the settings are read.
  uint8_t DriverKind = 240;
  // Registered engine clients.
  int32_t ClientCount = 0;
  std::unique_ptr<TSPMidiDriver> MidiDriver;
  std::unique_ptr<TSPAudioDriver> AudioDriver;
  // Factor, DitherDepth / 1000; read by the audio drivers.
  float DitherScale = 1.0f;
  bool PendingSettingsChanged = true;
  bool NotificationsHeld = true;
  bool PendingDevicesChanged = true;
  bool PendingDriverChanged = true;
  // MIDI input records the destinations missed (lock busy at delivery).
  std::atomic<uint64_t> MidiInDropped{0};
  // Short messages dropped because the GUI held the audio lock at that moment.
  std::atomic<uint64_t> MidiOutDropped{0};

 private:
  int32_t CarriedTimerMs_ = 0;  // timer thread only
  // MidiInputQueuedCount() as the last drain found it (written under the lock).
  std::atomic<uint64_t> DrainedMidiInput_{0};
};

// ---- globals ------------------------------------------------------------------
extern TSPSoundEngine* SoundEngine;
extern std::atomic<bool> AudioSetupChanged;
// Set by the start-up when another instance runs: the crash marker is left alone.
extern std::atomic<bool> AnotherInstanceRunning;

// GUI thread. The first acquire makes and starts the engine (it may ask a question or show
// the setup dialog, blocking); the last release frees it.
bool AcquireSoundEngine();
bool ReleaseSoundEngine();
int32_t SoundEngineAcquireCount();

// ---- settings file -------------------------------------------------------------
// The system folder: the data folders' System folder once InitPaths has run
// (else the same place derived from the environment). Tests may set another;
// empty restores the default.
void SetSoundEngineSystemFolder(const std::string& folder);
std::string SoundEngineSystemFolder();
bool SoundEngineSystemFolderExists();
std::string SoundEngineSettingsFileName();  // system folder + "Config/SoundEngine.CFG"
bool SoundEngineSettingsFileExists();
std::string CrashMarkerSection();  // "LASTSESSIONCRASHED" + program base name
std::string ProgramBaseName();

// ---- pluggable drivers and dialogs -------------------------------------------
enum class TDriverKindState { Available, NoDevices, Missing };

struct TAudioDriverFactory {
  // Creates (and opens) the driver for a kind; nullptr: the silent driver is used.
  std::function<std::unique_ptr<TSPAudioDriver>(TSPSoundEngine*, uint8_t kind)> Create;
  std::function<TDriverKindState(uint8_t kind)> KindState;
};
// Empty members restore the built-in behaviour (the silent device for every kind).
void SetAudioDriverFactory(TAudioDriverFactory factory);
void SetMidiDriverFactory(std::function<std::unique_ptr<TSPMidiDriver>(TSPSoundEngine*)> create);
// The audio and MIDI setup dialog; answers true on OK. None installed: false.
void SetSoundSetupDialog(std::function<bool(TSPSoundEngine&)> dialog);
