#include "synthesis/SampleReaders.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/WavePlayBuffer.h"
#include "base/CpuFeatures.h"
#include "base/VectorKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(ZARVO_X86_VECTORS)
#define ZARVO_HAVE_AVX2_READER 1
#endif

int32_t EffectiveQuality(int32_t quality) {
  int32_t q;
  // An audio export counts its slices as offline renders: they play at the best quality too.
  if (ForceBestQuality.load(std::memory_order_relaxed) > 0 || OfflineRenderCount() > 0)
    q = sqPoint6;
  else if (quality >= 1)
    q = quality;
  else
    q = DefaultQuality.load(std::memory_order_relaxed);
  return q >= sqRough && q <= sqPoint6 ? q : sqLinear;
}

double CatmullRom(double y0, double y1, double y2, double y3, double t) {
  return y1 + 0.5 * t * (y2 - y0) + t * t * (y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3) +
         0.5 * t * t * t * ((y3 - y0) + 3.0 * (y1 - y2));
}

double Hermite4(double y0, double y1, double y2, double y3, double t) {
  const double c = 0.5 * (y2 - y0);
  const double v = y1 - y2;
  const double w = c + v;
  const double a = w + v + 0.5 * (y3 - y1);
  const double b = w + a;
  return ((a * t - b) * t + c) * t + y1;
}

double Osculating4(double y0, double y1, double y2, double y3, double t) {
  return y1 + 0.5 * t *
                  ((y2 - y0) +
                   t * ((y0 - 2.0 * y1 + y2) +
                        t * (3.0 * (y0 - y3) + 9.0 * (y2 - y1) +
                             t * (5.0 * (y3 - y0) + 15.0 * (y1 - y2) + t * (2.0 * (y0 - y3) + 6.0 * (y2 - y1))))));
}

namespace {
// The polynomial's steps take vectors of every width the readers use, by
// reference: a template with no processor target of its own may not pass
// them by value (clang refuses; GCC warns at the file's end).
// m := m * b, kept from fusing with the sum it feeds, so that the vector
// readers round every lane as the per-sample reader does. GCC fuses across
// statements; clang fuses only within one, so it needs no barrier (and
// checks the register's size where the template stands).
template <class V>
__attribute__((always_inline)) inline void MulApart(V& m, const V& b) {
  m = m * b;
#if !defined(__clang__)
  __asm__("" : "+v"(m));
#endif
}

// The six-point polynomial's 1/24, in the single precision its steps run in.
constexpr float kOsculating6Sixth = static_cast<float>(0.04166666666);

// y := the six-point polynomial's steps with t, from s[i] (x0) and the
// coefficients k of t .. t^5: x0 + (t / 24) (k0 + t (k1 + t (k2 + t (k3 + t k4)))),
// in single precision (V float or a vector of floats): the coefficients are
// whole numbers below 2^24, exact in a float, and a float's rounding lies far
// below a 16-bit sample's step, while a vector holds twice the lanes. N
// independent sets at once, their steps side by side, so that one set's
// chain of roundings runs while the other's waits.
template <int N, class V>
__attribute__((always_inline)) inline void Osculating6SumN(const V (&x0)[N], const V (&k)[N][5], const V (&t)[N],
                                                           V (&y)[N]) {
  V p[N], r[N];
  for (int u = 0; u < N; ++u) p[u] = k[u][4];
  for (int m = 3; m >= 0; --m) {
    for (int u = 0; u < N; ++u) MulApart(p[u], t[u]);
    for (int u = 0; u < N; ++u) p[u] = k[u][m] + p[u];
  }
  for (int u = 0; u < N; ++u) {
    r[u] = t[u];
    r[u] *= kOsculating6Sixth;
  }
  for (int u = 0; u < N; ++u) MulApart(r[u], p[u]);
  for (int u = 0; u < N; ++u) y[u] = x0[u] + r[u];
}

template <class V>
__attribute__((always_inline)) inline void Osculating6Sum(const V& x0, const V (&k)[5], const V& t, V& y) {
  const V x[1] = {x0}, tt[1] = {t};
  V kk[1][5], yy[1];
  for (int m = 0; m < 5; ++m) kk[0][m] = k[m];
  Osculating6SumN<1>(x, kk, tt, yy);
  y = yy[0];
}

// The six-point polynomial's coefficients a, b, c, e, f (for t, t^2 .. t^5,
// before the 1/24) as whole-number factors of s[i-2..i+3]. Sums of 16-bit
// values times these are whole numbers far below 2^53 (and 2^31): exact in
// any order, fused or not, in double or in 32-bit integers.
constexpr int kOsculating6Factors[5][6] = {{2, -16, 0, 16, -2, 0},
                                           {-1, 16, -30, 16, -1, 0},
                                           {-9, 39, -70, 66, -33, 7},
                                           {13, -64, 126, -124, 61, -12},
                                           {-5, 25, -50, 50, -25, 5}};

// The six-point polynomial of x[0..5] = s[i-2..i+3] (16-bit values) at
// fraction t. The readers' loops take it inline: a call a value costs as much
// as it.
__attribute__((always_inline)) inline double Osculating6Inline(const double* x, double t) {
  float k[5];
  for (int m = 0; m < 5; ++m) {
    double sum = 0.0;
    for (int j = 0; j < 6; ++j) sum += kOsculating6Factors[m][j] * x[j];
    k[m] = static_cast<float>(sum);
  }
  float y;
  Osculating6Sum(static_cast<float>(x[2]), k, static_cast<float>(t), y);
  return y;
}
}  // namespace

double Osculating6(const double* x, double t) { return Osculating6Inline(x, t); }

TSampleBounds PrepareBounds(TSampleBounds b, int32_t frames) {
  if (frames <= 0) return TSampleBounds{0, 0, 0, 0, lmNone};
  if (b.Start < 0) b.Start = 0;
  if (b.Start > frames - 1) b.Start = frames - 1;
  if (b.End > frames) b.End = frames;
  if (b.End <= b.Start) b.End = std::min(b.Start + 1, frames);
  if (b.LoopMode < lmNone || b.LoopMode > lmPingPong) b.LoopMode = lmNone;
  if (b.LoopMode == lmNone) {
    b.LoopStart = b.Start;
    b.LoopEnd = b.End;
    return b;
  }
  b.LoopStart = std::clamp(b.LoopStart, b.Start, b.End);
  b.LoopEnd = std::min(b.LoopEnd, b.End);
  if (b.LoopEnd <= b.LoopStart) {
    // A collapsed loop plays through to the end.
    b.LoopMode = lmNone;
    b.LoopStart = b.Start;
    b.LoopEnd = b.End;
  }
  return b;
}

void WrapPosition(const TSampleBounds& b, TReaderState& s) {
  if (!std::isfinite(s.Position)) s.Position = b.Start;
  if (b.LoopMode == lmNone) {
    if (s.Position < 0.0) s.Position = 0.0;
    if (s.Position >= b.End) s.Ended = true;
    return;
  }
  const double lo = b.LoopStart, hi = b.LoopEnd, len = hi - lo;
  if (s.Position < 0.0) s.Position = 0.0;
  if (s.Position >= lo && s.Position < hi) return;
  if (s.Position < lo && s.Direction > 0) return;  // still before the loop, moving into it
  double r = std::fmod(s.Position - lo, len);
  if (r < 0.0) r += len;
  s.Position = lo + r;
}

