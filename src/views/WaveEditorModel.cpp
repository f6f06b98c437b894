/*
 * Holds the latency menu's table and lookup, and the arithmetic for releasing the speed slider and
 * winding.
 */
#include "views/WaveEditorModel.h"

#include <algorithm>

// The From values must stay in descending order, because the lookup takes the first one that the
// latency reaches; the closing 0 catches everything down to zero.
const std::array<TWaveLatencyItem, 12> kWaveLatencyItems = {{
    {4000, "Longest - 4sec (Least CPU intensive - Best for multi-track sequencing) ", 3600},
    {3000, "Very Long - 3sec", 2600},
    {2000, "Longer - 2sec", 1700},
    {1200, "Long - 1200ms", 1000},
    {800, "Medium Long - 800ms", 600},
    {400, "Medium Short - 400ms", 300},
    {200, "Short - 200ms", 150},
    {100, "Shorter - 100ms", 75},
    {50, "Very Short - 50ms", 38},
    {30, "Very Short 2 - 30ms", 25},
    {20, "Ultra Short - 20ms", 15},
    {10, "Shortest - 10ms (Most CPU Intensive - Best for live playback)", 0},
}};

// For 1100 ms the first From reached is 1000, so index 3 is returned.
int WaveLatencyItemFor(int32_t ms) {
  for (size_t i = 0; i < kWaveLatencyItems.size(); ++i)
    if (ms >= kWaveLatencyItems[i].From) return static_cast<int>(i);
  return -1;
}

int WaveSpeedAfterRelease(int position, bool holdSpeed) {
  return holdSpeed && position >= 1 ? position : kWaveSpeedNormal;
}

double WindPosition(double position, uint32_t rate, uint32_t frames, bool fastForward, bool rewind) {
  // The shift drops an odd rate's half frame: 11025 gives 5512. Fast forward wins if both flags
  // are set.
  const double step = static_cast<double>(rate >> 1);
  if (fastForward) position += step;
  else if (rewind) position -= step;
  return std::clamp(position, 0.0, static_cast<double>(frames));
}
