#pragma once
// Small numeric helpers shared by the filter units only.
//
// The filters take several constants in single precision on purpose: the
// coefficient tables and the stored sounds were tuned with them, so a filter
// must compute with exactly these values to sound the same.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/CpuFeatures.h"

#include "base/VectorKernels.h"

#if defined(ZARVO_X86_VECTORS)
#define ZARVO_FILTER_BLOCK_KERNEL 1
#endif

namespace FilterDetail {

constexpr double kPi32 = static_cast<double>(3.14159274f);
constexpr double kTwoPi32 = static_cast<double>(6.28318548f);
constexpr double kHalfPi32 = static_cast<double>(1.57079637f);
constexpr double kSqrt2_32 = static_cast<double>(1.41421354f);
constexpr double kInv22050_32 = static_cast<double>(4.53514731e-5f);

inline double F32(double x) { return static_cast<double>(static_cast<float>(x)); }

// Lower bound tested first; a NaN stays as it is.
inline void ClampDouble(double& x, double lo, double hi) {
  if (x < lo)
    x = lo;
  else if (x > hi)
    x = hi;
}

// Upper bound tested first.
inline void ClampDoubleHighFirst(double& x, double lo, double hi) {
  if (x > hi)
    x = hi;
  else if (x < lo)
    x = lo;
}

inline double MapRange(double v, double inLo, double inHi, double outLo, double outHi) {
  if (inHi == inLo) return outLo;
  return outLo + (outHi - outLo) * (v - inLo) / (inHi - inLo);
}

// True when the upper eight of the eleven exponent bits are zero: zero, the
// denormals and every magnitude below 2^-1015.
inline bool IsDenormalRange(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & 0x7F80000000000000ULL) == 0;
}

inline void KillDenormal(double& x) {
  if (IsDenormalRange(x)) x = 0.0;
}

inline double Flushed(double x) { return IsDenormalRange(x) ? 0.0 : x; }

template <class... T>
inline void KillDenormals(T&... values) {
  (KillDenormal(values), ...);
}

// A direct-form-I biquad over n values in place, its state in locals so the
// loop stays in registers. Two outputs per step: the second is expanded over
// the two outputs before the pair, so the feedback chain costs one
// multiply-add per pair instead of one per value (the same recurrence,
// rounded differently by a few ulps).
inline void BiquadRunPairs(double* values, int32_t n, double c0, double c1, double c2, double d1, double d2, double& x1,
                           double& x2, double& y1, double& y2) {
  const double e1 = d1 * d1 - d2, e2 = d1 * d2;
  double lx1 = x1, lx2 = x2, ly1 = y1, ly2 = y2;
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const double xa = values[i], xb = values[i + 1];
    const double fa = c0 * xa + c1 * lx1 + c2 * lx2;
    const double fb = c0 * xb + c1 * xa + c2 * lx1;
    const double ya = (fa - d2 * ly2) - d1 * ly1;
    const double yb = ((fb - d1 * fa) + e2 * ly2) + e1 * ly1;
    values[i] = ya;
    values[i + 1] = yb;
    lx2 = xa;
    lx1 = xb;
    ly2 = ya;
    ly1 = yb;
  }
  if (i < n) {
    const double x = values[i];
    const double y = (c0 * x + c1 * lx1 + c2 * lx2 - d2 * ly2) - d1 * ly1;
    lx2 = lx1;
    lx1 = x;
    ly2 = ly1;
    ly1 = y;
    values[i] = y;
  }
  x1 = lx1;
  x2 = lx2;
  y1 = ly1;
  y2 = ly2;
}

