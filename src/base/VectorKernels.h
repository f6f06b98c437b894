#pragma once
// The x86 vector intrinsics for kernels compiled for their own targets and
// chosen at run time (base/CpuFeatures.h), and what those kernels share.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The AVX-512 intrinsics start vectors from undefined values on purpose; gcc flags
// them as (maybe) uninitialized where it inlines them into position-independent code.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define ZARVO_X86_VECTORS 1

// Eight values stored as two halves of four. The kernels read what they have
// just stored in halves or as single values, and a processor need not forward
// an eight-wide store to a narrower load: one that does not makes the load
// wait until the store is written back.
__attribute__((target("avx2,avx512f"), always_inline)) inline void StoreHalves512(double* at, __m512d v) {
  _mm256_storeu_pd(at, _mm512_castpd512_pd256(v));
  _mm256_storeu_pd(at + 4, _mm512_extractf64x4_pd(v, 1));
}
#endif