namespace {

template <TInterpolation K>
inline double Read1(const int16_t* d, double pos) {
  const int32_t i = static_cast<int32_t>(pos);
  const double t = pos - i;
  if constexpr (K == TInterpolation::Linear || K == TInterpolation::Nearest) {
    const double a = d[i];
    return a + t * (d[i + 1] - a);
  } else if constexpr (K == TInterpolation::Osculating6) {
    const int32_t s = i >= 2 ? i - 2 : 0;
    const double x[6] = {double(d[s]),     double(d[s + 1]), double(d[s + 2]),
                         double(d[s + 3]), double(d[s + 4]), double(d[s + 5])};
    return Osculating6Inline(x, t);
  } else {
    const int16_t* w = d + (i >= 1 ? i - 1 : 0);
    const double y0 = w[0], y1 = w[1], y2 = w[2], y3 = w[3];
    if constexpr (K == TInterpolation::Hermite4) return Hermite4(y0, y1, y2, y3, t);
    if constexpr (K == TInterpolation::CatmullRom) return CatmullRom(y0, y1, y2, y3, t);
    return Osculating4(y0, y1, y2, y3, t);
  }
}

template <TInterpolation K>
inline void Read2(const int16_t* d, double pos, double& l, double& r) {
  const int32_t i = static_cast<int32_t>(pos);
  const double t = pos - i;
  if constexpr (K == TInterpolation::Linear || K == TInterpolation::Nearest) {
    const int16_t* f = d + 2 * i;
    l = f[0] + t * (f[2] - f[0]);
    r = f[1] + t * (f[3] - f[1]);
  } else if constexpr (K == TInterpolation::Osculating6) {
    const int16_t* f = d + 2 * (i >= 2 ? i - 2 : 0);
    double xl[6], xr[6];
    for (int k = 0; k < 6; ++k) xl[k] = f[2 * k], xr[k] = f[2 * k + 1];
    l = Osculating6Inline(xl, t);
    r = Osculating6Inline(xr, t);
  } else {
    const int16_t* f = d + 2 * (i >= 1 ? i - 1 : 0);
    auto one = [&](int c) {
      const double y0 = f[c], y1 = f[2 + c], y2 = f[4 + c], y3 = f[6 + c];
      if constexpr (K == TInterpolation::Hermite4) return Hermite4(y0, y1, y2, y3, t);
      if constexpr (K == TInterpolation::CatmullRom) return CatmullRom(y0, y1, y2, y3, t);
      return Osculating4(y0, y1, y2, y3, t);
    };
    l = one(0);
    r = one(1);
  }
}

// One output frame of either layout.
template <TInterpolation K, int C>
inline void Put(const int16_t* d, double pos, double* left, double* right, int32_t n, double gain) {
  if constexpr (C == 1) {
    left[n] = gain * Read1<K>(d, pos);
  } else {
    double l, r;
    Read2<K>(d, pos, l, r);
    left[n] = gain * l;
    right[n] = gain * r;
  }
}

#if defined(__SSE2__)
// Four Catmull-Rom outputs at once in single precision: the 16-bit windows
// s[i-1..i+2] of four positions, transposed, through one polynomial. The
// positions are pos + offsets (0, step, 2 step, 3 step), split into index and
// fraction two at a time. Needs every position >= 1 (no window clamp).
inline void CatmullRom4(const int16_t* d, double pos, __m128d off01, __m128d off23, double gain, double* out) {
  const __m128d p = _mm_set1_pd(pos);
  const __m128d p01 = _mm_add_pd(p, off01), p23 = _mm_add_pd(p, off23);
  const __m128i i01 = _mm_cvttpd_epi32(p01), i23 = _mm_cvttpd_epi32(p23);
  const __m128 t01 = _mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(i01)));
  const __m128 t23 = _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(i23)));
  const __m128 tt = _mm_movelh_ps(t01, t23);
  const int32_t idx[4] = {_mm_cvtsi128_si32(i01), _mm_cvtsi128_si32(_mm_shuffle_epi32(i01, 1)),
                          _mm_cvtsi128_si32(i23), _mm_cvtsi128_si32(_mm_shuffle_epi32(i23, 1))};
  __m128 w[4];
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + idx[k] - 1));
    w[k] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
  }
  _MM_TRANSPOSE4_PS(w[0], w[1], w[2], w[3]);
  const __m128 y0 = w[0], y1 = w[1], y2 = w[2], y3 = w[3];
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y2, y0));
  const __m128 c2 = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(y0, _mm_mul_ps(_mm_set1_ps(2.5f), y1)), _mm_add_ps(y2, y2)),
                               _mm_mul_ps(half, y3));
  const __m128 c3 =
      _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(y3, y0)), _mm_mul_ps(_mm_set1_ps(1.5f), _mm_sub_ps(y1, y2)));
  const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, tt), c2), tt), c1), tt), y1);
  const __m128d g = _mm_set1_pd(gain);
  _mm_storeu_pd(out, _mm_mul_pd(g, _mm_cvtps_pd(y)));
  _mm_storeu_pd(out + 2, _mm_mul_pd(g, _mm_cvtps_pd(_mm_movehl_ps(y, y))));
}
#endif

#if defined(ZARVO_HAVE_AVX2_READER)
// Eight positions pos + k step as frame indices and single-precision fractions.
__attribute__((target("avx2,fma"), always_inline)) inline void Positions8(double pos, __m256d off0, __m256d off1,
                                                                          __m256i& idx, __m256& t) {
  const __m256d p = _mm256_set1_pd(pos);
  const __m256d p0 = _mm256_add_pd(p, off0), p1 = _mm256_add_pd(p, off1);
  const __m128i i0 = _mm256_cvttpd_epi32(p0), i1 = _mm256_cvttpd_epi32(p1);
  const __m128 t0 = _mm256_cvtpd_ps(_mm256_sub_pd(p0, _mm256_cvtepi32_pd(i0)));
  const __m128 t1 = _mm256_cvtpd_ps(_mm256_sub_pd(p1, _mm256_cvtepi32_pd(i1)));
  t = _mm256_set_m128(t1, t0);
  idx = _mm256_set_m128i(i1, i0);
}

// The Catmull-Rom polynomial of eight windows y0..y3 = s[i-1..i+2], times
// gain, stored as doubles to out[0..8).
__attribute__((target("avx2,fma"), always_inline)) inline __m256 CatmullRomPoly8(__m256 y0, __m256 y1, __m256 y2,
                                                                                 __m256 y3, __m256 t) {
  const __m256 half = _mm256_set1_ps(0.5f), c25 = _mm256_set1_ps(2.5f), c15 = _mm256_set1_ps(1.5f);
  const __m256 c1 = _mm256_mul_ps(half, _mm256_sub_ps(y2, y0));
  const __m256 c2 = _mm256_fnmadd_ps(half, y3, _mm256_add_ps(_mm256_fnmadd_ps(c25, y1, y0), _mm256_add_ps(y2, y2)));
  const __m256 c3 = _mm256_fmadd_ps(half, _mm256_sub_ps(y3, y0), _mm256_mul_ps(c15, _mm256_sub_ps(y1, y2)));
  return _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(c3, t, c2), t, c1), t, y1);
}

__attribute__((target("avx2,fma"), always_inline)) inline void CatmullRomStore8(__m256 y0, __m256 y1, __m256 y2,
                                                                                __m256 y3, __m256 t, __m256d g,
                                                                                double* out) {
  const __m256 y = CatmullRomPoly8(y0, y1, y2, y3, t);
  _mm256_storeu_pd(out, _mm256_mul_pd(g, _mm256_cvtps_pd(_mm256_castps256_ps128(y))));
  _mm256_storeu_pd(out + 4, _mm256_mul_pd(g, _mm256_cvtps_pd(_mm256_extractf128_ps(y, 1))));
}

// The same polynomial eight outputs at a time where the processor has AVX2
// and FMA: each window is two 32-bit gathers (s[i-1..i], s[i+1..i+2]).
// Answers the outputs written (count rounded down to 8); needs pos >= 1.
__attribute__((target("avx2,fma"))) int32_t CatmullRom8(const int16_t* d, double pos, double step, double gain,
                                                        double* __restrict out, int32_t count) {
  const __m256d s = _mm256_set1_pd(step);
  const __m256d off0 = _mm256_mul_pd(_mm256_set_pd(3, 2, 1, 0), s), off1 = _mm256_mul_pd(_mm256_set_pd(7, 6, 5, 4), s);
  const __m256d g = _mm256_set1_pd(gain);
  const int* lo = reinterpret_cast<const int*>(d - 1);
  const int* hi = reinterpret_cast<const int*>(d + 1);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8, pos += 8 * step) {
    __m256i idx;
    __m256 t;
    Positions8(pos, off0, off1, idx, t);
    const __m256i w01 = _mm256_i32gather_epi32(lo, idx, 2), w23 = _mm256_i32gather_epi32(hi, idx, 2);
    const __m256 y0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(w01, 16), 16));
    const __m256 y1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(w01, 16));
    const __m256 y2 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(w23, 16), 16));
    const __m256 y3 = _mm256_cvtepi32_ps(_mm256_srai_epi32(w23, 16));
    CatmullRomStore8(y0, y1, y2, y3, t, g, out + n);
  }
  return n;
}

