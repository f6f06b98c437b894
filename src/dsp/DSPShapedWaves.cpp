// Generators of the shaped, smoothed and noise-based waves (wave numbers 49..92).
#include <cmath>

#include "dsp/DSPArrayHelpers.h"
#include "dsp/DSPCurves.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/DSPWaveTables.h"
#include "dsp/SignalTables.h"

namespace {

inline double C(int k, double a) { return CurveShape(k, a); }

// Builds a cycle from a rising and a falling half; a runs over 0..2, one unit per half. With x =
// 0.5 and o = 0.605, a is 1.605, so the falling curve is read at 0.605. When both curve numbers
// are equal, the second half is the first one negated.
double TwoHalf(double x, double o, int rising, int falling) {
  double a = 2.0 * x + o;
  // One subtraction is enough while x stays below 1 and o is at most 1. Exactly 2.0 is kept and
  // reads the falling curve at its end, 1.0.
  if (a > 2.0) a -= 2.0;
  if (a < 1.0) return 2.0 * C(rising, a) - 1.0;
  return 2.0 * (1.0 - C(falling, a - 1.0)) - 1.0;
}

// Rotates the phase by o: x = 0.5 with o = 0.502 gives 0.002. The result can be exactly 1.0, so
// the curves must accept both ends of 0..1.
inline double OnePiecePhase(double x, double o) {
  double a = x + o;
  if (a > 1.0) a -= 1.0;
  return a;
}

double ShapeGlisHarm(double x) { return TwoHalf(x, 0.605, 29, 29); }
double ShapeCurved1(double x) { return TwoHalf(x, 0.335, 13, 13); }
double ShapeCurved2(double x) { return TwoHalf(x, 0.745, 14, 14); }
double ShapeCurved3(double x) { return TwoHalf(x, 0.205, 3, 3); }
double ShapeCurved4(double x) { return TwoHalf(x, 0.79305, 8, 8); }
double ShapeCurved5(double x) { return TwoHalf(x, 0.891, 11, 10); }
double ShapeHarmTri1(double x) { return TwoHalf(x, 0.502, 26, 22); }
double ShapeHarmTri2(double x) { return TwoHalf(x, 0.216, 32, 32); }
double ShapeHarmTri3(double x) { return TwoHalf(x, 0.628, 30, 31); }
double ShapeHarmTri4(double x) { return TwoHalf(x, 0.596, 24, 22); }
double ShapeHarmTri5(double x) { return TwoHalf(x, 0.502, 27, 29); }
double ShapeHarmTri6(double x) { return TwoHalf(x, 0.5802, 23, 27); }

double ShapeHarmSaw1(double x) {
  const double a = OnePiecePhase(x, 0.502);
  // The sum less 1 is twice the mean of the two curves less 1, which maps 0..1 to -1..1.
  return C(26, a) + C(28, a) - 1.0;
}
double ShapeHarmSaw2(double x) {
  const double a = OnePiecePhase(x, 0.64);
  return C(26, a) + C(31, a) - 1.0;
}
double ShapeHarmSaw3(double x) {
  const double a = OnePiecePhase(x, 0.6265);
  double r = (C(31, a) + C(26, a) + C(29, a) + C(30, a)) / 2.0 - 1.0;
  // Adds noise under a triangular window that is 0 at a = 0.2 and 0.4 and peaks at 0.1 in the
  // middle; with the factor 0.5 below, at most 0.05 of a noise value is added.
  if (a > 0.2 && a < 0.4) {
    // The index follows x, not the rotated phase, so the window reads roughly entries 1179 to
    // 1590; x = 0.6 reads 1234.
    int32_t k = dsp::RoundToInt(2056.0 * x);
    k = k < 0 ? 0 : (k >= kSignalTableLength ? kSignalTableLength - 1 : k);
    const double d = a - 0.2;
    const double t = d < 0.1 ? d * NoiseTable[k] : (0.2 - d) * NoiseTable[k];
    r += 0.5 * t;
  }
  return r;
}
double ShapeHarmSaw4(double x) {
  const double c = C(30, OnePiecePhase(x, 0.803));
  return 2.0 * c * c - 1.0;
}
double ShapeBassA(double x) {
  const double a = OnePiecePhase(x, 0.502);
  // Fades across the cycle from the mean of curves 27 and 31 at a = 0 to the mean of 26 and 29 at
  // a = 1.
  return 2.0 * (a * (C(26, a) + C(29, a)) / 2.0 + (1.0 - a) * (C(27, a) + C(31, a)) / 2.0) - 1.0;
}
double ShapeBassB(double x) { return 2.0 * C(31, OnePiecePhase(x, 0.785)) - 1.0; }

double Square(double x) { return x < 0.5 ? 1.0 : -1.0; }

double SawStack(int32_t i, int32_t L) {
  // L / n is an integer division, so L must be at least 8 and should be a multiple of 8 for the
  // layers to close exactly at the table end. With L = 1024, the n = 8 layer repeats every 128
  // samples.
  auto sn = [&](int n) { return 2.0 * dsp::FracDouble(static_cast<double>(i) / (L / n)) - 1.0; };
  return 0.235 * (sn(1) + 1.1 * sn(2) + 1.2 * sn(4) + 1.4 * sn(8));
}

// Shape and pass count are template arguments, so each instance is a plain function that fits the
// generator table. Normalising comes last so that it sets the level of the smoothed result.
template <double (*Shape)(double), int Passes>
void GenShape(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = Shape(static_cast<double>(i) / L);
  SmoothTable(s, L, Passes);
  NormalizeTable(s, L);
}

template <int Passes>
void GenSawOrgan(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = SawStack(i, L);
  SmoothTable(s, L, Passes);
  NormalizeTable(s, L);
}

template <int Offset, int Passes>
void GenSmRnd(double* s, int32_t L) {
  // Each offset picks another stretch of the shared noise table, and the modulo wraps reads that
  // run past its end.
  for (int32_t i = 0; i < L; ++i) s[i] = NoiseTable[(i + Offset) % kSignalTableLength];
  SmoothTable(s, L, Passes);
  NormalizeTable(s, L);
}

// SmRND3 keeps its gain and is not normalised.
void GenSmRnd3(double* s, int32_t L) {
  for (int32_t i = 0; i < L; ++i) s[i] = NoiseTable[(i + 1024) % kSignalTableLength];
  SmoothTable(s, L, 12);
  for (int32_t i = 0; i < L; ++i) s[i] *= 1.3;
}

// Position is meaning here: entry 0 is wave 49 and entry 43 is wave 92, so Square with 16 passes,
// entry 24, is wave 73. Inserting an entry renumbers all later waves, and leaving one out still
// compiles but ends the table with a null pointer.
constexpr TWaveGenerator kShaped[44] = {
    GenShape<ShapeHarmSaw1, 8>,   GenShape<ShapeHarmSaw2, 64>,  GenShape<ShapeHarmSaw3, 32>,
    GenShape<ShapeHarmSaw4, 4>,   GenShape<ShapeHarmTri1, 64>,  GenShape<ShapeHarmTri2, 8>,
    GenShape<ShapeHarmTri3, 8>,   GenShape<ShapeHarmTri4, 8>,   GenShape<ShapeHarmTri5, 8>,
    GenShape<ShapeHarmTri6, 8>,   GenShape<ShapeCurved1, 2>,    GenShape<ShapeCurved2, 2>,
    GenShape<ShapeCurved3, 128>,  GenShape<ShapeCurved4, 256>,  GenShape<ShapeCurved5, 2>,
    GenShape<ShapeGlisHarm, 32>,  GenShape<ShapeBassA, 256>,    GenShape<ShapeBassB, 512>,
    GenShape<ShapeBassB, 1024>,   GenShape<ShapeBassA, 128>,    GenShape<ShapeBassB, 768>,
    GenShape<ShapeBassB, 1700>,   GenShape<ShapeBassB, 2048>,   GenShape<ShapeBassB, 3000>,
    GenShape<Square, 16>,         GenShape<Square, 32>,         GenShape<Square, 64>,
    GenShape<Square, 64>,         GenShape<Square, 128>,        GenShape<Square, 256>,
    GenShape<Square, 512>,        GenShape<Square, 1024>,       GenSawOrgan<32>,
    GenSawOrgan<64>,              GenSawOrgan<128>,             GenSawOrgan<256>,
    GenSmRnd<0, 2>,               GenSmRnd<2048, 6>,            GenSmRnd3,
    GenSmRnd<512, 32>,            GenSmRnd<4096, 64>,           GenSmRnd<3098, 128>,
    GenSmRnd<1600, 256>,          GenSmRnd<5012, 512>};

}  // namespace

TWaveGenerator ShapedWaveGenerator(int32_t wave) {
  // Callers must be ready for a null result outside 49..92.
  if (wave < 49 || wave > 92) return nullptr;
  return kShaped[wave - 49];
}
