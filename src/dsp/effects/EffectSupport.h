#pragma once
// Small helpers shared by the effect blocks and the delay kernels: a bounded
// write-back for feedback loops, a per-object random source, rounding, and
// guarded setter arguments.

#include <cmath>
#include <cstdint>

#include "dsp/DSPMathUtils.h"

namespace fx {

// What a feedback loop may write back. Far above full scale, so sane signals
// never touch it; it only keeps a loop whose gain exceeds 1 finite.
inline constexpr double kLoopCeiling = 1.0e4;

// v bounded to +-kLoopCeiling; NaN becomes 0 so a line recovers.
inline double BoundLoop(double v) {
  if (std::fabs(v) <= kLoopCeiling) return v;
  if (v > 0.0) return kLoopCeiling;
  if (v < 0.0) return -kLoopCeiling;
  return 0.0;
}

// Values below 1e-7 in magnitude become 0 (the kernels' decay flush).
// Written back into a loop: finite, and nothing left in the denormal range.
inline double CleanLoop(double v) {
  const double a = std::fabs(v);
  if (a < 1e-300) return 0.0;
  if (a <= kLoopCeiling) return v;
  return BoundLoop(v);
}

inline double FlushSmall(double v) { return std::fabs(v) < 1e-7 ? 0.0 : v; }

// x clamped into lo..hi; false (and x untouched) for NaN.
inline bool ClampInto(double& x, double lo, double hi) {
  if (std::isnan(x)) return false;
  if (x < lo)
    x = lo;
  else if (x > hi)
    x = hi;
  return true;
}

// Nearest whole number, halves to even, as a 64-bit value; NaN gives 0 and the
// result is held inside +-2^52 so callers can clamp it into 32 bits.
inline int64_t RoundEven(double x) {
  if (std::isnan(x)) return 0;
  if (x > 4.0e15) return 4000000000000000LL;
  if (x < -4.0e15) return -4000000000000000LL;
  return static_cast<int64_t>(std::nearbyint(x));
}

// v held in lo..hi as a 32-bit value.
inline int32_t HoldInt(int64_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}

// A random source per object (xorshift64*), uniform in [0, 1).
class TEffectRandom {
 public:
  explicit TEffectRandom(uint64_t seed = 0x9E3779B97F4A7C15ULL) { Seed(seed); }
  void Seed(uint64_t seed) { State_ = seed ? seed : 0x2545F4914F6CDD1DULL; }
  double Next() {
    State_ ^= State_ >> 12;
    State_ ^= State_ << 25;
    State_ ^= State_ >> 27;
    return static_cast<double>((State_ * 0x2545F4914F6CDD1DULL) >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  uint64_t State_;
};

}  // namespace fx