// Steps up to this keep the eight windows of a group inside 16 frames from
// the first one's: its last index is at most 12 past the first.
constexpr double kWindowStep = 1.7;

// Sixteen frames s[i-1..i+14] from the first position's index i as floats.
__attribute__((target("avx2,fma"), always_inline)) inline void Window16(const int16_t* d, __m256i idx, __m256& lo,
                                                                        __m256& hi, __m256i& rel) {
  const int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(idx));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + first - 1));
  lo = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(w)));
  hi = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(w, 1)));
  rel = _mm256_sub_epi32(idx, _mm256_set1_epi32(first));
}

// CatmullRom8 for steps up to kWindowStep without gathers: each group loads
// one window of 16 frames and picks its values out of the registers. Stops
// before a group whose window would reach past frame `last + 14` (the data
// the caller can read); answers the outputs written. Same values as CatmullRom8.
__attribute__((target("avx2,fma,avx512f,avx512vl"))) int32_t CatmullRomWindow8Avx512(const int16_t* d, double pos,
                                                                                      double step, double gain,
                                                                                      double* __restrict out,
                                                                                      int32_t count, int32_t last) {
  // Positions, window and output eight or sixteen lanes wide: the same
  // operations per lane as the narrower kernels.
  const __m512d off = _mm512_mul_pd(_mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_pd(step));
  const __m512d g = _mm512_set1_pd(gain);
  const __m256i one = _mm256_set1_epi32(1);
  int32_t n = 0;
  for (; n + 8 <= count && pos < last; n += 8, pos += 8 * step) {
    const __m512d p = _mm512_add_pd(_mm512_set1_pd(pos), off);
    const __m256i idx = _mm512_cvttpd_epi32(p);
    const __m256 t = _mm512_cvtpd_ps(_mm512_sub_pd(p, _mm512_cvtepi32_pd(idx)));
    const int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(idx));
    const __m512 w = _mm512_cvtepi32_ps(
        _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + first - 1))));
    __m256i r = _mm256_sub_epi32(idx, _mm256_set1_epi32(first));
    // Only the low eight lanes of each pick count.
    __m256 y[4];
    for (int k = 0; k < 4; ++k, r = _mm256_add_epi32(r, one))
      y[k] = _mm512_castps512_ps256(_mm512_permutexvar_ps(_mm512_castsi256_si512(r), w));
    StoreHalves512(out + n, _mm512_mul_pd(g, _mm512_cvtps_pd(CatmullRomPoly8(y[0], y[1], y[2], y[3], t))));
  }
  return n;
}

// The same with AVX2 only: each value is picked from both halves and blended.
__attribute__((target("avx2,fma"))) int32_t CatmullRomWindow8Avx2(const int16_t* d, double pos, double step,
                                                                  double gain, double* __restrict out, int32_t count,
                                                                  int32_t last) {
  const __m256d s = _mm256_set1_pd(step);
  const __m256d off0 = _mm256_mul_pd(_mm256_set_pd(3, 2, 1, 0), s), off1 = _mm256_mul_pd(_mm256_set_pd(7, 6, 5, 4), s);
  const __m256d g = _mm256_set1_pd(gain);
  const __m256i one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
  int32_t n = 0;
  for (; n + 8 <= count && pos < last; n += 8, pos += 8 * step) {
    __m256i idx, r;
    __m256 t, lo, hi;
    Positions8(pos, off0, off1, idx, t);
    Window16(d, idx, lo, hi, r);
    __m256 y[4];
    for (int k = 0; k < 4; ++k, r = _mm256_add_epi32(r, one))
      y[k] = _mm256_blendv_ps(_mm256_permutevar8x32_ps(lo, r), _mm256_permutevar8x32_ps(hi, r),
                              _mm256_castsi256_ps(_mm256_cmpgt_epi32(r, seven)));
    CatmullRomStore8(y[0], y[1], y[2], y[3], t, g, out + n);
  }
  return n;
}

// g * (a + t * (b - a)) for four outputs, in the per-sample reader's order;
// the product is kept from fusing with its sum where FMA is on.
__attribute__((target("avx2"), always_inline)) inline __m256d Lerp4(__m256d g, __m256d a, __m256d b, __m256d t) {
  __m256d m = _mm256_mul_pd(t, _mm256_sub_pd(b, a));
  __asm__("" : "+v"(m));
  return _mm256_mul_pd(g, _mm256_add_pd(a, m));
}

// Linear interpolation four outputs at a time in double precision, the same
// operations in the same order as the per-sample reader (no fused multiply):
// the output is the same to the bit. Answers the outputs written (count
// rounded down to 4) and moves `position` past them.
// Lerp4 of the pairs at the four indices i, gathered from the frames at base.
__attribute__((target("avx2"), always_inline)) inline __m256d LerpGather4(const int* base, __m128i i, __m256d t,
                                                                         __m256d g) {
  const __m128i w = _mm_i32gather_epi32(base, i, 2);  // s[i] low, s[i + 1] high
  const __m256d a = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(w, 16), 16));
  const __m256d b = _mm256_cvtepi32_pd(_mm_srai_epi32(w, 16));
  return Lerp4(g, a, b, t);
}

// With Twin, a second sample d2 is read at the same positions into out2.
template <bool Twin = false>
__attribute__((target("avx2"), always_inline)) inline int32_t Linear4(const int16_t* d, double& position, double step,
                                                                     double gain, double* __restrict out,
                                                                     int32_t count, const int16_t* d2 = nullptr,
                                                                     double* __restrict out2 = nullptr) {
  double pos = position;
  const double four = 4 * step;  // exact: fused into the adds or not, the sums are the same
  const __m256d off = _mm256_set_pd(3 * step, 2 * step, step, 0.0);
  const __m256d g = _mm256_set1_pd(gain);
  const int* base = reinterpret_cast<const int*>(d);
  const int* base2 = reinterpret_cast<const int*>(d2);
  int32_t n = 0;
  for (; n + 4 <= count; n += 4, pos += four) {
    const __m256d p = _mm256_add_pd(_mm256_set1_pd(pos), off);
    const __m128i i = _mm256_cvttpd_epi32(p);
    const __m256d t = _mm256_sub_pd(p, _mm256_cvtepi32_pd(i));
    _mm256_storeu_pd(out + n, LerpGather4(base, i, t, g));
    if constexpr (Twin) _mm256_storeu_pd(out2 + n, LerpGather4(base2, i, t, g));
  }
  position = pos;
  return n;
}

// Lane k of the 16 values lo, hi at index r[k] (0..15).
__attribute__((target("avx2"), always_inline)) inline __m256i Pick16(__m256i lo, __m256i hi, __m256i r, __m256i seven) {
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, r), _mm256_permutevar8x32_epi32(hi, r),
                            _mm256_cmpgt_epi32(r, seven));
}

// Linear4 eight outputs at a time for steps up to kWindowStep without
// gathers: one load of 16 frames from the first index, the pairs picked out
// of the registers. Positions advance four at a time as in Linear4, so the
// values are the same to the bit. Stops before a group whose window would
// reach past frame `last + 15`; answers the outputs written and moves
// `position` past them.
__attribute__((target("avx2"), always_inline)) inline int32_t LinearWindow8(const int16_t* d, double& position,
                                                                           double step, double gain,
                                                                           double* __restrict out, int32_t count,
                                                                           int32_t last) {
  double pos = position;
  const __m256d off = _mm256_set_pd(3 * step, 2 * step, step, 0.0);
  const __m256d g = _mm256_set1_pd(gain);
  const __m256i one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
  int32_t n = 0;
  for (; n + 8 <= count && pos < last; n += 8) {
    const __m256d p0 = _mm256_add_pd(_mm256_set1_pd(pos), off);
    pos += 4 * step;
    const __m256d p1 = _mm256_add_pd(_mm256_set1_pd(pos), off);
    pos += 4 * step;
    const __m128i i0 = _mm256_cvttpd_epi32(p0), i1 = _mm256_cvttpd_epi32(p1);
    const __m256d t0 = _mm256_sub_pd(p0, _mm256_cvtepi32_pd(i0)), t1 = _mm256_sub_pd(p1, _mm256_cvtepi32_pd(i1));
    const int32_t first = _mm_cvtsi128_si32(i0);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + first));
    const __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(w));
    const __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(w, 1));
    const __m256i r = _mm256_sub_epi32(_mm256_set_m128i(i1, i0), _mm256_set1_epi32(first));
    const __m256i a = Pick16(lo, hi, r, seven), b = Pick16(lo, hi, _mm256_add_epi32(r, one), seven);
    const __m256d a0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(a)), a1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1));
    const __m256d b0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(b)), b1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1));
    _mm256_storeu_pd(out + n, Lerp4(g, a0, b0, t0));
    _mm256_storeu_pd(out + n + 4, Lerp4(g, a1, b1, t1));
  }
  position = pos;
  return n;
}

