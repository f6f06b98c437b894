#pragma once
// Audio clips for the channel card tests: a steady tone held in memory and
// played through a wave play buffer whose one window covers the whole clip,
// so rendering never waits for a read.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/WavePlayBuffer.h"

class TToneSource : public IStereoSource {
 public:
  TToneSource(double hz, double left, double right, uint64_t frames, uint32_t rate = 44100)
      : Hz(hz), Left(left), Right(right), Frames(frames), Rate(rate) {}
  uint64_t SourceFrames() const override { return Frames; }
  uint32_t SourceRate() const override { return Rate; }
  void ReadStereo(float* d, uint32_t count, uint64_t start) override {
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t f = start + i;
      const double s = f < Frames ? std::sin(2 * M_PI * Hz * static_cast<double>(f) / Rate) : 0.0;
      d[2 * i] = static_cast<float>(Left * s);
      d[2 * i + 1] = static_cast<float>(Right * s);
    }
  }
  double Hz, Left, Right;
  uint64_t Frames;
  uint32_t Rate;
};

struct TTestClip {
  static constexpr uint32_t kWindow = 16384;
  TTestClip(double hz, double amplitude, uint64_t frames = 12000, double right = -1)
      : Source(hz, amplitude, right < 0 ? amplitude : right, frames), Player(Source, kWindow, false) {
    Player.Quality = cqSpline;
    Player.SetOutputRate(44100);
    Player.Cache().Prime(0, 1);  // the whole clip sits in one window
  }
  TToneSource Source;
  TWavePlayBuffer Player;
};

inline std::vector<double> Channel(const std::vector<double>& interleaved, int side, size_t fromFrame = 0) {
  std::vector<double> out;
  for (size_t i = 2 * fromFrame + static_cast<size_t>(side); i < interleaved.size(); i += 2)
    out.push_back(interleaved[i]);
  return out;
}

inline double RmsOf(const std::vector<double>& x) {
  double s = 0;
  for (double v : x) s += v * v;
  return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

inline double Db(double ratio) { return 20 * std::log10(ratio); }
