#pragma once
// The tempo editor without widgets: what its gestures write into the song's
// tempo list. Ticks are song ticks; a tempo value is in 1/100 BPM.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "views/ControllerLaneModel.h"

class TCustomEventList;
struct TEventRecord;

// What the editor writes is kept within this range.
constexpr int32_t kMinStoredTempo = 1;
constexpr int32_t kMaxStoredTempo = 25500;
// The editor's own value range (1.00..255.00 BPM).
constexpr int32_t kMinTempoValue = 100;
constexpr int32_t kMaxTempoValue = 25500;

// Ticks between the tempos of a ramp over a tick distance.
double TempoRampStep(int64_t distance, int32_t tpqn);

// The tempos of a line from (downTick, valueDown) to (upTick, valueUp). Equal
// ticks give one tempo at the release; equal values one at the earlier tick.
// Otherwise one every ramp step from the press, ending with one at the first
// step position beyond the release, its value extrapolated and kept in range.
// Positions before the song's start are left out.
std::vector<TLanePoint> TempoLinePoints(int64_t downTick, int64_t upTick, double valueDown, double valueUp,
                                        int32_t tpqn);

// Edits of the tempo list (song ticks).
class TTempoListEdit {
 public:
  explicit TTempoListEdit(TCustomEventList& list) : List_(list) {}

  // A tempo appended at a tick (the list orders itself when its bracket closes).
  TEventRecord* Add(int64_t tick, double value);
  // Deletes tempos with from <= time <= to. The song's first tempo at tick 0 stays
  // unless keepStart is false (drawing replaces it).
  void DeleteRange(int64_t from, int64_t to, bool keepStart);
  // What a freehand move sweeps: press + 1 .. mouse moving right, mouse .. press - 1 moving left.
  void DeleteSwept(int64_t pressTick, int64_t mouseTick, bool keepStart);
  // Both ends of a line and everything between.
  void DeleteLineRange(int64_t pressTick, int64_t mouseTick, bool keepStart) {
    DeleteRange(std::min(pressTick, mouseTick), std::max(pressTick, mouseTick), keepStart);
  }

 private:
  TCustomEventList& List_;
};
