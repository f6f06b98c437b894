#pragma once
// The question in front of a MIDI file export: one track per MIDI channel, or
// the tracks as they are. The answer is remembered for the next export.

#include <cstdint>

#include "sequencer/MidiFileExport.h"

// The question's fields (UiServices::Ask): 0 one track per channel, 1 the tracks as they are.
struct TExportMidiFields {
  int32_t ExportTracks = 1;
};

// False when the user cancels: the export ends there.
bool AskMidiExportLayout(TMidiExportLayout& layout);
