#pragma once
// Measurements the engine tests share: pitch by autocorrelation and the
// amplitude of one frequency under a Blackman-Harris window.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace synthtest {

// Fundamental in Hz: the first autocorrelation peak between rate/hi and
// rate/lo that reaches 90 % of the strongest (so a multiple of the period
// never wins), refined by a parabola through its neighbours.
inline double PitchByAutocorrelation(const std::vector<double>& x, double rate, double lo, double hi) {
  const size_t minLag = static_cast<size_t>(rate / hi), maxLag = static_cast<size_t>(rate / lo) + 1;
  const size_t n = x.size() - maxLag - 1;
  auto r = [&](size_t lag) {
    double s = 0.0;
    for (size_t i = 0; i < n; ++i) s += x[i] * x[i + lag];
    return s;
  };
  std::vector<double> values(maxLag + 2, 0.0);
  double top = -1e300;
  for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) values[lag] = r(lag);
  for (size_t lag = minLag; lag <= maxLag; ++lag) top = std::max(top, values[lag]);
  size_t best = minLag;
  for (size_t lag = minLag; lag <= maxLag; ++lag)
    if (values[lag] >= 0.9 * top && values[lag] >= values[lag - 1] && values[lag] >= values[lag + 1]) {
      best = lag;
      break;
    }
  const double a = values[best - 1], b = values[best], c = values[best + 1];
  const double d = a - 2 * b + c;
  const double shift = d != 0.0 ? 0.5 * (a - c) / d : 0.0;
  return rate / (static_cast<double>(best) + shift);
}

// Peak amplitude of the component at hz (4-term Blackman-Harris window).
inline double AmplitudeAt(const std::vector<double>& x, double rate, double hz) {
  const size_t n = x.size();
  double re = 0.0, im = 0.0, wsum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    const double ph = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += w * x[i] * std::cos(ph);
    im -= w * x[i] * std::sin(ph);
    wsum += w;
  }
  return 2.0 * std::hypot(re, im) / wsum;
}

inline double Rms(const std::vector<double>& x, size_t from, size_t to) {
  double s = 0.0;
  for (size_t i = from; i < to; ++i) s += x[i] * x[i];
  return std::sqrt(s / static_cast<double>(to - from));
}

inline bool AllFinite(const std::vector<double>& x) {
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace synthtest