#if defined(ZARVO_FILTER_BLOCK_KERNEL)
// The same biquad eight outputs at a time (n >= 8). The feed-forward part
// runs first, in place from the top down so that every value still finds its
// two inputs before it. Then each output of a group of eight is the all-pole
// impulse response h convolved with the group's values plus two terms of the
// two outputs before the group:
//   y[k] = sum_j<=k h[k-j] f[j] + h[k+1] y[-1] - d2 h[k] y[-2].
// Only the group's last two outputs feed the next group, two multiply-adds
// deep, so the feedback chain costs two multiply-adds per eight values.
__attribute__((target("avx2,fma"))) inline void BiquadRunBlocks(double* v, int32_t n, double c0, double c1, double c2,
                                                                double d1, double d2, double& x1, double& x2,
                                                                double& y1, double& y2) {
  const double lastX1 = v[n - 1], lastX2 = v[n - 2];
  {
    const __m256d b0 = _mm256_set1_pd(c0), b1 = _mm256_set1_pd(c1), b2 = _mm256_set1_pd(c2);
    int32_t k = n - 4;
    for (; k >= 2; k -= 4) {
      const __m256d f = _mm256_fmadd_pd(b1, _mm256_loadu_pd(v + k - 1), _mm256_mul_pd(b2, _mm256_loadu_pd(v + k - 2)));
      _mm256_storeu_pd(v + k, _mm256_fmadd_pd(b0, _mm256_loadu_pd(v + k), f));
    }
    // Spelled out as the lanes compute it, so that no build contracts it otherwise.
    for (int32_t i = k + 3; i >= 0; --i) {
      const double p1 = i >= 1 ? v[i - 1] : x1, p2 = i >= 2 ? v[i - 2] : i == 1 ? x1 : x2;
      v[i] = std::fma(c0, v[i], std::fma(c1, p1, c2 * p2));
    }
  }
  // h[0..8], built in registers: h[k + 4] = h[4] h[k] - d2 h[3] h[k - 1].
  const double h2 = d1 * d1 - d2, h3 = d1 * (d2 - h2), h4 = -d1 * h3 - d2 * h2, h8 = h4 * h4 - d2 * h3 * h3;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d v0 = _mm256_set_pd(h3, h2, -d1, 1.0);          // h0..h3
  const __m256d v0l = _mm256_permute2f128_pd(zero, v0, 0x21);  // 0, 0, h0, h1
  const __m256d v0s = _mm256_shuffle_pd(v0l, v0, 0x5);         // 0, h0, h1, h2
  const __m256d v1 = _mm256_fmsub_pd(_mm256_set1_pd(h4), v0, _mm256_mul_pd(_mm256_set1_pd(d2 * h3), v0s));  // h4..h7
  const __m256d mid = _mm256_permute2f128_pd(v0, v1, 0x21);  // h2..h5
  // col[m] = h[4 - m..7 - m]
  const __m256d col[8] = {v1,  _mm256_shuffle_pd(mid, v1, 0x5),  mid, _mm256_shuffle_pd(v0, mid, 0x5), v0, v0s,
                          v0l, _mm256_shuffle_pd(zero, v0l, 0x5)};
  const __m256d nd2 = _mm256_set1_pd(-d2);
  const __m256d aLo = col[3];
  const __m256d aHi = _mm256_shuffle_pd(v1, _mm256_permute2f128_pd(v1, _mm256_set1_pd(h8), 0x21), 0x5);  // h5..h8
  const __m256d bLo = _mm256_mul_pd(nd2, col[4]), bHi = _mm256_mul_pd(nd2, col[0]);
  const __m256d a7 = _mm256_permute4x64_pd(aHi, 0xAA), a8 = _mm256_permute4x64_pd(aHi, 0xFF);
  const __m256d b6 = _mm256_permute4x64_pd(bHi, 0xAA), b7 = _mm256_permute4x64_pd(bHi, 0xFF);
  __m256d p1 = _mm256_set1_pd(y1), p2 = _mm256_set1_pd(y2);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const double* f = v + i;
    __m256d lo = _mm256_mul_pd(_mm256_broadcast_sd(f), col[4]);
    __m256d lo2 = _mm256_mul_pd(_mm256_broadcast_sd(f + 1), col[5]);
    lo = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 2), col[6], lo);
    lo2 = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 3), col[7], lo2);
    __m256d hi = _mm256_mul_pd(_mm256_broadcast_sd(f), col[0]);
    __m256d hi2 = _mm256_mul_pd(_mm256_broadcast_sd(f + 1), col[1]);
    hi = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 2), col[2], hi);
    hi2 = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 3), col[3], hi2);
    hi = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 4), col[4], hi);
    hi2 = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 5), col[5], hi2);
    hi = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 6), col[6], hi);
    hi2 = _mm256_fmadd_pd(_mm256_broadcast_sd(f + 7), col[7], hi2);
    lo = _mm256_add_pd(lo, lo2);
    hi = _mm256_add_pd(hi, hi2);
    _mm256_storeu_pd(v + i, _mm256_fmadd_pd(aLo, p1, _mm256_fmadd_pd(bLo, p2, lo)));
    _mm256_storeu_pd(v + i + 4, _mm256_fmadd_pd(aHi, p1, _mm256_fmadd_pd(bHi, p2, hi)));
    // The next state in every lane, the same operations as the stored lanes 3 and 2.
    const __m256d h7 = _mm256_permute4x64_pd(hi, 0xFF), h6 = _mm256_permute4x64_pd(hi, 0xAA);
    const __m256d n1 = _mm256_fmadd_pd(a8, p1, _mm256_fmadd_pd(b7, p2, h7));
    p2 = _mm256_fmadd_pd(a7, p1, _mm256_fmadd_pd(b6, p2, h6));
    p1 = n1;
  }
  double ly1 = _mm256_cvtsd_f64(p1), ly2 = _mm256_cvtsd_f64(p2);
  for (; i < n; ++i) {
    const double y = std::fma(-d1, ly1, std::fma(-d2, ly2, v[i]));
    ly2 = ly1;
    ly1 = y;
    v[i] = y;
  }
  x1 = lastX1;
  x2 = lastX2;
  y1 = ly1;
  y2 = ly2;
}

