#pragma once
// Song time across a bar view: the tick at the left edge, pixels per tick, and
// the conversions between mouse x and ticks. Positions are computed in double
// and clipped before they become pixels, so a deep zoom cannot overflow.
// The grid, ruler, loop and marker rules are plain functions here so that the
// widgets only paint what these answer.

#include <cstdint>
#include <string>
#include <vector>

class TSequencer;
class TMeterKeys;

// Zoom limits of every bar view (pixels per tick); stored zooms outside them keep the default.
constexpr double kMinZoomX = 1.0 / 4096.0;
constexpr double kMaxZoomX = 64.0;
// How far beyond the view an x may lie before it is clipped.
constexpr int32_t kXClip = 1 << 24;

struct TBarGeometry {
  int32_t Width = 0;
  int32_t ViewStart = 0;
  double ZoomX = 1.0;  // pixels per tick
  // Derived by Recompute.
  double PixelsPerTick = 1.0;
  double TicksPerPixel = 1.0;
  double VisibleSpan = 0.0;
  int32_t ViewEnd = 0;

  void Recompute();
  // x of a tick, to the nearest integer, clipped to +-(1 << 24) beyond the view.
  int32_t TickToX(double tick) const;
  double TickToXExact(double tick) const { return (tick - ViewStart) * PixelsPerTick; }
  // Tick of an x, clamped to 0 .. maxTick - 1 (0 when maxTick <= 0).
  double XToTick(double x, int32_t maxTick) const;
};

// Clamps a zoom into the limits; a non-finite or non-positive value gives the fallback.
double ClampZoomX(double z, double fallback = 1.0);
// Nearest integer of a double, clipped to the 32-bit range (NaN gives 0).
int32_t RoundTo32(double v);

// Text of a tick as bar:beat:tick ("%d:%02d:%03d"); "0:00:000" without a song.
std::string FormatBarBeatTick(TSequencer* seq, int32_t tick);

// One line of the bar and beat grid.
struct TGridLine {
  int32_t X = 0;
  bool Bar = false;  // a bar line (2 pixels) or a beat line (1 pixel)
  bool operator==(const TGridLine&) const = default;
};
// The lines of the view, from the bar that holds the view start to the first
// bar past the width; lines left of x 0 are left out.
std::vector<TGridLine> BarGridLines(TMeterKeys& meters, const TBarGeometry& g);

// One label of the ruler: the bar number and the x of the bar's middle.
struct TBarLabel {
  int32_t BarNumber = 0;
  double MiddleX = 0.0;
};
// Labels of the bars whose middle is at x >= 0, until the next bar starts past the width.
std::vector<TBarLabel> BarLabels(TMeterKeys& meters, const TBarGeometry& g);

// The nearest beat line of the meter in force at t (at or past the middle goes on).
int64_t SnapToBeat(TMeterKeys& meters, double t);
// The first beat line after t.
int64_t NextBeatLine(TMeterKeys& meters, int64_t t);

// Loop of a ruler drag from two exact ticks. mode -1: coarse (whole beats,
// ending one tick before the line); any other mode: the ticks as they are.
void MouseLoopRange(TMeterKeys& meters, double pressTick, double mouseTick, int32_t mode, int32_t& start,
                    int32_t& end);
// Where a ruler click (no move) locates: the nearest beat when coarse, else the tick.
double ClickLocateTick(TMeterKeys& meters, double pressTick, bool coarse);

// Columns of the loop range on the view; false when the loop misses the view.
bool LoopColumns(const TBarGeometry& g, int32_t loopStart, int32_t loopEnd, int32_t& x1, int32_t& x2);

// Where the play-position marker goes for a position.
struct TMarkerPlace {
  bool Visible = false;  // the marker shows (tag > 0 only)
  bool Page = false;     // the view pages so that the position is at its left edge
  int32_t X = 0;         // marker x after paging
};
TMarkerPlace PlaceMarker(const TBarGeometry& g, int tag, bool playing, int32_t position);
// The song position a marker drag of dx pixels asks for.
int32_t MarkerDragTarget(int32_t position, double dx, double ticksPerPixel, int32_t maxPosition);
