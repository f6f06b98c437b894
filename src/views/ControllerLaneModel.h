#pragma once
// Controller lanes without widgets: the value axis of each event type, how a
// lane value becomes an event, the lane's edits on a clip's event list and the
// straight-line drawing. Song ticks are 64-bit in the song and clip ticks are
// song ticks minus the clip's origin.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TCustomEventList;
struct TEventRecord;

// Event types a lane can show besides the MIDI status values (note-on shows velocities).
constexpr int32_t kLaneVelocity = 0x90;
constexpr int32_t kLaneKeyAftertouch = 0xA0;
constexpr int32_t kLaneController = 0xB0;
constexpr int32_t kLaneProgramChange = 0xC0;
constexpr int32_t kLaneChannelAftertouch = 0xD0;
constexpr int32_t kLanePitchBend = 0xE0;
constexpr int32_t kLaneRpn = 20;
constexpr int32_t kLaneNrpn = 21;
constexpr int32_t kLaneTempo = 0x51;

// Largest and smallest stored bend (a 14-bit value around its centre).
constexpr int32_t kMaxBend = 8191;
constexpr int32_t kMinBend = -8192;

// Which value is at which y. Values grow upwards; the lane is 128 rows high and
// scrolls with the pane's top row.
struct TLaneAxis {
  int32_t MinValue = 0, MaxValue = 127;
  double PixelsPerValue = 1.0, ValuesPerPixel = 1.0;
  double LaneHeight = 0.0;  // pixels
  double TopOffset = 0.0;   // y of the lane's top
  double Bottom = 0.0;      // y of value 0

  // Sets range and scale for a type (others keep the previous ones), then the heights.
  void Recompute(int32_t eventType, double rowHeight, int32_t topRow);
  // The value at y, kept within MinValue..MaxValue.
  double ValueAtY(double y) const;
  double Clamp(double value) const;
  // The y a stored value is drawn to (from Bottom upwards).
  double YOfValue(double value) const { return Bottom - value * PixelsPerValue; }
};

// The 7-bit lanes (one event per value step when drawing a line).
bool IsSevenBitLane(int32_t eventType);

// Data bytes of an event for a lane value (velocity: only data2 counts).
struct TLaneData {
  int32_t Data1 = 0;
  int32_t Data2 = 0;
};
TLaneData LaneEventData(int32_t eventType, int32_t eventNumber, double value);

// Whether an event belongs to the lane (the velocity lane takes every note).
bool IsLaneEvent(const TEventRecord& e, int32_t eventType, int32_t eventNumber);

// The lane's value scale labels, top to bottom ("?" for an unknown type).
std::array<std::string, 5> LaneLegendLabels(int32_t eventType);

// The hover caption for a lane value: the value alone for channel aftertouch
// and bend, otherwise what the number names (a key for notes and key
// aftertouch), "," and the value.
std::string LaneHoverCaption(int32_t eventType, int32_t eventNumber, int32_t data2);

// The type and number of a lane come from the piano roll toolbar's choice:
// notebar::EventTypeOfIndex and notebar::ControllerNumberOf.

// The gap between controllers drawn along a line (1..1024): the toolbar's precision.
int32_t ControllerDrawPrecision();
void SetControllerDrawPrecision(int32_t value);

// One event to write: a song tick and a lane value.
struct TLanePoint {
  int64_t Tick = 0;
  double Value = 0.0;
  bool operator==(const TLanePoint&) const = default;
};

// The events of a straight line from (pressTick, valueDown) to (releaseTick,
// valueUp) on a controller lane, in drawing order. Equal ticks give one event
// at the release; equal values one at the earlier tick; otherwise one every
// value step (128 units on the 14-bit lanes), thinned by the precision.
std::vector<TLanePoint> ControllerLinePoints(int32_t eventType, int64_t pressTick, int64_t releaseTick,
                                             double valueDown, double valueUp, int32_t precision);

// The edits of one lane on one clip's events. Ticks passed in are song ticks.
class TControllerLaneEdit {
 public:
  TControllerLaneEdit(TCustomEventList& list, int32_t eventType, int32_t eventNumber, int16_t channel,
                      int64_t clipOrigin)
      : List_(list), Type_(eventType), Number_(eventNumber), Channel_(channel), Origin_(clipOrigin) {}

  // A new lane event at a song tick (sorted: at its place, else appended); null
  // for the velocity lane or a tick outside the clip's range.
  TEventRecord* Add(int64_t songTick, double value, bool sorted);
  // Deletes the lane's events with from <= tick <= to (song ticks, either order).
  void DeleteRange(int64_t from, int64_t to);
  // What a freehand move sweeps: from press + 1 to mouse moving right, mouse to press - 1 moving left.
  void DeleteSwept(int64_t pressTick, int64_t mouseTick);
  // Notes starting in [a, b) take velocities interpolated from valueFrom at a to valueTo at b.
  // Answers how many changed.
  int SetVelocityRange(double valueFrom, double valueTo, double a, double b);

  int32_t ClipTick(int64_t songTick) const;

 private:
  TCustomEventList& List_;
  int32_t Type_, Number_;
  int16_t Channel_;
  int64_t Origin_;
};
