#pragma once
// Helpers for filter tests: a filter on its own rate context, and the gain of
// a filter at one frequency measured with a settled sine.

#include <cmath>
#include <memory>

#include "dsp/filters/DSPFilters1.h"
#include "engine/DSPBase.h"

// A rate context that a test's filters share (one block = one millisecond).
struct TTestRate {
  explicit TTestRate(int rate) { UpdateRateContext(Context, rate, rate / 1000); }
  TDSPRateContext Context;
  int Rate() const { return Context.SampleRate; }
};

// What an owner does before using a filter: rate, cleared state, coefficients.
inline void PrepareFilter(TDSPCustomFilter& f, TTestRate& rate) {
  f.ShareRateContext();
  f.SetRateContext(&rate.Context);
  f.ClearBuffers();
  f.Recalculate();
}

template <class T>
std::unique_ptr<T> MakeFilter(TTestRate& rate) {
  auto f = std::make_unique<T>();
  PrepareFilter(*f, rate);
  return f;
}

// Gain in dB of one sine through the filter, measured over the second half of
// half a second (the filter state is cleared first).
inline double SineGainDb(TDSPCustomFilter& f, int rate, double hz) {
  f.ClearBuffers();
  const long n = rate / 2;
  double in2 = 0.0, out2 = 0.0;
  for (long k = 0; k < n; ++k) {
    const double x = 0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(k) / rate);
    f.Input = x;
    f.ProcessSample();
    if (k >= n / 2) {
      in2 += x * x;
      out2 += f.Output * f.Output;
    }
  }
  return 10.0 * std::log10(out2 / in2 + 1e-30);
}
