// The wave readers: one template over (role, wave kind, FM function,
// regeneration, sync, detune count) and the table of its 37 members.
#include <algorithm>
#include <cmath>

#include "synthesis/DSPMultiSynthOsc.h"

namespace {

// x folded into [0, n); a non-finite x reads at 0.
inline double Fold(double x, double n) {
  if (x >= 0 && x < n) return x;
  if (!std::isfinite(x)) return 0;
  const double r = x - std::floor(x / n) * n;
  return r >= 0 && r < n ? r : 0;
}

inline double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

inline double Read(const double* w, int32_t n, double x) {
  int32_t i = static_cast<int32_t>(x);
  if (i < 0 || i >= n) i = 0;
  const int32_t j = i + 1 < n ? i + 1 : 0;
  return w[i] + (x - i) * (w[j] - w[i]);
}

enum TRole { kMain, kDetune, kReverse };

// Fm: -1 none, 0..3 the FM function. Regen: counts wraps toward regeneration.
template <int Role, bool Is256, int Fm, bool Regen, bool Sync, int Detunes>
void Reader(TDSPPAMOsc& o, double* out, double& position, double increment) {
  const int32_t N = o.SliceLength();
  int32_t n = o.ReaderLength;
  const double* W = o.ReaderWave;
  if (n < 1 || !W) {
    if constexpr (Role == kMain) std::fill_n(out, N, 0.0);
    return;
  }
  const double* F = Fm >= 0 ? o.FMIn.get() : nullptr;
  const double* S = Sync ? o.SyncIn.get() : nullptr;
  double step = n * increment;
  double off = o.StartOffset;
  double x = Fold(position + off, n);
  const bool countWraps = Regen && (!Sync || o.PeriodicRegen);

  // Regeneration at a wrap; false when the wave is gone.
  auto wrapped = [&]() -> bool {
    if (!countWraps) return true;
    if (++o.SliceCounter < o.Settings->PAMUpdateFreq) return true;
    o.SliceCounter = 0;
    o.RegenerateWave();
    n = o.ReaderLength;
    W = o.ReaderWave;
    off = o.StartOffset;
    step = n * increment;
    if (n < 1 || !W) return false;
    x = Fold(x, n);
    return true;
  };

  // Fast path: no wrap can happen in this slice.
  if constexpr (Fm < 0 && !Sync) {
    if constexpr (Role == kReverse) {
      if (x < n - 1 && x - N * step > 1) {
        for (int32_t k = 0; k < N; ++k) {
          x -= step;
          const int32_t i = static_cast<int32_t>(x);
          out[k] += W[i] + (x - i) * (W[i + 1] - W[i]);
        }
        position = x - off;
        if (position < 0) position += n;
        return;
      }
    } else {
      const bool fast = Is256 ? n == 256 && x + N * step < 254 : n - 1 > x + N * step;
      if (fast) {
        for (int32_t k = 0; k < N; ++k) {
          x += step;
          const int32_t i = static_cast<int32_t>(x);
          const double v = W[i] + (x - i) * (W[i + 1] - W[i]);
          if constexpr (Role == kMain) out[k] = v;
          else out[k] += v;
        }
        position = x - off;
        if (position < 0) position += n;
        return;
      }
    }
  }

  double xd[2] = {0, 0};
  if constexpr (Sync && Detunes > 0)
    for (int d = 0; d < Detunes; ++d) xd[d] = Fold(o.DetunePos[d] + off, n);

  for (int32_t k = 0; k < N; ++k) {
    double fm = 0;
    if constexpr (Fm >= 0) fm = F ? Finite(F[k]) : 0.0;
    bool reset = false;
    if constexpr (Sync) {
      const double sv = S ? Finite(S[k]) : 0.0;
      const double T = o.Settings->SyncThreshold;
      reset = sv > T && o.PrevSync <= T;
      o.PrevSync = sv;
    }
    if (reset) {
      x = off < n ? off : 0;
      for (int d = 0; d < Detunes; ++d) xd[d] = x;
    } else {
      if constexpr (Role == kReverse) {
        x -= step;
        if (x < 0) x += n;
        if (!(x >= 0 && x < n)) x = Fold(x, n);
      } else if constexpr (Fm == 2 || Fm == 3) {
        const double m = Fm == 2 ? std::abs(fm) + 1 : fm + 1;
        x += step * m;
        if (x >= n) {
          x = Fold(x, n);
          if (!wrapped()) {
            std::fill(out + k, out + N, 0.0);
            break;
          }
        } else if (x < 0) {
          x = Fold(x, n);
        }
      } else {
        x += step;
        if (x >= n) {
          x -= n;
          if (!(x < n)) x = Fold(x, n);
          if (!wrapped()) {
            if constexpr (Role == kMain) std::fill(out + k, out + N, 0.0);
            break;
          }
        }
      }
      if constexpr (Sync)
        for (int d = 0; d < Detunes; ++d) {
          xd[d] += n * o.DetuneInc[d];
          if (xd[d] >= n) xd[d] = Fold(xd[d] - n, n);
        }
    }
    double r = x;
    if constexpr (Fm == 0) r = Fold(x + std::abs(fm), n);
    if constexpr (Fm == 1) r = Fold(x + fm, n);
    double v = Read(W, n, r);
    if constexpr (Sync)
      for (int d = 0; d < Detunes; ++d) {
        double rd = xd[d];
        if constexpr (Fm == 0) rd = Fold(rd + std::abs(fm), n);
        if constexpr (Fm == 1) rd = Fold(rd + fm, n);
        v += Read(W, n, rd);
      }
    if constexpr (Role == kMain) out[k] = v;
    else out[k] += v;
  }
  position = x - off;
  if (position < 0) position += n;
  if constexpr (Sync)
    for (int d = 0; d < Detunes; ++d) {
      o.DetunePos[d] = xd[d] - off;
      if (o.DetunePos[d] < 0) o.DetunePos[d] += n;
    }
}

}  // namespace

