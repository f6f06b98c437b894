/*
 * Passes wave-drawing calls on to a borrowed QPainter, which must outlive the sink.
 */
#pragma once
// The waveform's lines drawn with a painter's current pen.

#include <QPainter>
#include <algorithm>

#include "audio/WaveDraw.h"

class TQtWaveSink final : public IWaveDrawSink {
 public:
  explicit TQtWaveSink(QPainter& painter) : P_(painter) {}
  void Column(int32_t x, int32_t centre, int32_t ya, int32_t yb) override {
    // The line always reaches the centre: centre 50, ya 40, yb 45 draws 40 to 50.
    P_.drawLine(x, std::min({centre, ya, yb}), x, std::max({centre, ya, yb}));
  }
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { P_.drawLine(x0, y0, x1, y1); }

 private:
  QPainter& P_;
};
