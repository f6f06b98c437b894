#pragma once
// The event-range operations of the edit commands: scale velocities, fixed and
// scaled lengths, time shift, transpose, randomize, quantize, interpolate,
// force to key and shift with wrap-around, over the events of the selected
// clips in the time range that the record admits. Works in song time; every
// event is filtered once (linked patterns once), and the patterns are sorted
// and their note-offs rebuilt once at the end.

#include <cstdint>
#include <functional>

#include "sequencer/EditRecords.h"
#include "sequencer/EventRange.h"
#include "song/SongCommon.h"

class TTrackFolder;
class TTrackClip;
class TMeterKeys;
class TTempoList;
class TMarkers;
struct TEventRecord;
class TSequencer;

enum TEventRangeOpKind : int {
  eoVelocities = 0,
  eoFixedLength = 1,
  eoLengthPercent = 2,
  eoTimeShift = 3,
  eoTranspose = 4,
  eoRandomize = 7,
  eoQuantize = 8,
  eoInterpolate = 11,
  eoForceToKey = 12,
  eoShiftX = 13,
};

// What the operations read of the song.
struct TEventRangeSong {
  TTrackFolder* Root = nullptr;
  TMeterKeys* Meters = nullptr;
  TTempoList* Tempo = nullptr;
  TMarkers* Markers = nullptr;
  int32_t Tpqn = 120;
  int32_t MaxPosition = kMaxSongTick;  // ticks
  // With a clip editor in front: whether the event of that clip takes part. Empty: every event.
  std::function<bool(const TEventRecord&, const TTrackClip&)> Allows;
};

struct TEventRangeParams {
  int32_t From = 0, To = 0;  // song ticks, [From, To)
  int Op = eoVelocities;
  int32_t Amount = 0;
  bool Diatonic = false;
  // Scale velocities: start and end (values or per cent), per cent, random.
  int32_t VelocityStart = 100, VelocityEnd = 100;
  bool Percentages = false, RandomVelocity = false;
  // Scale lengths by percentage.
  bool Durations = true, StartTimes = true;
  TQuantizeSettings Quantize;
  // Randomize and interpolate: the second record (values drawn from or mapped onto).
  const TEventRangeRecord* Second = nullptr;
};

// Messages of the randomize limits.
extern const char* const kRandomizePitchLoopMessage;
extern const char* const kRandomizeConflictMessage;

// Whether a quantize with these settings can run (a grid step of 1..32767).
bool QuantizeSettingsUsable(const TQuantizeSettings& q);

// Applies the operation; true when an event (or, for the time shift, a song
// list) changed. False also when the operation stopped (the randomize limits,
// shown through the UI services) or was refused (an unusable quantize grid,
// a missing second record): the caller then puts back the before-state.
bool ApplyEventRange(const TEventRangeSong& song, const TEventRangeParams& p, TEventRangeRecord& range);

// The interpolate mapping: v's distance from the source minimum scaled onto
// the target range (an empty source range gives the target minimum).
int32_t MapIntoRange(int64_t v, int64_t sourceMin, int64_t sourceMax, int64_t targetMin, int64_t targetMax);

// The song parts of a sequencer (no clip editor filter).
TEventRangeSong EventRangeSongOf(TSequencer& seq);
