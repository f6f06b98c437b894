#pragma once
// The engine client interface: everything outside the sound engine reaches it
// through a registered client record and the typed commands below. Commands
// run on the GUI thread; SendMidi may run on the thread that plays events.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CallbackLists.h"
#include "engine/SoundEngine.h"

// What a client asks of the engine, one call per request. The engine's own
// handler serves registered clients; tests put a double in its place. Owner
// is the asking client's id: the callback lists remember who registered what.
// GUI thread, except SendMidi (any thread; a real-time caller never waits).
class TEngineCommands {
 public:
  virtual ~TEngineCommands() = default;
  // Blocks until the modal setup dialog closes.
  virtual void ShowSetup() = 0;
  virtual int32_t OutputLatency() = 0;
  virtual int32_t InputLatency() = 0;
  // True while the audio driver's input runs.
  virtual bool InputActive() = 0;
  // The Add calls answer the entry's id (the same id again for the same
  // routine and context), 0 when refused; Remove answers 0 when removed and
  // 1 when no entry has that id.
  virtual int32_t AddTimerCallback(int32_t owner, TSPCallbackRoutine routine, void* context) = 0;
  virtual int32_t RemoveTimerCallback(int32_t owner, int32_t id) = 0;
  virtual int32_t AddAudioSource(int32_t owner, TSPCallbackRoutine routine, void* context) = 0;
  virtual int32_t RemoveAudioSource(int32_t owner, int32_t id) = 0;
  virtual int32_t AddAudioDestination(int32_t owner, TSPCallbackRoutine routine, void* context) = 0;
  virtual int32_t RemoveAudioDestination(int32_t owner, int32_t id) = 0;
  virtual int32_t AddMidiDestination(int32_t owner, TSPCallbackRoutine routine, void* context) = 0;
  virtual int32_t RemoveMidiDestination(int32_t owner, int32_t id) = 0;
  // Every entry of the owner stops (nests) or runs again; output levels reset.
  virtual void SuspendClient(int32_t owner) = 0;
  virtual void ResumeClient(int32_t owner) = 0;
  // The drivers pause and resume (nests).
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // The drivers pause around the change; 0 when the device took it, else 1.
  virtual int32_t SetOutputLatency(int32_t ms) = 0;
  virtual int32_t SetOutputSampleRate(int32_t rate) = 0;
  virtual int32_t SetInputLatency(int32_t ms) = 0;
  virtual int32_t SetInputSampleRate(int32_t rate) = 0;
  // One of kDriverKind*; setting it may show an information box (blocks).
  virtual int32_t AudioDriverKind() = 0;
  virtual void SetAudioDriverKind(int32_t kind) = 0;
  // A packed short message (status | data1 << 8 | data2 << 16) to a MIDI output port.
  virtual void SendMidi(int32_t port, uint32_t message) = 0;
};

// A registered client: its id, the engine and its device tables, and the
// commands it sends. An unregistered client's calls answer 1 (SendMidi: nothing).
struct TSoundEngineClient {
  int32_t ClientId = 0;
  TSPSoundEngine* Engine = nullptr;
  TDeviceInfoTable** DeviceTables = nullptr;  // audio in, audio out, MIDI in, MIDI out
  TEngineCommands* Commands = nullptr;

  void ShowSetup() {
    if (Commands) Commands->ShowSetup();
  }
  int32_t OutputLatency() { return Commands ? Commands->OutputLatency() : 1; }
  int32_t InputLatency() { return Commands ? Commands->InputLatency() : 1; }
  bool InputActive() { return Commands && Commands->InputActive(); }
  int32_t AddTimerCallback(TSPCallbackRoutine routine, void* context) {
    return Commands ? Commands->AddTimerCallback(ClientId, routine, context) : 1;
  }
  int32_t RemoveTimerCallback(int32_t id) { return Commands ? Commands->RemoveTimerCallback(ClientId, id) : 1; }
  int32_t AddAudioSource(TSPCallbackRoutine routine, void* context) {
    return Commands ? Commands->AddAudioSource(ClientId, routine, context) : 1;
  }
  int32_t RemoveAudioSource(int32_t id) { return Commands ? Commands->RemoveAudioSource(ClientId, id) : 1; }
  int32_t AddAudioDestination(TSPCallbackRoutine routine, void* context) {
    return Commands ? Commands->AddAudioDestination(ClientId, routine, context) : 1;
  }
  int32_t RemoveAudioDestination(int32_t id) { return Commands ? Commands->RemoveAudioDestination(ClientId, id) : 1; }
  int32_t AddMidiDestination(TSPCallbackRoutine routine, void* context) {
    return Commands ? Commands->AddMidiDestination(ClientId, routine, context) : 1;
  }
  int32_t RemoveMidiDestination(int32_t id) { return Commands ? Commands->RemoveMidiDestination(ClientId, id) : 1; }
  void Suspend() {
    if (Commands) Commands->SuspendClient(ClientId);
  }
  void Resume() {
    if (Commands) Commands->ResumeClient(ClientId);
  }
  void PauseEngine() {
    if (Commands) Commands->Pause();
  }
  void ResumeEngine() {
    if (Commands) Commands->Resume();
  }
  int32_t SetOutputLatency(int32_t ms) { return Commands ? Commands->SetOutputLatency(ms) : 1; }
  int32_t SetOutputSampleRate(int32_t rate) { return Commands ? Commands->SetOutputSampleRate(rate) : 1; }
  int32_t SetInputLatency(int32_t ms) { return Commands ? Commands->SetInputLatency(ms) : 1; }
  int32_t SetInputSampleRate(int32_t rate) { return Commands ? Commands->SetInputSampleRate(rate) : 1; }
  int32_t AudioDriverKind() { return Commands ? Commands->AudioDriverKind() : 1; }
  void SetAudioDriverKind(int32_t kind) {
    if (Commands) Commands->SetAudioDriverKind(kind);
  }
  void SendMidi(int32_t port, uint32_t message) {
    if (Commands) Commands->SendMidi(port, message);
  }
};

// GUI thread. Registering acquires the engine (the first client makes it) and
// points the client's commands at the engine's handler; notify hears the
// engine's kNotify* notices. Unregistering releases the engine.
int32_t RegisterEngineClient(TSoundEngineClient& client, TEngineNotifyRoutine notify);
int32_t UnregisterEngineClient(TSoundEngineClient& client);

// The output format of the engine's audio driver (nil while none is open).
const TSPWaveFormat* EngineOutputFormat(const TSoundEngineClient& client);

// Port names for menus.
std::string MidiOutPortName(const TSoundEngineClient& client, int32_t n);
std::string MidiInPortName(const TSoundEngineClient& client, int32_t n);
std::string AudioPortName(const TSoundEngineClient& client, int32_t n);
void ListMidiOutPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings);
void ListMidiInPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings);
