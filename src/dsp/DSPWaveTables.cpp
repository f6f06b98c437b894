/*
 * Assigns each wave number a generator and a length, then builds, caches and hands out the sample
 * tables. CreateWaveTables fills the assignments only; samples are made on first request by
 * GetWaveTable or all together by BuildAllWaveTables, and both take prebuilt tables when the
 * program has them. Waves with the same generator and length resolve through gWaveSource to one
 * table, except those made from random numbers. The state is global and has no lock, so callers
 * must not build or free tables from two threads at once. FreeWaveTables ends the life of every
 * table built here, and the next request starts over.
 */
#include "dsp/DSPWaveTables.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/DSPArrayHelpers.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/PrebuiltDspTables.h"
#include "dsp/SignalTables.h"
#include "dsp/StartupSpread.h"

using dsp::FracDouble;
using dsp::kPiSingle;
using dsp::kTwoPiSingle;

namespace {

// True once lengths, generators and sources are assigned; it does not mean that any table has
// samples.
bool gWavesCreated = false;
int32_t gWaveLengths[kWaveCount] = {};
TWaveGenerator gWaveGenerators[kWaveCount] = {};
// Waves of one generator and length share the first one's table (the
// detune oscillators' ten long saws and sines are two tables, not ten).
int32_t gWaveSource[kWaveCount] = {};
std::unique_ptr<double[]> gWaveSlots[kWaveCount];  // tables built here
// Non-null means ready to read. Only entries that are their own source are filled; a sharing
// wave's entry stays null.
const double* gWaveTables[kWaveCount] = {};         // a slot's or the program's prebuilt one

inline double Tan0(double a) { return a == 0.0 ? 0.0 : std::sin(a) / std::cos(a); }

// x runs over i / L and so stays below 1: the end of the cycle is left out because it coincides
// with the start of the next one. For L = 4 the points are 0, 0.25, 0.5 and 0.75.
template <typename F>
void FillNormalized(double* s, int32_t L, F f) {
  for (int32_t i = 0; i < L; ++i) s[i] = f(static_cast<double>(i) / L);
  NormalizeTable(s, L);
}

// Both branches stay within -1..1, so no normalizing follows. At x = 0.1 the line gives 0.8 and
// the cosine about 0.81, a nearly smooth join; past 0.9 the value drops to about -0.8.
void GenSoftSaw(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) {
    const double x = static_cast<double>(i) / L;
    s[i] = (x < 0.1 || x > 0.9) ? 1.0 - 2.0 * x : std::cos(kTwoPiSingle * x);
  }
}

void GenXSaw(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return x < 0.5 ? 2.0 * x : 1.0 - 2.0 * x; });
}

void GenTriangle(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    double p = x + 0.25;
    // p = 1 is deliberately left unwrapped by the strict test and still gives -1, the same as p =
    // 0 would. The quarter shift makes x = 0 start at 0 and x = 0.25 reach 1.
    if (p > 1.0) p -= 1.0;
    return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
  });
}

void GenTriangle2(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    double p = x + 0.75;
    if (p > 1.0) p -= 1.0;
    // Runs from 0 at x = 0 to 0.625 at x = 0.25 and -0.625 at x = 0.75, before normalizing.
    return 2.5 * (std::fabs(p - 0.5) - 0.25);
  });
}

void GenSquare(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return x < 0.5 ? 1.0 : -1.0; });
}

void GenSmooth(double* s, int32_t L) {
  // The ramps meet the plateaus exactly: x = 0.375 gives 4 - 3 = 1 and x = 0.625 gives 4 - 5 = -1.
  FillNormalized(s, L, [](double x) {
    if (x < 0.125) return 8.0 * x;
    if (x < 0.375) return 1.0;
    if (x < 0.625) return 4.0 - 8.0 * x;
    if (x < 0.875) return -1.0;
    return 8.0 * x - 8.0;
  });
}

