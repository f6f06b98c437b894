#pragma once
// The program-wide audio record settings: one set while the program runs,
// read from the global settings file (section "SEQRECORD") whenever a
// sequencer is made, changed by the record settings dialog, and read by the
// tracks' recording code. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RecordSources.h"

struct TRecordSettings {
  int32_t SourceIndex = 1;   // 0 = MIDI only, n = record source n - 1
  TXRecordSource Source;     // copy of the chosen source; all zero when no audio is recorded
  std::string FilePrefix = "Take";
  std::string Folder;
  uint8_t PrefixOption = 0;  // 0 project file name, 1 track name, 2 generic prefix
  uint8_t Channels = 0;      // 0 as the source, 1 mono, 2 stereo
  uint8_t Bits = 0;          // 0 as the source, 1 8, 2 16, 3 32-bit integer, 4 32-bit float
  bool ResetSource = false;
  bool Normalize = true;
  bool AdjustLatency = false;
};

constexpr uint8_t kRecordPrefixOptions = 3, kRecordChannelChoices = 3, kRecordBitChoices = 5;

TRecordSettings& RecordSettings();
// Reads "SEQRECORD": each key defaults to the current value; a stored list
// index outside its list gives 0, an empty prefix "Take".
void LoadRecordSettings();
// Writes the seven keys (the source index and the folder are not kept there).
void SaveRecordSettings();

// What opening the dialog does to the settings: a source index that is not in
// the list (sources.size() + 1 items) falls back to 0.
void ClampRecordSource(TRecordSettings& s, size_t sourceCount);
// The latency box is shown only with a sound-in card present and a synth
// output chosen.
bool RecordLatencyOptionShown(bool soundInPresent, int32_t index, const TXRecordSources& sources);
// The dialog's "Record": source copy, latency off while hidden, prefix trimmed
// ("Take" when empty), list indices held to their lists.
void StoreRecordChoice(TRecordSettings& s, int32_t index, const TXRecordSources& sources, bool latencyShown);
