#pragma once
// The wave editor window's rules that need no window: the latency items and
// which one a latency marks, the speed slider's release, and winding steps.

#include <array>
#include <cstdint>

struct TWaveLatencyItem {
  int32_t Ms;
  const char* Caption;
  int32_t From;  // marked for latencies From ... the previous item's From - 1
};
extern const std::array<TWaveLatencyItem, 12> kWaveLatencyItems;
// The index of the item to check for an engine latency; -1 for a negative one.
int WaveLatencyItemFor(int32_t ms);

// The speed slider: 0 ... 400, 100 normal.
constexpr int kWaveSpeedNormal = 100;
// Where the slider goes when released: back to normal unless held above 0.
int WaveSpeedAfterRelease(int position, bool holdSpeed);
inline double WaveSpeedFactor(int position) { return position * 0.01; }

// One 100 ms winding tick while stopped: half a second of the file's rate,
// kept inside 0 ... frames.
double WindPosition(double position, uint32_t rate, uint32_t frames, bool fastForward, bool rewind);
