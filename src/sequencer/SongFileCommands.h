#pragma once
// Open and save a song file by its extension (.cmc/.cmw project, .mid/.rmi
// Standard MIDI File) and a stable plain-text summary of a song; the batch
// driver's info and convert commands run on these.

#include <string>

#include "sequencer/SongFileData.h"

// Throws with the file name and the reason when the file cannot be read.
void OpenSongFile(const std::string& fileName, TSongFileData& song);
// .cmc writes the project file, .mid the Standard MIDI File; throws on failure.
void SaveSongFile(TSongFileData& song, const std::string& fileName);
std::string SongSummary(const TSongFileData& song);
