/*
 * Converts between ticks, milliseconds and bar positions. RecalcTempoMapOf stores a start time and
 * a tick length in the tempo events, and the conversions find the event in force by binary search
 * and extend from it in a straight line. It must therefore run again after a change to the events,
 * the resolution or the scale, and the events must be in time order.
 */
#include "sequencer/TempoMap.h"

#include <cmath>

#include "song/MeterKeys.h"
#include "song/TempoList.h"

namespace {
// The tempo is in hundredths of a BPM: 12000 at 480 ticks per quarter and 100 percent gives 60000
// / 120 / 480, about 1.04 ms. A zero result marks a tempo that cannot be used.
double MsPerTickOf(int32_t tempo100, int32_t tpqn, double scalePercent) {
  double bpm = tempo100 / 100.0 * scalePercent / 100.0;
  if (bpm <= 0.0 || tpqn <= 0) return 0.0;
  return 60000.0 / bpm / tpqn;
}
}  // namespace

void RecalcTempoMapOf(TTempoList& list, int32_t tpqn, double tempoScalePercent) {
  double start = 0.0, msPerTick = 0.0;
  int32_t previous = 0;
  bool first = true;
  for (int i = 0; i < list.Count(); ++i) {
    TEventRecord* e = list.GetEvent(i);
    if (!e) continue;
    // The first event starts at 0 ms whatever its tick; later ones add the stretch since the
    // previous event at that event's tick length.
    start = first ? 0.0 : start + static_cast<double>(e->Time - previous) * msPerTick;
    first = false;
    e->TimeMs = start;
    msPerTick = MsPerTickOf(e->Data1, tpqn, tempoScalePercent);
    e->MsPerTick = msPerTick;
    previous = e->Time;
  }
}

// For events at 0, 480 and 960, tick 500 gives index 1. Events on the same tick resolve to the
// last of them.
int TempoIndexAt(const TTempoList& list, int64_t ticks) {
  int n = list.Count();
  if (n == 0) return -1;
  int lo = 0, hi = n - 1, found = 0;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const TEventRecord* e = list.GetEvent(mid);
    if (e && e->Time <= ticks) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

double TempoMapTicksToMs(const TTempoList& list, int64_t ticks) {
  int i = TempoIndexAt(list, ticks);
  if (i < 0) return ticks * 0.5;  // no map: 120 BPM at 120 ticks per quarter
  const TEventRecord* e = list.GetEvent(i);
  // Ticks before the first event give negative milliseconds.
  return e->TimeMs + static_cast<double>(ticks - e->Time) * e->MsPerTick;
}

int64_t TempoMapMsToTicks(const TTempoList& list, double ms) {
  int n = list.Count();
  if (n == 0) return static_cast<int64_t>(std::nearbyint(ms * 2.0));
  int lo = 0, hi = n - 1, found = 0;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const TEventRecord* e = list.GetEvent(mid);
    if (e && e->TimeMs <= ms) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  const TEventRecord* e = list.GetEvent(found);
  // Avoids dividing by zero; every time within such an event maps to its own tick.
  if (e->MsPerTick <= 0.0) return e->Time;
  return e->Time + static_cast<int64_t>(std::nearbyint((ms - e->TimeMs) / e->MsPerTick));
}

void TicksToBarBeatTickOf(TMeterKeys& meters, int32_t ticks, TBarBeatTick& rec) {
  TBarRecord bar;
  // Stays negative if the meter list fills nothing in, which the check below detects.
  bar.Numerator = -1;
  meters.GetBarAtTime(ticks, bar);
  if (bar.Numerator < 0 || bar.TicksPerBeat <= 0) return;
  int32_t d = ticks - bar.BarStart;
  // Runs one beat past the bar; a position in that extra beat becomes the start of the next bar.
  // With 120 ticks per beat, an offset of 250 is beat 3, tick 10.
  for (int i = 0; i <= bar.Numerator; ++i) {
    int64_t lo = static_cast<int64_t>(i) * bar.TicksPerBeat, hi = lo + bar.TicksPerBeat;
    if (d >= lo && d < hi) {
      rec.Ticks = ticks;
      if (i + 1 > bar.Numerator) {
        rec.Bar = bar.BarNumber + 1;
        rec.Beat = 1;
        rec.Tick = 0;
      } else {
        rec.Bar = bar.BarNumber;
        rec.Beat = static_cast<uint8_t>(i + 1);
        rec.Tick = static_cast<int16_t>(d - lo);
      }
      return;
    }
  }
}

int64_t BarBeatTickToTicksOf(TMeterKeys& meters, int32_t bar, int32_t beat, int32_t tick) {
  TBarRecord r;
  meters.GetBarByNumber(bar, r);
  return static_cast<int64_t>(r.BarStart) + static_cast<int64_t>(beat - 1) * r.TicksPerBeat + tick;
}
