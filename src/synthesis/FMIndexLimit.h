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
// Threads: any; no allocation. TSpeakingHold keeps one voice's last answer.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/FastSine.h"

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

// Near the top of the range a chain held to its slope alone can still fold:
// a nested chain's sidebands fall off slowly past its steepest slope. And the
// hold walks the chain's index down with the key, through the place where a
// 1:1 chain's fundamental and odd harmonics all but vanish, so the note is
// heard an octave up. What follows looks at the held chain's own spectrum
// (sines, one period) and holds it lower until both are right.
namespace detail {

constexpr int32_t kPoints = 256;

inline double ChainPhase(int32_t route, double p, double m1, double m2, double m3) {
  const auto w = [](double x) { return dsp::SinCycles(x); };
  switch (route) {
    case 0: return p + m1 * w(p + m2 * w(p + m3 * w(p)));
    case 1: return p + m1 * w(p + m2 * w(p) + m3 * w(p));
    case 2: return p + m1 * w(p) + m2 * w(p) + m3 * w(p);
    case 3: return p + m2 * w(p + m3 * w(p)) + m1 * w(p);
    default: return p;
  }
}

}  // namespace detail

// The share of a held chain's energy its odd harmonics must keep: below it the
// half period repeats and the ear takes the octave.
constexpr double kOddShare = 0.15;
// The share of its energy allowed past half the rate, where it folds back.
constexpr double kFoldShare = 1e-6;
// Chains whose top sideband (kTopShare of the rate) lies this many harmonics
// up or more fold too little to look at.
constexpr double kLookBelow = 20.0;

// True when the chain (as sines; step the carrier's phase step in cycles per
// sample) keeps kOddShare in its odd harmonics and folds no more than kFoldShare.
inline bool ChainSpeaks(int32_t route, double m1, double m2, double m3, double step) {
  constexpr int32_t n = detail::kPoints;
  double x[n];
  double total = 0.0, odd = 0.0;
  for (int32_t i = 0; i < n; ++i) x[i] = dsp::SinCycles(detail::ChainPhase(route, i / double(n), m1, m2, m3));
  for (int32_t i = 0; i < n / 2; ++i) {
    const double d = 0.5 * (x[i] - x[i + n / 2]);
    odd += 2.0 * d * d;
    total += x[i] * x[i] + x[i + n / 2] * x[i + n / 2];
  }
  if (!(total > 0.0)) return true;
  if (odd < kOddShare * total) return false;
  // The harmonics up to half the rate; the rest of the energy folds.
  const int32_t top = std::min<int32_t>(n / 2 - 1, static_cast<int32_t>(0.5 / std::fabs(step)));
  double below = 0.0;
  for (int32_t h = 0; h <= top; ++h) {
    const double c = dsp::SinCycles(h / double(n) + 0.25), s = dsp::SinCycles(h / double(n));
    double re = 0.0, im = 0.0, wr = 1.0, wi = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      re += x[i] * wr;
      im -= x[i] * wi;
      const double t = wr * c - wi * s;
      wi = wr * s + wi * c;
      wr = t;
    }
    below += (h == 0 ? 1.0 : 2.0) * (re * re + im * im) / n;
  }
  return total - below <= kFoldShare * total;
}

// The factor on the three depths once DepthScale's (scale) is on them: scale
// when it is 1 or the chain reaches far enough up, else scale stepped down
// until ChainSpeaks (at most to a fifth).
inline double SpeakingScale(int32_t route, double m1, double m2, double m3, double step, double scale) {
  step = std::fabs(step);
  if (!(scale < 1.0) || !(scale > 0.0) || !(step > 0.0) || kTopShare / step >= kLookBelow) return scale;
  for (double r = 1.0; r > 0.2; r *= 0.98)
    if (ChainSpeaks(route, r * scale * m1, r * scale * m2, r * scale * m3, step)) return r * scale;
  return 0.2 * scale;
}

// SpeakingScale for one voice, kept while its held chain stays the same (to a
// thousandth): a held note asks once.
class TSpeakingHold {
 public:
  double Scale(int32_t route, double m1, double m2, double m3, double step, double scale) {
    if (!(scale < 1.0) || !(scale > 0.0) || kTopShare / std::fabs(step) >= kLookBelow) return scale;
    const double h[3] = {scale * m1, scale * m2, scale * m3};
    bool same = route == Route_ && step == Step_;
    for (int32_t k = 0; k < 3 && same; ++k) same = std::fabs(h[k] - Held_[k]) <= 1e-3 * std::fabs(Held_[k]);
    if (!same) {
      Route_ = route;
      Step_ = step;
      for (int32_t k = 0; k < 3; ++k) Held_[k] = h[k];
      Ratio_ = SpeakingScale(route, m1, m2, m3, step, scale) / scale;
    }
    return Ratio_ * scale;
  }

 private:
  int32_t Route_ = -1;
  double Step_ = 0.0, Ratio_ = 1.0;
  double Held_[3] = {0.0, 0.0, 0.0};
};

}  // namespace fmlimit