// w is the cosine's angle in radians over the full cycle. The first half is positive and the
// second negative; with both values of w used below, the cosine is about 1 at x = 0.5, so the
// halves meet near 0.
void GenGlassWith(double* s, int32_t L, double w) {
  FillNormalized(s, L, [w](double x) {
    const double c = std::cos(w * x);
    return x >= 0.5 ? 0.5 * (c - 1.0) : 0.5 * (1.0 - c);
  });
}
// The float literals are widened to double with their single-precision rounding; writing them as
// double literals would change the samples slightly.
void GenGlass(double* s, int32_t L) { GenGlassWith(s, L, static_cast<double>(12.566371f)); }
void GenGlass2(double* s, int32_t L) { GenGlassWith(s, L, static_cast<double>(25.132742f)); }

void GenGlass3(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    // Each sixth of the cycle is half a cosine swing, and the pieces join at whole values of a: 0,
    // 0.5, 1, 0, -0.5, -1, 0. Changing one branch means checking its value at both ends.
    const double a = 6.0 * x, c = std::cos(kPiSingle * a);
    if (a < 1) return 0.25 * (1.0 - c);
    if (a < 2) return 0.25 * (c + 3.0);
    if (a < 3) return 0.5 * (c + 1.0);
    if (a < 4) return 0.25 * (-c - 1.0);
    if (a < 5) return 0.25 * (c - 3.0);
    return 0.5 * (c - 1.0);
  });
}

void GenGlass4(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    // As in GenGlass3 up to a = 3, but the negative half dips first and recovers in two stages: 0,
    // -1, -0.5, 0.
    const double a = 6.0 * FracDouble(x), c = std::cos(kPiSingle * a);
    if (a < 1) return 0.25 * (1.0 - c);
    if (a < 2) return 0.25 * (c + 3.0);
    if (a < 3) return 0.5 * (c + 1.0);
    if (a < 4) return 0.5 * (-c - 1.0);
    if (a < 5) return 0.25 * (-c - 3.0);
    return 0.25 * (c - 1.0);
  });
}

void GenSquareGls(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    const double a = 6.0 * x, c = std::cos(kPiSingle * a);
    if (a < 1) return 0.5 * (1.0 - c);
    if (a < 2) return 1.0;
    if (a < 3) return 0.5 * (c + 1.0);
    if (a < 4) return 0.5 * (-c - 1.0);
    if (a < 5) return -1.0;
    return 0.5 * (c - 1.0);
  });
}

void GenMixed(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    const double a = 8.0 * x, k = static_cast<double>(0.1f);
    if (a < 1) return k * a;
    if (a < 2) return k * (2.0 - a);
    if (a < 3) return 0.5 * k * (a - 2.0);
    if (a < 5) return 0.5 * k * (4.0 - a);
    if (a < 6) return 3.0 * k * a;
    if (a < 7) return k * (6.0 - a);
    return k * (a - 8.0);
  });
}

void GenMixed2(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    // Straight segments with positive peaks at a = 1 and 3 and negative ones at a = 5 and 7.
    const double a = 8.0 * x;
    if (a < 1) return a;
    if (a < 2) return 2.0 - a;
    if (a < 3) return a - 2.0;
    if (a < 5) return 4.0 - a;
    if (a < 6) return a - 6.0;
    if (a < 7) return 6.0 - a;
    return a - 8.0;
  });
}

void GenXMix(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    // f picks the branch from the position within a quarter cycle, while a itself keeps growing,
    // so the branch pattern repeats four times with different values. For x = 0.2875, a = 1.15 and
    // f = 0.15, which selects the sine.
    const double a = 4.0 * x, f = FracDouble(a);
    double r;
    if (f > static_cast<double>(0.9f)) r = std::cos(a);
    else if (f > static_cast<double>(0.8f)) r = std::sin(a);
    else if (f > static_cast<double>(0.7f)) r = std::cos(a);
    else if (f > static_cast<double>(0.6f)) r = std::sin(a);
    else if (f > static_cast<double>(0.5f)) r = std::sin(a);
    else if (f > static_cast<double>(0.4f)) r = std::cos(a);
    else if (f > static_cast<double>(0.3f)) r = std::sin(a);
    else if (f > static_cast<double>(0.2f)) r = Tan0(a);
    else if (f > static_cast<double>(0.1f)) r = std::sin(a);
    else r = Tan0(a);
    return r * 0.25;
  });
}