// The all-pole response BiquadRunBlocks512 works with, in registers:
// col[j] = h[-j..7 - j] (zeros before h0), the weights a and b of the two
// outputs before a group, and lanes 6 and 7 of those in every lane.
__attribute__((target("avx2,fma,avx512f"), always_inline)) inline void BiquadResponse512(
    double d1, double d2, __m512d (&col)[8], __m512d& a, __m512d& b, __m512d& a7, __m512d& a8, __m512d& b6,
    __m512d& b7) {
  const double h2 = d1 * d1 - d2, h3 = d1 * (d2 - h2), h4 = -d1 * h3 - d2 * h2, h8 = h4 * h4 - d2 * h3 * h3;
  const __m256d v0 = _mm256_set_pd(h3, h2, -d1, 1.0);
  const __m256d v0s = _mm256_shuffle_pd(_mm256_permute2f128_pd(_mm256_setzero_pd(), v0, 0x21), v0, 0x5);
  const __m256d v1 = _mm256_fmsub_pd(_mm256_set1_pd(h4), v0, _mm256_mul_pd(_mm256_set1_pd(d2 * h3), v0s));
  const __m512d h = _mm512_insertf64x4(_mm512_castpd256_pd512(v0), v1, 1);  // h0..h7
  const __m512i hi = _mm512_castpd_si512(h), zero = _mm512_setzero_si512();
  col[0] = h;
  col[1] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 7));
  col[2] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 6));
  col[3] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 5));
  col[4] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 4));
  col[5] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 3));
  col[6] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 2));
  col[7] = _mm512_castsi512_pd(_mm512_alignr_epi64(hi, zero, 1));
  a = _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(_mm512_set1_pd(h8)), hi, 1));  // h1..h8
  b = _mm512_mul_pd(_mm512_set1_pd(-d2), h);
  const __m512i lane6 = _mm512_set1_epi64(6), lane7 = _mm512_set1_epi64(7);
  a7 = _mm512_permutexvar_pd(lane6, a);
  a8 = _mm512_permutexvar_pd(lane7, a);
  b6 = _mm512_permutexvar_pd(lane6, b);
  b7 = _mm512_permutexvar_pd(lane7, b);
}

// A group of eight at `at`: the feed-forward part, stored in place, then the
// outputs before the feedback of the two outputs before the group. `before`
// holds the two inputs before the group in lanes 6 and 7, and the group's
// own afterwards. Its inputs are loaded in halves of four, as the reader
// stores them, so they come straight from those stores.
__attribute__((target("avx2,fma,avx512f"), always_inline)) inline __m512d BiquadGroup512(
    double* at, __m512i& before, __m512d b0, __m512d b1, __m512d b2, const __m512d* col) {
  const __m512d x = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(at)), _mm256_loadu_pd(at + 4), 1);
  const __m512i xi = _mm512_castpd_si512(x);
  const __m512d xm1 = _mm512_castsi512_pd(_mm512_alignr_epi64(xi, before, 7));
  const __m512d xm2 = _mm512_castsi512_pd(_mm512_alignr_epi64(xi, before, 6));
  before = xi;
  StoreHalves512(at, _mm512_fmadd_pd(b0, x, _mm512_fmadd_pd(b1, xm1, _mm512_mul_pd(b2, xm2))));
  // Read back as broadcast loads: lane shuffles would all queue on one port.
  __asm__ volatile("" ::: "memory");
  const double* f = at;
  __m512d s0 = _mm512_mul_pd(_mm512_set1_pd(f[0]), col[0]);
  __m512d s1 = _mm512_mul_pd(_mm512_set1_pd(f[1]), col[1]);
  s0 = _mm512_fmadd_pd(_mm512_set1_pd(f[2]), col[2], s0);
  s1 = _mm512_fmadd_pd(_mm512_set1_pd(f[3]), col[3], s1);
  s0 = _mm512_fmadd_pd(_mm512_set1_pd(f[4]), col[4], s0);
  s1 = _mm512_fmadd_pd(_mm512_set1_pd(f[5]), col[5], s1);
  s0 = _mm512_fmadd_pd(_mm512_set1_pd(f[6]), col[6], s0);
  s1 = _mm512_fmadd_pd(_mm512_set1_pd(f[7]), col[7], s1);
  return _mm512_add_pd(s0, s1);
}

