// Small numeric helpers shared by the DSP primitives: rounding that matches the
// processor's default mode, the generators' fractional part, single-precision
// constants, and the pitch conversions. Kept in a namespace of their own so they
// never collide with the application's general number helpers.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
#define ZARVO_DSP_SSE2 1
#endif

namespace dsp {

// Single-precision constants as the wave generators use them.
inline constexpr double kPiSingle = static_cast<double>(3.1415927f);
inline constexpr double kTwoPiSingle = static_cast<double>(6.2831855f);
inline constexpr double kInvTwoPiSingle = static_cast<double>(0.15915494f);

// Nearest 32-bit integer, ties to even. NaN and values outside the 32-bit range
// give INT32_MIN (the processor's "integer indefinite"), never undefined behaviour.
inline int32_t RoundToInt(double x) {
#ifdef ZARVO_DSP_SSE2
  return _mm_cvtsd_si32(_mm_set_sd(x));
#else
  if (!(x > -2147483648.5 && x < 2147483647.5)) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(x));
#endif
}

// Nearest 64-bit integer, ties to even; NaN/out of range give INT64_MIN.
inline int64_t RoundToInt64(double x) {
#ifdef ZARVO_DSP_SSE2
  return _mm_cvtsd_si64(_mm_set_sd(x));
#else
  if (!(x > -9223372036854775808.0 && x < 9223372036854775807.0)) return INT64_MIN;
  return static_cast<int64_t>(std::nearbyint(x));
#endif
}

// Truncation toward zero to 32 bits; NaN/out of range give INT32_MIN.
inline int32_t TruncToInt(double x) {
#ifdef ZARVO_DSP_SSE2
  return _mm_cvttsd_si32(_mm_set_sd(x));
#else
  if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(x);
#endif
}

// Fractional part as the wave generators compute it: x - RoundToInt(x - 0.5) for
// x >= 0, x - RoundToInt(x + 0.5) below (an odd whole number therefore gives 1).
inline double FracDouble(double x) {
  if (x >= 0) return x - static_cast<double>(RoundToInt(x - 0.5));
  return x - static_cast<double>(RoundToInt(x + 0.5));
}

// Decibels to linear amplitude, result in single precision.
inline double DbToAmp(float db) {
  return static_cast<double>(static_cast<float>(std::exp(0.05 * static_cast<double>(db) * 2.302585092994046)));
}

// Note number to Hz (69 = 440 Hz), the factor being ln 2 / 12 in single precision.
inline double NoteToFreq(double note) {
  return 6.875 * std::exp((note + 3.0) * static_cast<double>(0.05776226f));
}

// Hz to fractional note number; the input must be above 0.
inline double FreqToNote(double hz) {
  return std::log(static_cast<double>(0.14545454f) * hz) / std::log(static_cast<double>(1.0594631f)) - 3.0;
}

// Uniform random number in [0, 1) used when tables are built at start-up.
// Fixed seed: the noise waves are drawn once per run and are the same every run.
double Random();
void SeedRandom(uint64_t seed);
inline constexpr uint64_t kRandomStartSeed = 0x5A52564F44535031ull;  // the source's seed at start-up

}  // namespace dsp
