#pragma once
// Small helpers shared by the song units.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

// Rounds to nearest with halves to even (the program's rounding rule), saturating at the 32-bit range.
inline int32_t SongRoundToInt(double v) {
  double r = std::nearbyint(v);
  if (!(r >= -2147483648.0)) return INT32_MIN;  // also NaN
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// a + b held to the 32-bit range (stored times may be anything).
inline int32_t SatAdd(int64_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// The largest song position in ticks.
constexpr int32_t kMaxSongTick = 2147473647;
