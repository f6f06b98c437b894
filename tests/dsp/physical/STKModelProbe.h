#pragma once
// Test helpers for the physical models: a rate context, rendering, level and
// pitch estimates.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/DSPBase.h"

namespace stkprobe {

struct TRate {
  explicit TRate(int32_t rate) { UpdateRateContext(Context, rate, 44); }
  TDSPRateContext Context;
};

template <typename M>
std::vector<double> Render(M& model, int n) {
  std::vector<double> out(static_cast<size_t>(n));
  for (double& x : out) {
    model.ProcessSample();
    x = model.Output;
  }
  return out;
}

inline bool AllFinite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

inline double Rms(const std::vector<double>& v, size_t from = 0) {
  double s = 0.0;
  for (size_t i = from; i < v.size(); ++i) s += v[i] * v[i];
  return v.size() > from ? std::sqrt(s / static_cast<double>(v.size() - from)) : 0.0;
}

inline double Peak(const std::vector<double>& v) {
  double p = 0.0;
  for (double x : v) p = std::max(p, std::fabs(x));
  return p;
}

// Fundamental in Hz of the last `window` samples by normalised autocorrelation
// of the window less its mean: the first peak that reaches 0.85 of the best
// one, refined by a parabola. Searches 40 Hz .. 3 kHz; 0 when nothing is periodic.
inline double PitchOf(const std::vector<double>& signal, int32_t rate, size_t window) {
  // Without its mean, so a slow offset does not pass for a period.
  std::vector<double> v(signal.end() - static_cast<std::ptrdiff_t>(window), signal.end());
  double mean = 0.0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(window);
  for (double& x : v) x -= mean;
  const size_t start = 0;
  const int minLag = rate / 3000, maxLag = rate / 40;
  const size_t span = window - static_cast<size_t>(maxLag) - 1;
  std::vector<double> r(static_cast<size_t>(maxLag) + 2, 0.0);
  double e0 = 0.0;
  for (size_t i = 0; i < span; ++i) e0 += v[start + i] * v[start + i];
  if (e0 <= 0.0) return 0.0;
  double best = 0.0;
  for (int lag = minLag; lag <= maxLag + 1; ++lag) {
    double s = 0.0, e1 = 0.0;
    for (size_t i = 0; i < span; ++i) {
      s += v[start + i] * v[start + i + static_cast<size_t>(lag)];
      e1 += v[start + i + static_cast<size_t>(lag)] * v[start + i + static_cast<size_t>(lag)];
    }
    r[static_cast<size_t>(lag)] = e1 > 0.0 ? s / std::sqrt(e0 * e1) : 0.0;
    best = std::max(best, r[static_cast<size_t>(lag)]);
  }
  if (best < 0.5) return 0.0;
  for (int lag = minLag + 1; lag <= maxLag; ++lag) {
    const double a = r[static_cast<size_t>(lag) - 1], b = r[static_cast<size_t>(lag)], c = r[static_cast<size_t>(lag) + 1];
    if (b >= 0.85 * best && b >= a && b >= c) {
      const double den = a - 2.0 * b + c;
      const double shift = den != 0.0 ? 0.5 * (a - c) / den : 0.0;
      return rate / (lag + shift);
    }
  }
  return 0.0;
}

}  // namespace stkprobe
