/*
 * Converts between lane pixels, lane values and events, and edits one lane's events in a clip's
 * list. TLaneAxis turns a y into a value and LaneEventData turns that value into stored data
 * bytes. ControllerLinePoints only computes ticks and values; putting them into the list is a
 * separate step, which TControllerLaneEdit::Add does for one point at a time. The edit class takes
 * song ticks and subtracts the clip origin before it touches the list.
 */
#include "views/ControllerLaneModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/MidiStatus.h"
#include "base/NumberHelpers.h"
#include "song/EventList.h"
#include "song/EventRecord.h"
#include "song/TrackNameTables.h"
#include "views/NotationToolBarModel.h"

namespace {
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
}  // namespace

// The scale makes a lane fill the same 128 rows on 7-bit and 14-bit types. With rowHeight 10 the
// lane is 1280 pixels high, at 10 pixels per value for a controller and 10 / 128 = 0.078125 for
// pitch bend.
void TLaneAxis::Recompute(int32_t eventType, double rowHeight, int32_t topRow) {
  switch (eventType) {
    case kLaneVelocity:
    case kLaneKeyAftertouch:
    case kLaneController:
    case kLaneProgramChange:
    case kLaneChannelAftertouch:
      MinValue = 0, MaxValue = 127;
      PixelsPerValue = rowHeight;
      break;
    case kLanePitchBend:
    case kLaneRpn:
    case kLaneNrpn:
      MinValue = 0, MaxValue = 16383;
      PixelsPerValue = rowHeight * 0.0078125;
      break;
    case kLaneTempo:
      MinValue = 100, MaxValue = 25500;
      // 25500 / 200 is 127.5 rows, so the largest value still fits the 128 rows.
      PixelsPerValue = rowHeight / 200.0;
      break;
    default:
      break;
  }
  // A zero zoom would make the values per pixel infinite; one pixel per lane is the least.
  if (!(PixelsPerValue > 0.0) || !std::isfinite(PixelsPerValue)) PixelsPerValue = 1.0 / 25600.0;
  ValuesPerPixel = 1.0 / PixelsPerValue;
  LaneHeight = rowHeight * 128.0;
  TopOffset = -static_cast<double>(topRow) * rowHeight;
  Bottom = LaneHeight + TopOffset;
}

double TLaneAxis::Clamp(double value) const {
  // NaN fails both comparisons inside std::clamp and would come out unchanged, so it is caught
  // first.
  if (std::isnan(value)) return MinValue;
  return std::clamp(value, static_cast<double>(MinValue), static_cast<double>(MaxValue));
}

// Measured down from the lane's top, where the value is MaxValue. The result keeps its fraction:
// on a 7-bit lane with row height 10 and top row 0, y 25 gives 124.5, and LaneEventData does the
// rounding.
double TLaneAxis::ValueAtY(double y) const { return Clamp(MaxValue - (y - TopOffset) * ValuesPerPixel); }

bool IsSevenBitLane(int32_t eventType) {
  return eventType == kLaneController || eventType == kLaneChannelAftertouch || eventType == kLaneKeyAftertouch ||
         eventType == kLaneProgramChange;
}

// Bend values are drawn as 0..16383 but stored around zero in steps of 128: 8192 becomes 64 * 128
// - 8192 = 0, and 8300 rounds to step 65 and becomes 128. Bend, channel aftertouch and velocity
// leave Data1 at 0.
TLaneData LaneEventData(int32_t eventType, int32_t eventNumber, double value) {
  TLaneData d;
  d.Data2 = RoundToInt(value);
  switch (eventType) {
    case kLanePitchBend:
      // The drawn bend keeps 128 steps; the top step would be 8192, one past the largest bend.
      d.Data2 = std::min(RoundToInt(d.Data2 * 0.0078125) * 128 - 8192, kMaxBend);
      break;
    case kLaneChannelAftertouch:
    case kLaneVelocity:
      break;
    default:
      d.Data1 = eventNumber;
      break;
  }
  return d;
}

bool IsLaneEvent(const TEventRecord& e, int32_t eventType, int32_t eventNumber) {
  if (eventType == kLaneVelocity) return e.EventType == midi::kNoteOn;
  // Data1 is compared for bend and channel aftertouch as well. Events made by LaneEventData hold 0
  // there, so those lanes find them only with eventNumber 0.
  return e.EventType == eventType && e.Data1 == eventNumber;
}

std::array<std::string, 5> LaneLegendLabels(int32_t eventType) {
  switch (eventType) {
    case kLaneVelocity:
    case kLaneKeyAftertouch:
    case kLaneController:
    case kLaneProgramChange:
    case kLaneChannelAftertouch:
      return {"127", "96", "64", "32", "0"};
    case kLaneRpn:
    case kLaneNrpn:
      return {"16383", "12288", "8192", "4096", "0"};
    case kLanePitchBend:
      return {"8191", "4096", "0", "-4096", "-8192"};
    default:
      return {"?", "?", "?", "?", "?"};
  }
}

std::string LaneHoverCaption(int32_t eventType, int32_t eventNumber, int32_t data2) {
  const std::string value = std::to_string(data2);
  switch (eventType) {
    case kLaneChannelAftertouch:
    case kLanePitchBend:
      return value;
    case kLaneKeyAftertouch:
      return SongNoteName(std::clamp(eventNumber, 0, 127)) + "," + value;
    case kLaneVelocity:
      return "Velocity," + value;
    default:
      return std::to_string(eventNumber) + "," + value;
  }
}

// One value with the piano roll toolbar's precision button (and the program's option behind it).
int32_t ControllerDrawPrecision() { return notebar::ControllerPrecision(); }
void SetControllerDrawPrecision(int32_t value) { notebar::StoreControllerPrecision(value); }