// Linear4 without gathers for steps up to kWindowStep: each group of four
// reads its pairs out of one load of 8 frames from its first index (the
// group spans at most 3 x 1.7 + 2 frames). The same operations as Linear4,
// so the same values to the bit. Stops before a group whose window would
// reach past frame `last + 7`; answers the outputs written and moves
// `position` past them.
// Lerp4 of the four pairs at r and r + 1 of the eight frames from `at`.
__attribute__((target("avx2"), always_inline)) inline __m256d LerpWindow4(const int16_t* at, __m128i r, __m256d t,
                                                                         __m256d g) {
  const __m256i w = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  const __m128i ai = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(w, _mm256_zextsi128_si256(r)));
  const __m128i bi = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(w, _mm256_zextsi128_si256(_mm_add_epi32(r, _mm_set1_epi32(1)))));
  return Lerp4(g, _mm256_cvtepi32_pd(ai), _mm256_cvtepi32_pd(bi), t);
}

template <bool Twin = false>
__attribute__((target("avx2"), always_inline)) inline int32_t LinearWindow4(const int16_t* d, double& position,
                                                                           double step, double gain,
                                                                           double* __restrict out, int32_t count,
                                                                           int32_t last, const int16_t* d2 = nullptr,
                                                                           double* __restrict out2 = nullptr) {
  double pos = position;
  const double four = 4 * step;
  const __m256d off = _mm256_set_pd(3 * step, 2 * step, step, 0.0);
  const __m256d g = _mm256_set1_pd(gain);
  int32_t n = 0;
  for (; n + 4 <= count && pos < last; n += 4, pos += four) {
    const __m256d p = _mm256_add_pd(_mm256_set1_pd(pos), off);
    const __m128i i = _mm256_cvttpd_epi32(p);
    const __m256d t = _mm256_sub_pd(p, _mm256_cvtepi32_pd(i));
    const int32_t first = _mm_cvtsi128_si32(i);
    const __m128i r = _mm_sub_epi32(i, _mm_set1_epi32(first));
    _mm256_storeu_pd(out + n, LerpWindow4(d + first, r, t, g));
    if constexpr (Twin) _mm256_storeu_pd(out2 + n, LerpWindow4(d2 + first, r, t, g));
  }
  position = pos;
  return n;
}

// LinearWindow8 with AVX-512: the eight positions, fractions and outputs in
// one register each and the pairs picked out of the sixteen frames with one
// permute each. The lanes compute what LinearWindow8 computes, to the bit:
// lanes 4..7 start from the position moved on by 4 step as its scalar adds
// do, and the product t (b - a) is kept from fusing with its sum.
// g (a + t (b - a)) of the eight pairs at r and r + 1 of the sixteen frames
// from `at`, the product kept from fusing with its sum.
__attribute__((target("avx2,fma,avx512f,avx512vl"), always_inline)) inline __m512d LerpWindow8(const int16_t* at,
                                                                                                __m256i r, __m512d t,
                                                                                                __m512d g) {
  const __m512i w = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
  // Only the low eight lanes of each pick count.
  const __m256i ai = _mm512_castsi512_si256(_mm512_permutexvar_epi32(_mm512_castsi256_si512(r), w));
  const __m256i bi = _mm512_castsi512_si256(
      _mm512_permutexvar_epi32(_mm512_castsi256_si512(_mm256_add_epi32(r, _mm256_set1_epi32(1))), w));
  const __m512d a = _mm512_cvtepi32_pd(ai), b = _mm512_cvtepi32_pd(bi);
  __m512d m = _mm512_mul_pd(t, _mm512_sub_pd(b, a));
  __asm__("" : "+v"(m));
  return _mm512_mul_pd(g, _mm512_add_pd(a, m));
}

// The positions of groups of eight outputs, moving as the per-sample loop
// moves them: lanes 0..3 at pos + k step, lanes 4..7 at (pos + 4 step) +
// k step, the next group from pos + 4 step + 4 step.
struct TGroupSteps8 {
  __m512d Off, Fours;
  double Four;
};

__attribute__((target("avx2,fma,avx512f,avx512vl"), always_inline)) inline TGroupSteps8 GroupSteps8(double step) {
  const __m256d off4 = _mm256_set_pd(3 * step, 2 * step, step, 0.0);
  return {_mm512_insertf64x4(_mm512_castpd256_pd512(off4), off4, 1), _mm512_set1_pd(4 * step), 4 * step};
}

__attribute__((target("avx2,fma,avx512f,avx512vl"), always_inline)) inline __m512d Positions8(double pos,
                                                                                               const TGroupSteps8& s) {
  const __m512d a = _mm512_set1_pd(pos);
  return _mm512_add_pd(_mm512_mask_add_pd(a, 0xF0, a, s.Fours), s.Off);
}

template <bool Twin = false>
__attribute__((target("avx2,fma,avx512f,avx512vl"), always_inline)) inline int32_t LinearWindow8Avx512(
    const int16_t* d, double& position, double step, double gain, double* __restrict out, int32_t count,
    int32_t last, const int16_t* d2 = nullptr, double* __restrict out2 = nullptr) {
  const TGroupSteps8 steps = GroupSteps8(step);
  const __m512d g = _mm512_set1_pd(gain);
  double pos = position;
  int32_t n = 0;
  for (; n + 8 <= count && pos < last; n += 8, pos += steps.Four, pos += steps.Four) {
    const __m512d p = Positions8(pos, steps);
    const __m256i i = _mm512_cvttpd_epi32(p);
    const __m512d t = _mm512_sub_pd(p, _mm512_cvtepi32_pd(i));
    const int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(i));
    const __m256i r = _mm256_sub_epi32(i, _mm256_broadcastd_epi32(_mm256_castsi256_si128(i)));
    StoreHalves512(out + n, LerpWindow8(d + first, r, t, g));
    if constexpr (Twin) StoreHalves512(out2 + n, LerpWindow8(d2 + first, r, t, g));
  }
  position = pos;
  return n;
}

// A run of linear outputs four at a time, by the cheapest kernel that fits:
// windows while the step allows and the data reaches, gathers for the rest.
// Advances pos by the outputs written (count rounded down to 4), with the
// kernels' own additions, and answers that count. `end` is the sample's End.
__attribute__((target("avx2"))) int32_t LinearRun(const int16_t* d, double& pos, double step, double gain,
                                                 double* __restrict out, int32_t count, int32_t end) {
  int32_t n = 0;
  if (step <= kWindowStep) {
    // The windows read frames up to their first index + 15 (+ 7 for the
    // fours); the data holds End + 3.
    if (count >= 8) n = LinearWindow8(d, pos, step, gain, out, count, end - 12);
    if (count - n >= 4) n += LinearWindow4(d, pos, step, gain, out + n, count - n, end - 4);
  }
  return n + Linear4(d, pos, step, gain, out + n, count - n);
}

// LinearRun where the processor has AVX-512: the same kernels, the eights in
// one register.
__attribute__((target("avx2,fma,avx512f,avx512vl"))) int32_t LinearRunAvx512(const int16_t* d, double& pos,
                                                                              double step, double gain,
                                                                              double* __restrict out, int32_t count,
                                                                              int32_t end) {
  int32_t n = 0;
  if (step <= kWindowStep) {
    if (count >= 8) n = LinearWindow8Avx512(d, pos, step, gain, out, count, end - 12);
    if (count - n >= 4) n += LinearWindow4(d, pos, step, gain, out + n, count - n, end - 4);
  }
  return n + Linear4(d, pos, step, gain, out + n, count - n);
}

