#pragma once
// Song positions as text and in whole milliseconds, for the displays and
// dialogs that show them. Each reads the meter and tempo lists of the given
// sequencer; the tempo map must be current (RecalcTempoMap). GUI thread.

#include <cstdint>
#include <string>

class TSequencer;

// "bar:beat:tick", padded to 3, 2 and 3 digits ("001:01:000" at the start).
std::string TicksToBarBeatTickText(int32_t ticks, TSequencer& sequencer);
// Milliseconds from the song start, rounded half to even; 0 before the first
// tempo event and for an empty tempo list.
int32_t TicksToTempoTime(int32_t ticks, TSequencer& sequencer);
// The tick at a time in milliseconds, rounded half to even; 0 before the
// first tempo segment and for an empty tempo list.
int32_t TempoTimeToTicks(int32_t milliseconds, TSequencer& sequencer);
