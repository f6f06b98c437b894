#pragma once
// The program-wide list of audio record sources that tracks and recording
// dialogs offer, rebuilt from registered providers after an audio-setup change.

#include <cstdint>
#include <string>
#include <vector>

struct TXRecordSource {
  int32_t Index = 0;    // input device index, or the card / port index
  std::string Name;     // at most 48 characters
  uint8_t Channel = 0;  // 0 stereo, 1 left, 2 right
  uint8_t Kind = 0;     // 1 audio input of the audio driver, 2 output of a synth card
};
using TXRecordSources = std::vector<TXRecordSource>;

constexpr size_t kRecordSourceNameMax = 48;
constexpr uint8_t kRecordSourceAudioIn = 1;
constexpr uint8_t kRecordSourceSynthOut = 2;

using TRecordSourceProvider = void (*)(TXRecordSources& sources, void* data);

void AddRecordSourceProvider(TRecordSourceProvider callback, void* data);
void RemoveRecordSourceProvider(TRecordSourceProvider callback, void* data);
void RebuildRecordSources();
void RefreshRecordSources();
// The current sources (stale after an audio-setup change until refreshed).
const TXRecordSources& RecordSources();
// Empties the sources and the providers (program end).
void ClearRecordSources();

// The audio-input provider: three sources (stereo, left, right) per entry of
// the engine's audio input table.
void AudioInputRecordSourceProvider(TXRecordSources& sources, void* data);
// Cuts a UTF-8 text to at most 48 bytes without splitting a character.
std::string CutRecordSourceName(const std::string& name);
