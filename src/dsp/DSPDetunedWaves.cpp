// Generators of the detuned stacks and octave stacks (wave numbers 93..109).
#include <cmath>

#include "dsp/DSPArrayHelpers.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/DSPWaveTables.h"

namespace {

// The wave shapes that V maps a phase onto, which GenOctaveStack also takes as a template
// argument.
enum class Voice { Saw, Sine, Tri, Sqr };

// Needs a >= 0, because % keeps the sign of a negative operand. One subtraction is enough to wrap,
// since the remainder over the divisor stays below 1.5 for the pairs in kStacks. With 252 over 248
// the last step is 251/248 + 0.5 = 1.512, wrapped to 0.512.
inline double PhaseMD(int64_t a, int32_t modulus, int32_t divisor) {
  double p = static_cast<double>(a % modulus) / divisor + 0.5;
  if (p > 1.0) p -= 1.0;
  return p;
}

// The half-cycle shift starts a saw at its zero crossing: a = 0 gives 0.5, and V returns 0. The
// wrap test is strict, so a = 128 of 256 stays at 1.0 and the saw reaches +1 before 129 drops it
// to 1/256.
inline double Phase(int64_t a, int32_t period) {
  double p = (period == 256 ? static_cast<double>(a % 256) * 0.00390625 : static_cast<double>(a % period) / period) + 0.5;
  if (p > 1.0) p -= 1.0;
  return p;
}

// For Sqr, exactly 0.5 counts as low. At period 256 that makes a = 1..128 high and a = 0 and
// 129..255 low, 128 samples each.
inline double V(Voice v, double p) {
  switch (v) {
    case Voice::Saw: return 2.0 * p - 1.0;
    case Voice::Sine: return std::sin(dsp::kTwoPiSingle * p);
    case Voice::Tri: return static_cast<double>(TrianglePhase(static_cast<float>(p)));
    case Voice::Sqr: return p > 0.5 ? 1.0 : -1.0;
  }
  return 0.0;
}

// All three voices have equal weight, so saws or squares can sum to 3 in magnitude before
// NormalizeTable runs.
void ThreeVoice(double* s, int32_t L, Voice v, int64_t offset) {
  for (int32_t n = 0; n < L; ++n) {
    const int64_t a = n + offset;
    s[n] = V(v, Phase(a, 256)) + V(v, Phase(a, 252)) + V(v, Phase(a, 260));
  }
  NormalizeTable(s, L);
}

// One recipe for FiveVoice. Entries past the voices count are fillers that the mixing loop never
// reads.
struct Stack {
  Voice voice;
  int voices;         // detuned voices: 2 or 4
  int32_t mod[4];     // moduli
  int32_t div[4];     // divisors (equal to the moduli except for DTuneSqr2)
  double w[4];
  int64_t offset;
  int32_t fade;       // > 0: fade over that many samples at both ends; < 0: last -fade samples only
};

void FiveVoice(double* s, int32_t L, const Stack& st) {
  for (int32_t n = 0; n < L; ++n) {
    // The offsets in kStacks are multiples of 256, so the centre voice starts at the same phase in
    // each row and the offset only moves the detuned voices against it.
    const int64_t a = n + st.offset;
    double f;
    if (st.fade > 0) {
      const int32_t N = st.fade;
      // The weight climbs from 0 at n = 0 to 1 at n = N and falls to 1/N on the last sample. With
      // N = 512, n = 256 gives 0.5. The centre voice is not faded, so it dominates where the table
      // ends meet.
      f = n <= N ? static_cast<double>(n) / N : (n < L - N ? 1.0 : static_cast<double>(L - n) / N);
    } else {
      const int32_t N = -st.fade;
      // With N = 16 the weight is still 16/16 at n = L - 16 and ends at 1/16. A fade of 0 would
      // keep it at 1 without dividing.
      f = n < L - N ? 1.0 : static_cast<double>(L - n) / N;
    }
    double d = 0.0;
    for (int k = 0; k < st.voices; ++k) d += st.w[k] * V(st.voice, PhaseMD(a, st.mod[k], st.div[k]));
    s[n] = V(st.voice, Phase(a, 256)) + f * d;
  }
  NormalizeTable(s, L);
}

template <int Which>
void GenStack(double* s, int32_t L) {
  // Which is the row number, not the wave number: waves 100 and 103 come from ThreeVoice and have
  // no row here.
  static const Stack kStacks[] = {
      {Voice::Saw, 4, {254, 252, 258, 260}, {254, 252, 258, 260}, {1, 1, 1, 1}, 6144, -16},           // 94
      {Voice::Saw, 4, {252, 248, 260, 264}, {252, 248, 260, 264}, {0.9, 0.7, 0.9, 0.7}, 6144, -16},   // 95
      {Voice::Saw, 4, {253, 246, 260, 265}, {253, 246, 260, 265}, {0.9, 0.7, 0.9, 0.7}, 9728, -16},   // 96
      {Voice::Sine, 2, {252, 260, 1, 1}, {252, 260, 1, 1}, {1, 1, 0, 0}, 1024, 512},                  // 97
      {Voice::Sine, 4, {252, 248, 260, 264}, {252, 248, 260, 264}, {0.9, 0.7, 0.9, 0.7}, 2048, 512},  // 98
      {Voice::Sine, 4, {253, 246, 260, 265}, {253, 246, 260, 265}, {0.9, 0.7, 0.9, 0.7}, 2048, 512},  // 99
      {Voice::Tri, 4, {252, 248, 260, 264}, {252, 248, 260, 264}, {0.9, 0.7, 0.9, 0.7}, 6144, 400},   // 101
      {Voice::Tri, 4, {253, 246, 260, 265}, {253, 246, 260, 265}, {0.9, 0.7, 0.9, 0.7}, 1536, 512},   // 102
      {Voice::Sqr, 4, {254, 252, 258, 260}, {252, 248, 260, 264}, {0.9, 0.7, 0.9, 0.7}, 1024, 4},     // 104
      {Voice::Sqr, 4, {253, 246, 260, 265}, {253, 246, 260, 265}, {0.9, 0.7, 0.9, 0.7}, 1536, 8},     // 105
  };
  FiveVoice(s, L, kStacks[Which]);
}

void GenDTuneSaw1(double* s, int32_t L) { ThreeVoice(s, L, Voice::Saw, 0); }
void GenDTuneTri1(double* s, int32_t L) { ThreeVoice(s, L, Voice::Tri, 83645); }
void GenDTuneSqr1(double* s, int32_t L) { ThreeVoice(s, L, Voice::Sqr, 1000); }

template <Voice Kind>
void GenOctaveStack(double* s, int32_t L) {
  for (int32_t n = 0; n < L; ++n) s[n] = 0.0;
  double g = 0.9;
  // Each pass adds a voice one octave higher, with period b, until b reaches 64. Squaring g gives
  // weights 0.9, 0.81, 0.6561 and so on, so high octaves fade quickly. With L = 16384 there are
  // eight passes, the last at b = 128.
  for (int32_t b = L; b > 64; b /= 2) {
    const double inv = 1.0 / b;
    for (int32_t n = 0; n < L; ++n) {
      const double p = dsp::FracDouble(n * inv);
      double v;
      switch (Kind) {
        case Voice::Sine: v = std::sin(dsp::kTwoPiSingle * p); break;
        case Voice::Tri: v = static_cast<double>(TrianglePhase(static_cast<float>(p))); break;
        case Voice::Sqr: v = p <= 0.5 ? -1.0 : 1.0; break;
        default: v = 2.0 * p - 1.0; break;
      }
      s[n] += g * v;
    }
    g = g * g;
  }
  NormalizeTable(s, L);
}

// Entry i serves wave 93 + i, so the order is part of the wave numbering; wave 100 takes entry 7,
// GenDTuneTri1.
constexpr TWaveGenerator kDetuned[17] = {
    GenDTuneSaw1,   GenStack<0>, GenStack<1>, GenStack<2>,  // 93..96
    GenStack<3>,    GenStack<4>, GenStack<5>,               // 97..99
    GenDTuneTri1,   GenStack<6>, GenStack<7>,               // 100..102
    GenDTuneSqr1,   GenStack<8>, GenStack<9>,               // 103..105
    GenOctaveStack<Voice::Sine>, GenOctaveStack<Voice::Tri>, GenOctaveStack<Voice::Sqr>,
    GenOctaveStack<Voice::Saw>};                             // 106..109

}  // namespace

TWaveGenerator DetunedWaveGenerator(int32_t wave) {
  if (wave < 93 || wave > 109) return nullptr;
  return kDetuned[wave - 93];
}
