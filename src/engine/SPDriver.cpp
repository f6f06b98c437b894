/*
 * Carries the state and default behaviour that concrete drivers and device lists build on. Setting
 * a wanted direction runs the driver's virtual start or stop, and audio or input data passes
 * through RequestOutput and DeliverInput to the installed handlers. A list numbers its active
 * devices before it starts them, and that number is also the device's row in the table
 * FillDeviceInfo builds.
 */
#include "engine/SPDriver.h"

#include <climits>
#include <cmath>

#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "engine/SoundEngine.h"

// ---- TCustomSPDriver ------------------------------------------------------------

TCustomSPDriver::TCustomSPDriver(TSPSoundEngine* owner) : Owner(owner) { MakeOwnContext(); }

TCustomSPDriver::~TCustomSPDriver() {
  TCustomSPDriver::Close();
  SettingsFile.reset();
}

// At 44100 Hz and align 8 a millisecond is 352.8 bytes, so 3528 bytes with factor 1 give 10 ms.
int32_t BytesToMs(double factor, int64_t byteCount, int32_t sampleRate, int32_t blockAlign) {
  if (blockAlign == 0) blockAlign = 1;
  const double denom = sampleRate / 1000.0 * blockAlign;
  if (!(denom > 0)) return 0;
  const double ms = factor * static_cast<double>(byteCount) / denom;
  // As the processor converts: out of range (or NaN) gives the lowest integer.
  if (!(ms > -2147483648.5 && ms < 2147483647.5)) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(ms));
}

void TCustomSPDriver::FreeTableBuffers() {
  if (!TablesValid) return;
  for (TDeviceInfoTable* t : {&InputTable, &OutputTable}) {
    if (t->Count > 0 || !t->Entries.empty()) {
      t->Count = 0;
      t->Entries.clear();
    }
  }
  TablesValid = false;
}

void TCustomSPDriver::RequestOutput(TSPOutputRequest* request) {
  if (OnOutput) OnOutput(request);
}

void TCustomSPDriver::DeliverInput(void* input) {
  if (OnInput) OnInput(input);
}

void TCustomSPDriver::SetInputActive(bool on) {
  if (on == InputActive) return;
  // Stored before the start, so a device thread that begins inside it already reads the wanted
  // state. It records the wish, not the outcome: after a failed start, setting true again does
  // nothing until false was set.
  InputActive = on;
  if (on)
    StartInput();
  else
    StopInput();
}

void TCustomSPDriver::SetOutputActive(bool on) {
  if (on == OutputActive) return;
  OutputActive = on;
  if (on)
    StartOutput();
  else
    StopOutput();
}

bool TCustomSPDriver::OpenSettingsFile() {
  // Only the folder has to exist here; the device lists' version needs the file itself.
  if (!SoundEngineSystemFolderExists()) return false;
  SettingsFile = std::make_unique<TIniFile>(SoundEngineSettingsFileName());
  return true;
}

void TCustomSPDriver::CloseSettingsFile() {
  if (!SettingsFile) return;
  if (SettingsFile->Modified()) SettingsFile->UpdateFile();
  SettingsFile.reset();
}

// ---- TSPCustomDevice ------------------------------------------------------------

TSPCustomDevice::TSPCustomDevice(TSPDevices* owner) {
  MakeOwnContext();
  OwnerList = owner;
}

TSPCustomDevice::~TSPCustomDevice() { TSPCustomDevice::Stop(); }

// ---- TSPDevices -----------------------------------------------------------------

TSPDevices::TSPDevices(TCustomSPDriver* driver) : Driver(driver) { MakeOwnContext(); }

TSPDevices::~TSPDevices() {
  TSPDevices::FreeDevices();
  // An orderly end of a device list clears the crash marker (a batch run never set it).
  try {
    // Checked first so that ending a list does not create a settings file. Exceptions end here
    // because a destructor must not let them out.
    if (SoundEngineSettingsFileExists() && !IsBatchRun()) {
      TIniFile ini(SoundEngineSettingsFileName());
      ini.WriteBool(CrashMarkerSection(), "DIDCRASH", false);
      ini.UpdateFile();
    }
  } catch (...) {
  }
}

void TSPDevices::OpenAll() {
  if (OpenedAll) CloseAll();
  // A device may deliver as soon as it starts: its index must be right by then.
  AssignTableIndices();
  // Start goes to inactive devices too, and OpenedAll is set whatever each Started says, so
  // CloseAll later reaches them all.
  for (auto& d : Devices) d->Start();
  OpenedAll = true;
}

void TSPDevices::CloseAll() {
  if (!OpenedAll) return;
  for (auto& d : Devices) d->Stop();
  OpenedAll = false;
}

void TSPDevices::FreeDevices() {
  // Stopping comes first: once a device is being destroyed, the base destructor reaches only the
  // base Stop.
  CloseAll();
  Devices.clear();
  DeviceCount = 0;
}

int32_t TSPDevices::ActiveCount() const {
  int32_t n = 0;
  for (const auto& d : Devices)
    if (d->Active) ++n;
  return n;
}

void TSPDevices::FillDeviceInfo(TDeviceInfoTable& table) {
  table.Count = ActiveCount();
  table.Format = nullptr;
  table.LockCount = 0;
  table.LockLength = 0;
  table.LatencyLocks = 1;
  table.Entries.assign(static_cast<size_t>(table.Count), TDeviceInfoEntry{});
  // Row count and indices both come from the Active flags: active, inactive, active gives 2 rows
  // and indices 0, -1, 1.
  AssignTableIndices();
  for (auto& d : Devices) {
    if (!d->Active) continue;
    TDeviceInfoEntry& e = table.Entries[static_cast<size_t>(d->TableIndex.load())];
    e = TDeviceInfoEntry{};
    e.Name = d->GetName().substr(0, 255);
    e.DriverVersion = d->GetDriverVersion();
    e.Handle = d->GetHandle();
  }
}

void TSPDevices::AssignTableIndices() {
  int32_t next = 0;
  for (auto& d : Devices) d->TableIndex.store(d->Active ? next++ : -1, std::memory_order_relaxed);
}

bool TSPDevices::OpenSettingsFile() {
  if (!SoundEngineSettingsFileExists()) return false;
  SettingsFile = std::make_unique<TIniFile>(SoundEngineSettingsFileName());
  return true;
}

void TSPDevices::CloseSettingsFile() {
  if (!SettingsFile) return;
  if (SettingsFile->Modified()) SettingsFile->UpdateFile();
  SettingsFile.reset();
}