// LinearRunAvx512 over two samples at the same positions: out and out2 as
// the two runs give them, the positions computed once. Both hold End + 3.
__attribute__((target("avx2,fma,avx512f,avx512vl"))) int32_t LinearTwinRunAvx512(
    const int16_t* d, const int16_t* d2, double& pos, double step, double gain, double* __restrict out,
    double* __restrict out2, int32_t count, int32_t end) {
  int32_t n = 0;
  if (step <= kWindowStep) {
    if (count >= 8) n = LinearWindow8Avx512<true>(d, pos, step, gain, out, count, end - 12, d2, out2);
    if (count - n >= 4)
      n += LinearWindow4<true>(d, pos, step, gain, out + n, count - n, end - 4, d2, out2 + n);
  }
  return n + Linear4<true>(d, pos, step, gain, out + n, count - n, d2, out2 + n);
}

// Steps up to this keep a group's eight six-point windows inside 32 frames
// from its first window's start (its last index at most 25 past the first).
constexpr double kOsc6WindowStep = 3.5;

// Two 16-bit factors in one 32-bit lane, `lo` for a pair's first frame.
constexpr int32_t Taps(int lo, int hi) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                              static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16);
}

// kOsculating6Factors as factors of the frame pairs s[i-2..i-1], s[i..i+1]
// and s[i+2..i+3].
constexpr auto kOsculating6Taps = [] {
  std::array<std::array<int32_t, 3>, 5> taps{};
  for (int m = 0; m < 5; ++m)
    for (int j = 0; j < 3; ++j) taps[m][j] = Taps(kOsculating6Factors[m][2 * j], kOsculating6Factors[m][2 * j + 1]);
  return taps;
}();

// A coefficient of the polynomial in eight lanes: the three frame pairs
// times their factors, exact in 32 bits (and in the float it becomes). AVX2
// alone; inlined into an AVX-512 run it takes all 32 registers there.
__attribute__((target("avx2"), always_inline)) inline __m256 Coefficient8(
    const __m256i (&pair)[3], const std::array<int32_t, 3>& taps) {
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(pair[0], _mm256_set1_epi32(taps[0])),
                                                        _mm256_madd_epi16(pair[1], _mm256_set1_epi32(taps[1]))),
                                       _mm256_madd_epi16(pair[2], _mm256_set1_epi32(taps[2])));
  return _mm256_cvtepi32_ps(sum);
}

// Word picks that part two loads of 32 stereo frames' values (frames 0-15,
// 16-31) into each channel's 32 frames from frame 0 (even) and from frame 1
// (odd; its last word unused).
constexpr auto kStereoPicks = [] {
  std::array<std::array<int16_t, 32>, 4> picks{};
  for (int k = 0; k < 32; ++k) {
    picks[0][k] = static_cast<int16_t>(2 * k);
    picks[1][k] = static_cast<int16_t>((2 * k + 2) & 63);
    picks[2][k] = static_cast<int16_t>(2 * k + 1);
    picks[3][k] = static_cast<int16_t>((2 * k + 3) & 63);
  }
  return picks;
}();

// The six-point polynomial, times g, of the eight positions p (from 2 on),
// for each of the C channels (interleaved where C is 2). Its coefficients are
// integers and come exact from 16-bit multiply-adds of frame pairs, picked
// from a channel's 32 frames from the first window's start (the pairs from
// even offsets and those from odd ones); the steps with t are the per-sample
// reader's own, so each lane is that reader's value to the bit. Reads frames
// up to p[0]'s index + 30; the lanes' indices lie at most 25 past the first.
// N groups at once, each group's steps beside the others'.
template <int N, int C>
__attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw"), always_inline)) inline void Osculating6Windows8(
    const int16_t* d, const __m512d (&p)[N], __m512d g, __m512d (&y)[C][N]) {
  __m256 t[N], x0[C][N], k[C][N][5], s[C][N];
  __m256i pair[C][N][3];
  for (int u = 0; u < N; ++u) {
    const __m256i i = _mm512_cvttpd_epi32(p[u]);
    t[u] = _mm512_cvtpd_ps(_mm512_sub_pd(p[u], _mm512_cvtepi32_pd(i)));
    const int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(i)) - 2;
    // even[j] holds frames 2j and 2j + 1 of the window, odd[j] frames 2j + 1 and 2j + 2.
    __m512i even[C], odd[C];
    if constexpr (C == 1) {
      even[0] = _mm512_loadu_si512(d + first);
      odd[0] = _mm512_loadu_si512(d + first + 1);
    } else {
      const __m512i a = _mm512_loadu_si512(d + 2 * first), b = _mm512_loadu_si512(d + 2 * first + 32);
      for (int c = 0; c < 2; ++c) {
        even[c] = _mm512_permutex2var_epi16(a, _mm512_loadu_si512(kStereoPicks[2 * c].data()), b);
        odd[c] = _mm512_permutex2var_epi16(a, _mm512_loadu_si512(kStereoPicks[2 * c + 1].data()), b);
      }
    }
    // s[i-2] lies at offset r; the pair from offset r is entry r / 2 of even
    // or of odd, 16 + r / 2 of the two.
    const __m256i r = _mm256_sub_epi32(i, _mm256_set1_epi32(first + 2));
    const __m256i at =
        _mm256_add_epi32(_mm256_srli_epi32(r, 1), _mm256_slli_epi32(_mm256_and_si256(r, _mm256_set1_epi32(1)), 4));
    for (int c = 0; c < C; ++c) {
      for (int j = 0; j < 3; ++j)
        pair[c][u][j] = _mm512_castsi512_si256(_mm512_permutex2var_epi32(
            even[c], _mm512_castsi256_si512(_mm256_add_epi32(at, _mm256_set1_epi32(j))), odd[c]));
      x0[c][u] = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair[c][u][1], 16), 16));
    }
  }
  for (int c = 0; c < C; ++c) {
    for (int m = 0; m < 5; ++m)
      for (int u = 0; u < N; ++u) k[c][u][m] = Coefficient8(pair[c][u], kOsculating6Taps[m]);
    Osculating6SumN<N>(x0[c], k[c], t, s[c]);
    for (int u = 0; u < N; ++u) y[c][u] = _mm512_mul_pd(g, _mm512_cvtps_pd(s[c][u]));
  }
}

// The six-point reader's outputs N groups of eight at a time (8 N, or 8 N - 4
// with the last group's upper four lanes left unstored where only those
// remain) from out[c][n] while count allows and the last group's first
// position lies below `last`; moves n and pos past them.
template <int N, int C>
__attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw"), always_inline)) inline void Osculating6Groups(
    const int16_t* d, double& pos, const TGroupSteps8& steps, __m512d g, double* const (&out)[C], int32_t& n,
    int32_t count, int32_t last) {
  while (n + 8 * N - 4 <= count) {
    __m512d p[N];
    double q = pos;
    for (int u = 0; u < N; ++u) {
      if (u > 0) q = q + steps.Four + steps.Four;
      p[u] = Positions8(q, steps);
    }
    if (!(q < last)) break;
    __m512d y[C][N];
    Osculating6Windows8<N, C>(d, p, g, y);
    const bool whole = n + 8 * N <= count;
    for (int c = 0; c < C; ++c) {
      for (int u = 0; u + 1 < N; ++u) StoreHalves512(out[c] + n + 8 * u, y[c][u]);
      if (whole)
        StoreHalves512(out[c] + n + 8 * (N - 1), y[c][N - 1]);
      else
        _mm256_storeu_pd(out[c] + n + 8 * (N - 1), _mm512_castpd512_pd256(y[c][N - 1]));
    }
    n += whole ? 8 * N : 8 * N - 4;
    pos = whole ? q + steps.Four + steps.Four : q + steps.Four;
  }
}

// The six-point reader's run for steps up to kOsc6WindowStep and positions
// from 2 on: a block's 44 outputs (48 where the run is longer) as six groups
// of eight side by side; then sixteen (or a last twelve) at a time as two
// groups, eight and a last four. The positions move four at a time as the
// per-sample loop moves them: the same values to the bit. Stops before a
// group whose loads would reach past frame `last + 30`; answers the outputs
// written (count rounded down to 4) and moves `position` past them.
__attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw"))) int32_t Osculating6RunAvx512(
    const int16_t* d, double& position, double step, double gain, double* __restrict out, int32_t count,
    int32_t last) {
  const TGroupSteps8 steps = GroupSteps8(step);
  const __m512d g = _mm512_set1_pd(gain);
  double* const outs[1] = {out};
  int32_t n = 0;
  // Two groups side by side leave the vector units waiting on their chains of
  // roundings; six keep them busy (a quarter less time a block), though their
  // values no longer all fit in the registers.
  double pos = position;  // a local: the outputs' stores cannot alias it
  Osculating6Groups<6, 1>(d, pos, steps, g, outs, n, count, last);
  Osculating6Groups<2, 1>(d, pos, steps, g, outs, n, count, last);
  Osculating6Groups<1, 1>(d, pos, steps, g, outs, n, count, last);
  position = pos;
  return n;
}

