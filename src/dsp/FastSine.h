#pragma once
// A sine of a phase in cycles by polynomial, for per-sample oscillators that
// would otherwise spend most of their time in the library sine. The phase is
// brought to the nearest whole cycle and folded into a quarter period (both
// exact), where an odd polynomial of degree 15 stands for sin: its
// coefficients are a Chebyshev fit (near-minimax, 2e-16 off in exact
// arithmetic). The absolute error against the exact sine of the given phase
// stays below 1e-15 for every phase under 2^50 cycles (tested); larger and
// non-finite phases go to std::sin. SinCyclesPairs gives the same bits two
// phases at a time.

#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp {

inline constexpr double kTwoPiDouble = 6.283185307179586476925286766559;

namespace fastsine_detail {
inline constexpr double C0 = 6.283185307179585757, C1 = -41.34170224039828658, C2 = 81.60524927557976415,
                        C3 = -76.70585968962867265, C4 = 42.05868995395093858, C5 = -15.09450614073429130,
                        C6 = 3.817365633469135203, C7 = -0.6925067010720717342;
}  // namespace fastsine_detail

// sin(2 pi x).
inline double SinCycles(double x) {
  if (!(std::fabs(x) < 0x1p50)) return std::sin(kTwoPiDouble * x);
  // x minus its nearest whole number (exact below 2^51), in [-0.5, 0.5].
  constexpr double kShift = 0x1.8p52;
  const double r = x - ((x + kShift) - kShift);
  // sin(2 pi r) = sin(2 pi (+-0.5 - r)): folded into [-0.25, 0.25] exactly
  // (0.5 - a is exact where it is taken) and without a branch.
  const double a = std::fabs(r), b = 0.5 - a;
  const double t = std::copysign(a < b ? a : b, r);
  using namespace fastsine_detail;
  const double z = t * t, z2 = z * z, z4 = z2 * z2;
  // Estrin's scheme: short dependency chains.
  const double p01 = C0 + C1 * z, p23 = C2 + C3 * z, p45 = C4 + C5 * z, p67 = C6 + C7 * z;
  return t * ((p01 + p23 * z2) + (p45 + p67 * z2) * z4);
}

// y[i] = SinCycles(x[i]) for i < n, n even: the same operations in the same
// order, two lanes at a time.
inline void SinCyclesPairs(const double* x, double* y, int n) {
#if defined(__SSE2__) || defined(__x86_64__)
  using namespace fastsine_detail;
  const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(0x1p50), shift = _mm_set1_pd(0x1.8p52);
  const __m128d half = _mm_set1_pd(0.5);
  for (int i = 0; i + 1 < n; i += 2) {
    const __m128d v = _mm_loadu_pd(x + i);
    if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, v), limit)) != 3) {
      y[i] = SinCycles(x[i]);
      y[i + 1] = SinCycles(x[i + 1]);
      continue;
    }
    const __m128d r = _mm_sub_pd(v, _mm_sub_pd(_mm_add_pd(v, shift), shift));
    const __m128d a = _mm_andnot_pd(sign, r), b = _mm_sub_pd(half, a);
    const __m128d t = _mm_or_pd(_mm_min_pd(a, b), _mm_and_pd(sign, r));
    const __m128d z = _mm_mul_pd(t, t), z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2);
    auto pair = [&](double c, double d) { return _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(_mm_set1_pd(d), z)); };
    const __m128d p03 = _mm_add_pd(pair(C0, C1), _mm_mul_pd(pair(C2, C3), z2));
    const __m128d p47 = _mm_add_pd(pair(C4, C5), _mm_mul_pd(pair(C6, C7), z2));
    _mm_storeu_pd(y + i, _mm_mul_pd(t, _mm_add_pd(p03, _mm_mul_pd(p47, z4))));
  }
#else
  for (int i = 0; i < n; ++i) y[i] = SinCycles(x[i]);
#endif
}

#if defined(__x86_64__)
// SinCyclesPairs four lanes at a time, for processors with AVX2 (no fused
// multiply-add: each lane runs the same operations, so the same bits).
__attribute__((target("avx2"))) inline void SinCyclesQuadsAvx2(const double* x, double* y, int n) {
  using namespace fastsine_detail;
  const __m256d sign = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(0x1p50), shift = _mm256_set1_pd(0x1.8p52);
  const __m256d half = _mm256_set1_pd(0.5);
  for (int i = 0; i + 3 < n; i += 4) {
    const __m256d v = _mm256_loadu_pd(x + i);
    if (_mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, v), limit, _CMP_LT_OQ)) != 15) {
      for (int j = i; j < i + 4; ++j) y[j] = SinCycles(x[j]);
      continue;
    }
    const __m256d r = _mm256_sub_pd(v, _mm256_sub_pd(_mm256_add_pd(v, shift), shift));
    const __m256d a = _mm256_andnot_pd(sign, r), b = _mm256_sub_pd(half, a);
    const __m256d t = _mm256_or_pd(_mm256_min_pd(a, b), _mm256_and_pd(sign, r));
    const __m256d z = _mm256_mul_pd(t, t), z2 = _mm256_mul_pd(z, z), z4 = _mm256_mul_pd(z2, z2);
    const __m256d p01 = _mm256_add_pd(_mm256_set1_pd(C0), _mm256_mul_pd(_mm256_set1_pd(C1), z));
    const __m256d p23 = _mm256_add_pd(_mm256_set1_pd(C2), _mm256_mul_pd(_mm256_set1_pd(C3), z));
    const __m256d p45 = _mm256_add_pd(_mm256_set1_pd(C4), _mm256_mul_pd(_mm256_set1_pd(C5), z));
    const __m256d p67 = _mm256_add_pd(_mm256_set1_pd(C6), _mm256_mul_pd(_mm256_set1_pd(C7), z));
    const __m256d p03 = _mm256_add_pd(p01, _mm256_mul_pd(p23, z2));
    const __m256d p47 = _mm256_add_pd(p45, _mm256_mul_pd(p67, z2));
    _mm256_storeu_pd(y + i, _mm256_mul_pd(t, _mm256_add_pd(p03, _mm256_mul_pd(p47, z4))));
  }
}
#endif

// y[i] = SinCycles(x[i]) for any n, as wide as the processor allows; the
// same bits on every processor. x and y may be the same array.
inline void SinCyclesArray(const double* x, double* y, int n) {
  int done = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    done = n & ~3;
    SinCyclesQuadsAvx2(x, y, done);
  }
#endif
  SinCyclesPairs(x + done, y + done, (n - done) & ~1);
  done += (n - done) & ~1;
  if (done < n) y[done] = SinCycles(x[done]);
}

}  // namespace dsp
