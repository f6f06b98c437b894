#pragma once
// The question in front of a MIDI file export: one track per MIDI channel, or
// the tracks as they are. The answer is remembered for the next export.

#include "sequencer/MidiFileExport.h"

// The dialog's name for UiServices::ExecuteDialog; its record is "ExportTracks"
// (0 one track per channel, 1 the tracks as they are).
inline constexpr const char* kExportMidiDialogName = "ExportMidi";

// False when the user cancels: the export ends there.
bool AskMidiExportLayout(TMidiExportLayout& layout);