// Osculating6RunAvx512 over a stereo sample (frames of two interleaved
// values): each group's 32 frames loaded once and parted into the channels,
// each channel's values as the mono run reads them, which is how the
// per-sample stereo reader reads them too. A block's 44 outputs as three
// groups and two (the last half stored); then one group at a time.
__attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw"))) int32_t Osculating6StereoRunAvx512(
    const int16_t* d, double& position, double step, double gain, double* __restrict left, double* __restrict right,
    int32_t count, int32_t last) {
  const TGroupSteps8 steps = GroupSteps8(step);
  const __m512d g = _mm512_set1_pd(gain);
  double* const outs[2] = {left, right};
  int32_t n = 0;
  double pos = position;
  Osculating6Groups<3, 2>(d, pos, steps, g, outs, n, count, last);
  Osculating6Groups<1, 2>(d, pos, steps, g, outs, n, count, last);
  position = pos;
  return n;
}

// Coefficient8 in four lanes.
__attribute__((target("avx2"), always_inline)) inline __m128 Coefficient4(const __m128i (&pair)[3],
                                                                       const std::array<int32_t, 3>& taps) {
  const __m128i sum = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(pair[0], _mm_set1_epi32(taps[0])), _mm_madd_epi16(pair[1], _mm_set1_epi32(taps[1]))),
      _mm_madd_epi16(pair[2], _mm_set1_epi32(taps[2])));
  return _mm_cvtepi32_ps(sum);
}

// The six-point polynomial, times g, of four lanes at fractions t, lane k's
// frames s[i-4..i+3] in r[k] (as four frame pairs): the rows turned into
// columns, the coefficients from 16-bit multiply-adds and the steps with t
// the per-sample reader's own, so each lane is that reader's value to the bit.
__attribute__((target("avx2"), always_inline)) inline __m256d Osculating6Lanes4(const __m128i (&r)[4], __m256d t,
                                                                              __m256d g) {
  // Pairs s[i-2..i-1], s[i..i+1] and s[i+2..i+3] of the four lanes.
  const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
  const __m128i pair[3] = {_mm_unpackhi_epi64(t0, t2), _mm_unpacklo_epi64(t1, t3), _mm_unpackhi_epi64(t1, t3)};
  const __m128 x0 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pair[1], 16), 16));
  __m128 k[5];
  for (int m = 0; m < 5; ++m) k[m] = Coefficient4(pair, kOsculating6Taps[m]);
  __m128 y;
  Osculating6Sum(x0, k, _mm256_cvtpd_ps(t), y);
  return _mm256_mul_pd(g, _mm256_cvtps_pd(y));
}

// The four positions pos + (0, step, 2 step, 3 step) as the per-sample loop
// forms them: their frame indices and fractions.
__attribute__((target("avx2"), always_inline)) inline void Positions4(double pos, __m256d off, int32_t (&at)[4],
                                                                      __m256d& t) {
  const __m256d p = _mm256_add_pd(_mm256_set1_pd(pos), off);
  const __m128i i = _mm256_cvttpd_epi32(p);
  t = _mm256_sub_pd(p, _mm256_cvtepi32_pd(i));
  at[0] = _mm_cvtsi128_si32(i);
  at[1] = _mm_extract_epi32(i, 1);
  at[2] = _mm_extract_epi32(i, 2);
  at[3] = _mm_extract_epi32(i, 3);
}

// Osculating6Lanes4 over eight lanes at once, two fours side by side in the
// halves of each register (lanes 0..3 from the first four positions, 4..7
// from the next): the same steps in each lane.
__attribute__((target("avx2"), always_inline)) inline void Osculating6Lanes8(const __m256i (&r)[4], __m256 t,
                                                                           __m256d g, double* out) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i pair[3] = {_mm256_unpackhi_epi64(t0, t2), _mm256_unpacklo_epi64(t1, t3),
                           _mm256_unpackhi_epi64(t1, t3)};
  const __m256 x0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair[1], 16), 16));
  __m256 k[5];
  for (int m = 0; m < 5; ++m) k[m] = Coefficient8(pair, kOsculating6Taps[m]);
  __m256 y;
  Osculating6Sum(x0, k, t, y);
  _mm256_storeu_pd(out, _mm256_mul_pd(g, _mm256_cvtps_pd(_mm256_castps256_ps128(y))));
  _mm256_storeu_pd(out + 4, _mm256_mul_pd(g, _mm256_cvtps_pd(_mm256_extractf128_ps(y, 1))));
}

// Positions4 of the next two fours, pos moved past them as the per-sample
// loop moves it: the eight frame indices and the fractions in single
// precision (lanes 0..3 the first four's).
__attribute__((target("avx2"), always_inline)) inline __m256 TwoFours(double& pos, double four, __m256d off,
                                                                     int32_t (&at)[2][4]) {
  __m256d t[2];
  Positions4(pos, off, at[0], t[0]);
  pos += four;
  Positions4(pos, off, at[1], t[1]);
  pos += four;
  return _mm256_set_m128(_mm256_cvtpd_ps(t[1]), _mm256_cvtpd_ps(t[0]));
}

// The six-point reader's run for any step, positions from 4 on, eight
// outputs at a time, then a last four: each lane's frames s[i-4..i+3] loaded
// as four frame pairs, the positions moving as the per-sample loop moves
// them, so the values are the same to the bit. (No gathers: where the
// processor's gathers are slowed by its security mitigation, they cost more
// than the polynomial.) Answers the outputs written (count rounded down to 4)
// and moves `position` past them.
__attribute__((target("avx2"))) int32_t Osculating6RunAvx2(const int16_t* d, double& position, double step,
                                                           double gain, double* __restrict out, int32_t count) {
  double pos = position;
  const double four = 4 * step;
  const __m256d off = _mm256_set_pd(3 * step, 2 * step, step, 0.0);
  const __m256d g = _mm256_set1_pd(gain);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    int32_t at[2][4];
    const __m256 t = TwoFours(pos, four, off, at);
    __m256i r[4];
    for (int k = 0; k < 4; ++k)
      r[k] = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at[0][k] - 4))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at[1][k] - 4)), 1);
    Osculating6Lanes8(r, t, g, out + n);
  }
  for (; n + 4 <= count; n += 4, pos += four) {
    int32_t at[4];
    __m256d t;
    Positions4(pos, off, at, t);
    __m128i r[4];
    for (int k = 0; k < 4; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at[k] - 4));
    _mm256_storeu_pd(out + n, Osculating6Lanes4(r, t, g));
  }
  position = pos;
  return n;
}

// The eight stereo frames s[i-4..i+3] from index `at`, the left values in
// the low half and the right ones in the high half (`part` puts each half's
// quads: left 0-3, right 0-3, left 4-7, right 4-7 -> left 0-7, right 0-7).
__attribute__((target("avx2"), always_inline)) inline __m256i StereoFrames8(const int16_t* d, int32_t at,
                                                                           __m256i part) {
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 2 * (at - 4)));
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(w, part), 0xD8);
}

