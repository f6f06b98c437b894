/*
 * Turns a list index into a note value's name or tick length and scales a snap resolution by a
 * percentage.
 */
#include "sequencer/SnapDialogs.h"

#include <algorithm>

#include "base/NumberHelpers.h"

namespace {

struct TNoteValue {
  const char* Name;
  int32_t Divisor;  // of a whole note (4 x TPQN)
};
constexpr TNoteValue kNoteValues[kSnapNoteValueCount] = {
    {"Whole", 1},  {"Half", 2},      {"Quarter", 4},           {"Eighth", 8},       {"EighthTriplet", 12},
    {"Sixteenth", 16}, {"Sixteenth Triplet", 24}, {"32nd", 32}, {"32nd Triplet", 48},
};

}  // namespace

const char* SnapNoteValueName(int index) {
  return index >= 0 && index < kSnapNoteValueCount ? kNoteValues[index].Name : "";
}

int32_t SnapNoteValueTicks(int index, int32_t tpqn) {
  if (index < 0 || index >= kSnapNoteValueCount) return 0;
  // The product is 64-bit so a large tpqn cannot overflow; at tpqn 100 a 32nd triplet is 400 / 48
  // = 8 ticks.
  return static_cast<int32_t>(4 * static_cast<int64_t>(tpqn) / kNoteValues[index].Divisor);
}

int32_t ScaleSnapTicks(int32_t ticks, int32_t percent) {
  const double scaled = static_cast<double>(ticks) * percent / 100.0;
  // Clamped while still a double, so the conversion stays in range: 5 ticks at 50 percent give 2.5
  // and round to 2, and 0 becomes 1.
  return RoundToInt(std::clamp<double>(scaled, kMinSnapTicks, kMaxSnapTicks));
}
