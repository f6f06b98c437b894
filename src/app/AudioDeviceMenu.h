#pragma once
// The "AudioX" menu's commands and marks, and the audio and MIDI reset.
// The sound engine does the device work; the sequencer, synth and project
// steps of the reset are reached through hooks their subsystems install.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TSoundEngineClient;

// Hooks of subsystems that live elsewhere; unset ones are skipped (guards allow).
struct TAudioMenuHooks {
  std::function<bool()> CheckRecord;          // the sequencer's recording guard
  std::function<bool()> AllowDeviceChange;    // the project list's guard
  std::function<void()> ResetAllChannels;     // MIDI message handler
  std::function<bool()> StopSequencer;        // false: no sequencer linked
  std::function<void()> ApplyOutputs;         // the track list's outputs
  std::function<void(int32_t)> SendControllerToAll;
  std::function<void()> RefreshSampleRateLabel;
  std::function<bool()> ProjectAudioIn;       // the project's audio-in flag
  std::function<void(bool)> SetAudioInput;    // audio input off / on
  std::function<void()> ApplySynthSampleRate;
  std::function<void(int32_t)> SendHostMessageToCards;  // 2074, 2075
  std::function<int32_t()> SynthSampleRate;   // 0: unknown
  std::function<bool()> ProjectHasOwnRate;
};
TAudioMenuHooks& AudioMenuHooks();

// The program's engine client, used by the menu and the reset (not owned).
void SetAudioMenuClient(TSoundEngineClient* client);
TSoundEngineClient* AudioMenuClient();

// The synth's MIDI timer length in ms ("SYNTH", "MIDITIMERLEN").
extern int32_t SynthMidiTimerLen;

constexpr int32_t kOutputLatencyTags[] = {4000, 3000, 2000, 1200, 800, 400, 200, 100, 50, 30, 20, 10};
constexpr int32_t kInputLatencyTags[] = {150, 100, 75, 50, 30, 20, 10};
constexpr int32_t kQualityTags[] = {48000, 44100, 22050, 11025};

// The item to mark for an engine latency; -1 for none.
int32_t OutputLatencyMark(int32_t ms);
int32_t InputLatencyMark(int32_t ms);

// What opening the menu marks.
struct TAudioMenuMarks {
  int32_t DriverKind = 0;
  int32_t OutputLatency = -1, InputLatency = -1;
  int32_t OutputRate = 0, InputRate = 44100;
  int32_t BlockSize = 1, Voices = -1, Timer = 1;
  bool QualityMenusVisible = true;  // quality and latency submenus: kinds 0 and 1 only
  bool HasInput = false;            // an audio input device is open: the input submenus act
};
TAudioMenuMarks ReadAudioMenuMarks();

// Whether the driver may change now (the guard tells the user why not).
bool AudioMenuDeviceChangeAllowed();

// The commands; each passes the recording guard first.
void AudioMenuDriver(int32_t kind);
void AudioMenuSetup();
void AudioMenuOutputQuality(int32_t rate);
void AudioMenuOutputLatency(int32_t ms);
void AudioMenuInputQuality(int32_t rate);
void AudioMenuInputLatency(int32_t ms);
void AudioMenuBlockSize(int32_t ms);
void AudioMenuVoices(int32_t voices);
void AudioMenuTimer(int32_t ms);
// "Whats this?" texts by submenu ("AudioX", "Block Size", "Voices", "Timer").
std::string AudioMenuWhatsThis(const std::string& submenu);

// The resets of the main window.
void ResetAudioAndMidi();
void ResetAudio();