// The group's outputs stored at `at`, and the two outputs before the next
// group in every lane of y1, y2 (the same operations as the stored lanes 7
// and 6).
__attribute__((target("avx2,fma,avx512f"), always_inline)) inline void BiquadFeedback512(
    double* at, __m512d hf, __m512d a, __m512d b, __m512d a7, __m512d a8, __m512d b6, __m512d b7, __m512d& y1,
    __m512d& y2) {
  const __m512i lane6 = _mm512_set1_epi64(6), lane7 = _mm512_set1_epi64(7);
  StoreHalves512(at, _mm512_fmadd_pd(a, y1, _mm512_fmadd_pd(b, y2, hf)));
  const __m512d f7 = _mm512_permutexvar_pd(lane7, hf), f6 = _mm512_permutexvar_pd(lane6, hf);
  const __m512d n1 = _mm512_fmadd_pd(a8, y1, _mm512_fmadd_pd(b7, y2, f7));
  y2 = _mm512_fmadd_pd(a7, y1, _mm512_fmadd_pd(b6, y2, f6));
  y1 = n1;
}

// The last two inputs (lanes 7 and 6 of `last`) and outputs a run of groups
// leaves.
__attribute__((target("avx2,fma,avx512f"), always_inline)) inline void BiquadGroupState512(
    __m512i last, __m512d y1, __m512d y2, double& px1, double& px2, double& ly1, double& ly2) {
  const __m512d l = _mm512_castsi512_pd(last);
  px1 = _mm512_cvtsd_f64(_mm512_permutexvar_pd(_mm512_set1_epi64(7), l));
  px2 = _mm512_cvtsd_f64(_mm512_permutexvar_pd(_mm512_set1_epi64(6), l));
  ly1 = _mm512_cvtsd_f64(y1);
  ly2 = _mm512_cvtsd_f64(y2);
}

// One value past the groups, by the operations of the groups' lanes.
__attribute__((target("fma"), always_inline)) inline double BiquadTailStep(double x, double c0, double c1, double c2,
                                                                           double d1, double d2, double& px1,
                                                                           double& px2, double& ly1, double& ly2) {
  const double fi = std::fma(c0, x, std::fma(c1, px1, c2 * px2));
  px2 = px1;
  px1 = x;
  const double y = std::fma(-d1, ly1, std::fma(-d2, ly2, fi));
  ly2 = ly1;
  ly1 = y;
  return y;
}

