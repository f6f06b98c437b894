#pragma once
// Helpers of the oscillator tests: a rate context, rendering an oscillator by
// each render path, and measuring the pitch of what came out.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/oscillators/DSPOscillator.h"
#include "engine/DSPBase.h"

namespace osctest {

// One block = one millisecond, as the engine runs.
struct TRate {
  explicit TRate(int rate) { UpdateRateContext(Context, rate, rate / 1000); }
  TDSPRateContext Context;
  int Rate() const { return Context.SampleRate; }
};

enum class TPath { Sample, Slice, Block };
inline const char* PathName(TPath p) {
  return p == TPath::Sample ? "sample" : (p == TPath::Slice ? "slice" : "block");
}

// A wrapper ready to play wave `wave` at `note` on `path` (block: buffers in use).
inline void Prepare(TDSPOscillator& osc, TRate& rate, int wave, double note, TPath path) {
  if (path == TPath::Block) osc.SetUseBuffers(true);
  osc.SetRateContext(&rate.Context);
  osc.SetWave(wave);
  osc.SetPitchAll(note);
  osc.SetAmplitudeAll(1.0);
  osc.ResetPhase();
}

inline std::vector<double> Render(TDSPOscillator& osc, TRate& rate, TPath path, int count) {
  std::vector<double> out;
  out.reserve(static_cast<size_t>(count) + 4096);
  const int s = rate.Context.SamplesPerMs;
  std::vector<double> slice(static_cast<size_t>(s) + 64);
  while (static_cast<int>(out.size()) < count) {
    switch (path) {
      case TPath::Sample:
        osc.ProcessSample();
        out.push_back(osc.Output);
        break;
      case TPath::Slice:
        osc.ProcessBuffer(slice.data());
        out.insert(out.end(), slice.begin(), slice.begin() + s);
        break;
      case TPath::Block:
        osc.ProcessBlock();
        out.insert(out.end(), osc.OutputBuffer, osc.OutputBuffer + rate.Context.BlockSize);
        break;
    }
  }
  out.resize(static_cast<size_t>(count));
  return out;
}

// Frequency from rising zero crossings when the signal crosses upward exactly
// once per cycle (all intervals alike); 0 otherwise.
inline double ZeroCrossingHz(const std::vector<double>& x, double rate) {
  std::vector<double> t;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0.0 && x[i] >= 0.0) t.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  if (t.size() < 12) return 0.0;
  std::vector<double> d;
  for (size_t i = 1; i < t.size(); ++i) d.push_back(t[i] - t[i - 1]);
  std::vector<double> sorted = d;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double med = sorted[sorted.size() / 2];
  for (double v : d)
    if (std::fabs(v - med) > 0.03 * med + 1.5) return 0.0;
  return (static_cast<double>(t.size()) - 1.0) * rate / (t.back() - t.front());
}

// Squared difference of x against itself shifted by `lag`, over `width` samples.
inline double Difference(const std::vector<double>& x, int lag, int width) {
  double s = 0.0;
  for (int i = 0; i < width; ++i) {
    const double d = x[static_cast<size_t>(i)] - x[static_cast<size_t>(i + lag)];
    s += d * d;
  }
  return s;
}

// Frequency from the autocorrelation (difference function): the first clear
// dip gives the period, a dip many periods away refines it.
inline double AutocorrelationHz(const std::vector<double>& x, double rate, double lowHz = 60.0,
                                double highHz = 6000.0) {
  const int n = static_cast<int>(x.size());
  const int width = n / 2;
  const int minLag = std::max(2, static_cast<int>(rate / highHz));
  const int maxLag = std::min(n / 4, static_cast<int>(rate / lowHz));
  std::vector<double> d(static_cast<size_t>(maxLag) + 2, 0.0);
  double running = 0.0;
  std::vector<double> norm(d.size(), 1.0);
  for (int lag = 1; lag <= maxLag + 1; ++lag) {
    d[static_cast<size_t>(lag)] = Difference(x, lag, width);
    running += d[static_cast<size_t>(lag)];
    norm[static_cast<size_t>(lag)] = running > 0 ? d[static_cast<size_t>(lag)] * lag / running : 1.0;
  }
  int best = -1;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    if (norm[static_cast<size_t>(lag)] < 0.15) {
      while (lag + 1 <= maxLag && norm[static_cast<size_t>(lag + 1)] < norm[static_cast<size_t>(lag)]) ++lag;
      best = lag;
      break;
    }
  }
  if (best < 0) {
    best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
      if (norm[static_cast<size_t>(lag)] < norm[static_cast<size_t>(best)]) best = lag;
  }
  // Refine over many periods.
  const int m = std::max(1, (n - width - 4) / best - 1);
  const int centre = static_cast<int>(std::lround(m * static_cast<double>(best)));
  int bl = centre;
  double bv = Difference(x, centre, width);
  for (int lag = centre - m - 2; lag <= centre + m + 2; ++lag) {
    if (lag < 1 || lag + width + 1 >= n) continue;
    const double v = Difference(x, lag, width);
    if (v < bv) {
      bv = v;
      bl = lag;
    }
  }
  double shift = 0.0;
  if (bl - 1 >= 1 && bl + 1 + width < n) {
    const double a = Difference(x, bl - 1, width), c = Difference(x, bl + 1, width);
    const double den = a - 2.0 * bv + c;
    if (den > 0) shift = 0.5 * (a - c) / den;
  }
  // The multiple nearest the refined lag.
  const double lag = bl + shift;
  const double k = std::max(1.0, std::round(lag / best));
  return rate * k / lag;
}

inline double MeasureHz(std::vector<double> x, double rate) {
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  for (double& v : x) v -= mean;
  const double z = ZeroCrossingHz(x, rate);
  return z > 0.0 ? z : AutocorrelationHz(x, rate);
}

}  // namespace osctest
