/*
 * Advances the recording animation by one step per call and computes its coordinates, leaving the
 * painting to the caller.
 */
#include "views/WaveRecordingDisplay.h"

#include <cmath>
#include <random>

#include "ui/TextFormatting.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
}

TRecordingAnimation::TRecordingAnimation() {
  Random = [] {
    // The engine is seeded once and shared by all animations that keep this default.
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
  };
}

TRecordingPicture TRecordingAnimation::Step(int32_t textHeight, bool paused) {
  TRecordingPicture pic;
  int32_t y = 5 + textHeight;
  pic.PictureY = y + 2;
  y += 18;
  float step = 0.01f;
  if (!paused) {
    ++Frame;
    Phase += Speed;
    // One subtraction is enough, since Speed stays below 1 when Random keeps to its range.
    if (Phase >= kTwoPi) Phase -= kTwoPi;
    if (Random() < 0.1) Speed = static_cast<float>(Random());
    step = static_cast<float>(Random() * 0.2);
  }
  pic.TraceY = y;
  // The trace runs on a copy, so drawing it does not advance the animation.
  float phase = Phase;
  pic.Trace.reserve(145);
  for (int32_t x = 5; x <= 149; ++x) {
    pic.Trace.push_back({x, y + static_cast<int32_t>(std::lround(std::sin(phase) * 16))});
    phase += step;
    if (phase >= kTwoPi) phase -= kTwoPi;
  }
  pic.FirstPicture = (Frame % 2) != 0;
  pic.TextY = y + 28;
  return pic;
}

std::string RecordingBytesText(int64_t bytes) { return "Port [0] :- " + IntToGroupedText(bytes) + " bytes done"; }