// Osculating6RunAvx2 over a stereo sample (frames of two interleaved
// values), eight outputs at a time, then a last four: each lane's eight
// frames loaded at once and parted into the left and the right values, each
// channel as the mono run reads it, which is how the per-sample stereo
// reader reads it too.
__attribute__((target("avx2"))) int32_t Osculating6StereoRunAvx2(const int16_t* d, double& position, double step,
                                                                 double gain, double* __restrict left,
                                                                 double* __restrict right, int32_t count) {
  double pos = position;
  const double four = 4 * step;
  const __m256d off = _mm256_set_pd(3 * step, 2 * step, step, 0.0);
  const __m256d g = _mm256_set1_pd(gain);
  // In each half, the left values (even words) first, then the right ones.
  const __m256i part = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13,
                                        2, 3, 6, 7, 10, 11, 14, 15);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    int32_t at[2][4];
    const __m256 t = TwoFours(pos, four, off, at);
    __m256i l[4], r[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i a = StereoFrames8(d, at[0][k], part), b = StereoFrames8(d, at[1][k], part);
      l[k] = _mm256_permute2x128_si256(a, b, 0x20);
      r[k] = _mm256_permute2x128_si256(a, b, 0x31);
    }
    Osculating6Lanes8(l, t, g, left + n);
    Osculating6Lanes8(r, t, g, right + n);
  }
  for (; n + 4 <= count; n += 4, pos += four) {
    int32_t at[4];
    __m256d t;
    Positions4(pos, off, at, t);
    __m128i l[4], r[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i lr = StereoFrames8(d, at[k], part);
      l[k] = _mm256_castsi256_si128(lr);
      r[k] = _mm256_extracti128_si256(lr, 1);
    }
    _mm256_storeu_pd(left + n, Osculating6Lanes4(l, t, g));
    _mm256_storeu_pd(right + n, Osculating6Lanes4(r, t, g));
  }
  position = pos;
  return n;
}

using TWindowReader = int32_t (*)(const int16_t*, double, double, double, double*, int32_t, int32_t);
TWindowReader WindowReader() {
  static const TWindowReader pick = CpuHasAvx512Vl()
                                        ? &CatmullRomWindow8Avx512
                                        : &CatmullRomWindow8Avx2;
  return pick;
}
#endif

template <int C>
inline void Zero(double* left, double* right, int32_t from, int32_t count) {
  for (int32_t n = from; n < count; ++n) left[n] = 0.0;
  if constexpr (C == 2)
    for (int32_t n = from; n < count; ++n) right[n] = 0.0;
}

// Twin: a second mono sample d2 of the same bounds is read at the same
// positions into out2 (linear, modes 0 and 1, AVX-512 only), its values as
// its own read gives them.
template <TInterpolation K, int M, int C, bool Twin>
int32_t ReadBlockOf(const int16_t* d, const TSampleBounds& b, double step, TReaderState& s, double* left,
                    double* right, int32_t count, double gain, const int16_t* d2, double* out2) {
  static_assert(!Twin || (K == TInterpolation::Linear && C == 1 && (M == lmNone || M == lmLoop)));
  auto zero = [&](int32_t from) {
    Zero<C>(left, right, from, count);
    if constexpr (Twin) Zero<1>(out2, nullptr, from, count);
  };
  double pos = s.Position;
  if (!(step > 0.0) || !std::isfinite(step)) step = 0.001;
  if (b.End <= 0 || s.Ended) {
    s.Ended = true;
    zero(0);
    return 0;
  }
  if (!(pos >= 0.0) || pos > b.End) {  // outside the sample (or NaN): back inside by the mode
    s.Position = pos;
    WrapPosition(b, s);
    if (s.Ended) {
      zero(0);
      return 0;
    }
    pos = std::min(s.Position, static_cast<double>(b.End));
  }
  int32_t n = 0;
  if constexpr (M == lmNone || M == lmLoop) {
    const double limit = M == lmNone ? b.End : b.LoopEnd;
    const double len = b.LoopEnd - b.LoopStart;
    while (n < count) {
      if (pos >= limit) {
        if constexpr (M == lmNone) {
          s.Ended = true;
          s.Position = pos;
          zero(n);
          return n;
        } else {
          pos -= len;
          if (pos >= limit || pos < b.LoopStart) {
            s.Position = pos;
            WrapPosition(b, s);
            pos = s.Position;
          }
        }
      }
      // The run of samples that stays below the end needs no test per sample.
      int32_t run = count - n;
      // Most runs end well before the limit: a product tells them, and the
      // division (tens of cycles) is left for those near it. Past the margin
      // the quotient cannot fall below run.
      if (limit - pos < run * step * (1.0 + 1e-9)) {
        const double reach = (limit - pos) / step;
        if (reach < run) {
          run = static_cast<int32_t>(std::ceil(reach));
          while (run > 1 && pos + (run - 1) * step >= limit) --run;
          if (run < 1) run = 1;
        }
      }
      const int32_t stop = n + run;
#if defined(__SSE2__)
      if constexpr (C == 1 && (K == TInterpolation::CatmullRom || K == TInterpolation::Hermite4)) {
        if (pos >= 1.0) {
#if defined(ZARVO_HAVE_AVX2_READER)
          if (stop - n >= 8 && CpuHasAvx2Fma()) {
            // The window reads frames up to its first index + 14; the data holds End + 3.
            if (step <= kWindowStep) {
              const int32_t done = WindowReader()(d, pos, step, gain, left + n, stop - n, b.End - 11);
              n += done;
              pos += done * step;
            }
            const int32_t done = CatmullRom8(d, pos, step, gain, left + n, stop - n);
            n += done;
            pos += done * step;
          }
#endif
          const __m128d off01 = _mm_set_pd(step, 0.0), off23 = _mm_set_pd(3 * step, 2 * step);
          for (; n + 4 <= stop; n += 4, pos += 4 * step) CatmullRom4(d, pos, off01, off23, gain, left + n);
        }
      }
#endif
#if defined(ZARVO_HAVE_AVX2_READER)
      if constexpr (Twin) {
        if (stop - n >= 4) n += LinearTwinRunAvx512(d, d2, pos, step, gain, left + n, out2 + n, stop - n, b.End);
      } else if constexpr (C == 1 && K == TInterpolation::Linear) {
        if (stop - n >= 4 && CpuHasAvx2Fma())
          n += CpuHasAvx512Vl() ? LinearRunAvx512(d, pos, step, gain, left + n, stop - n, b.End)
                                : LinearRun(d, pos, step, gain, left + n, stop - n, b.End);
      } else if constexpr (C == 2 && K == TInterpolation::Osculating6) {
        // The groups' loads read frames up to the first index + 29, the
        // fours' loads up to each index + 3; the data holds End + 3.
        if (stop - n >= 4 && pos >= 4.0 && CpuHasAvx2()) {
          if (step <= kOsc6WindowStep && CpuHasAvx512Bw())
            n += Osculating6StereoRunAvx512(d, pos, step, gain, left + n, right + n, stop - n, b.End - 26);
          if (stop - n >= 4) n += Osculating6StereoRunAvx2(d, pos, step, gain, left + n, right + n, stop - n);
        }
      } else if constexpr (C == 1 && K == TInterpolation::Osculating6) {
        if (stop - n >= 4 && pos >= 4.0 && CpuHasAvx2()) {
          // The window's loads read frames up to the first index + 30, the
          // fours' loads up to each index + 3; the data holds End + 3. The
          // fours take wider steps and the last frames.
          if (step <= kOsc6WindowStep && CpuHasAvx512Bw())
            n += Osculating6RunAvx512(d, pos, step, gain, left + n, stop - n, b.End - 26);
          if (stop - n >= 4) n += Osculating6RunAvx2(d, pos, step, gain, left + n, stop - n);
        }
      }
#endif
      for (; n + 4 <= stop; n += 4) {
        Put<K, C>(d, pos, left, right, n, gain);
        Put<K, C>(d, pos + step, left, right, n + 1, gain);
        Put<K, C>(d, pos + 2 * step, left, right, n + 2, gain);
        Put<K, C>(d, pos + 3 * step, left, right, n + 3, gain);
        if constexpr (Twin) {
          Put<K, 1>(d2, pos, out2, nullptr, n, gain);
          Put<K, 1>(d2, pos + step, out2, nullptr, n + 1, gain);
          Put<K, 1>(d2, pos + 2 * step, out2, nullptr, n + 2, gain);
          Put<K, 1>(d2, pos + 3 * step, out2, nullptr, n + 3, gain);
        }
        pos += 4 * step;
      }
      for (; n < stop; ++n, pos += step) {
        Put<K, C>(d, pos, left, right, n, gain);
        if constexpr (Twin) Put<K, 1>(d2, pos, out2, nullptr, n, gain);
      }
    }
    s.Position = pos;
    return count;
  } else {
    const double lo = b.LoopStart, hi = b.LoopEnd, len = hi - lo;
    const double top = b.End;
    int32_t dir = s.Direction >= 0 ? 1 : -1;
    for (; n < count; ++n) {
      Put<K, C>(d, std::min(pos, top), left, right, n, gain);
      if constexpr (M == lmForwardBackward) {
        if (dir > 0) {
          pos += step;
          if (pos >= hi) dir = -1;
        } else {
          pos -= step;
          if (pos <= lo) {
            pos += len;
            if (pos <= lo) pos = lo + std::fmod(pos - lo, len) + len;
          }
        }
        if (pos > top) pos = top;
      } else {
        // Ping-pong: a turn reflects the step, so the turning frame sounds once.
        if (dir > 0) {
          pos += step;
          if (pos >= hi) {
            pos = std::max(pos - 2 * step, lo);
            dir = -1;
          }
        } else {
          pos -= step;
          if (pos <= lo) {
            pos = std::min(pos + 2 * step, hi);
            dir = 1;
          }
        }
      }
      if (pos < 0.0) pos = 0.0;
    }
    s.Direction = dir;
    s.Position = pos;
    return count;
  }
}

