/*
 * Turns wave frames into pixels and back, keeps the zoom factors in range, and lays out the scroll
 * bar, time ruler and level labels. TWaveZoom holds the factors. A TWaveViewGeometry carries one
 * panel's inputs, and Recalc must run after any of them changes, because XToFrame, FrameToX and
 * RulerMarks read the values it derives. The free functions keep no state, so equal arguments give
 * equal results.
 */
#include "views/WaveViewModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t RoundEven(double v) { return std::llrint(v); }

}  // namespace

// 1000 frames allow a zoom of 500, which leaves two frames in view. The floor of 1 keeps the
// clamps below valid for files of 0 or 1 frame.
float MaxWaveHorzZoom(uint32_t frameCount) { return std::max(1.0f, static_cast<float>(frameCount) / 2.0f); }

void TWaveZoom::SetFrameCount(uint32_t frames) {
  Frames_ = frames;
  // Only lowers the zoom. A longer file keeps the present factor.
  Horz_ = std::min(Horz_, MaxWaveHorzZoom(frames));
}

bool TWaveZoom::SetHorz(double value) {
  // Compares the request before clamping: at zoom 1, HorzOut asks for 0.95, which is clamped back
  // to 1 and still answers true.
  if (static_cast<float>(value) == Horz_) return false;
  // NaN equals nothing, so it passes the test above, and std::clamp would hand it through
  // unchanged.
  double v = std::isnan(value) ? 1.0 : value;
  v = std::clamp(v, 1.0, static_cast<double>(MaxWaveHorzZoom(Frames_)));
  Horz_ = static_cast<float>(v);
  return true;
}

bool TWaveZoom::SetVert(double value) {
  if (static_cast<float>(value) == Vert_) return false;
  const double v = std::isnan(value) ? 1.0 : std::clamp(value, 1.0, static_cast<double>(kMaxWaveVertZoom));
  Vert_ = static_cast<float>(v);
  return true;
}

void TWaveViewGeometry::Recalc() {
  // 1000 frames at zoom 4 give 250 frames in view. At 500 pixels width that makes 2 pixels per
  // frame and 0.5 frames per pixel.
  FramesInView = HorzZoom > 0 ? static_cast<uint32_t>(RoundEven(FrameCount / static_cast<double>(HorzZoom))) : 0;
  if (FramesInView != 0 && Width() > 0) {
    PixelsPerFrame = static_cast<double>(Width()) / FramesInView;
    FramesPerPixel = static_cast<double>(FramesInView) / Width();
  } else {
    PixelsPerFrame = FramesPerPixel = 0;
  }
}

uint32_t TWaveViewGeometry::XToFrame(int32_t x) const {
  if (Width() <= 0) return Position;
  const int32_t cx = std::clamp(x, Left, Right) - Left;
  const float fraction = static_cast<float>(cx) / static_cast<float>(Width());
  // With Left 10, Right 510, Position 100 and 250 frames in view, x 260 is halfway: 125 + 100 =
  // 225. The sum is 64 bits wide, so it cannot wrap before it is limited to FrameCount.
  const int64_t frame = RoundEven(static_cast<double>(static_cast<float>(FramesInView) * fraction)) + Position;
  return static_cast<uint32_t>(std::min<int64_t>(frame, FrameCount));
}

int32_t TWaveViewGeometry::FrameToX(int64_t frame) const {
  // The signed difference turns frames before Position into negative pixels, which the clamp then
  // puts at Left.
  const double x = static_cast<double>(frame - static_cast<int64_t>(Position)) * PixelsPerFrame;
  return static_cast<int32_t>(std::clamp<double>(RoundEven(x) + Left, Left, Right));
}

float TWaveViewGeometry::ZoomForFramesPerPixel(uint32_t n) const {
  const float d = static_cast<float>(n) * static_cast<float>(Width());
  return d > 0 ? static_cast<float>(FrameCount) / d : 1.0f;
}