void GenSinExp(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return 1.2 * std::sin(std::exp(1.5 * x) + 0.1); });
}

void GenSinCos(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    // Both branches give about 1 around x = 0.5, so the switch there makes no step.
    return x > 0.5 ? std::sin(kPiSingle * x) - std::cos(kPiSingle * x) : std::sin(kPiSingle * x);
  });
}

double SinCosTan(double a) {
  // The tangent only decides which branch is used; its value does not enter the sample.
  const double f = FracDouble(Tan0(std::sin(a)));
  return f > 0.5 ? 0.5 * std::sin(0.054886151 * a) : 0.5 * std::cos(kPiSingle * a);
}
void GenSinCosTan(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return SinCosTan(4.0 * x); });
}
void GenSinCosTan2(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return SinCosTan(kTwoPiSingle * x); });
}

void GenSinCosSqrt(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    const double a = 4.0 * x, f = FracDouble(a);
    const double r = f > 0.75 ? std::sin(a) : f > 0.25 ? std::cos(a) : std::sqrt(a);
    return r * 0.25;
  });
}

void GenCosExp(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return 0.6 * std::cos(std::exp(kTwoPiSingle * x) - 9.0); });
}

void GenCosSqrtTan(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    const double a = 4.0 * x, f = FracDouble(a);
    const double r = f > 0.75 ? std::cos(a) : f > 0.25 ? std::sqrt(a) : Tan0(a);
    return r * 0.25;
  });
}

void GenSqrtExp(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return 0.2 * (std::sqrt(std::exp(4.0 * x)) - 4.0); });
}

void GenSqrtTan(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    const double f = FracDouble(Tan0(x));
    const double r = f > 0.5 ? std::sqrt(kPiSingle * x) : Tan0(kPiSingle * x);
    return r * 0.25;
  });
}

void GenExp(double* s, int32_t L) {
  // Raw values climb from -8 towards about 526, so the level depends wholly on the normalizing
  // step.
  FillNormalized(s, L, [](double x) { return std::exp(kTwoPiSingle * x) - 9.0; });
}

void GenTanExp(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    double t = 0.5 * Tan0(std::exp(x) - 0.26);
    // The tangent's argument runs from 0.74 to about 2.46 and passes the pole near 1.57. Without
    // the limits a sample close to the pole could dwarf the rest of the table.
    if (t < -2.0) t = -2.0;
    if (t > 2.0) t = 2.0;
    return t * 0.25;
  });
}

void GenCotanExp(double* s, int32_t L) {
  // The argument goes from 1.26 to about 2.98 and stays short of 3.14, where the cotangent has its
  // pole, so no limits are needed.
  FillNormalized(s, L, [](double x) { return 0.6 * (1.0 / Tan0(std::exp(x) + 0.26)); });
}

void GenNoise(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = 2.0 * dsp::Random() - 1.0;
  NormalizeTable(s, L);
}

void GenGaussian(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) {
    double sum = 0.0;
    // Averaging eight draws gathers the values around the middle. It takes 8 * L draws from the
    // shared source, which affects the numbers later random waves receive.
    for (int k = 0; k < 8; ++k) sum += dsp::Random();
    s[i] = sum / 8.0 * 2.0 - 1.0;
  }
  NormalizeTable(s, L);
}

void GenCosine(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return std::cos(kTwoPiSingle * x); });
}

