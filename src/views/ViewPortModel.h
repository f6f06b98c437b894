#pragma once
// Zoom and scroll-bar arithmetic of the scrolling view port: zoom limits and
// steps, and where a bar's scroll bar and its two zoom buttons go.

#include <cstdint>

// Lower limit of both zoom factors; the upper ones keep a held zoom button
// from growing positions past what a pixel coordinate can hold.
constexpr float kMinViewPortZoom = 0.05f;
constexpr float kMaxViewPortZoomX = 64.0f;  // the bar views' largest pixels per tick
constexpr float kMaxViewPortZoomY = 256.0f;

// The zoom a view port keeps for z: raised to the lower limit, cut to the
// upper one; a value that is not a finite number gives fallback.
float ClampViewPortZoomX(double z, float fallback = 1.0f);
float ClampViewPortZoomY(double z, float fallback = 12.0f);

// One step of a zoom button: horizontal x1.05 / x0.95, vertical by adding or
// subtracting the step (lanes multiply instead). The results are not clamped.
inline double ZoomInFactor(double z) { return z * 1.05; }
inline double ZoomOutFactor(double z) { return z * 0.95; }

struct TBarPartRect {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const TBarPartRect&) const = default;
};

// A scroll bar with its buttons, width x height: horizontal bars put the
// scroll bar at the left (width - 2 * height long, 0 or less when too
// narrow) and then zoom-in and zoom-out, each height wide; vertical bars the
// same from the top. The buttons keep their size whatever is left.
struct TViewPortBarLayout {
  int32_t ScrollLength = 0;  // as computed, may be 0 or negative
  TBarPartRect Scroll, ZoomIn, ZoomOut;
};
TViewPortBarLayout LayoutViewPortBar(bool horizontal, int32_t width, int32_t height);

// The three parts of a view port of width x height inside a border: the
// horizontal bar along the bottom (full width), the vertical bar at the right
// above it, and the panel in what is left. Sizes below 0 become 0.
struct TViewPortLayout {
  TBarPartRect HorzBar, VertBar, Panel;
};
TViewPortLayout LayoutViewPort(int32_t width, int32_t height, int32_t barThickness, int32_t border);