// BiquadRunBlocks with each group of eight in one register (n >= 8), the
// same values to the bit. The feed-forward part runs group by group, from the
// first value up, just before the group's outputs: the group can start as
// soon as the reader that fills the values has stored its first ones. The
// two inputs before a group come from the previous group's register.
__attribute__((target("avx2,fma,avx512f"))) inline void BiquadRunBlocks512(double* v, int32_t n, double c0, double c1,
                                                                           double c2, double d1, double d2, double& x1,
                                                                           double& x2, double& y1, double& y2) {
  const double lastX1 = v[n - 1], lastX2 = v[n - 2];
  __m512d col[8], a, b, a7, a8, b6, b7;
  BiquadResponse512(d1, d2, col, a, b, a7, a8, b6, b7);
  const __m512d b0 = _mm512_set1_pd(c0), b1 = _mm512_set1_pd(c1), b2 = _mm512_set1_pd(c2);
  __m512d p1 = _mm512_set1_pd(y1), p2 = _mm512_set1_pd(y2);
  __m512i prev = _mm512_castpd_si512(_mm512_set_pd(x1, x2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8)
    BiquadFeedback512(v + i, BiquadGroup512(v + i, prev, b0, b1, b2, col), a, b, a7, a8, b6, b7, p1, p2);
  double px1, px2, ly1, ly2;
  BiquadGroupState512(prev, p1, p2, px1, px2, ly1, ly2);
  for (; i < n; ++i) v[i] = BiquadTailStep(v[i], c0, c1, c2, d1, d2, px1, px2, ly1, ly2);
  x1 = lastX1;
  x2 = lastX2;
  y1 = ly1;
  y2 = ly2;
}

// BiquadRunBlocks512 over two buffers with the same coefficients, each with
// its own state: the same values to the bit as two calls. The response is
// built once, and the two feedback chains, each a few multiply-adds deep a
// group and a multiply-add a value at the end, run side by side.
__attribute__((target("avx2,fma,avx512f"))) inline void BiquadRunBlocks512Pair(
    double* v, double* w, int32_t n, double c0, double c1, double c2, double d1, double d2, double& x1, double& x2,
    double& y1, double& y2, double& u1, double& u2, double& z1, double& z2) {
  const double lastX1 = v[n - 1], lastX2 = v[n - 2], lastU1 = w[n - 1], lastU2 = w[n - 2];
  __m512d col[8], a, b, a7, a8, b6, b7;
  BiquadResponse512(d1, d2, col, a, b, a7, a8, b6, b7);
  const __m512d b0 = _mm512_set1_pd(c0), b1 = _mm512_set1_pd(c1), b2 = _mm512_set1_pd(c2);
  __m512d p1 = _mm512_set1_pd(y1), p2 = _mm512_set1_pd(y2);
  __m512d q1 = _mm512_set1_pd(z1), q2 = _mm512_set1_pd(z2);
  __m512i prev = _mm512_castpd_si512(_mm512_set_pd(x1, x2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
  __m512i prevW = _mm512_castpd_si512(_mm512_set_pd(u1, u2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d hv = BiquadGroup512(v + i, prev, b0, b1, b2, col);
    const __m512d hw = BiquadGroup512(w + i, prevW, b0, b1, b2, col);
    BiquadFeedback512(v + i, hv, a, b, a7, a8, b6, b7, p1, p2);
    BiquadFeedback512(w + i, hw, a, b, a7, a8, b6, b7, q1, q2);
  }
  double px1, px2, ly1, ly2, pu1, pu2, lz1, lz2;
  BiquadGroupState512(prev, p1, p2, px1, px2, ly1, ly2);
  BiquadGroupState512(prevW, q1, q2, pu1, pu2, lz1, lz2);
  for (; i < n; ++i) {
    v[i] = BiquadTailStep(v[i], c0, c1, c2, d1, d2, px1, px2, ly1, ly2);
    w[i] = BiquadTailStep(w[i], c0, c1, c2, d1, d2, pu1, pu2, lz1, lz2);
  }
  x1 = lastX1;
  x2 = lastX2;
  y1 = ly1;
  y2 = ly2;
  u1 = lastU1;
  u2 = lastU2;
  z1 = lz1;
  z2 = lz2;
}
#endif

// Runs a direct-form-I biquad over n values in place:
//   y = c0 x + c1 x[-1] + c2 x[-2] - d1 y[-1] - d2 y[-2].
inline void BiquadRun(double* values, int32_t n, double c0, double c1, double c2, double d1, double d2, double& x1,
                      double& x2, double& y1, double& y2) {
#if defined(ZARVO_FILTER_BLOCK_KERNEL)
  if (n >= 16 && CpuHasAvx2Fma()) {
    if (CpuHasAvx512())
      BiquadRunBlocks512(values, n, c0, c1, c2, d1, d2, x1, x2, y1, y2);
    else
      BiquadRunBlocks(values, n, c0, c1, c2, d1, d2, x1, x2, y1, y2);
    return;
  }
#endif
  BiquadRunPairs(values, n, c0, c1, c2, d1, d2, x1, x2, y1, y2);
}

// BiquadRun over two buffers of n values with the same coefficients, each
// with its own state (x1 .. y2 and u1 .. z2): the same values as two calls.
inline void BiquadRunPair(double* v, double* w, int32_t n, double c0, double c1, double c2, double d1, double d2,
                          double& x1, double& x2, double& y1, double& y2, double& u1, double& u2, double& z1,
                          double& z2) {
#if defined(ZARVO_FILTER_BLOCK_KERNEL)
  if (n >= 16 && CpuHasAvx512() && CpuHasAvx2Fma()) {
    BiquadRunBlocks512Pair(v, w, n, c0, c1, c2, d1, d2, x1, x2, y1, y2, u1, u2, z1, z2);
    return;
  }
#endif
  BiquadRun(v, n, c0, c1, c2, d1, d2, x1, x2, y1, y2);
  BiquadRun(w, n, c0, c1, c2, d1, d2, u1, u2, z1, z2);
}

}  // namespace FilterDetail
