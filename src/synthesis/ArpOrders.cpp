/*
 * Fills the two fixed-size orders of a step sequencer and reads one step's offsets from them.
 * BuildNoteOrder looks the chord up in ChordTable and hands its notes to BuildNoteOrderFrom, which
 * writes semitone offsets through a TOrderBuilder, while BuildOctaveOrder writes octave numbers.
 * PickArpOffsets then reads both at their positions; it wraps a position that has run past its
 * count but does not advance it, so stepping is left to the caller. The two random modes draw
 * their values at pick time instead of reading an order.
 */
#include "synthesis/ArpOrders.h"

#include <algorithm>
#include <cmath>

#include "synthesis/VoiceSequencer.h"
#include "ui/xsMusic.h"

namespace {

// Writes into Order by note index. N must be at least 1, because Pattern divides by it;
// BuildNoteOrderFrom checks that before it makes a builder.
struct TOrderBuilder {
  TArpOrder& Order;
  const int8_t* Notes;
  int32_t N;
  bool Double;

  void Add(int32_t v) {
    const int32_t times = Double ? 2 : 1;
    // The count is tested for each copy, so a full order drops the rest, even the second half of a
    // doubled note.
    for (int32_t t = 0; t < times && Order.Count < kArpOrderEntries; ++t)
      Order.Entries[static_cast<size_t>(Order.Count++)] = static_cast<int16_t>(v);
  }
  void Note(int32_t i) { Add(Notes[i]); }
  // Indices a..b in that order; empty when it would run the wrong way.
  void RangeUp(int32_t a, int32_t b) {
    for (int32_t i = a; i <= b; ++i) Note(i);
  }
  void RangeDown(int32_t a, int32_t b) {
    for (int32_t i = a; i >= b; --i) Note(i);
  }
  void Up() { RangeUp(0, N - 1); }
  void Down() { RangeDown(N - 1, 0); }
  // One entry is added before the first character is read and one after each character, so seven
  // characters give eight entries. "+++---+" over the notes 0, 4, 7 walks the indices 0 1 2 3 2 1
  // 0 1 and yields 0 4 7 12 7 4 0 4. A character without a case, such as '0', repeats the current
  // note.
  void Pattern(const char* p) {
    int32_t a = 0;
    for (int32_t i = 0;; ++i) {
      const int32_t octave = a / N;  // truncating toward zero
      int32_t idx = a % N;
      if (idx < 0) idx += N;
      Add(Notes[idx] + 12 * octave);
      const char c = p[i];
      if (c == '\0') break;
      switch (c) {
        case '+': a += 1; break;
        case '-': a -= 1; break;
        case '2': a += 2; break;
        case '3': a += 3; break;
        case '@': a -= 2; break;
        case '#': a -= 3; break;
        default: break;
      }
    }
  }
};

const char* PatternOf(int32_t mode) {
  switch (mode) {
    case 17: case 19: return "+++---+";
    case 18: case 20: return "+++#++-";
    case 22: case 23: return "+-+++++---2----";
    case 24: case 25: return "0++";
    case 26: case 27: return "0++@0++@0++-+-0";
    case 28: case 29: return "++++++++------+";
    case 30: case 31: return "++-++-++-++-++-";
    case 32: case 33: return "+++-+++-+++--+-";
    case 34: case 35: return "+++-+++-+++-+++0---+---+---+---";
    case 36: case 37: return "+++-+++-++--+++0---+---+--++-+-";
    case 38: case 39: return "++-++-++-++-++-+--+--+--+--+--+";
    case 40: case 41: return "+++++-+++++-+++0-----+-----+---";
    case 42: case 43: return "+-++-+++-++++-+0-+--+---+----+-";
    case 44: case 45: return "++++-+++-++-+-+0----+---+--+-+-";
    default: return nullptr;
  }
}

}  // namespace

void BuildNoteOrderFrom(TArpOrder& order, const int8_t* notes, int32_t n, int32_t mode) {
  // Zeroed ahead of the checks, so a mode that builds nothing leaves offsets of 0 under the old
  // count.
  order.Entries.fill(0);
  if (!notes || n < 1 || mode < 1 || mode > 45 || mode == kArpModeRandom) return;
  order.Count = 0;
  // Below 17 the even partner doubles (not 8 and 16); 19 and 20 double the
  // patterns of 17 and 18; from 22 on the odd partner doubles.
  const bool dbl = mode == 2 || mode == 4 || mode == 6 || mode == 10 || mode == 12 || mode == 14 || mode == 19 ||
                   mode == 20 || (mode >= 22 && mode % 2 == 1);
  TOrderBuilder b{order, notes, n, dbl};
  switch (mode) {
    case 1: case 2: b.Up(); break;
    case 3: case 4:
      // Four steps whatever the chord: three notes give the indices 0 1 2 2, and a chord of more
      // than four notes uses only its first four.
      for (int32_t p = 0; p < 4; ++p) b.Note(std::min(p, n - 1));
      break;
    // Three notes give the indices 0 1 2 1. The way back leaves out both end notes, so the
    // repeating order does not play them twice in a row; with one or two notes it is empty.
    case 5: case 6: b.Up(); b.RangeDown(n - 2, 1); break;
    case 7: b.Up(); b.Up(); b.RangeDown(n - 2, 1); break;
    case 8: b.Up(); b.Up(); b.RangeDown(n - 2, 0); b.RangeDown(n - 1, 1); break;
    case 9: case 10: b.Down(); break;
    case 11: case 12:
      for (int32_t p = 3; p >= 0; --p) b.Note(std::min(p, n - 1));
      break;
    case 13: case 14: b.Down(); b.RangeUp(1, n - 2); break;
    case 15: b.Down(); b.Down(); b.RangeUp(1, n - 2); break;
    case 16: b.Down(); b.Down(); b.RangeUp(1, n - 1); b.RangeUp(0, n - 2); break;
    default:
      if (const char* p = PatternOf(mode)) b.Pattern(p);
      break;
  }
}

