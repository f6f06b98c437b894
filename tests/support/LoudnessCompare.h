#pragma once
// Per-second loudness of a render and how closely two of them follow each other.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// RMS per second in dB (floor -120).
inline std::vector<double> LoudnessPerSecond(const std::vector<double>& x, int rate) {
  std::vector<double> db;
  for (size_t s = 0; s + static_cast<size_t>(rate) <= x.size(); s += static_cast<size_t>(rate)) {
    double e = 0;
    for (size_t i = s; i < s + static_cast<size_t>(rate); ++i) e += x[i] * x[i];
    db.push_back(10 * std::log10(e / rate + 1e-12));
  }
  return db;
}

// Pearson correlation over the common length (0 when either side is flat or shorter than 2).
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0.0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}
