/*
 * Converts between ticks and pixels and works out grid lines, ruler labels, beat snapping, loop
 * columns and marker places for a bar view. Recompute must run after Width, ViewStart or ZoomX
 * changes, because the other functions read the values it derives. Grid and labels walk the meter
 * list bar by bar through ForEachBar, while SnapToBeat and NextBeatLine look up a single bar and
 * together shape a coarse loop drag. Nothing here keeps state between calls.
 */
#include "views/BarGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sequencer/Sequencer.h"
#include "sequencer/TempoMap.h"
#include "song/MeterKeys.h"

// Clips before the cast, since converting an out-of-range double to an integer is undefined. Under
// the default rounding mode halves go to the even neighbour: 2.5 gives 2.
int32_t RoundTo32(double v) {
  if (std::isnan(v)) return 0;
  v = std::nearbyint(v);
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// The fallback is returned as given, without being clamped.
double ClampZoomX(double z, double fallback) {
  if (!std::isfinite(z) || z <= 0.0) return fallback;
  return std::clamp(z, kMinZoomX, kMaxZoomX);
}

void TBarGeometry::Recompute() {
  // Comes first so that the division below never meets zero. With ZoomX 0.5, Width 800 and
  // ViewStart 960, the span is 1600 ticks and ViewEnd 2560.
  ZoomX = ClampZoomX(ZoomX);
  PixelsPerTick = ZoomX;
  TicksPerPixel = 1.0 / ZoomX;
  VisibleSpan = std::max(0, Width) * TicksPerPixel;
  ViewEnd = RoundTo32(static_cast<double>(ViewStart) + VisibleSpan);
}

int32_t TBarGeometry::TickToX(double tick) const {
  double x = TickToXExact(tick);
  // NaN would pass through clamp and reach the integer cast.
  if (std::isnan(x)) return 0;
  x = std::clamp(x, -static_cast<double>(kXClip), static_cast<double>(Width) + kXClip);
  return static_cast<int32_t>(std::nearbyint(x));
}

// The result keeps its fraction: ViewStart 960 and 2 ticks per pixel put x 100.5 at 1161.
double TBarGeometry::XToTick(double x, int32_t maxTick) const {
  if (maxTick <= 0 || std::isnan(x)) return 0.0;
  double t = x * TicksPerPixel + ViewStart;
  if (t < 0) return 0.0;
  if (t >= maxTick) return static_cast<double>(maxTick) - 1.0;
  return t;
}

std::string FormatBarBeatTick(TSequencer* seq, int32_t tick) {
  if (!seq || !seq->MeterKeys) return "0:00:000";
  TBarBeatTick rec;
  seq->TicksToBarBeatTick(tick, rec);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d:%02d:%03d", rec.Bar, static_cast<int>(rec.Beat), static_cast<int>(rec.Tick));
  return buf;
}

namespace {

// The bar at a tick; false when the meter list has none there.
bool BarAt(TMeterKeys& meters, int64_t tick, TBarRecord& bar) {
  bar = TBarRecord{};
  // A lookup that fills in nothing then counts as no bar.
  bar.TicksPerBar = 0;
  meters.GetBarAtTime(static_cast<int32_t>(std::clamp<int64_t>(tick, 0, INT32_MAX)), bar);
  // The end must lie past the start, or ForEachBar would not advance.
  return bar.TicksPerBar > 0 && bar.NextBarStart > bar.BarStart;
}

// Walks the bars from the one holding the view start while fn answers true.
template <typename Fn>
void ForEachBar(TMeterKeys& meters, const TBarGeometry& g, Fn fn) {
  TBarRecord bar;
  if (!BarAt(meters, std::max(0, g.ViewStart), bar)) return;
  for (;;) {
    if (!fn(bar)) return;
    int32_t next = bar.NextBarStart;
    // Stops if the list answers with a bar that starts before the requested tick, which could
    // otherwise repeat bars endlessly.
    if (!BarAt(meters, next, bar) || bar.BarStart < next) return;
  }
}

}  // namespace

std::vector<TGridLine> BarGridLines(TMeterKeys& meters, const TBarGeometry& g) {
  std::vector<TGridLine> lines;
  ForEachBar(meters, g, [&](const TBarRecord& bar) {
    double x = g.TickToXExact(bar.BarStart);
    if (x > g.Width) return false;
    // The first bar may start left of the view; its own line is dropped but its beats are still
    // tried.
    if (x >= 0) lines.push_back({g.TickToX(bar.BarStart), true});
    if (bar.TicksPerBeat > 0) {
      double w = bar.TicksPerBeat * g.PixelsPerTick;
      for (int i = 1; i < bar.Numerator; ++i) {
        // Each beat is measured from the exact bar start, so rounding errors do not add up across
        // the bar.
        double bx = x + i * w;
        if (bx > g.Width) break;
        if (bx >= 0) lines.push_back({static_cast<int32_t>(std::nearbyint(bx)), false});
      }
    }
    return true;
  });
  return lines;
}

std::vector<TBarLabel> BarLabels(TMeterKeys& meters, const TBarGeometry& g) {
  std::vector<TBarLabel> labels;
  ForEachBar(meters, g, [&](const TBarRecord& bar) {
    double x = g.TickToXExact(bar.BarStart);
    if (x > g.Width) return false;
    double mid = x + bar.TicksPerBar * g.PixelsPerTick * 0.5;
    // The middle may lie past the width: a bar wider than the view still gets its label.
    if (mid >= 0) labels.push_back({bar.BarNumber, mid});
    return g.TickToXExact(bar.NextBarStart) <= g.Width;
  });
  return labels;
}

// With beats of 480, 239 goes to 0 and 240 to 480. Without a bar the nearest tick is returned;
// without a beat length, the end of the bar.
int64_t SnapToBeat(TMeterKeys& meters, double t) {
  if (std::isnan(t) || t < 0) t = 0;
  TBarRecord bar;
  if (!BarAt(meters, static_cast<int64_t>(std::floor(t)), bar)) return static_cast<int64_t>(std::nearbyint(t));
  if (bar.TicksPerBeat <= 0) return bar.NextBarStart;
  int64_t beat = bar.BarStart;
  while (beat < bar.NextBarStart && t >= beat + bar.TicksPerBeat / 2.0) beat += bar.TicksPerBeat;
  // Keeps a beat length that does not divide the bar from passing the next bar line.
  return std::min<int64_t>(beat, bar.NextBarStart);
}

// Strictly after t: 480 gives 960 with beats of 480. Without a bar it still advances, by one tick.
int64_t NextBeatLine(TMeterKeys& meters, int64_t t) {
  TBarRecord bar;
  if (!BarAt(meters, std::max<int64_t>(t, 0), bar)) return t + 1;
  if (bar.TicksPerBeat <= 0) return bar.NextBarStart;
  for (int64_t b = bar.BarStart; b < bar.NextBarStart; b += bar.TicksPerBeat)
    if (b > t) return b;
  return bar.NextBarStart;
}

void MouseLoopRange(TMeterKeys& meters, double pressTick, double mouseTick, int32_t mode, int32_t& start,
                    int32_t& end) {
  double a = std::min(pressTick, mouseTick), b = std::max(pressTick, mouseTick);
  if (mode != -1) {
    start = RoundTo32(a);
    end = RoundTo32(b);
    return;
  }
  // With beats of 480 in a bar of 1920, a drag from 700 to 1300 snaps to 480 and 1440 and ends at
  // 1439. A drag within one beat is widened to the next line.
  int64_t s = SnapToBeat(meters, a), e = SnapToBeat(meters, b);
  if (e <= s) e = NextBeatLine(meters, e);
  // Very short ranges keep their end, so they do not shrink further.
  if (s + 2 < e) --e;
  start = RoundTo32(static_cast<double>(s));
  end = RoundTo32(static_cast<double>(e));
}

double ClickLocateTick(TMeterKeys& meters, double pressTick, bool coarse) {
  return coarse ? static_cast<double>(SnapToBeat(meters, pressTick)) : pressTick;
}

// A loop that shares only its end with ViewStart passes the first test but gets equal columns and
// is refused at the end, as is one too narrow to span a pixel.
bool LoopColumns(const TBarGeometry& g, int32_t loopStart, int32_t loopEnd, int32_t& x1, int32_t& x2) {
  if (loopStart >= g.ViewEnd || loopEnd < g.ViewStart) return false;
  x1 = loopStart < g.ViewStart ? 0 : g.TickToX(loopStart);
  x2 = loopEnd > g.ViewEnd ? g.Width : g.TickToX(loopEnd);
  return x2 > x1;
}

TMarkerPlace PlaceMarker(const TBarGeometry& g, int tag, bool playing, int32_t position) {
  TMarkerPlace p;
  bool inside = position >= g.ViewStart && position < g.ViewEnd;
  // ViewEnd is exclusive, so reaching it while playing pages the view, even with a tag that hides
  // the marker.
  if (playing && !inside) {
    p.Page = true;
    p.Visible = tag > 0;
    p.X = 0;
    return p;
  }
  if (tag <= 0) return p;
  p.Visible = playing || inside;
  p.X = g.TickToX(position);
  return p;
}

// Only the limit in the drag direction applies: from 1900, 50 pixels at 2 ticks each ask for 2000
// and stop at 1919 when maxPosition is 1920. With dx 0 the position stays as it is.
int32_t MarkerDragTarget(int32_t position, double dx, double ticksPerPixel, int32_t maxPosition) {
  int32_t t = RoundTo32(position + dx * ticksPerPixel);
  if (dx > 0) t = std::min(t, std::max(0, maxPosition - 1));
  if (dx < 0) t = std::max(t, 0);
  return t;
}
