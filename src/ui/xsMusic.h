#pragma once
// The small music vocabulary: note names, key signatures and their major
// scales, moving pitches within a key, the chord table and snapping a pitch
// to a chord or scale, and the arpeggio direction names.
// Pitches are MIDI note numbers; 60 is "C 5". A key signature counts flats
// (negative) or sharps (positive), -7..7.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TXChord {
  std::string Name;
  std::vector<int8_t> Offsets;  // semitones from the root, in table order
};
using TXChords = std::vector<TXChord>;

// The global chord table; empty until BuildChordTable() runs at start-up.
extern TXChords ChordTable;

// Start-up and shut-down steps.
void BuildChordTable();
void ClearChordTable();
// Alias of ClearChordTable for the shut-down sequence.
void FreeChordTable();

std::string NoteNumberToName(int pitch);
// Throws std::invalid_argument when the text is not a number and its octave
// part is not one either.
int NoteNameToNumber(const std::string& text);

std::string KeySignatureName(int keySig);
// Leaves `out` as it was for a value outside -7..7.
void KeySignatureText(int keySig, std::string& out);
int KeyRootPitchClass(int keySig);
std::array<int, 7> KeyScale(int keySig);
bool PitchClassMatches(int pitch, int pitchClass);
bool PitchInKey(int pitch, int keySig);
int ShiftPitchInKey(int keySig, int steps, int pitch);
int16_t SnapPitchUpToKey(int keySig, int16_t pitch);

// chordIndex must be a valid index into ChordTable.
int PitchInScale(int chordIndex, int pitch, int root);
int SnapPitchToScale(int pitch, int root, int chordIndex);

std::string ArpDirectionName(int index);