void GenPNoise1(double* s, int32_t L) {
  double r = 2.0 * dsp::Random() - 1.0;
  for (int32_t i = 0; i < L; ++i) {
    s[i] = r;
    // The new value takes effect after index 3, 11, 19 and so on, so the first value is held for 4
    // samples and the following ones for 8.
    if (i % 8 == 3) r = 2.0 * dsp::Random() - 1.0;
  }
  NormalizeTable(s, L);
}

void GenSawSin(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return 2.0 * FracDouble(x * dsp::kInvTwoPiSingle) - 1.0; });
}

void GenImpulseN(double* s, int32_t L, int n) {
  for (int32_t i = 0; i < L; ++i) {
    double v = 0.0;
    // All n cosines equal 1 at i = 0, so the raw peak there is n: 10 or 20 for the two callers
    // below.
    for (int j = 1; j <= n; ++j) v += std::cos(kTwoPiSingle * i * j / L);
    s[i] = v;
  }
  NormalizeTable(s, L);
}
void GenImpulse2(double* s, int32_t L) { GenImpulseN(s, L, 20); }
void GenImpulse(double* s, int32_t L) { GenImpulseN(s, L, 10); }

void GenHalfSin(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = i < L / 2 ? std::sin(kTwoPiSingle * (static_cast<double>(i) / L)) : 0.0;
  NormalizeTable(s, L);
}

void GenHalfWave(double* s, int32_t L) {
  for (int32_t j = 0; j < L; ++j) s[j] = 32767.0 * std::sin(kTwoPiSingle * j / L);
  // Squeezes the full sine into the first half. Working upwards in place is fine because the
  // source index 2k is never behind the one being written.
  for (int32_t k = 0; k < L / 2; ++k) s[k] = s[2 * k];
  for (int32_t k = L / 2; k < L; ++k) s[k] = 0.0;
  // Copies the positive arch over the negative one. For L = 256, samples 0..63 and 64..127 hold
  // the same arch and 128..255 stay zero; clearing the upper half first would not work before the
  // squeeze, which reads from it.
  for (int32_t l = 0; l < L / 4; ++l) s[L / 4 + l] = s[l];
  for (int32_t k = 0; k < L; ++k) s[k] /= 16383.0;
  NormalizeTable(s, L);
}

void GenSawAA(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = 2.0 * (static_cast<double>(i) / L) - 1.0;
  SmoothTable(s, L, 32);
  NormalizeTable(s, L);
}

void GenMix(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) {
    double v = 32767.0 * std::sin(kTwoPiSingle * i / L) / 16383.0 + 9.0 * std::sin(kTwoPiSingle * 2 * i / L) +
               6.0 * std::sin(kTwoPiSingle * 4 * i / (L + 0.01));
    v = i < L / 2 ? v + 1.0 : v - 1.0;
    // The integer divisions need L >= 8. For L = 256 and i = 40, the half adds 1, the quarter adds
    // 1 and the odd eighth takes 2 away, so the three steps cancel.
    const int32_t q = i / (L / 4);
    v = (q == 1 || q == 3) ? v - 1.0 : v + 1.0;
    v = ((i / (L / 8)) % 2 != 0) ? v - 2.0 : v + 2.0;
    v = v + 2.0 * (2.0 * FracDouble(i / (L - 0.5)) - 1.0);
    v = v + (2.0 * FracDouble(static_cast<double>(i) / (L / 2)) - 1.0);
    v = v + 0.75 * (2.0 * FracDouble(static_cast<double>(i) / (L / 4)) - 1.0);
    s[i] = v * 0.1;
  }
  NormalizeTable(s, L);
}

void GenMix3(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i)
    s[i] = 0.333 * (32767.0 / 16383.0 * std::sin(kTwoPiSingle * i / L) + 1.35 * std::sin(kTwoPiSingle * 2 * i / L) +
                    2.0 * std::sin(kTwoPiSingle * 4 * i / (L + 0.01)));
  NormalizeTable(s, L);
}

