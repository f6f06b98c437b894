/*
 * Turns a drawn line into a series of tempo points and applies tempo edits to the song's list.
 * TempoLinePoints takes its spacing from TempoRampStep. The list edits accept 64-bit ticks and
 * check or clamp them before narrowing to the 32-bit event times.
 */
#include "views/TempoEditModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/NumberHelpers.h"
#include "song/EventList.h"
#include "song/EventRecord.h"

double TempoRampStep(int64_t distance, int32_t tpqn) {
  // A tpqn below 1 counts as 1, so the step is never zero and the ramp loop always advances.
  const double q = std::max(tpqn, 1);
  // The comparisons are strict: at 480 ticks per quarter a distance of 960 gives steps of 60, and
  // 961 gives 120.
  if (distance > 64 * q) return 1.5 * q;
  if (distance > 32 * q) return q;
  if (distance > 16 * q) return 0.5 * q;
  if (distance > 8 * q) return 0.333 * q;
  if (distance > 2 * q) return 0.25 * q;
  return 0.125 * q;
}

std::vector<TLanePoint> TempoLinePoints(int64_t downTick, int64_t upTick, double valueDown, double valueUp,
                                        int32_t tpqn) {
  std::vector<TLanePoint> out;
  if (downTick == upTick) {
    out.push_back({upTick, valueUp});
    return out;
  }
  if (valueDown == valueUp) {
    out.push_back({std::min(downTick, upTick), valueDown});
    return out;
  }
  const double span = std::fabs(valueUp - valueDown);
  const double distance = std::fabs(static_cast<double>(upTick - downTick));
  const double dir = upTick > downTick ? 1.0 : -1.0;
  const double valueDir = valueUp > valueDown ? 1.0 : -1.0;
  const double step = TempoRampStep(static_cast<int64_t>(distance), tpqn) * dir;
  const double d = static_cast<double>(downTick), u = static_cast<double>(upTick);
  double tick = d, value = valueDown;
  // Delays the exit by one pass, so that the first position past the release is still added. From
  // 0 to 960 in steps of 60, the points run 0, 60 ... 960, 1020.
  bool wasBeyond = false;
  for (;;) {
    // The running tick stays fractional, since steps such as 0.333 of a quarter would drift if
    // rounded each time.
    const int64_t at = static_cast<int64_t>(std::nearbyint(tick));
    if (at >= 0) out.push_back({at, value});
    tick += step;
    value = std::clamp(valueDown + valueDir * span * std::fabs(tick - d) / distance, double{kMinTempoValue},
                       double{kMaxTempoValue});
    if (wasBeyond) break;
    wasBeyond = dir > 0 ? tick > u : tick < u;
  }
  return out;
}

TEventRecord* TTempoListEdit::Add(int64_t tick, double value) {
  // Callers must expect null for a tick that an event's time cannot hold.
  if (tick < 0 || tick > std::numeric_limits<int32_t>::max()) return nullptr;
  TEventRecord* e = NewEvent();
  e->EventType = kEventTempo;
  e->Time = static_cast<int32_t>(tick);
  e->Data1 = std::clamp(std::isnan(value) ? kMinStoredTempo : RoundToInt(value), kMinStoredTempo, kMaxStoredTempo);
  e->Data2 = 0;
  e->Length = 0;
  e->Channel = 0;
  List_.Add(e);
  return e;
}

void TTempoListEdit::DeleteRange(int64_t from, int64_t to, bool keepStart) {
  if (from > to) std::swap(from, to);
  // Raising the start to 1 makes a range of 0 to 0 empty, which the later check turns into no
  // deletion.
  if (keepStart) from = std::max<int64_t>(from, 1);
  from = std::max<int64_t>(from, std::numeric_limits<int32_t>::min());
  to = std::min<int64_t>(to, std::numeric_limits<int32_t>::max());
  if (from > to) return;
  List_.DeleteTimeRange(static_cast<int32_t>(from), static_cast<int32_t>(to));
}

// The press tick itself is spared: pressing at 100 and moving to 90 deletes 90 to 99.
void TTempoListEdit::DeleteSwept(int64_t pressTick, int64_t mouseTick, bool keepStart) {
  if (pressTick == mouseTick) return;
  if (pressTick > mouseTick)
    DeleteRange(mouseTick, pressTick - 1, keepStart);
  else
    DeleteRange(pressTick + 1, mouseTick, keepStart);
}
