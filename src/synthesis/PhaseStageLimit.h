#pragma once
// The depth limit of the three sine stages that bend an oscillator's phase
// before it reads its wave: w := w x sin(2 pi w) x k, three times (or the
// stage's absolute value). Each stage multiplies the phase by a sine of the
// phase itself, so a depth of 2 already lets the bent phase run over a
// thousand times faster than the plain one at its steepest point: the wave
// it reads sounds partials far past the band the rate carries, and they fold
// back as tones between the harmonics. The limit scales the three depths of
// a chain by one factor, so their proportions stay, just enough that a bound
// on the bent phase's slope keeps its fastest partial within a share of the
// rate; a chain within the limit is untouched.
//
// The bound: a stage of depth k whose input stays within M (in cycles) and
// moves by at most S a cycle moves by at most |k| (1 + 2 pi M) S, and its
// output stays within |k| M. It holds for the absolute stages as well.
//
// Threads: any; no state, no allocation.

#include <cmath>

namespace stagelimit {

// The steepest slope of the three stages' output against their input, at
// most, for an input within range of 0 (cycles).
inline double SlopeBound(const double* k, double range) {
  constexpr double kTurn = 6.283185307179586;
  double slope = 1.0, m = std::fabs(range);
  for (int j = 0; j < 3; ++j) {
    const double d = std::fabs(k[j]);
    slope *= d * (1.0 + kTurn * m);
    m *= d;
  }
  return slope;
}

// The fastest partial kept, as a share of the rate, by the bound. The bound
// lies well above the slope the stages reach (ten times and more at depths
// near 2), so a quarter of the rate still keeps much of the bend, while what
// folds back stays more than 50 dB down at the cards' defaults up to C6.
constexpr double kTopShare = 0.25;

// The factor (0..1] on the three depths that holds the bound's fastest
// partial at or below kTopShare of the rate; range is how far the input phase
// reaches from 0 and step its change a sample (cycles). 1 when the depths are
// within the limit already.
inline double DepthScale(const double* k, double range, double step) {
  step = std::fabs(step);
  if (!(step > 0.0) || !std::isfinite(range)) return 1.0;
  const double top = kTopShare / step;
  if (SlopeBound(k, range) <= top) return 1.0;
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 24; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double held[3] = {mid * k[0], mid * k[1], mid * k[2]};
    if (SlopeBound(held, range) <= top) lo = mid;
    else hi = mid;
  }
  return lo;
}

}  // namespace stagelimit
