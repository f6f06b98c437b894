#pragma once
// Song time across a bar view: the tick at the left edge, pixels per tick, and
// the conversions between mouse x and ticks. Positions are computed in double
// and clipped before they become pixels, so a deep zoom cannot overflow.

#include <cstdint>
#include <string>

// Zoom limits of every bar view (pixels per tick); stored zooms outside them keep the default.
constexpr double kMinZoomX = 1.0 / 4096.0;
constexpr double kMaxZoomX = 64.0;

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
  // Tick of an x, clamped to 0 .. maxTick - 1.
  double XToTick(double x, int32_t maxTick) const;
};

// Clamps a zoom into the limits; a non-finite value gives the fallback.
double ClampZoomX(double z, double fallback = 1.0);

// Text of a tick as bar:beat:tick ("%d:%02d:%03d"); "0:00:000" without a song.
class TSequencer;
std::string FormatBarBeatTick(TSequencer* seq, int32_t tick);
