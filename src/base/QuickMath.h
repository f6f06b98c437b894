#pragma once
// tan for values recomputed every block (a filter's design under a moving
// cutoff): within two units in the last place of the library's, at half its
// cost, without its switch of the rounding mode on every call. Outside the
// range it serves it is the library's.

#include <cmath>

// tan x for 0 <= x < pi/2: the sine and cosine of x, or of pi/2 - x above
// pi/4, by their series, and one division.
inline double QuickTan(double x) {
  constexpr double kHalfPiHi = 1.5707963267948966, kHalfPiLo = 6.123233995736766e-17;
  if (!(x >= 0.0 && x < kHalfPiHi)) return std::tan(x);  // NaN too
  constexpr double kQuarterPi = 0.7853981633974483;
  const bool upper = x > kQuarterPi;
  const double y = upper ? (kHalfPiHi - x) + kHalfPiLo : x;  // the difference is exact
  const double z = y * y;
  // Both series end below 1e-16 of their value at pi/4.
  double s = -1.0 / 1307674368000.0;
  s = s * z + 1.0 / 6227020800.0;
  s = s * z - 1.0 / 39916800.0;
  s = s * z + 1.0 / 362880.0;
  s = s * z - 1.0 / 5040.0;
  s = s * z + 1.0 / 120.0;
  s = s * z - 1.0 / 6.0;
  s = s * z * y + y;
  double c = 1.0 / 20922789888000.0;
  c = c * z - 1.0 / 87178291200.0;
  c = c * z + 1.0 / 479001600.0;
  c = c * z - 1.0 / 3628800.0;
  c = c * z + 1.0 / 40320.0;
  c = c * z - 1.0 / 720.0;
  c = c * z + 1.0 / 24.0;
  c = c * z - 0.5;
  c = c * z + 1.0;
  return upper ? c / s : s / c;
}