void GenPNoise2(double* s, int32_t L) {
  // Reads the shared noise table, so InitSignalTables must have run. It draws no random numbers
  // itself and may therefore be built on another thread.
  for (int32_t i = 0; i < L; ++i) s[i] = NoiseTable[(i + 52) % kSignalTableLength];
  NormalizeTable(s, L);
}

void GenNoise4(double* s, int32_t L) {
  double ph = 0.0;
  for (int32_t i = 0; i < L; ++i) {
    // Two separate statements fix the order of the draws; within one expression the compiler could
    // evaluate the calls in either order.
    const double r1 = dsp::Random();
    const double r2 = dsp::Random();
    // The phase is a random walk: for draws in 0..1, each sample moves it by at most 0.1 of a
    // cycle.
    ph = ph + (2.0 * r1 - 1.0) * (0.2 * (r2 - 0.5));
    double v = std::sin(kTwoPiSingle * ph);
    if (v < -1.0) v = -1.0;
    if (v > 1.0) v = 1.0;
    s[i] = v;
  }
  NormalizeTable(s, L);
}

void GenNoise5(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) {
    const double r = dsp::Random();
    s[i] = r * (2.0 - std::fabs(r));
  }
  NormalizeTable(s, L);
}

void GenParaSine(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) {
    // Parabolic arches through 0 at x = 0 and 0.5, the first one negative: x = 0.25 gives y = -1
    // and -1, x = 0.75 gives 1.
    const double y = 4.0 * x - 2.0;
    return y * (2.0 - std::fabs(y));
  });
}

void GenCosine2(double* s, int32_t L) {
  FillNormalized(s, L, [](double x) { return std::cos(x * kTwoPiSingle); });
}

void GenXCurve(double* s, int32_t L) {
  // The product is very close to 1 but not exactly 1, so dropping it would alter the samples
  // slightly.
  const double k = static_cast<double>(0.017453292f) * static_cast<double>(57.29578f);
  FillNormalized(s, L, [k](double x) {
    const double a = k * std::sin(5.0 * x * kTwoPiSingle);
    const double sn = std::sin(a), c = std::cos(a);
    return 6.0 * (1.0 / (1.0 + c * c + (sn + 2.0) * (sn + 2.0)) + std::cos(sn * c) - 1.03);
  });
}

void GenSaw2(double* s, int32_t L) {
  // Mix2: octave stack of saws.
  for (int32_t i = 0; i < L; ++i) {
    // L / n is an integer division, so L should be a multiple of 8 for the octaves to line up.
    // With L = 256, sn(8) repeats every 32 samples.
    auto sn = [&](int n) { return 2.0 * FracDouble(static_cast<double>(i) / (L / n)) - 1.0; };
    s[i] = 0.235 * (sn(1) + 1.1 * sn(2) + 1.2 * sn(4) + 1.4 * sn(8));
  }
  SmoothTable(s, L, 4);
  NormalizeTable(s, L);
}

// The index is the wave number, so entries must not be moved. GenerateSineWave stands at 6, 36 and
// 46, all of length 256, so the last two use the table of wave 6.
constexpr TWaveGenerator kBasicGenerators[49] = {
    GenerateSawWave, GenSoftSaw,  GenXSaw,       GenTriangle,    GenTriangle2, GenSquare,     GenerateSineWave,
    GenSmooth,       GenGlass,    GenGlass2,     GenGlass3,      GenGlass4,    GenSquareGls,  GenMixed,
    GenMixed2,       GenXMix,     GenSinExp,     GenSinCos,      GenSinCosTan, GenSinCosTan2, GenSinCosSqrt,
    GenCosExp,       GenCosSqrtTan, GenSqrtExp,  GenSqrtTan,     GenExp,       GenTanExp,     GenCotanExp,
    GenNoise,        GenGaussian, GenCosine,     GenPNoise1,     GenSawSin,    GenImpulse2,   GenImpulse,
    GenHalfSin,      GenerateSineWave, GenHalfWave, GenSawAA,    GenMix,       GenSaw2,       GenMix3,
    GenPNoise2,      GenNoise4,   GenNoise5,     GenParaSine,    GenerateSineWave, GenCosine2, GenXCurve};