TWaveScrollRange WaveScrollRange(uint32_t frameCount, float horzZoom, int32_t position) {
  TWaveScrollRange r;
  const double zoom = std::max(1.0f, horzZoom);
  // The last position that still fills the view: 1000 frames at zoom 4 give 1000 - 250 = 750.
  r.Maximum = static_cast<int32_t>(std::max<int64_t>(0, RoundEven(frameCount - frameCount / zoom)));
  r.Position = std::clamp(position, 0, r.Maximum);
  r.LargeChange = static_cast<int32_t>(std::clamp<int64_t>(RoundEven(r.Maximum * 0.001), 10, 32000));
  return r;
}

int32_t LocateFrame(uint32_t frame, uint32_t frameCount, const TWaveScrollRange& range) {
  // Frame 500 of 1000 with a Maximum of 750 gives 375, so the frame lies 125 into a view of 250,
  // halfway in both.
  const double fraction = frameCount == 0 ? 0.0 : static_cast<double>(frame) / frameCount;
  const double v = std::clamp((range.Maximum - range.Minimum) * fraction + range.Minimum,
                              static_cast<double>(range.Minimum), static_cast<double>(range.Maximum));
  return static_cast<int32_t>(RoundEven(v));
}

TWaveZoomToSelection ZoomToSelection(uint32_t frameCount, uint32_t start, uint32_t end) {
  TWaveZoomToSelection z;
  const float length = static_cast<float>(end) - static_cast<float>(start);
  // Frames 200 to 700 of 1000 give 1000 / 500 * 0.98 = 1.96. An empty selection yields 0, which
  // the clamp raises to 1.
  const double zoom = length != 0 ? frameCount / static_cast<double>(length) * 0.98 : 0.0;
  z.Zoom = static_cast<float>(std::clamp(zoom, 1.0, static_cast<double>(MaxWaveHorzZoom(frameCount))));
  z.Position = std::min(start, end);
  return z;
}

std::vector<TRulerMark> RulerMarks(const TWaveViewGeometry& g, uint32_t gridLines) {
  std::vector<TRulerMark> marks;
  if (gridLines == 0 || gridLines >= g.FramesInView || g.PixelsPerFrame <= 0) return marks;
  const double s = static_cast<double>(g.FramesInView) / gridLines;
  const double p = s * g.PixelsPerFrame;
  const double origin = g.Position * g.PixelsPerFrame;
  const double v = origin / p;
  // Picks the first grid line right of the view's start. With s = 25 frames, 2 pixels per frame
  // and Position 110, v is 4.4 and k is 5, so x is Left + 30 and the label 125.
  const double k = static_cast<double>(v < 0 ? RoundEven(v - 0.5) : RoundEven(v + 0.5));
  double x = k * p - origin + g.Left;
  double label = (x - g.Left) * g.FramesPerPixel + g.Position;
  for (; x < g.Right; x += p, label += s) marks.push_back({static_cast<int32_t>(RoundEven(x)), label});
  return marks;
}

std::vector<TLevelMark> LevelMarks(int32_t centre, double scale, int32_t textHeight, int32_t top, int32_t bottom) {
  std::vector<TLevelMark> marks;
  auto text = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return std::string(b);
  };
  marks.push_back({centre, "0.00", false});
  // Without a scale only the centre label is made, which also avoids dividing by zero.
  if (scale <= 0) return marks;
  const int32_t d = textHeight + 12;
  int n = 0;
  for (int32_t y = centre + d; y < bottom; y += d) {
    if (y - textHeight / 2 + textHeight >= bottom) break;
    ++n;
    // Below the centre values are negative: 24 pixels down at scale 80 reads "-0.30".
    marks.push_back({y, text(-(y - centre) / scale), n % 2 == 0});
  }
  n = 0;
  for (int32_t y = centre - d; y > top; y -= d) {
    if (y - textHeight / 2 - textHeight <= top) break;
    ++n;
    marks.push_back({y, text((centre - y) / scale), n % 2 == 0});
  }
  return marks;
}
