/*
 * Keeps zoom factors within their limits and divides rectangles among scroll bars, zoom buttons
 * and the panel.
 */
#include "views/ViewPortModel.h"

#include <algorithm>
#include <cmath>

namespace {

float ClampZoom(double z, float upper, float fallback) {
  // Infinities also give the fallback rather than a limit, and the fallback is returned unclamped.
  if (!std::isfinite(z)) return fallback;
  return static_cast<float>(std::clamp(z, static_cast<double>(kMinViewPortZoom), static_cast<double>(upper)));
}

}  // namespace

float ClampViewPortZoomX(double z, float fallback) { return ClampZoom(z, kMaxViewPortZoomX, fallback); }

float ClampViewPortZoomY(double z, float fallback) { return ClampZoom(z, kMaxViewPortZoomY, fallback); }

// A horizontal bar of 200 x 16 gets a scroll bar 168 long, zoom-in at x 168 and zoom-out at x 184.
// At 20 x 16 the length is -12, the scroll rectangle has width 0 and zoom-in starts at x -12.
TViewPortBarLayout LayoutViewPortBar(bool horizontal, int32_t width, int32_t height) {
  TViewPortBarLayout l;
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (horizontal) {
    const int32_t b = height;  // each button is as wide as the bar is high
    l.ScrollLength = width - 2 * b;
    l.Scroll = {0, 0, std::max(l.ScrollLength, 0), height};
    l.ZoomOut = {width - b, 0, b, height};
    l.ZoomIn = {width - 2 * b, 0, b, height};
  } else {
    const int32_t b = width;
    l.ScrollLength = height - 2 * b;
    l.Scroll = {0, 0, width, std::max(l.ScrollLength, 0)};
    l.ZoomOut = {0, height - b, width, b};
    l.ZoomIn = {0, height - 2 * b, width, b};
  }
  return l;
}

TViewPortLayout LayoutViewPort(int32_t width, int32_t height, int32_t barThickness, int32_t border) {
  TViewPortLayout l;
  border = std::max(border, 0);
  const int32_t x0 = border, y0 = border;
  const int32_t w = std::max(width - 2 * border, 0), h = std::max(height - 2 * border, 0);
  const int32_t t = std::max(barThickness, 0);
  // Capping each bar at the inner size keeps the remaining panel from going negative. For 300 x
  // 200 with thickness 16 and border 2, the panel is 280 x 180 at (2, 2).
  const int32_t hb = std::min(t, h);                   // the bottom bar takes the full width first
  const int32_t vb = std::min(t, w);                   // then the right bar what is above it
  l.HorzBar = {x0, y0 + h - hb, w, hb};
  l.VertBar = {x0 + w - vb, y0, vb, h - hb};
  l.Panel = {x0, y0, w - vb, h - hb};
  return l;
}
