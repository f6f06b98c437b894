#pragma once
// The two small orders a step sequencer walks: the chord order (semitone
// offsets of the chosen chord arranged by an arp mode 1..45) and the octave
// order (octave numbers arranged by an octave mode 0..10 over a range).
// No allocation: fixed arrays; safe on the audio thread once the chord table
// is built.

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kArpOrderEntries = 81;
inline constexpr int32_t kArpModeCount = 46;      // 0 "---" .. 45
inline constexpr int32_t kOctaveModeCount = 11;   // 0 "Up" .. 10 "RND"
inline constexpr int32_t kArpModeRandom = 21;
inline constexpr int32_t kOctaveModeRandom = 10;
inline constexpr int32_t kOctaveRangeMax = 6;

struct TArpOrder {
  std::array<int16_t, kArpOrderEntries> Entries{};
  int16_t Count = 0;
  int16_t Position = 0;
};

// Rebuilds the chord order from chord index and arp mode. When nothing is
// built (no chord, an index past the table, mode 0, 21 or outside 1..45) the
// entries are zeroed and the count keeps its value. The position is kept.
void BuildNoteOrder(TArpOrder& order, int32_t chordIndex, int32_t arpMode);
// The same over explicit chord notes (2..7 offsets), for tests and callers
// without the global table.
void BuildNoteOrderFrom(TArpOrder& order, const int8_t* notes, int32_t n, int32_t arpMode);
// Rebuilds the octave order; the range is kept within 0..6.
void BuildOctaveOrder(TArpOrder& order, int32_t octaveMode, int32_t range);

class TSeqRandom;
// The offsets of the next step: the octave (12 x the octave order's entry, a
// random octave 0..range for mode 10) and, when a draw falls below the arp
// chance and the chord is in the table, the chord order's entry (a random
// chord note for mode 21). Positions past their counts wrap to 0 first.
void PickArpOffsets(TArpOrder& octaves, TArpOrder& chords, int32_t octaveMode, int32_t range, int32_t chord,
                    int32_t arpMode, double arpChance, TSeqRandom& random, int16_t& octaveOffset,
                    int16_t& chordOffset);

// Display texts; an empty text past the table.
std::string ArpModeName(int32_t mode);
std::string OctaveModeName(int32_t mode);
// The number of offsets of a chord of the global table, 0 outside it.
int32_t ChordNoteCount(int32_t chordIndex);
