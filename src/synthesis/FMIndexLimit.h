#pragma once
// The depth limit of the three-modulator chains that bend a carrier's phase
// (cycles) by modulators reading a wave at that phase. A carrier whose phase
// runs R times faster than its own step at the steepest point sounds
// sidebands up to R times its frequency; past the band the rate carries they
// fold back as tones off the harmonics. The limit scales the three depths by
// one factor, so their proportions (the timbre's shape) stay, just enough to
// hold R within a share of the rate.
//
// Routes, with modulator 1 the outermost and w the wave:
//   0  P + m1 w(P + m2 w(P + m3 w(P)))
//   1  P + m1 w(P + m2 w(P) + m3 w(P))
//   2  P + m1 w(P) + m2 w(P) + m3 w(P)
//   3  P + m2 w(P + m3 w(P)) + m1 w(P)
// Any other route leaves the phase alone.
//
// Threads: any; no state, no allocation.

#include <cmath>
#include <cstdint>

namespace fmlimit {

// The highest sideband a chain of sines reaches, in carrier frequencies, at
// most: its phase's steepest slope against the plain phase's (a sine wave of
// depth m has a slope of 2 pi m).
inline double SlopeBound(int32_t route, double m1, double m2, double m3) {
  constexpr double kTurn = 6.283185307179586;
  const double y1 = kTurn * std::fabs(m1), y2 = kTurn * std::fabs(m2), y3 = kTurn * std::fabs(m3);
  switch (route) {
    case 0: return 1.0 + y1 * (1.0 + y2 * (1.0 + y3));
    case 1: return 1.0 + y1 * (1.0 + y2 + y3);
    case 2: return 1.0 + y1 + y2 + y3;
    case 3: return 1.0 + y2 * (1.0 + y3) + y1;
    default: return 1.0;
  }
}

// The highest sideband kept, as a share of the rate: 0.3 of the rate is
// 13.2 kHz at 44.1 kHz, far enough below half the rate that what lies past
// it is some 50 dB down.
constexpr double kTopShare = 0.18;

// The factor (0..1] on the three depths that holds the chain's top sideband
// at or below kTopShare of the rate; step is the carrier's phase step in
// cycles per sample. 1 when the depths are within it already.
inline double DepthScale(int32_t route, double m1, double m2, double m3, double step) {
  step = std::fabs(step);
  if (!(step > 0.0)) return 1.0;
  const double top = kTopShare / step;
  if (SlopeBound(route, m1, m2, m3) <= top) return 1.0;
  if (top <= 1.0) return 0.0;  // the carrier alone reaches it
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 24; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (SlopeBound(route, mid * m1, mid * m2, mid * m3) <= top) lo = mid;
    else hi = mid;
  }
  return lo;
}

}  // namespace fmlimit