// Member, main, 256, FM function, regenerates, sync, detune voices inside, reverse.
const std::array<TPAMReaderInfo, 37> kPAMReaderInfo = {{
    {1, true, false, -1, false, false, 0, false},   {2, true, false, -1, true, false, 0, false},
    {3, true, true, -1, false, false, 0, false},    {4, true, true, -1, true, false, 0, false},
    {5, false, false, -1, false, false, -1, false}, {6, false, false, -1, false, false, -1, true},
    {7, false, true, -1, false, false, -1, false},  {8, false, true, -1, false, false, -1, true},
    {9, true, false, 0, false, false, 0, false},    {10, true, false, 1, false, false, 0, false},
    {11, true, false, 2, false, false, 0, false},   {12, true, false, 3, false, false, 0, false},
    {13, true, false, 0, true, false, 0, false},    {14, true, false, 1, true, false, 0, false},
    {15, true, true, 0, true, false, 0, false},     {16, true, true, 1, true, false, 0, false},
    {17, true, false, 2, true, false, 0, false},    {18, true, false, 3, true, false, 0, false},
    {19, false, false, 0, false, false, -1, false}, {20, false, false, 1, false, false, -1, false},
    {21, false, false, 2, false, false, -1, false}, {22, false, false, 3, false, false, -1, false},
    {23, true, false, -1, true, true, 0, false},    {24, true, false, -1, true, true, 1, false},
    {25, true, false, -1, true, true, 2, false},    {26, true, false, 0, true, true, 0, false},
    {27, true, false, 1, true, true, 0, false},     {28, true, false, 2, true, true, 0, false},
    {29, true, false, 3, true, true, 0, false},     {30, true, false, 0, true, true, 1, false},
    {31, true, false, 1, true, true, 1, false},     {32, true, false, 2, true, true, 1, false},
    {33, true, false, 3, true, true, 1, false},     {34, true, false, 0, true, true, 2, false},
    {35, true, false, 1, true, true, 2, false},     {36, true, false, 2, true, true, 2, false},
    {37, true, false, 3, true, true, 2, false},
}};

const std::array<TPAMReader, 37> kPAMReaders = {
    &Reader<kMain, false, -1, false, false, 0>,  &Reader<kMain, false, -1, true, false, 0>,
    &Reader<kMain, true, -1, false, false, 0>,   &Reader<kMain, true, -1, true, false, 0>,
    &Reader<kDetune, false, -1, false, false, 0>, &Reader<kReverse, false, -1, false, false, 0>,
    &Reader<kDetune, true, -1, false, false, 0>, &Reader<kReverse, true, -1, false, false, 0>,
    &Reader<kMain, false, 0, false, false, 0>,   &Reader<kMain, false, 1, false, false, 0>,
    &Reader<kMain, false, 2, false, false, 0>,   &Reader<kMain, false, 3, false, false, 0>,
    &Reader<kMain, false, 0, true, false, 0>,    &Reader<kMain, false, 1, true, false, 0>,
    &Reader<kMain, true, 0, true, false, 0>,     &Reader<kMain, true, 1, true, false, 0>,
    &Reader<kMain, false, 2, true, false, 0>,    &Reader<kMain, false, 3, true, false, 0>,
    &Reader<kDetune, false, 0, false, false, 0>, &Reader<kDetune, false, 1, false, false, 0>,
    &Reader<kDetune, false, 2, false, false, 0>, &Reader<kDetune, false, 3, false, false, 0>,
    &Reader<kMain, false, -1, true, true, 0>,    &Reader<kMain, false, -1, true, true, 1>,
    &Reader<kMain, false, -1, true, true, 2>,    &Reader<kMain, false, 0, true, true, 0>,
    &Reader<kMain, false, 1, true, true, 0>,     &Reader<kMain, false, 2, true, true, 0>,
    &Reader<kMain, false, 3, true, true, 0>,     &Reader<kMain, false, 0, true, true, 1>,
    &Reader<kMain, false, 1, true, true, 1>,     &Reader<kMain, false, 2, true, true, 1>,
    &Reader<kMain, false, 3, true, true, 1>,     &Reader<kMain, false, 0, true, true, 2>,
    &Reader<kMain, false, 1, true, true, 2>,     &Reader<kMain, false, 2, true, true, 2>,
    &Reader<kMain, false, 3, true, true, 2>,
};

TPAMReaderChoice ChoosePAMReaders(bool fm, bool sync, int32_t fmFunction, int32_t detuneCount, bool reverse1,
                                  bool reverse2, bool wave256, bool periodic) {
  TPAMReaderChoice c;
  const int32_t f = fmFunction >= 0 && fmFunction <= 3 ? fmFunction : 0;
  const int32_t d = std::clamp(detuneCount, 0, 2);
  if (sync) {
    c.Main = fm ? 26 + 4 * d + f : 23 + d;
    return c;
  }
  if (fm) {
    static constexpr int32_t regen256[4] = {15, 16, 17, 18}, regenAny[4] = {13, 14, 17, 18};
    c.Main = periodic ? (wave256 ? regen256[f] : regenAny[f]) : 9 + f;
    c.Detune1 = c.Detune2 = 19 + f;
    return c;
  }
  c.Main = periodic ? (wave256 ? 4 : 2) : (wave256 ? 3 : 1);
  c.Detune1 = reverse1 ? (wave256 ? 8 : 6) : (wave256 ? 7 : 5);
  c.Detune2 = reverse2 ? (wave256 ? 8 : 6) : (wave256 ? 7 : 5);
  return c;
}
