/*
 * Carries out the audio menu's commands and works out which items to mark. A command asks the
 * guards first, then changes the engine through the client pointer or an option of the application
 * object, and reports a refused rate or latency to the user. Reading the marks goes the other way:
 * engine values are rounded to the menu's fixed steps, with defaults where no engine, device or
 * application object exists. The resets silence MIDI, suspend and resume the engine around the
 * audio input switch, and then restore outputs and controllers. Client and hooks are shared by all
 * of this and may be unset.
 */
#include "app/AudioDeviceMenu.h"

#include "app/DeltaApplication.h"
#include "base/GlobalSettings.h"
#include "base/MidiStatus.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/EngineClient.h"
#include "engine/SoundEngine.h"

int32_t SynthMidiTimerLen = 1;

namespace {

TAudioMenuHooks g_hooks;
// Not owned: whoever sets it must clear it with SetAudioMenuClient(nullptr) before the client goes
// away.
TSoundEngineClient* g_client = nullptr;

// An unset hook allows the command, so the menu also works without a sequencer.
bool Guard() { return !g_hooks.CheckRecord || g_hooks.CheckRecord(); }
// The recording guard is asked first; if it refuses, the second guard is not called and cannot add
// a message of its own.
bool DeviceGuard() { return Guard() && (!g_hooks.AllowDeviceChange || g_hooks.AllowDeviceChange()); }

// Runs a rate or latency change; 1 is a refusal.
bool Run(int32_t (TSoundEngineClient::*change)(int32_t), int32_t value) {
  if (!g_client || !g_client->Engine) return false;
  return (g_client->*change)(value) == 0;
}

// The default stands in only for an unset hook; a hook that answers 0 passes its 0 on.
int32_t Call(const std::function<int32_t()>& f, int32_t def) { return f ? f() : def; }

}  // namespace

TAudioMenuHooks& AudioMenuHooks() { return g_hooks; }
void SetAudioMenuClient(TSoundEngineClient* client) { g_client = client; }
TSoundEngineClient* AudioMenuClient() { return g_client; }

// Rounds to a menu step by testing limits from the top down, so the order of the lines matters.
// The limits lie between the steps, which lets a latency slightly off its step still find its
// item: 1900 passes 1700 and marks 2000, 40 passes 38 and marks 50. At the low end 14 marks 10 and
// 15 marks 20. Negative values mark nothing. The results must stay among kOutputLatencyTags.
int32_t OutputLatencyMark(int32_t l) {
  if (l >= 3600) return 4000;
  if (l >= 2600) return 3000;
  if (l >= 1700) return 2000;
  if (l >= 1000) return 1200;
  if (l >= 600) return 800;
  if (l >= 300) return 400;
  if (l >= 150) return 200;
  if (l >= 75) return 100;
  if (l >= 38) return 50;
  if (l >= 25) return 30;
  if (l > 14) return 20;
  if (l >= 0) return 10;
  return -1;
}

// Same method with the finer input steps: 60 marks 75, 101 marks 100 and 102 marks 150. The
// results must stay among kInputLatencyTags.
int32_t InputLatencyMark(int32_t i) {
  if (i >= 102) return 150;
  if (i >= 75) return 100;
  if (i >= 50) return 75;
  if (i >= 38) return 50;
  if (i >= 25) return 30;
  if (i > 14) return 20;
  if (i >= 0) return 10;
  return -1;
}

TAudioMenuMarks ReadAudioMenuMarks() {
  TAudioMenuMarks m;
  if (g_client && g_client->Engine) {
    m.DriverKind = g_client->AudioDriverKind();
    m.OutputLatency = OutputLatencyMark(g_client->OutputLatency());
    m.InputLatency = InputLatencyMark(g_client->InputLatency());
  }
  // Entry 0 is the input table and entry 1 the output table. Either may be null, so both are
  // checked before use.
  TDeviceInfoTable* const* tables = g_client ? g_client->DeviceTables : nullptr;
  const TDeviceInfoTable* in = tables ? tables[0] : nullptr;
  const TDeviceInfoTable* out = tables ? tables[1] : nullptr;
  m.OutputRate = Call(g_hooks.SynthSampleRate, 44100);
  const bool ownRate = g_hooks.ProjectHasOwnRate && g_hooks.ProjectHasOwnRate();
  // The synth's rate is replaced by the open output device's rate only when the project has its
  // own rate and the device table holds a format.
  if (ownRate && out && out->Count > 0 && out->Format) m.OutputRate = static_cast<int32_t>(out->Format->SamplesPerSec);
  m.InputRate = in && in->Count > 0 && in->Format ? static_cast<int32_t>(in->Format->SamplesPerSec) : 44100;
  m.HasInput = in && in->Count > 0;
  if (GlobalApp) {
    m.BlockSize = GlobalApp->Options.AudioBlockSize;
    m.Voices = GlobalApp->Options.OverrideVoiceCount;
  }
  m.Timer = SynthMidiTimerLen;
  // Without an engine the kind keeps its default of 0, so the submenus are visible then too.
  m.QualityMenusVisible = m.DriverKind == 0 || m.DriverKind == 1;
  return m;
}

bool AudioMenuDeviceChangeAllowed() { return DeviceGuard(); }

void AudioMenuDriver(int32_t kind) {
  if (!DeviceGuard() || !g_client) return;
  g_client->SetAudioDriverKind(kind);
}

void AudioMenuSetup() {
  if (!DeviceGuard() || !g_client) return;
  g_client->ShowSetup();
}

