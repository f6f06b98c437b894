#pragma once
// Standard MIDI File import: replaces a song with the content of a .mid/.rmi file.

#include <cstdint>
#include <string>

#include "sequencer/SongFileData.h"

// Far beyond the largest MIDI files made: a larger one is refused before it is read.
constexpr int64_t kMaxMidiFileBytes = int64_t{1} << 30;

// Reads the file into song; throws (naming the file) when it cannot be read,
// and then song is left as it was.
void LoadMidiFile(const std::string& fileName, TSongFileData& song);

// The program's import command: shows "Error opening midi file!" with the
// reason when the file cannot be read (the song stays as it was). Answers true
// in both cases, as the command expects.
bool ImportMidiFile(const std::string& fileName, TSongFileData& song);