// Walks from press to release in equal tick steps and reads the value off the line at each stop.
// For a controller going from 0 to 10 over 100 ticks the step is 10; precision 5 keeps one stop in
// five, giving ticks 0, 50 and 100 with values 0, 5 and 10.
std::vector<TLanePoint> ControllerLinePoints(int32_t eventType, int64_t pressTick, int64_t releaseTick,
                                             double valueDown, double valueUp, int32_t precision) {
  std::vector<TLanePoint> out;
  if (pressTick == releaseTick) {
    out.push_back({releaseTick, valueUp});
    return out;
  }
  // With equal ticks and equal values both handled early, the divisions by distance and perEvent
  // below have nonzero divisors.
  if (valueDown == valueUp) {
    out.push_back({std::min(pressTick, releaseTick), valueDown});
    return out;
  }
  precision = std::clamp(precision, 1, 1024);
  const double span = std::fabs(valueUp - valueDown);
  const int64_t distance = std::llabs(releaseTick - pressTick);
  // This is the number of value steps along the whole line: a span of 1280 makes 1280 steps on a
  // 7-bit scale but 10 on the others.
  const double perEvent = IsSevenBitLane(eventType) ? span : span * 0.0078125;
  int64_t step = static_cast<int64_t>(static_cast<double>(distance) / perEvent);
  // A steep line, such as 100 values over 3 ticks, truncates to step 0 and the loop would never
  // advance.
  if (step <= 0) step = 1;
  const int64_t dir = releaseTick > pressTick ? 1 : -1;
  const double valueDir = valueUp > valueDown ? 1.0 : -1.0;
  int64_t tick = pressTick;
  double value = valueDown;
  // Starting at precision rather than 0 or 1 still makes the first pass divisible, so the press
  // point is written.
  for (int64_t counter = precision;; ++counter) {
    const int64_t passStart = tick;
    if (counter % precision == 0) out.push_back({tick, value});
    tick += step * dir;
    if (dir > 0 ? tick > releaseTick : tick < releaseTick) {
      // The step rarely divides the distance exactly. Over 105 ticks with step 10 the last stop is
      // 100, and the release point is added at 105.
      if (releaseTick != passStart) out.push_back({releaseTick, valueUp});
      break;
    }
    value = valueDown + valueDir * span * static_cast<double>(std::llabs(tick - pressTick)) / distance;
    if (dir > 0) value = RoundToInt(value);
  }
  return out;
}

int32_t TControllerLaneEdit::ClipTick(int64_t songTick) const { return ClampToInt32(songTick - Origin_); }

// The tick is checked before NewEvent, so a refused tick creates nothing. With origin 1920, song
// tick 2000 is stored as 80, while 1900 would be -20 and is refused.
TEventRecord* TControllerLaneEdit::Add(int64_t songTick, double value, bool sorted) {
  if (Type_ == kLaneVelocity) return nullptr;
  const int64_t t = songTick - Origin_;
  // Nothing plays before the clip's start.
  if (t < 0 || t > std::numeric_limits<int32_t>::max()) return nullptr;
  TEventRecord* e = NewEvent();
  e->EventType = static_cast<uint8_t>(Type_);
  e->Time = static_cast<int32_t>(t);
  e->Channel = Channel_;
  e->Length = 0;
  TLaneData d = LaneEventData(Type_, Number_, value);
  e->Data1 = d.Data1;
  e->Data2 = d.Data2;
  if (sorted)
    List_.Insert(FindEventIndexFrom(&List_, e->Time), e);
  else
    List_.Add(e);
  return e;
}

void TControllerLaneEdit::DeleteRange(int64_t from, int64_t to) {
  if (from > to) std::swap(from, to);
  // The velocity lane's type is note-on, so a delete here would take whole notes away.
  if (Type_ == kLaneVelocity) return;
  List_.DeleteMatching(ClipTick(from), ClipTick(to), Number_, static_cast<uint8_t>(Type_));
}

// The press tick itself is left out, so an event there survives the drag. Press 100 with the mouse
// at 103 deletes 101..103, at 97 it deletes 97..99, and at 100 nothing.
void TControllerLaneEdit::DeleteSwept(int64_t pressTick, int64_t mouseTick) {
  if (mouseTick > pressTick)
    DeleteRange(pressTick + 1, mouseTick);
  else if (mouseTick < pressTick)
    DeleteRange(mouseTick, pressTick - 1);
}

// Scans backwards from the end of the range and stops at the first event before a, so the list
// must be in time order. Going from 20 at tick 0 to 100 at tick 100, a note at 50 gets 20 + 80 *
// 0.5 = 60.
int TControllerLaneEdit::SetVelocityRange(double valueFrom, double valueTo, double a, double b) {
  if (a > b) {
    std::swap(a, b);
    std::swap(valueFrom, valueTo);
  }
  int changed = 0;
  const int32_t endClip = ClipTick(static_cast<int64_t>(RoundToInt(b)));
  for (int i = std::min(FindEventIndexFrom(&List_, endClip), List_.Count()) - 1; i >= 0; --i) {
    TEventRecord* e = List_.GetEvent(i);
    if (!e) continue;
    const double s = static_cast<double>(e->Time + Origin_);
    if (s < a) break;
    if (e->EventType != midi::kNoteOn || s >= b) continue;
    const double f = b == a ? 0.0 : (s - a) / (b - a);
    const int32_t v = std::clamp(RoundToInt(valueFrom + (valueTo - valueFrom) * f), 0, 127);
    if (e->Data2 != v) {
      e->Data2 = v;
      ++changed;
    }
  }
  // The list is notified once after the loop, and not when the notes already had these velocities.
  if (changed) List_.Changed();
  return changed;
}
