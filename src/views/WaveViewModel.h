#pragma once
// The wave editor view's arithmetic without a window: the two zoom factors and
// their limits, frames against pixels, the scroll range, locating a frame,
// zooming to a selection, the time ruler and the level scale.

#include <cstdint>
#include <string>
#include <vector>

// Zoom limits: at most two frames across the view and 1000 x vertically, so a
// held zoom button can never reach an infinite zoom or an empty view.
constexpr float kMaxWaveVertZoom = 1000.0f;
float MaxWaveHorzZoom(uint32_t frameCount);

// The view port's two factors, each at least 1: horizontal steps of 5 % of
// the current value, vertical steps of 1.
class TWaveZoom {
 public:
  float Horz() const { return Horz_; }
  float Vert() const { return Vert_; }
  void SetFrameCount(uint32_t frames);
  // Answers true when the stored value changed or was clamped (the caller recalculates).
  bool SetHorz(double value);
  bool SetVert(double value);
  bool HorzIn() { return SetHorz(Horz_ + Horz_ * 0.05); }
  bool HorzOut() { return SetHorz(Horz_ - Horz_ * 0.05); }
  bool VertIn() { return SetVert(Vert_ + 1); }
  bool VertOut() { return SetVert(Vert_ - 1); }

 private:
  uint32_t Frames_ = 0;
  float Horz_ = 1.0f, Vert_ = 12.0f;
};

// One panel's mapping between frames and the pixels of its wave rectangle.
struct TWaveViewGeometry {
  uint32_t FrameCount = 0;
  uint32_t Position = 0;  // first frame shown
  int32_t Left = 0, Right = 0;  // the wave rectangle's columns
  float HorzZoom = 1.0f;
  // Set by Recalc.
  uint32_t FramesInView = 0;
  double PixelsPerFrame = 0, FramesPerPixel = 0;

  int32_t Width() const { return Right - Left; }
  void Recalc();
  // The frame under pixel x (x counted like Left); clamped to the file.
  uint32_t XToFrame(int32_t x) const;
  // The pixel of a frame, kept inside the rectangle.
  int32_t FrameToX(int64_t frame) const;
  // The zoom that puts n frames on one pixel.
  float ZoomForFramesPerPixel(uint32_t n) const;
};

// The horizontal scroll bar of the view port for a file and zoom.
struct TWaveScrollRange {
  int32_t Minimum = 0, Maximum = 0, LargeChange = 10, Position = 0;
};
TWaveScrollRange WaveScrollRange(uint32_t frameCount, float horzZoom, int32_t position);

// The bar position that puts frame at the same relative place in the view as in the file.
int32_t LocateFrame(uint32_t frame, uint32_t frameCount, const TWaveScrollRange& range);

// The overview's zoom to its selection: the main view shows the selection and
// 2 % margin, starting at the selection's start.
struct TWaveZoomToSelection {
  float Zoom = 1.0f;
  uint32_t Position = 0;
};
TWaveZoomToSelection ZoomToSelection(uint32_t frameCount, uint32_t start, uint32_t end);

// The time ruler's grid lines: gridLines intervals across the view, none when
// the view holds no more frames than that.
struct TRulerMark {
  int32_t X = 0;
  double Frame = 0;  // the label value
};
std::vector<TRulerMark> RulerMarks(const TWaveViewGeometry& g, uint32_t gridLines);

// The level scale of one lane: labels every textHeight + 12 pixels from the
// centre both ways, values as fractions of full scale (scale pixels); every
// second label has a grid line.
struct TLevelMark {
  int32_t Y = 0;  // the label's line
  std::string Text;
  bool Grid = false;
};
std::vector<TLevelMark> LevelMarks(int32_t centre, double scale, int32_t textHeight, int32_t top, int32_t bottom);