void BuildNoteOrder(TArpOrder& order, int32_t chordIndex, int32_t arpMode) {
  if (chordIndex < 1 || chordIndex >= static_cast<int32_t>(ChordTable.size())) {
    order.Entries.fill(0);
    return;
  }
  const TXChord& c = ChordTable[static_cast<size_t>(chordIndex)];
  BuildNoteOrderFrom(order, c.Offsets.data(), static_cast<int32_t>(c.Offsets.size()), arpMode);
}

void BuildOctaveOrder(TArpOrder& order, int32_t mode, int32_t range) {
  // The clamp also bounds the length: mode 9 at r = 6 writes 7 + 7 + 6 + 7 = 27 entries, well
  // inside the array.
  const int32_t r = std::clamp(range, 0, kOctaveRangeMax);
  order.Count = 0;
  order.Entries.fill(0);
  auto add = [&](int32_t v) {
    if (order.Count < kArpOrderEntries) order.Entries[static_cast<size_t>(order.Count++)] = static_cast<int16_t>(v);
  };
  auto up = [&](int32_t a, int32_t b) {
    for (int32_t i = a; i <= b; ++i) add(i);
  };
  auto down = [&](int32_t a, int32_t b) {
    for (int32_t i = a; i >= b; --i) add(i);
  };
  switch (mode) {
    case 0: up(0, r); break;
    // Goes below octave 0: r = 2 gives 0 -1 -2, where mode 3 starts at octave r and comes down to
    // 0.
    case 1: for (int32_t i = 0; i <= r; ++i) add(-i); break;
    case 2: up(0, r); if (r >= 2) down(r - 1, 1); break;
    case 3: down(r, 0); if (r >= 2) up(1, r - 1); break;
    case 4: up(0, r); if (r > 1) down(r - 1, 1); up(0, r); break;
    case 5: down(r, 0); if (r > 1) up(1, r - 1); down(r, 0); break;
    // r = 2 gives 0 1 2 1 0 2 1 0; at r = 1 only 0 1 remains.
    case 6: up(0, r); if (r > 1) { down(r - 1, 0); down(r, 0); } break;
    case 7: down(r, 0); if (r > 1) up(1, r); up(0, r); break;
    case 8: up(0, r); up(0, r); if (r > 1) { down(r - 1, 0); down(r, 1); } break;
    case 9: down(r, 0); down(r, 0); if (r > 1) up(1, r); up(0, r); break;
    // A single placeholder entry: PickArpOffsets draws the octave itself in this mode and does not
    // read it.
    case 10: add(-1); break;
    default: for (int32_t i = 0; i <= r; ++i) add(0); break;
  }
}

std::string ArpModeName(int32_t mode) { return ArpDirectionName(mode); }

std::string OctaveModeName(int32_t mode) {
  static const char* const kNames[kOctaveModeCount] = {"Up",      "Down",    "UpDown",   "DownUp",
                                                       "UpDownUp", "DwnUpDwn", "UpDown+", "DownUp+",
                                                       "Up+Down+", "Down+Up+", "RND"};
  if (mode < 0 || mode >= kOctaveModeCount) return std::string();
  return kNames[mode];
}

int32_t ChordNoteCount(int32_t chordIndex) {
  if (chordIndex < 1 || chordIndex >= static_cast<int32_t>(ChordTable.size())) return 0;
  return static_cast<int32_t>(ChordTable[static_cast<size_t>(chordIndex)].Offsets.size());
}

void PickArpOffsets(TArpOrder& octaves, TArpOrder& chords, int32_t octaveMode, int32_t range, int32_t chord,
                    int32_t arpMode, double arpChance, TSeqRandom& random, int16_t& octaveOffset,
                    int16_t& chordOffset) {
  if (octaves.Position >= octaves.Count) octaves.Position = 0;
  if (chords.Position >= chords.Count) chords.Position = 0;
  int32_t octave = 0;
  // A range of 0 or less keeps octave 0 in every mode, whatever the order holds.
  if (range > 0) {
    if (octaveMode == kOctaveModeRandom)
      octave = std::min<int32_t>(static_cast<int32_t>(random.Next() * (range + 1)), range);
    else if (octaves.Count > 0)
      octave = octaves.Entries[static_cast<size_t>(octaves.Position)];
  }
  octaveOffset = static_cast<int16_t>(12 * octave);
  chordOffset = 0;
  // The chance is drawn first in this condition, so it uses up one random number even when the
  // chord is outside the table.
  if (random.Next() < arpChance && chord >= 1 && chord < static_cast<int32_t>(ChordTable.size())) {
    if (arpMode == kArpModeRandom) {
      const auto& notes = ChordTable[static_cast<size_t>(chord)].Offsets;
      const int32_t n = static_cast<int32_t>(notes.size());
      if (n > 0) {
        // Rounds to the nearest index, which can reach n: a draw of 0.9 over three notes gives
        // 2.7, rounded to 3 and pulled back to 2 by the next line.
        int32_t idx = static_cast<int32_t>(std::nearbyint(random.Next() * n));
        if (idx >= n) idx = n - 1;
        chordOffset = notes[static_cast<size_t>(idx)];
      }
    } else if (arpMode != 0 && chords.Count > 0) {
      chordOffset = chords.Entries[static_cast<size_t>(chords.Position)];
    }
  }
}