// Prebuilt tables are handed out with these lengths as well, so a length changed here must match
// the prebuilt data.
int32_t LengthOf(int32_t w) {
  switch (w) {
    case 28: case 29: case 31: case 42: case 43: case 44: return 16000;
    case 93: case 94: case 95: case 100: case 103: case 106: case 107: case 108: case 109: return 32768;
    case 96: case 97: case 98: case 99: case 101: case 102: return 49152;
    case 105: return 66048;
    default: break;
  }
  if (w == 104 || (w >= 110 && w <= 119)) return 65536;
  return 256;
}

}  // namespace

namespace {
// Declared early because CreateWaveTables calls it; all unnamed namespace blocks of one source
// file are the same namespace, so the later definition matches.
bool DrawsRandomNumbers(TWaveGenerator g);
}  // namespace

void GenerateSawWave(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) {
    double p = static_cast<double>(i) / L + 0.5;
    // p = 1 is kept, so the middle sample reaches the full 1 before the drop. For L = 4 the table
    // is 0, 0.5, 1, -0.5.
    if (p > 1.0) p -= 1.0;
    s[i] = 2.0 * p - 1.0;
  }
}

void GenerateSineWave(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = std::sin(kTwoPiSingle * (static_cast<double>(i) / L));
  NormalizeTable(s, L);
}

void CreateWaveTables() {
  if (gWavesCreated) return;
  gWavesCreated = true;
  for (int32_t w = 0; w < kWaveCount; ++w) {
    gWaveSlots[w].reset();
    gWaveTables[w] = nullptr;
    gWaveLengths[w] = LengthOf(w);
    TWaveGenerator g = nullptr;
    if (w < 49) g = kBasicGenerators[w];
    else if (w <= 92) g = ShapedWaveGenerator(w);
    else if (w <= 109) g = DetunedWaveGenerator(w);
    else if (w <= 117) g = GenerateSawWave;
    else g = GenerateSineWave;
    gWaveGenerators[w] = g;
  }
  // Needs every generator and length, hence a second pass. The lowest match wins, so a source is
  // always its own source and one lookup is enough. Waves 110 to 117 are equal saws and share one
  // table.
  for (int32_t w = 0; w < kWaveCount; ++w) {
    gWaveSource[w] = w;
    if (DrawsRandomNumbers(gWaveGenerators[w])) continue;  // each draws numbers of its own
    for (int32_t v = 0; v < w; ++v)
      if (gWaveGenerators[v] == gWaveGenerators[w] && gWaveLengths[v] == gWaveLengths[w]) {
        gWaveSource[w] = v;
        break;
      }
  }
}

// The first request for a wave may allocate and compute its whole table, so time-critical callers
// should have it built beforehand. Unknown numbers fall back to the sine. A random wave built here
// draws at the moment of the request, so its contents depend on the order of requests.
const double* GetWaveTable(int32_t wave, int32_t& length) {
  if (!gWavesCreated) CreateWaveTables();
  if (wave < 0 || wave >= kWaveCount) wave = kWaveSine;
  wave = gWaveSource[wave];
  if (!gWaveTables[wave]) {
    if (const TPrebuiltDspTables* prebuilt = PrebuiltDspTables()) {
      // The prebuilt table is only referenced; the slot stays empty and nothing is freed for it
      // later.
      gWaveTables[wave] = prebuilt->Waves[wave];
    } else {
      // The noise-based generators read the shared noise table.
      InitSignalTables();
      const int32_t L = gWaveLengths[wave];
      // The parentheses zero the spare elements too; the generator is told only about the first L.
      gWaveSlots[wave].reset(new double[static_cast<size_t>(L) + kWaveTableSpare]());
      gWaveGenerators[wave](gWaveSlots[wave].get(), L);
      gWaveTables[wave] = gWaveSlots[wave].get();
    }
  }
  length = gWaveLengths[wave];
  return gWaveTables[wave];
}

