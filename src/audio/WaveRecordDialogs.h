#pragma once
// What the wave editor asks around a recording: the source and sample format
// before it starts, and how the take enters the file when it stops. The
// dialogs themselves are model dialogs (UiServices::Ask) over the fields
// below; this file fills and reads them and keeps the choices in the global
// settings.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RecordSources.h"

class TWaveFileObject;
class TWavePlaybackState;

constexpr const char* kNoRecordSourcesEntry = "NO AUDIO SOURCES AVAILABLE - CHECK SOUND DEVICES SETUP";

// The record dialog's lists, in the order of the take writer's option codes.
extern const std::vector<std::string> kWaveRecordChannelNames;  // same as input, mono, stereo
extern const std::vector<std::string> kWaveRecordBitsNames;     // same as input, 8, 16, 32 int, 32 float

struct TWaveRecordChoices {
  std::vector<std::string> Sources;  // the list's rows (the warning entry alone when there is no source)
  std::vector<int32_t> SourceIds;    // each row's index in RecordSources()
  bool SourcesEnabled = true;
  int32_t Source = 0, Channels = 0, Bits = 0;
  bool Normalize = true;
};

// "Wave Recording": the source rows (the list's lines) and the remembered
// choices in, the choices out (indexes into the rows and the two lists).
struct TWaveRecordingFields {
  std::vector<std::string> Sources;
  bool SourcesEnabled = true;
  int32_t Source = 0, Channels = 0, Bits = 0;
  bool Normalize = true;
};
// "Recording Complete": normalise the take, and the record mode (0 insert, 1 replace, 2 mix).
struct TWaveStopRecordFields {
  bool Normalize = true;
  int32_t Mode = 1;
};

// The record sources rebuilt: the engine's audio inputs and the rack's card
// outputs (a recorder taps those inside the rack).
void WaveRecordSources(std::vector<std::string>& names, std::vector<int32_t>& ids);
// Reads the settings against the given rows; an out-of-range index becomes 0.
// Without rows the warning entry stands alone, disabled, and Source = 0 is
// written at once.
TWaveRecordChoices LoadRecordingSettings(const std::vector<std::string>& names, const std::vector<int32_t>& ids);
void SaveRecordingSettings(const TWaveRecordChoices& c);

// The hooks of every playback state: the record dialog (false cancels; on OK
// the choices go to the state and to the object's recorder, which is made on
// the wave manager's engine client when missing) and the stop dialog (false
// discards the take; on OK the recording mode is stored).
bool AskWaveRecordOptions(TWavePlaybackState& state, TWaveFileObject& wave);
bool AskWaveStopRecord(bool& normalise);
// Puts the two above behind every playback state (program start-up).
void InstallWaveRecordDialogs();