void AudioMenuOutputQuality(int32_t rate) {
  if (!Guard()) return;
  if (!Run(&TSoundEngineClient::SetOutputSampleRate, rate)) ShowErrorMessage("Did not set output samplerate");
}

void AudioMenuOutputLatency(int32_t ms) {
  if (!Guard()) return;
  if (!Run(&TSoundEngineClient::SetOutputLatency, ms))
    ShowErrorMessage("Did not set output latency. Use the PulseAudio driver for this to work.");
}

void AudioMenuInputQuality(int32_t rate) {
  if (!Guard()) return;
  if (!Run(&TSoundEngineClient::SetInputSampleRate, rate)) ShowErrorMessage("Did not set input samplerate");
}

void AudioMenuInputLatency(int32_t ms) {
  if (!Guard()) return;
  if (!Run(&TSoundEngineClient::SetInputLatency, ms)) ShowErrorMessage("Did not set input latency");
}

void AudioMenuBlockSize(int32_t) {
  if (!Guard()) return;
  // Every item sets 1 ms: the synth runs best at that block.
  if (GlobalApp) GlobalApp->Options.AudioBlockSize = 1;
  // Runs after the option is stored, so the restarted audio can already work with the new block
  // size.
  ResetAudioAndMidi();
  if (g_hooks.SendHostMessageToCards) g_hooks.SendHostMessageToCards(2074);
}

void AudioMenuVoices(int32_t voices) {
  // The inner block limits the audio lock to the assignment. It is released before the cards are
  // notified, so their handlers do not run under it.
  if (!Guard()) return;
  {
    TAudioLockGuard lock;
    if (GlobalApp) GlobalApp->Options.OverrideVoiceCount = static_cast<int16_t>(voices);
  }
  if (g_hooks.SendHostMessageToCards) g_hooks.SendHostMessageToCards(2075);
}

void AudioMenuTimer(int32_t ms) {
  if (!Guard()) return;
  {
    // Held only while the timer length changes; writing the setting and showing the message box
    // would otherwise keep the lock for as long as the box is open.
    TAudioLockGuard lock;
    SynthMidiTimerLen = ms;
  }
  WriteGlobalInt("SYNTH", "MIDITIMERLEN", ms);
  ShowInfoMessage("DEBUG:  DeltaSP.WriteConfigInt\r\rMidiTimerLen = " + std::to_string(ms));
}

std::string AudioMenuWhatsThis(const std::string& submenu) {
  if (submenu == "AudioX")
    return "Speed commands for adjusting the audio output quality and latency. Configure finer details by opening the "
           "Audio and MIDI devices setup.";
  if (submenu == "Block Size")
    return "Block size in milliseconds for synthesizer. The Length of one round of processing for the synth. Bigger "
           "values may improve processing speed marginally. For best controller and note performance, choose 1ms.";
  if (submenu == "Voices")
    return "The built in plugins allocate a variable number (usually small) of voices. This is done to minimize CPU "
           "usage. If you need voices for something like playing the keyboard piano style where you require at least "
           "ten voices, choose the number here and the voices become available.";
  if (submenu == "Timer")
    return "Millisecond based timer interval for events playback. \rChoose 1 for highest accuracy, and higher "
           "intervals to save \ra little CPU time.";
  return "";
}

// The sequencer is stopped before the audio restarts, and outputs and controllers are restored
// only afterwards. StopSequencer's answer is kept because it decides whether there are tracks to
// restore.
void ResetAudioAndMidi() {
  if (g_hooks.ResetAllChannels) g_hooks.ResetAllChannels();
  const bool linked = g_hooks.StopSequencer && g_hooks.StopSequencer();
  ResetAudio();
  if (linked) {
    if (g_hooks.ApplyOutputs) g_hooks.ApplyOutputs();
    if (g_hooks.SendControllerToAll) {
      // All Sound Off ends sounding voices at once; Reset All Controllers then returns pedals,
      // bends and the like to their defaults.
      g_hooks.SendControllerToAll(midi::kCcAllSoundOff);
      g_hooks.SendControllerToAll(midi::kCcResetAllControllers);
    }
  }
  try {
    if (g_hooks.RefreshSampleRateLabel) g_hooks.RefreshSampleRateLabel();
  } catch (...) {
    ShowErrorMessage("EXCEPTION 2 in TAAForm_Main.ResetAudioAndMidi()");
  }
}

// Also usable alone, which is why it resets the channels itself even though ResetAudioAndMidi has
// just done so. A failure in Suspend is reported but does not stop the sequence, so Resume is
// still tried.
void ResetAudio() {
  if (g_hooks.ResetAllChannels) g_hooks.ResetAllChannels();
  try {
    if (g_client && g_client->Engine) g_client->Suspend();
  } catch (...) {
    ShowErrorMessage("EXCEPTION 1 in TAAForm_Main.ResetAudio()");
  }
  if (g_hooks.SetAudioInput) {
    // The input is switched off unconditionally and comes back only if the project wants it, so it
    // is reopened while the engine is suspended.
    g_hooks.SetAudioInput(false);
    if (g_hooks.ProjectAudioIn && g_hooks.ProjectAudioIn()) g_hooks.SetAudioInput(true);
  }
  try {
    if (g_client && g_client->Engine) g_client->Resume();
  } catch (...) {
    ShowErrorMessage("EXCEPTION 2 in TAAForm_Main.ResetAudio()");
  }
  // Comes after Resume, and is reached even when Resume threw, because the exception is caught
  // above.
  if (g_hooks.ApplySynthSampleRate) g_hooks.ApplySynthSampleRate();
}
