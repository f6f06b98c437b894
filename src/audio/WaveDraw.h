#pragma once
// The waveform of a wave at any zoom, drawn as plain lines into a rectangle.
// Many frames per pixel column come from the peak levels, a few from a min/max
// read of the samples, and less than one frame per column is interpolated.
// The lines go to a sink, so the same drawing serves any painter and tests.

#include <cstdint>

#include "audio/PeakFile.h"

class TWaveFileObject;

struct TWaveDrawRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class IWaveDrawSink {
 public:
  virtual ~IWaveDrawSink() = default;
  // One column: vertical lines from (x, centre) to (x, ya) and to (x, yb).
  virtual void Column(int32_t x, int32_t centre, int32_t ya, int32_t yb) = 0;
  // One segment of the interpolated polyline.
  virtual void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
};

// What the drawing reads of a wave.
class IWaveDrawSource {
 public:
  virtual ~IWaveDrawSource() = default;
  virtual uint64_t Frames() const = 0;
  virtual int32_t Channels() const = 0;
  // Null or empty: no peak levels (the min/max read stands in).
  virtual const TPeakData* Peaks() const = 0;
  // One sample of the interleaved data as -1 ... 1.
  virtual float Sample(uint64_t index) = 0;
  // Minimum and maximum of each channel over frames start ... start + count - 1,
  // starting at 0: min left, max left, min right, max right.
  virtual void MinMax(uint64_t start, uint64_t count, float out[4]) = 0;
};

// Any vertical scale below this fits the wave to the rectangle's height.
constexpr float kWaveFitHeight = -5000.0f;
// The scale the song's clip display passes.
constexpr float kWaveClipScale = -5001.0f;

struct TWaveDrawRequest {
  TWaveDrawRect Rect;
  int64_t Last = 0;   // exclusive end of the frames drawn
  int64_t First = 0;
  float Scale = kWaveClipScale;
  int32_t OffsetY = 0;               // added to every vertical coordinate
  int32_t ClipLeft = INT32_MIN, ClipRight = INT32_MAX;  // columns outside are skipped
};

// Draws the request's columns: at most one per pixel of the rectangle's width.
void DrawWaveValues(IWaveDrawSource& source, IWaveDrawSink& sink, const TWaveDrawRequest& request);

// The object's waveform; nothing while its stream is closed, a file access is
// under way or an update or notify bracket is open.
void DrawWave(TWaveFileObject& wave, IWaveDrawSink& sink, const TWaveDrawRequest& request);
