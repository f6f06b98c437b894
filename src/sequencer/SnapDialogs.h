#pragma once
// The fields of the snap resolution dialogs the snap commands of the
// arrangement and the song windows ask (Ui().Ask), and the note values their
// lists offer. On OK Resolution holds the choice (1..32767 ticks); on Cancel
// the caller's value is left as it was. GUI thread; the dialogs block.

#include <cstdint>

// The range a snap resolution is held in (ticks).
constexpr int32_t kMinSnapTicks = 1;
constexpr int32_t kMaxSnapTicks = 32767;

// The snap dialog: starts at Initial; Tpqn is the song's.
struct TSnapFields {
  int32_t Initial = 0, Resolution = 0, Tpqn = 120;
};
// The same dialog titled "Resolution": one value in and out.
struct TSnapRangeFields {
  int32_t Resolution = 0, Tpqn = 120;
};
// The snap dialog of the selection and clip-start commands (its list also names bars and beats).
struct TSeqSnapFields {
  int32_t Initial = 0, Resolution = 0, Tpqn = 120;
};

// The note values of the snap lists, longest first: their names and their
// length in ticks (4 x TPQN divided by the value's divisor, truncated).
constexpr int kSnapNoteValueCount = 9;
const char* SnapNoteValueName(int index);
int32_t SnapNoteValueTicks(int index, int32_t tpqn);
// A resolution times percent / 100, rounded half to even and held in the snap range.
int32_t ScaleSnapTicks(int32_t ticks, int32_t percent);
