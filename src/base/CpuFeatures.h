#pragma once
// What the processor offers beyond the build's baseline. The vector kernels
// that use them are compiled for their own targets and chosen at run time;
// elsewhere these answer false. Each answer tests the processor model that
// the compiler's support library fills in before any constructor of ours
// runs: one load and test, asked on every block (a function's static would
// add its guard to each call).

inline bool CpuHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

inline bool CpuHasAvx2Fma() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return CpuHasAvx2() && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// AVX-512 foundation, with AVX2 and FMA.
inline bool CpuHasAvx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return CpuHasAvx2Fma() && __builtin_cpu_supports("avx512f");
#else
  return false;
#endif
}

// The same with the vector-length extensions (AVX-512 on 256-bit registers).
inline bool CpuHasAvx512Vl() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return CpuHasAvx512() && __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

// The same with the byte and word instructions (16-bit multiply-adds in all
// 32 registers).
inline bool CpuHasAvx512Bw() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return CpuHasAvx512Vl() && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}