namespace {

// The generators that draw from the shared random source: built in wave order
// on one thread, each draws the numbers it always drew.
bool DrawsRandomNumbers(TWaveGenerator g) {
  // A generator that calls dsp::Random must be listed here. Otherwise its waves could share a
  // table and be built on several threads, which would change the order of the draws.
  return g == GenNoise || g == GenGaussian || g == GenPNoise1 || g == GenNoise4 || g == GenNoise5;
}

void FillWaveSlot(int32_t w) {
  double* s = gWaveSlots[w].get();
  const int32_t L = gWaveLengths[w];
  // BuildAllWaveTables allocates without clearing, so the spare elements get their zeros here.
  // Only the given wave's slot is written, which lets threads fill different slots side by side.
  std::fill(s, s + L + kWaveTableSpare, 0.0);
  gWaveGenerators[w](s, L);
}

}  // namespace

void BuildAllWaveTables() {
  CreateWaveTables();
  // Must come before the threads start, since GenPNoise2 reads the noise table from whichever
  // thread runs it.
  InitSignalTables();
  if (const TPrebuiltDspTables* prebuilt = PrebuiltDspTables()) {
    for (int32_t w = 0; w < kWaveCount; ++w)
      if (!gWaveTables[w] && gWaveSource[w] == w) gWaveTables[w] = prebuilt->Waves[w];
    return;
  }
  // Memory is taken here, on this thread; the slots are filled below.
  std::vector<int32_t> drawing, spread;
  for (int32_t w = 0; w < kWaveCount; ++w) {
    // Tables that already exist are kept, so pointers handed out earlier remain valid.
    if (gWaveTables[w] || gWaveSource[w] != w) continue;
    gWaveSlots[w].reset(new double[static_cast<size_t>(gWaveLengths[w]) + kWaveTableSpare]);
    (DrawsRandomNumbers(gWaveGenerators[w]) ? drawing : spread).push_back(w);
  }
  // Longest first, so that the threads finish together.
  std::stable_sort(spread.begin(), spread.end(), [](int32_t a, int32_t b) { return gWaveLengths[a] > gWaveLengths[b]; });
  RunSpreadOverThreads(
      static_cast<int32_t>(spread.size()),
      [&] {
        // Kept in rising wave order within a single callback, so the sequence of draws is
        // repeatable.
        for (int32_t w : drawing) FillWaveSlot(w);
      },
      [&](int32_t k) { FillWaveSlot(spread[static_cast<size_t>(k)]); });
  // Published only after the spread call, which must not return before every slot is filled.
  for (int32_t w : drawing) gWaveTables[w] = gWaveSlots[w].get();
  for (int32_t w : spread) gWaveTables[w] = gWaveSlots[w].get();
}

// Pointers from GetWaveTable to tables built here dangle after this call. Prebuilt tables are
// merely forgotten. Random waves built afterwards draw fresh numbers.
void FreeWaveTables() {
  if (!gWavesCreated) return;
  for (auto& slot : gWaveSlots) slot.reset();
  for (auto& table : gWaveTables) table = nullptr;
  gWavesCreated = false;
}

bool WaveTableBuilt(int32_t wave) {
  // Looks at the source's entry, so a sharing wave counts as built as soon as its source is.
  // Nothing is built by asking.
  return gWavesCreated && wave >= 0 && wave < kWaveCount && gWaveTables[gWaveSource[wave]] != nullptr;
}

int32_t WaveTableLength(int32_t wave) {
  if (wave < 0 || wave >= kWaveCount) wave = kWaveSine;
  // Computed directly, so it works before CreateWaveTables has run.
  return LengthOf(wave);
}

TWaveGenerator WaveGeneratorOf(int32_t wave) {
  if (!gWavesCreated) CreateWaveTables();
  if (wave < 0 || wave >= kWaveCount) wave = kWaveSine;
  return gWaveGenerators[wave];
}
