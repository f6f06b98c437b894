/*
 * Supplies the engine with factories for its audio and MIDI drivers. An audio driver is created,
 * reads its settings and is then probed; one that fails is destroyed, its reason is reported and
 * the factory answers null. MIDI drivers are handed over without a probe here.
 */
#include "engine/DeviceListFactory.h"

#include <mutex>
#include <set>

#include "base/UiServices.h"
#include "engine/DeviceNotices.h"
#include "engine/AsioDriver.h"
#include "engine/MidiDevices.h"
#include "engine/RtAudioDevices.h"
#include "engine/SoundEngine.h"

namespace {

// Each failing device is reported once per run: the engine retries the open
// whenever driver states change, and a modal box pumps events that retry again.
void ReportFallback(const std::string& device, const std::string& why) {
  static std::mutex lock;
  static std::set<std::string> reported;
  const std::string text = "The audio device \"" + device + "\" could not be opened (" + why +
                           "). Sound plays through the silent device until another device is chosen.";
  {
    std::lock_guard<std::mutex> g(lock);
    // The whole text is the key, so the same device failing for a different reason is reported
    // again.
    if (!reported.insert(text).second) return;
  }
  // Called after the lock is released: a modal box can lead back into this function on the same
  // thread, which would deadlock on the mutex.
  ReportDeviceNotice(text);
}

std::unique_ptr<TSPAudioDriver> CreateSystemAudioDriver(TSPSoundEngine* engine, uint8_t kind) {
  std::string device, why;
  if (kind == kDriverKindAsio) {
    auto d = TCustomSPDriver::CreateDriver<TSPASIODriver>(engine);
    d->ReadSettings();
    if (d->Probe(why)) return d;
    ReportFallback(d->LoadedName().empty() ? "JACK" : d->LoadedName(), why);
    return nullptr;
  }
  // The default driver is a kind of TSPDirectSoundDriver, so both share the settings and probe
  // steps below; any kind not matched above or here gets the default driver.
  std::unique_ptr<TSPDirectSoundDriver> d;
  if (kind == kDriverKindDirectSound)
    d = TCustomSPDriver::CreateDriver<TSPDirectSoundDriver>(engine, TRtAudioApi::Pulse);
  else
    d = TCustomSPDriver::CreateDriver<TSPDefaultSoundDriver>(engine);
  d->ReadSettings();
  if (d->ProbeOutput(device, why)) return d;
  ReportFallback(device + " - " + d->KindName(), why);
  return nullptr;
}

TDriverKindState SystemKindState(uint8_t kind) {
  if (kind == kDriverKindAsio) return ListAsioDrivers().empty() ? TDriverKindState::Missing : TDriverKindState::Available;
  if (kind == kDriverKindDirectSound)
    return RtAudioApiCompiled(TRtAudioApi::Pulse) ? TDriverKindState::Available : TDriverKindState::Missing;
  return TDriverKindState::Available;
}

}  // namespace

void InstallSystemSoundDrivers() {
  SetAudioDriverFactory(TAudioDriverFactory{&CreateSystemAudioDriver, &SystemKindState});
  SetMidiDriverFactory([](TSPSoundEngine* engine) -> std::unique_ptr<TSPMidiDriver> {
    return TCustomSPDriver::CreateDriver<TSPRtMidiDriver>(engine);
  });
}

void RemoveSystemSoundDrivers() {
  SetAudioDriverFactory({});
  SetMidiDriverFactory(nullptr);
}
