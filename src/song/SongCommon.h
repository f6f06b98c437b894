#pragma once
// Small helpers shared by the song units.

#include <cmath>
#include <cstdint>
#include <string>

// Rounds to nearest with halves to even (the program's rounding rule).
inline int32_t SongRoundToInt(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The largest song position in ticks.
constexpr int32_t kMaxSongTick = 2147473647;
