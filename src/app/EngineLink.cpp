/*
 * Connects the sequencer to the sound engine and sets up the program's engine client, the link
 * over it and the project list. The link holds a reference to the client, so the client is
 * registered before the link is installed, and the link is removed before the client is
 * unregistered. Timer ticks come from the engine into a static function, which finds the slot and
 * passes the elapsed time to the sequencer's routine. The client, its registered flag and the
 * installed link are single objects shared by the free functions here.
 */
#include "app/EngineLink.h"

#include <memory>

#include "app/AppGlobals.h"
#include "base/CodePages.h"
#include "base/GlobalSettings.h"
#include "app/AudioDeviceMenu.h"
#include "app/ProjectList.h"
#include "app/StartupSequence.h"
#include "base/TraceLog.h"
#include "engine/CallbackLists.h"
#include "base/DataFolderTree.h"
#include "engine/DeviceListFactory.h"
#include "engine/EngineClient.h"
#include "app/Project.h"
#include "engine/MMTimer.h"
#include "rack/Synth.h"
#include "sampler/SamplerEngine.h"
#include "engine/SilentAudioDriver.h"
#include "engine/SoundEngine.h"

namespace {
std::unique_ptr<TEngineClientLink> InstalledLink;
TSoundEngineClient ProgramClient;
bool ProgramClientRegistered = false;

void FreeProgramProjects() {
  if (!GlobalProjects) return;
  delete GlobalProjects;  // clears GlobalProjects
  GlobalProjects = nullptr;
  TraceLog("PROJECTS freed");
}

// The audio menu and the sequencer link let go of the client first. Destroying the link removes
// its timers, which needs the client still registered. Both steps run even when no client was
// registered.
void UnregisterProgramClient() {
  SetAudioMenuClient(nullptr);
  RemoveSequencerEngineLink();
  if (!ProgramClientRegistered) return;
  // Cleared before the call, so a second entry stops at the check above.
  ProgramClientRegistered = false;
  UnregisterEngineClient(ProgramClient);
  ProgramClient = TSoundEngineClient{};
  TraceLog("ENGINE CLIENT unregistered");
}
}  // namespace

// The engine holds addresses into Slots_, so each timer still registered must go before that
// memory does.
TEngineClientLink::~TEngineClientLink() {
  for (TSlot& s : Slots_)
    if (s.Id != 0) RemoveTimerCallback(s.Id);
}

void TEngineClientLink::SendMidi(int32_t port, uint32_t message) { Client_.SendMidi(port, message); }

int32_t TEngineClientLink::OutputLatencyMs() { return Client_.Engine ? Client_.OutputLatency() : 0; }

int32_t TEngineClientLink::InputLatencyMs() { return Client_.Engine ? Client_.InputLatency() : 0; }

// The driver's inputs: a recording keeps its latency count per input.
int32_t TEngineClientLink::AudioInputCount() {
  const TDeviceInfoTable* in = Client_.Engine && Client_.DeviceTables ? Client_.DeviceTables[0] : nullptr;
  return in ? in->Count : 0;
}

// The silent device keeps time by the engine's timer: it drives no song clock.
bool TEngineClientLink::AudioEnabled() {
  return Client_.Engine && Client_.Engine->AudioEnabled &&
         !dynamic_cast<const TSPSilentAudioDriver*>(Client_.Engine->AudioDriver.get());
}

// Context is the slot address given at registration. An elapsed time of 5 is passed on as 5; a
// missing tick record or a negative time becomes 0, so the unsigned conversion cannot wrap to a
// huge value.
void TEngineClientLink::Trampoline(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* slot = static_cast<TSlot*>(a->Context);
  auto* tick = static_cast<TMMTickRecord*>(a->Value);
  if (slot->Routine) slot->Routine(slot->Object, tick && tick->ElapsedMs > 0 ? static_cast<uint32_t>(tick->ElapsedMs) : 0);
}

int32_t TEngineClientLink::AddTimerCallback(void (*routine)(void*, uint32_t), void* object) {
  if (!routine || !Client_.Engine) return 0;
  for (TSlot& s : Slots_) {
    if (s.Id != 0) continue;
    // Filled in before registration, so the first tick already finds its routine and object.
    s.Routine = routine;
    s.Object = object;
    s.Id = Client_.AddTimerCallback(&TEngineClientLink::Trampoline, &s);
    // A refused registration gives the slot back.
    if (s.Id == 0) s = TSlot{};
    return s.Id;
  }
  // All eight slots are in use; the caller sees the same 0 as for a refusal.
  return 0;
}

void TEngineClientLink::RemoveTimerCallback(int32_t id) {
  // Id 0 marks a free slot, so without this check the loop would match the free ones.
  if (id == 0) return;
  for (TSlot& s : Slots_) {
    if (s.Id != id) continue;
    if (Client_.Engine) Client_.RemoveTimerCallback(id);
    s = TSlot{};
  }
}

void InstallSequencerEngineLink(TSoundEngineClient& client) {
  // The assignment below destroys any earlier link, so the sequencer must drop its pointer first.
  SetSequencerEngine(nullptr);
  InstalledLink = std::make_unique<TEngineClientLink>(client);
  SetSequencerEngine(InstalledLink.get());
}

void RemoveSequencerEngineLink() {
  SetSequencerEngine(nullptr);
  InstalledLink.reset();
}

TSoundEngineClient& ProgramEngineClient() { return ProgramClient; }

void StartProgramServices(bool systemDrivers) {
  ShutdownHooks().FreeProjects = &FreeProgramProjects;
  ShutdownHooks().UnregisterEngineClient = &UnregisterProgramClient;
  if (!ProgramClientRegistered) {
    // Before any device runs: the audio thread's first calls find their code mapped.
    MapProgramCode();
    if (systemDrivers) InstallSystemSoundDrivers();
    RegisterEngineClient(ProgramClient, nullptr);
    ProgramClientRegistered = true;
    InstallSequencerEngineLink(ProgramClient);
    TraceLog("ENGINE CLIENT registered");
  }
  // A project's rack renders through the program's engine client.
  if (!ProjectFactories().CreateSynth)
    ProjectFactories().CreateSynth = [] { return std::make_unique<TSynth>(&ProgramClient); };
  // Its sampler engine keeps the project's banks and SoundFont list.
  if (!ProjectFactories().CreateSampler)
    ProjectFactories().CreateSampler = [] { return std::make_unique<TSamplerEngine>(); };
  if (!GlobalProjects) {
    // A batch run works beside the program: it keeps no song history.
    const std::string history = IsBatchRun() || DataFolders().ConfigFolder.empty()
                                    ? std::string()
                                    : DataFolders().ConfigFolder + "envSongHistory.env";
    GlobalProjects = new TDeltaProjects(history);
    GlobalProjects->NewDeltaProject();
    TraceLog("PROJECT created (" + std::to_string(GlobalProjects->Count()) + ")");
  }
  SetAudioMenuClient(&ProgramClient);
}
