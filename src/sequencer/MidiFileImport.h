#pragma once
// Standard MIDI File import: replaces a song with the content of a .mid/.rmi file.

#include <string>

#include "sequencer/SongFileData.h"

// Reads the file into song; throws (naming the file) when it cannot be read,
// and then song is left as it was.
void LoadMidiFile(const std::string& fileName, TSongFileData& song);

// The program's import command: shows "Error opening midi file!" with the
// reason when the file cannot be read (the song stays as it was). Answers true
// in both cases, as the command expects.
bool ImportMidiFile(const std::string& fileName, TSongFileData& song);
