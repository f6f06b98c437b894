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

// Frequency from the autocorrelation (difference function) of a signal
// expected near `nearHz`: the deepest dip within 20 % of that period, then
// the dip many periods away, interpolated. A pitch more than 20 % off lands
// on the edge of the search and fails any tolerance.
inline double AutocorrelationHz(const std::vector<double>& x, double rate, double nearHz, int periods = 0) {
  const int n = static_cast<int>(x.size());
  const int width = n / 2;
  const double expected = rate / nearHz;
  const int lo = std::max(2, static_cast<int>(expected * 0.8));
  const int hi = std::min(n - width - 2, static_cast<int>(expected * 1.25) + 1);
  int best = lo;
  double bestValue = Difference(x, lo, width);
  for (int lag = lo + 1; lag <= hi; ++lag) {
    const double v = Difference(x, lag, width);
    if (v < bestValue) {
      bestValue = v;
      best = lag;
    }
  }
  int m = periods > 0 ? periods : std::max(1, static_cast<int>((n - width - 4) / expected) - 1);
  if ((m + 1) * expected + width + 2 > n) m = std::max(1, static_cast<int>((n - width - 4) / expected) - 1);
  const int centre = static_cast<int>(std::lround(m * static_cast<double>(best)));
  const int reach = m / 2 + 2;
  int bl = centre;
  double bv = Difference(x, centre, width);
  for (int lag = centre - reach; lag <= centre + reach; ++lag) {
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
  return rate * m / (bl + shift);
}

inline double MeasureHz(std::vector<double> x, double rate, double nearHz, int periods = 0) {
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  for (double& v : x) v -= mean;
  return AutocorrelationHz(x, rate, nearHz, periods);
}

}  // namespace osctest
