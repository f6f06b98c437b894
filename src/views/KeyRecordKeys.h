#pragma once
// The keys that step key recording forward and back, shared by the song, the
// main window's MIDI input and the key-record keys dialog. The learn flags
// are not saved: while one is set, the next note-on sets that key.

#include <cstdint>

constexpr int32_t kKeyRecordKeyMin = -24;
constexpr int32_t kKeyRecordKeyMax = 127;

struct TKeyRecordKeys {
  int32_t Forward = 62;
  int32_t Back = 60;
  bool LearnForward = false;
  bool LearnBack = false;
};

// The program's keys.
TKeyRecordKeys& KeyRecordKeys();

// Reads "SEQ" / "KEYRECORDSTEPKEY" and "KEYRECORDPREVKEY" from the global
// settings; a stored value outside kKeyRecordKeyMin..kKeyRecordKeyMax keeps the key as it was.
void LoadKeyRecordKeys(TKeyRecordKeys& keys);
// Writes both keys to the global settings (nothing without an open settings file).
void SaveKeyRecordKeys(const TKeyRecordKeys& keys);
// A learned note-on: sets the key whose learn flag is on (forward first);
// false when neither flag is on or the note is outside the range.
bool LearnKeyRecordKey(TKeyRecordKeys& keys, int32_t note);
