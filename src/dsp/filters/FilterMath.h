#pragma once
// Small numeric helpers shared by the filter units only.
//
// The filters take several constants in single precision on purpose: the
// coefficient tables and the stored sounds were tuned with them, so a filter
// must compute with exactly these values to sound the same.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace FilterDetail {

constexpr double kPi32 = static_cast<double>(3.14159274f);
constexpr double kTwoPi32 = static_cast<double>(6.28318548f);
constexpr double kHalfPi32 = static_cast<double>(1.57079637f);
constexpr double kSqrt2_32 = static_cast<double>(1.41421354f);
constexpr double kInv22050_32 = static_cast<double>(4.53514731e-5f);

inline double F32(double x) { return static_cast<double>(static_cast<float>(x)); }

// Lower bound tested first; a NaN stays as it is.
inline void ClampDouble(double& x, double lo, double hi) {
  if (x < lo)
    x = lo;
  else if (x > hi)
    x = hi;
}

// Upper bound tested first.
inline void ClampDoubleHighFirst(double& x, double lo, double hi) {
  if (x > hi)
    x = hi;
  else if (x < lo)
    x = lo;
}

inline double MapRange(double v, double inLo, double inHi, double outLo, double outHi) {
  if (inHi == inLo) return outLo;
  return outLo + (outHi - outLo) * (v - inLo) / (inHi - inLo);
}

// True when the upper eight of the eleven exponent bits are zero: zero, the
// denormals and every magnitude below 2^-1015.
inline bool IsDenormalRange(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & 0x7F80000000000000ULL) == 0;
}

inline void KillDenormal(double& x) {
  if (IsDenormalRange(x)) x = 0.0;
}

inline double Flushed(double x) { return IsDenormalRange(x) ? 0.0 : x; }

template <class... T>
inline void KillDenormals(T&... values) {
  (KillDenormal(values), ...);
}

// Runs a direct-form-I biquad over n values in place, keeping its state in
// locals so the loop stays in registers. Two outputs per step: the second is
// expanded over the two outputs before the pair, so the feedback chain costs
// one multiply-add per pair instead of one per value (the same recurrence,
// rounded differently by a few ulps).
inline void BiquadRun(double* values, int32_t n, double c0, double c1, double c2, double d1, double d2,
                      double& x1, double& x2, double& y1, double& y2) {
  const double e1 = d1 * d1 - d2, e2 = d1 * d2;
  double lx1 = x1, lx2 = x2, ly1 = y1, ly2 = y2;
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const double xa = values[i], xb = values[i + 1];
    const double fa = c0 * xa + c1 * lx1 + c2 * lx2;
    const double fb = c0 * xb + c1 * xa + c2 * lx1;
    const double ya = (fa - d2 * ly2) - d1 * ly1;
    const double yb = ((fb - d1 * fa) + e2 * ly2) + e1 * ly1;
    values[i] = ya;
    values[i + 1] = yb;
    lx2 = xa;
    lx1 = xb;
    ly2 = ya;
    ly1 = yb;
  }
  if (i < n) {
    const double x = values[i];
    const double y = (c0 * x + c1 * lx1 + c2 * lx2 - d2 * ly2) - d1 * ly1;
    lx2 = lx1;
    lx1 = x;
    ly2 = ly1;
    ly1 = y;
    values[i] = y;
  }
  x1 = lx1;
  x2 = lx2;
  y1 = ly1;
  y2 = ly2;
}

}  // namespace FilterDetail
