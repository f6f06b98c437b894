#pragma once
// The add of a voice's interleaved block into a left and a right sum, as the
// sixteen-channel sampler mixes it; the benchmarks that compare mixes call it.
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARVO_HAVE_AVX2_MIX 1
#endif

#include "base/CpuFeatures.h"

namespace voicemix {
// left, right += g x interleaved voice output over n frames, four at a time
// with AVX2 where the processor has it: the same multiplies and adds (none
// fused), so the same values to the bit.
#if defined(ZARVO_HAVE_AVX2_MIX)
inline __attribute__((target("avx2"))) int32_t SplitAdd4(const double* out, double g, double* left, double* right,
                                                        int32_t n) {
  const __m256d vg = _mm256_set1_pd(g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d f01 = _mm256_mul_pd(_mm256_loadu_pd(out + 2 * i), vg);      // l0 r0 l1 r1
    const __m256d f23 = _mm256_mul_pd(_mm256_loadu_pd(out + 2 * i + 4), vg);  // l2 r2 l3 r3
    const __m256d l = _mm256_permute4x64_pd(_mm256_unpacklo_pd(f01, f23), 0xD8);
    const __m256d r = _mm256_permute4x64_pd(_mm256_unpackhi_pd(f01, f23), 0xD8);
    _mm256_storeu_pd(left + i, _mm256_add_pd(_mm256_loadu_pd(left + i), l));
    _mm256_storeu_pd(right + i, _mm256_add_pd(_mm256_loadu_pd(right + i), r));
  }
  return i;
}

// SplitAdd4 eight frames at a time in AVX-512 registers: each side taken out
// of the sixteen values with one permute, the same products and sums.
inline __attribute__((target("avx2,avx512f"))) int32_t SplitAdd8(const double* out, double g, double* left,
                                                                 double* right, int32_t n) {
  const __m512d vg = _mm512_set1_pd(g);
  const __m512i evens = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odds = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d f0 = _mm512_mul_pd(_mm512_loadu_pd(out + 2 * i), vg);      // l0 r0 .. l3 r3
    const __m512d f1 = _mm512_mul_pd(_mm512_loadu_pd(out + 2 * i + 8), vg);  // l4 r4 .. l7 r7
    const __m512d l = _mm512_permutex2var_pd(f0, evens, f1);
    const __m512d r = _mm512_permutex2var_pd(f0, odds, f1);
    _mm512_storeu_pd(left + i, _mm512_add_pd(_mm512_loadu_pd(left + i), l));
    _mm512_storeu_pd(right + i, _mm512_add_pd(_mm512_loadu_pd(right + i), r));
  }
  return i;
}
#endif

inline void SplitAdd(const double* out, double g, double* left, double* right, int32_t n) {
  int32_t i = 0;
#if defined(ZARVO_HAVE_AVX2_MIX)
  if (CpuHasAvx512()) i = SplitAdd8(out, g, left, right, n);
  if (CpuHasAvx2()) i += SplitAdd4(out + 2 * i, g, left + i, right + i, n - i);
#endif
  for (; i < n; ++i) {
    left[i] += out[2 * i] * g;
    right[i] += out[2 * i + 1] * g;
  }
}
}  // namespace voicemix
