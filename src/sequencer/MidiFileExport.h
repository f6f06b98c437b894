#pragma once
// Standard MIDI File export (format 1): a conductor track with tempo, meter,
// key and markers, then the song's tracks.

#include <string>

#include "sequencer/SongFileData.h"

enum class TMidiExportLayout { OneTrackPerChannel = 0, TracksAsTheyAre = 1 };

// Writes the file (through a temporary file and a rename); throws on failure.
void WriteMidiFile(const TSongFileData& song, const std::string& fileName, TMidiExportLayout layout);

// The program's export command. The options dialog comes later: the layout
// is the caller's default. Answers true when the file was written; a failure
// is shown and answers false.
bool ExportMidiFile(const TSongFileData& song, const std::string& fileName,
                    TMidiExportLayout layout = TMidiExportLayout::TracksAsTheyAre);
