// What a test hears at the silent device: its next milliseconds of sound,
// their level and their pitch.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "MainWindowTestSupport.h"

namespace mainwindowtest {

struct TDeviceSound {
  std::vector<double> Left;  // the left channel
  double Sum = 0;            // of both channels' squares
  size_t Values = 0;
  double Db() const { return Values ? 20 * std::log10(std::sqrt(Sum / double(Values)) + 1e-12) : -200; }
};

inline TDeviceSound ListenToDevice(int ms) {
  TDeviceSound out;
  TEnginePump pump;
  pump.Run(ms, [&](const float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out.Sum += double(v[i]) * v[i];
    for (int32_t i = 0; i + 1 < n; i += 2) out.Left.push_back(v[i]);
    out.Values += static_cast<size_t>(n);
  });
  return out;
}

// The fundamental by autocorrelation over the last two thirds (past the
// attack): the shortest period (40..2000 Hz) whose normalised correlation
// comes within 5% of the best one; 0 when there is none.
inline double PitchOf(const std::vector<double>& all, double rate) {
  const std::vector<double> x(all.begin() + static_cast<std::ptrdiff_t>(all.size() / 3), all.end());
  const size_t minLag = static_cast<size_t>(rate / 2000), maxLag = static_cast<size_t>(rate / 40);
  if (x.size() < 3 * maxLag) return 0;
  const size_t n = x.size() - maxLag - 1;
  std::vector<double> r(maxLag + 2, 0.0);
  double best = 0;
  for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
      xy += x[i] * x[i + lag];
      xx += x[i] * x[i];
      yy += x[i + lag] * x[i + lag];
    }
    r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    best = std::max(best, r[lag]);
  }
  if (best <= 0) return 0;  // silence
  for (size_t lag = minLag + 1; lag <= maxLag; ++lag)
    if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double d = a - 2 * b + c;
      return rate / (static_cast<double>(lag) + (d != 0 ? 0.5 * (a - c) / d : 0.0));
    }
  return 0;
}

}  // namespace mainwindowtest
