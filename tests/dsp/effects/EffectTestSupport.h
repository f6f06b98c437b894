#pragma once
// Helpers for the effect tests: a block or kernel on its own rate context,
// impulse responses through ProcessStereo, and window energies of a response.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RealTime.h"
#include "dsp/SignalTables.h"
#include "dsp/effects/StereoEffect.h"
#include "engine/DSPBase.h"

// A rate context with one millisecond per block.
struct TFxRate {
  explicit TFxRate(int rate) {
    InitSignalTables();
    UpdateRateContext(Context, rate, rate / 1000);
  }
  TDSPRateContext Context;
  int Rate() const { return Context.SampleRate; }
  int Slice() const { return Context.SamplesPerMs; }
};

// What an owner does before processing: context (shared), buffers, gains.
template <class T>
std::unique_ptr<T> MakeBlock(TFxRate& rate, bool interleave = false) {
  auto b = std::make_unique<T>();
  b->SetInterleaveBuffers(interleave);
  b->ShareRateContext();
  b->SetRateContext(&rate.Context);
  return b;
}

// Kernels convert times with the rate only once told (as their owners do).
template <class T>
std::unique_ptr<T> MakeKernel(TFxRate& rate, int32_t maxMs = 2048) {
  auto k = std::make_unique<T>();
  k->ShareRateContext();
  k->SetRateContext(&rate.Context);
  k->Recalculate();
  k->SetMaxLength(maxMs);
  return k;
}

struct TStereo {
  std::vector<double> Left, Right;
};

// Runs `slices` slices of the block; the first sample of the left (and right)
// input is `impulse`, everything else `fill(i)` (global frame index).
template <class Fill>
TStereo RunBlock(TDSPStereoEffect& b, int slices, double impulseLeft, double impulseRight, Fill fill) {
  const int f = b.Frames();
  TStereo out;
  out.Left.resize(static_cast<size_t>(f) * slices);
  out.Right.resize(out.Left.size());
  std::vector<double> l(static_cast<size_t>(b.BufferLength())), r(l.size());
  for (int s = 0; s < slices; ++s) {
    for (int i = 0; i < f; ++i) {
      const int64_t g = static_cast<int64_t>(s) * f + i;
      l[static_cast<size_t>(i)] = g == 0 ? impulseLeft : fill(g);
      r[static_cast<size_t>(i)] = g == 0 ? impulseRight : fill(g);
    }
    b.ProcessStereo(l.data(), r.data());
    for (int i = 0; i < f; ++i) {
      out.Left[static_cast<size_t>(s) * f + i] = l[static_cast<size_t>(i)];
      out.Right[static_cast<size_t>(s) * f + i] = r[static_cast<size_t>(i)];
    }
  }
  return out;
}

inline TStereo Impulse(TDSPStereoEffect& b, int slices, double left = 1.0, double right = 1.0) {
  return RunBlock(b, slices, left, right, [](int64_t) { return 0.0; });
}

inline bool AllFinite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

inline double Peak(const std::vector<double>& v, size_t from = 0, size_t to = SIZE_MAX) {
  double p = 0.0;
  for (size_t i = from; i < v.size() && i < to; ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

// Index of the first sample above `threshold` in magnitude at or after `from`, or -1.
inline int64_t FirstAbove(const std::vector<double>& v, double threshold, size_t from = 0) {
  for (size_t i = from; i < v.size(); ++i)
    if (std::fabs(v[i]) > threshold) return static_cast<int64_t>(i);
  return -1;
}

// Energy of consecutive windows of `window` samples.
inline std::vector<double> WindowEnergies(const std::vector<double>& v, size_t window) {
  std::vector<double> e;
  for (size_t start = 0; start + window <= v.size(); start += window) {
    double sum = 0.0;
    for (size_t i = start; i < start + window; ++i) sum += v[i] * v[i];
    e.push_back(sum);
  }
  return e;
}
