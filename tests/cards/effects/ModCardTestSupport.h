#pragma once
// Echo lags of the modulation cards: single-sample impulses every `period`
// frames into a card run directly (4-ms blocks), the lag of each echo found
// as the centroid of |output| in a window after its impulse (a linearly
// interpolated tap splits an impulse over two neighbours, so the centroid is
// the fractional lag).
#include <cmath>
#include <vector>

#include "base/Streams.h"
#include "cards/support/EffectCardHarness.h"

struct TEchoLags {
  std::vector<double> Left, Right;
};

inline TEchoLags MeasureEchoLags(TFxRig& rig, int64_t period, int64_t frames, int64_t lo, int64_t hi) {
  rig.Src->Mode = TFxTestSource::TMode::Impulse;
  rig.Src->BurstFrames = 1;
  rig.Src->Level = 1.0;
  // The first impulse waits until echoes of what the lines held are past.
  rig.Src->ImpulseAt = rig.Src->Frame + hi + 7;
  std::vector<double> in, out;
  while (static_cast<int64_t>(in.size() / 2) < frames) {
    rig.Run(1, &in, &out);
    while (rig.Src->ImpulseAt < rig.Src->Frame) rig.Src->ImpulseAt += period;
  }
  TEchoLags lags;
  const int64_t n = static_cast<int64_t>(in.size() / 2);
  for (int64_t t = 0; t + hi < n; ++t) {
    if (std::fabs(in[2 * t]) < 0.1) continue;
    for (int ch = 0; ch < 2; ++ch) {
      double m = 0, w = 0;
      for (int64_t k = lo; k <= hi; ++k) {
        const double a = std::fabs(out[2 * (t + k) + ch]);
        m += a * static_cast<double>(k);
        w += a;
      }
      // NaN where no echo came (a read position that jumped past it), so
      // the two channels stay aligned impulse by impulse.
      (ch == 0 ? lags.Left : lags.Right).push_back(w > 1e-9 ? m / w : std::nan(""));
    }
  }
  return lags;
}

// Extremes and count of the echoes found (NaN skipped).
inline double MinOf(const std::vector<double>& v) {
  double m = 1e300;
  for (double x : v)
    if (x == x) m = std::min(m, x);
  return m;
}
inline double MaxOf(const std::vector<double>& v) {
  double m = -1e300;
  for (double x : v)
    if (x == x) m = std::max(m, x);
  return m;
}
inline size_t Found(const std::vector<double>& v) {
  size_t n = 0;
  for (double x : v) n += x == x;
  return n;
}

// A program saved from a card with `set` applied, its chunk version rewritten,
// loaded into a fresh card of the same unit (returned).
template <typename F>
std::unique_ptr<TFxRig> ReloadAsVersion(const char* unit, int16_t version, F set) {
  std::vector<uint8_t> bytes;
  {  // gone before the second rig: each rig's headless services are installed and put back in turn
    TFxRig a(EffectInfo(unit), 44100, 1);
    set(a);
    a.Fx->SetProgramName(a.Fx->GetCurrentProgram(), "Old");
    TMemoryStream saved;
    a.Fx->SaveProgram(saved, true);
    bytes = saved.Bytes();
  }
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PgCn");
  bytes[4] = static_cast<uint8_t>(version & 0xFF);
  bytes[5] = static_cast<uint8_t>(version >> 8);
  auto b = std::make_unique<TFxRig>(EffectInfo(unit), 44100, 1);
  TMemoryStream s(bytes);
  b->Fx->LoadProgram(s, true);
  return b;
}

// Both channels found the same echoes at the same lags.
inline bool SameLags(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k] || (a[k] != a[k] && b[k] != b[k]))) return false;
  return true;
}