template <TInterpolation K, int M, int C>
int32_t ReadBlock(const int16_t* d, const TSampleBounds& b, double step, TReaderState& s, double* left,
                  double* right, int32_t count, double gain) {
  return ReadBlockOf<K, M, C, false>(d, b, step, s, left, right, count, gain, nullptr, nullptr);
}

template <TInterpolation K, int C>
constexpr auto kModes = [] {
  using R = int32_t (*)(const int16_t*, const TSampleBounds&, double, TReaderState&, double*, double*, int32_t,
                        double);
  return std::array<R, 4>{&ReadBlock<K, 0, C>, &ReadBlock<K, 1, C>, &ReadBlock<K, 2, C>, &ReadBlock<K, 3, C>};
}();

template <int C>
auto StereoOrMonoTable(TInterpolation kind, int32_t mode) {
  mode = mode >= 0 && mode <= 3 ? mode : 0;
  switch (kind) {
    case TInterpolation::Hermite4:
      return kModes<TInterpolation::Hermite4, C>[mode];
    case TInterpolation::CatmullRom:
      return kModes<TInterpolation::CatmullRom, C>[mode];
    case TInterpolation::Osculating4:
      return kModes<TInterpolation::Osculating4, C>[mode];
    case TInterpolation::Osculating6:
      return kModes<TInterpolation::Osculating6, C>[mode];
    default:
      return kModes<TInterpolation::Linear, C>[mode];
  }
}

template <TInterpolation K, int M>
int32_t MonoEntry(const int16_t* d, const TSampleBounds& b, double step, TReaderState& s, double* out,
                  int32_t count, double gain) {
  return ReadBlock<K, M, 1>(d, b, step, s, out, nullptr, count, gain);
}

#if defined(ZARVO_HAVE_AVX2_READER)
template <int M>
int32_t TwinEntry(const int16_t* d, const int16_t* d2, const TSampleBounds& b, double step, TReaderState& s,
                  double* out, double* out2, int32_t count, double gain) {
  return ReadBlockOf<TInterpolation::Linear, M, 1, true>(d, b, step, s, out, nullptr, count, gain, d2, out2);
}
#endif

template <TInterpolation K>
TMonoReader MonoFor(int32_t mode) {
  switch (mode) {
    case 1:
      return &MonoEntry<K, 1>;
    case 2:
      return &MonoEntry<K, 2>;
    case 3:
      return &MonoEntry<K, 3>;
    default:
      return &MonoEntry<K, 0>;
  }
}

// Per-sample kernels of the sample player.
inline int32_t Nearest(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

template <int C>
void KernelRough(const int16_t* d, int32_t frames, double x, double& l, double& r) {
  int32_t i = Nearest(C == 1 ? x : x - 0.5);
  i = std::clamp(i, 0, std::max(frames - 1, 0));
  if constexpr (C == 1) {
    l = r = d[i];
  } else {
    l = d[2 * i];
    r = d[2 * i + 1];
  }
}

template <int C>
void KernelLinear(const int16_t* d, int32_t frames, double x, double& l, double& r) {
  int32_t i = Nearest(x - 0.5);
  i = std::clamp(i, 0, std::max(frames - 1, 0));
  const double t = x - i;
  if constexpr (C == 1) {
    l = r = d[i] + t * (d[i + 1] - d[i]);
  } else {
    l = d[2 * i] + t * (d[2 * i + 2] - d[2 * i]);
    r = d[2 * i + 1] + t * (d[2 * i + 3] - d[2 * i + 1]);
  }
}

template <int C>
void KernelCubic(const int16_t* d, int32_t frames, double x, double& l, double& r) {
  int32_t i = Nearest(x - 0.5);
  i = std::clamp(i, 0, std::max(frames - 1, 0));
  const double t = x - i;
  const int32_t w = i >= 1 ? i - 1 : 0;
  if constexpr (C == 1) {
    l = r = CatmullRom(d[w], d[w + 1], d[w + 2], d[w + 3], t);
  } else {
    const int16_t* f = d + 2 * w;
    l = CatmullRom(f[0], f[2], f[4], f[6], t);
    r = CatmullRom(f[1], f[3], f[5], f[7], t);
  }
}

}  // namespace

void AdvancePosition(const TSampleBounds& b, double step, TReaderState& s) {
  if (s.Ended) return;
  double pos = s.Position;
  switch (b.LoopMode) {
    case lmLoop:
      pos += step;
      if (pos >= b.LoopEnd) pos -= b.LoopEnd - b.LoopStart;
      break;
    case lmForwardBackward:
      if (s.Direction > 0) {
        pos += step;
        if (pos >= b.LoopEnd) s.Direction = -1;
        if (pos > b.End) pos = b.End;
      } else {
        pos -= step;
        if (pos <= b.LoopStart) pos += b.LoopEnd - b.LoopStart;
      }
      break;
    case lmPingPong:
      if (s.Direction > 0) {
        pos += step;
        if (pos >= b.LoopEnd) {
          pos = std::max(pos - 2 * step, static_cast<double>(b.LoopStart));
          s.Direction = -1;
        }
      } else {
        pos -= step;
        if (pos <= b.LoopStart) {
          pos = std::min(pos + 2 * step, static_cast<double>(b.LoopEnd));
          s.Direction = 1;
        }
      }
      break;
    default:
      pos += step;
      if (pos >= b.End) s.Ended = true;
      break;
  }
  s.Position = pos;
  if (b.LoopMode != lmNone && (pos < 0.0 || pos > b.End)) WrapPosition(b, s);
}

TTwinReader TwinReaderFor(TMonoReader mono) {
#if defined(ZARVO_HAVE_AVX2_READER)
  if (!CpuHasAvx2Fma() || !CpuHasAvx512Vl()) return nullptr;
  if (mono == &MonoEntry<TInterpolation::Linear, lmNone>) return &TwinEntry<lmNone>;
  if (mono == &MonoEntry<TInterpolation::Linear, lmLoop>) return &TwinEntry<lmLoop>;
#else
  (void)mono;
#endif
  return nullptr;
}

TMonoReader SelectMonoReader(TInterpolation kind, int32_t loopMode) {
  switch (kind) {
    case TInterpolation::Hermite4:
      return MonoFor<TInterpolation::Hermite4>(loopMode);
    case TInterpolation::CatmullRom:
      return MonoFor<TInterpolation::CatmullRom>(loopMode);
    case TInterpolation::Osculating4:
      return MonoFor<TInterpolation::Osculating4>(loopMode);
    case TInterpolation::Osculating6:
      return MonoFor<TInterpolation::Osculating6>(loopMode);
    default:
      return MonoFor<TInterpolation::Linear>(loopMode);
  }
}

TStereoReader SelectStereoReader(TInterpolation kind, int32_t loopMode) {
  return StereoOrMonoTable<2>(kind, loopMode);
}

TSampleReadKernel SelectSampleReadKernel(int32_t quality, int32_t channels) {
  const int32_t q = EffectiveQuality(quality);
  const bool stereo = channels == 2;
  if (q == sqRough) return stereo ? &KernelRough<2> : &KernelRough<1>;
  if (q == sqLinear) return stereo ? &KernelLinear<2> : &KernelLinear<1>;
  return stereo ? &KernelCubic<2> : &KernelCubic<1>;
}
