#pragma once
// The engine client interface: everything outside the sound engine reaches it
// through a registered client record and numbered commands, built by the
// wrapper routines below. Commands run on the GUI thread; EngineSendMidi may
// run on the thread that plays events.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/CallbackLists.h"
#include "engine/SoundEngine.h"

// Arguments that carry a routine or a context are pointer-sized here.
struct TEngineCommand {
  TSoundEngineClient* Client = nullptr;
  int32_t Code = 0;
  intptr_t Value = 0;
  int32_t Value2 = 0;
  float FloatValue = 0.0f;
  intptr_t Extra = 0;
};

using TEngineEntry = int32_t (*)(TEngineCommand*);

struct TSoundEngineClient {
  int32_t ClientId = 0;
  TSPSoundEngine* Engine = nullptr;
  TDeviceInfoTable** DeviceTables = nullptr;  // audio in, audio out, MIDI in, MIDI out
  TEngineEntry CommandEntry = nullptr;
  TEngineEntry MidiEntry = nullptr;
};

// Command numbers.
enum : int32_t {
  kCmdShowSetup = 1525,
  kCmdGetOutputLatency = 1528,
  kCmdAddTimerCallback = 1529,
  kCmdRemoveTimerCallback = 1530,
  kCmdGetInputLatency = 1531,
  kCmdAddAudioSource = 1532,
  kCmdRemoveAudioSource = 1533,
  kCmdSuspendClient = 1534,
  kCmdResumeClient = 1535,
  kCmdPause = 1536,
  kCmdResume = 1537,
  kCmdAddAudioDestination = 1541,
  kCmdRemoveAudioDestination = 1542,
  kCmdInputInactive = 1543,
  kCmdAddMidiDestination = 1546,
  kCmdRemoveMidiDestination = 1547,
  kCmdSetOutputLatency = 1566,
  kCmdSetOutputSampleRate = 1567,
  kCmdGetAudioDriverKind = 1568,
  kCmdSetAudioDriverKind = 1569,
  kCmdSetInputLatency = 1570,
  kCmdSetInputSampleRate = 1571,
};

int32_t RegisterEngineClient(TSoundEngineClient& client, TEngineNotifyRoutine notify);
int32_t UnregisterEngineClient(TSoundEngineClient& client);

int32_t EngineSendMidi(TSoundEngineClient& client, int32_t port, uint32_t message);
int32_t EngineShowSetup(TSoundEngineClient& client);
int32_t EngineGetOutputLatency(TSoundEngineClient& client);
int32_t EngineGetInputLatency(TSoundEngineClient& client);
int32_t EngineAddTimerCallback(TSoundEngineClient& client, TSPCallbackRoutine routine, void* context);
int32_t EngineRemoveTimerCallback(TSoundEngineClient& client, int32_t id);
int32_t EngineAddAudioSource(TSoundEngineClient& client, TSPCallbackRoutine routine, void* context);
int32_t EngineRemoveAudioSource(TSoundEngineClient& client, int32_t id);
int32_t EngineSuspendClient(TSoundEngineClient& client);
int32_t EngineResumeClient(TSoundEngineClient& client);
int32_t EnginePause(TSoundEngineClient& client);
int32_t EngineResume(TSoundEngineClient& client);
int32_t EngineAddAudioDestination(TSoundEngineClient& client, TSPCallbackRoutine routine, void* context);
int32_t EngineRemoveAudioDestination(TSoundEngineClient& client, int32_t id);
int32_t EngineAddMidiDestination(TSoundEngineClient& client, TSPCallbackRoutine routine, void* context);
int32_t EngineRemoveMidiDestination(TSoundEngineClient& client, int32_t id);
int32_t EngineSetOutputLatency(TSoundEngineClient& client, int32_t ms);
int32_t EngineSetOutputSampleRate(TSoundEngineClient& client, int32_t rate);
int32_t EngineGetAudioDriverKind(TSoundEngineClient& client);
int32_t EngineSetAudioDriverKind(TSoundEngineClient& client, int32_t kind);
int32_t EngineSetInputLatency(TSoundEngineClient& client, int32_t ms);
int32_t EngineSetInputSampleRate(TSoundEngineClient& client, int32_t rate);
// Any command by number (codes outside 1525..1571 answer 0).
int32_t EngineCommand(TSoundEngineClient& client, int32_t code, intptr_t value = 0, intptr_t extra = 0);

// The output format of the engine's audio driver (nil while none is open).
const TSPWaveFormat* EngineOutputFormat(const TSoundEngineClient& client);

// Port names for menus.
std::string MidiOutPortName(const TSoundEngineClient& client, int32_t n);
std::string MidiInPortName(const TSoundEngineClient& client, int32_t n);
std::string AudioPortName(const TSoundEngineClient& client, int32_t n);
void ListMidiOutPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings);
void ListMidiInPortNames(const TSoundEngineClient& client, std::vector<std::string>& strings);
