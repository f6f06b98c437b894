#pragma once
// What the processor offers beyond the build's baseline, asked once each.
// The vector kernels that use them are compiled for their own targets and
// chosen at run time; elsewhere these answer false.

inline bool CpuHasAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
#else
  return false;
#endif
}

inline bool CpuHasAvx2Fma() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool have = CpuHasAvx2() && __builtin_cpu_supports("fma");
  return have;
#else
  return false;
#endif
}

// AVX-512 foundation, with AVX2 and FMA.
inline bool CpuHasAvx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool have = CpuHasAvx2Fma() && __builtin_cpu_supports("avx512f");
  return have;
#else
  return false;
#endif
}

// The same with the vector-length extensions (AVX-512 on 256-bit registers).
inline bool CpuHasAvx512Vl() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool have = CpuHasAvx512() && __builtin_cpu_supports("avx512vl");
  return have;
#else
  return false;
#endif
}
