#pragma once
// What runs before a recording with an armed audio track: the song's
// recording folder becomes the program-wide one, the chosen record source is
// held to the sources there are now, and "reset record source" puts every
// track back on the default source; the armed tracks take their sources and
// audio input is asked for. GUI thread.

#include <string>

class TSequencer;

// The song's own folder when it exists; else, for a saved song, the folder of
// its file (with a trailing "/") when that exists; else the program-wide
// recording folder.
std::string SongRecordFolder(const TSequencer& seq);

// Always true (nothing here asks the user).
bool PrepareAudioRecording(TSequencer& seq);

// Each armed audio track takes a copy of its record source (its own choice, or
// the record settings' one); one that records a driver input has the song ask
// for audio input.
void UpdateRecordSources(TSequencer& seq);
