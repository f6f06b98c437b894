#pragma once
// The tempo map: tempo events carry the time (ms) at which they start and the
// milliseconds per tick while they are in force; ticks and milliseconds
// convert through it both ways, bars/beats/ticks through the meter list.

#include <cstdint>

class TTempoList;
class TMeterKeys;

// Fills TimeMs and MsPerTick of every tempo event (tempo scale in percent).
void RecalcTempoMapOf(TTempoList& list, int32_t tpqn, double tempoScalePercent);
// Index of the last tempo event at or before ticks (0 when the first is later); -1 for an empty list.
int TempoIndexAt(const TTempoList& list, int64_t ticks);
// Milliseconds of a tick position through a recalculated map.
double TempoMapTicksToMs(const TTempoList& list, int64_t ticks);
// The tick at a time in milliseconds, rounded to the nearest tick (inverse of the above).
int64_t TempoMapMsToTicks(const TTempoList& list, double ms);

// Bar (from 1), beat (from 1), tick within the beat, and the absolute position.
struct TBarBeatTick {
  int32_t Bar = 1;
  uint8_t Beat = 1;
  int16_t Tick = 0;
  int32_t Ticks = 0;
};
// Leaves rec unchanged where the meter list gives no bar.
void TicksToBarBeatTickOf(TMeterKeys& meters, int32_t ticks, TBarBeatTick& rec);
// The tick of a bar/beat/tick (beats and ticks beyond the bar carry on past it).
int64_t BarBeatTickToTicksOf(TMeterKeys& meters, int32_t bar, int32_t beat, int32_t tick);
