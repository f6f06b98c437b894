/*
 * Implements the per-sample arithmetic of the small filters, the noise kinds and the envelopes.
 * The filters size their arrays once through SetCoefficients, and their ProcessSample then reads
 * fixed indices, so the orders set in the constructors must stay at least that large. Noise
 * selects a member routine by kind, and Tick runs it. Envelopes are state machines whose setters
 * choose a target and a rate, and ProcessSample moves Value linearly until it lands exactly on its
 * goal. Time setters and SetResonance read the shared Context, which must be set before they are
 * called.
 */
#include "dsp/physical/DSPSTKFilters.h"

#include <cmath>

#include "dsp/DSPMathUtils.h"
#include "dsp/SignalTables.h"

TDSPSTK_OnePole::TDSPSTK_OnePole() {
  const double b[] = {0.1};
  const double a[] = {1.0, -0.9};
  SetCoefficients(1, b, 2, a);
}

void TDSPSTK_OnePole::SetPole(double p) {
  // Scales the peak gain to 1. A pole of 0.9 gives 0.1 / (1 - 0.9) = 1 at DC; a negative pole has
  // its peak at Nyquist instead, where -0.5 gives 0.5 / (1 - 0.5) = 1.
  B[0] = p > 0.0 ? 1.0 - p : 1.0 + p;
  A[1] = -p;
}

void TDSPSTK_OnePole::RebuildPole(double p) {
  // The current values are copied to locals because SetCoefficients may reassign the very arrays
  // they come from. Two A entries are needed since SetPole writes A[1] and ProcessSample reads
  // Outputs[1].
  const double b[] = {B[0]};
  const double a[] = {1.0, NA > 1 ? A[1] : 0.0};
  SetCoefficients(1, b, 2, a);
  SetPole(p);
}

void TDSPSTK_OnePole::ProcessSample() {
  Output = B[0] * Gain * Input - A[1] * Outputs[1];
  Outputs[1] = Output;
}

TDSPSTK_OneZero::TDSPSTK_OneZero() {
  const double b[] = {0.5, 0.5};
  const double a[] = {1.0};
  SetCoefficients(2, b, 1, a);
}

void TDSPSTK_OneZero::SetZero(double z) {
  // Keeps the larger of the DC and Nyquist gains at 1. A zero of 0.5 gives 0.667 and -0.333, which
  // is 1 at Nyquist and 1/3 at DC; a negative zero swaps the two.
  B[0] = z > 0.0 ? 1.0 / (1.0 + z) : 1.0 / (1.0 - z);
  B[1] = -z * B[0];
}

void TDSPSTK_OneZero::ProcessSample() {
  const double x0 = Gain * Input;
  Output = B[1] * Inputs[1] + B[0] * x0;
  Inputs[1] = x0;
}

TDSPSTK_TwoZero::TDSPSTK_TwoZero() {
  const double b[] = {1.0, 0.0, 0.0};
  const double a[] = {1.0};
  SetCoefficients(3, b, 1, a);
}

void TDSPSTK_TwoZero::ProcessSample() {
  const double x0 = Gain * Input;
  Output = B[2] * Inputs[2] + B[1] * Inputs[1] + B[0] * x0;
  // The older slot moves first; the other order would put x0 in both. The history holds input with
  // Gain already applied, so a gain change affects new samples only.
  Inputs[2] = Inputs[1];
  Inputs[1] = x0;
}

TDSPSTK_PoleZero::TDSPSTK_PoleZero() {
  const double b[] = {1.0, 0.0};
  const double a[] = {1.0, 0.0};
  SetCoefficients(2, b, 2, a);
}

void TDSPSTK_PoleZero::SetBlockZero(double pole) {
  // Opposite numerator coefficients cancel a constant input. A pole closer to 1 narrows the notch
  // at DC but lets an offset die away more slowly.
  B[0] = 1.0;
  B[1] = -1.0;
  A[0] = 1.0;
  A[1] = -pole;
}

void TDSPSTK_PoleZero::ProcessSample() {
  const double x0 = Gain * Input;
  Output = B[0] * x0 + B[1] * Inputs[1] - A[1] * Outputs[1];
  Inputs[1] = x0;
  Outputs[1] = Output;
}

TDSPSTK_BiQuad::TDSPSTK_BiQuad() {
  const double b[] = {1.0, 0.0, 0.0};
  const double a[] = {1.0, 0.0, 0.0};
  SetCoefficients(3, b, 3, a);
}

void TDSPSTK_BiQuad::SetResonance(double frequency, double radius, bool normalize) {
  // The radius must stay below 1 for the ringing to decay. With normalize, radius 0.99 gives B[0]
  // = 0.5 - 0.5 * 0.9801 = 0.00995, which offsets the resonance's gain; without it the B values
  // stay as they were.
  A[2] = radius * radius;
  A[1] = -2.0 * radius * std::cos(dsp::kTwoPiSingle * frequency * Context->InvRate);
  if (normalize) {
    B[0] = 0.5 - 0.5 * A[2];
    B[1] = 0.0;
    B[2] = -B[0];
  }
}

void TDSPSTK_BiQuad::ProcessSample() {
  const double x0 = Gain * Input;
  Output = B[0] * x0 + B[1] * Inputs[1] + B[2] * Inputs[2] - (A[2] * Outputs[2] + A[1] * Outputs[1]);
  Inputs[2] = Inputs[1];
  Inputs[1] = x0;
  Outputs[2] = Outputs[1];
  Outputs[1] = Output;
}

// ---- noise

namespace {

struct TNoiseWindow {
  int32_t Start, End;
};

// Table windows of kinds 10..15.
constexpr TNoiseWindow kWindows[6] = {{0, 16383}, {512, 8000}, {256, 19000}, {1024, 16383}, {2048, 15500}, {4096, 15000}};

}  // namespace

TDSPSTK_Noise::TDSPSTK_Noise(uint64_t seed) : Random(seed) {}

void TDSPSTK_Noise::SetNoiseRange(int32_t range) {
  Range = range;
  Gain = range * static_cast<double>(0.02f);
}

void TDSPSTK_Noise::SetNoiseType(int32_t kind) {
  if (kind < 0) kind = 0;
  if (kind > 32) kind = 32;
  Kind = static_cast<uint8_t>(kind);
  static constexpr TDSPSTK_NoiseRoutine kRoutines[16] = {
      &TDSPSTK_Noise::KindRandom,     &TDSPSTK_Noise::KindUniform,    &TDSPSTK_Noise::KindUniformSmooth,
      &TDSPSTK_Noise::KindGenA,       &TDSPSTK_Noise::KindGenASmooth, &TDSPSTK_Noise::KindGenB,
      &TDSPSTK_Noise::KindGenCSmooth, &TDSPSTK_Noise::KindSkewed,     &TDSPSTK_Noise::KindSkewedSmooth,
      &TDSPSTK_Noise::KindPlain,      &TDSPSTK_Noise::KindTable,      &TDSPSTK_Noise::KindTable,
      &TDSPSTK_Noise::KindTable,      &TDSPSTK_Noise::KindTable,      &TDSPSTK_Noise::KindTable,
      &TDSPSTK_Noise::KindTable,
  };
  // Kinds 16 to 32 have no table entry and run the kind 0 routine.
  Routine = kind < 16 ? kRoutines[kind] : &TDSPSTK_Noise::KindRandom;
  if (kind >= 10 && kind <= 15) ResetNoiseTable();
}

void TDSPSTK_Noise::ResetNoiseTable() {
  // Kind 15 shares the window of every other kind.
  const TNoiseWindow w = Kind >= 10 && Kind <= 14 ? kWindows[Kind - 10] : kWindows[5];
  TableStart = w.Start;
  TableEnd = w.End;
  TablePos = w.Start;
}

void TDSPSTK_Noise::KindRandom() {
  const double r = std::floor(Random.Next() * 100000.0);
  // A range of -1 would divide by zero; it is read as 0.
  const double d = Range == -1 ? 1.0 : Range + 1.0;
  Output = 2.0 * r / d - 1.0;
}

void TDSPSTK_Noise::KindUniform() { Output = Gain * (2.0 * Random.Next() - 1.0); }
void TDSPSTK_Noise::KindUniformSmooth() { Smooth(Gain * (2.0 * Random.Next() - 1.0)); }

// Maps the whole 32-bit range to -1 up to just below 1: Seed 0 gives -1 and the largest Seed
// 0.9999998.
double TDSPSTK_Noise::SeedValue() const { return 2.0 * (Seed / 4294967295.0) * 0.9999999 - 1.0; }

void TDSPSTK_Noise::KindGenA() {
  // Unsigned overflow wraps modulo 2^32, and the generator relies on it. Seed must stay an
  // unsigned 32-bit value.
  Seed = Seed * 1234567u + 890123u;
  Output = SeedValue();
}

void TDSPSTK_Noise::KindGenASmooth() {
  Seed = Seed * 1234567u + 890123u;
  Smooth(SeedValue());
}

void TDSPSTK_Noise::KindGenB() {
  Seed *= 1672311291u;
  Seed += 268528396u;
  Seed *= 4321u;
  Output = SeedValue();
}

void TDSPSTK_Noise::KindGenCSmooth() {
  Seed *= 100000u;
  Seed >>= 1;
  Seed += 1000000u;
  Seed <<= 1;
  Smooth(SeedValue());
}

double TDSPSTK_Noise::Skewed() {
  double v = 2.0 * Random.Next() - 1.0;
  // Positive halves are doubled and negative ones halved, so the noise is lopsided: draws of 0.75
  // and 0.25 become 1.0 and -0.25 before Gain.
  v = v >= 0.0 ? 2.0 * v : 0.5 * v;
  return Gain * v;
}

void TDSPSTK_Noise::KindSkewed() { Output = Skewed(); }
void TDSPSTK_Noise::KindSkewedSmooth() { Smooth(Skewed()); }
void TDSPSTK_Noise::KindPlain() { Output = 2.0 * Random.Next() - 1.0; }

void TDSPSTK_Noise::KindTable() {
  const double* table = NoiseTable;
  Output = table ? Range * table[TablePos] : 0.0;
  // TableEnd is itself played before the wrap. The position advances even when there is no table
  // and the output is 0.
  if (++TablePos > TableEnd) TablePos = TableStart;
}

// ---- envelopes

void TDSPSTK_Envelope::KeyOn() {
  Target = 1.0;
  if (Value != 1.0) State = 1;
}

void TDSPSTK_Envelope::KeyOff() {
  Target = 0.0;
  if (Value != 0.0) State = 1;
}

void TDSPSTK_Envelope::SetRate(double r) { Rate = std::fabs(r); }

// The time covers a full 0 to 1 sweep, so shorter distances finish sooner: 0.01 s at 48000 Hz is
// 1/480 per sample. A time of 0 gives an infinite rate, which the clamp in ProcessSample turns
// into a one-sample jump.
void TDSPSTK_Envelope::SetTime(double t) { Rate = 1.0 / (std::fabs(t) * Context->SampleRate); }

void TDSPSTK_Envelope::SetTarget(double t) {
  Target = t;
  if (Value != t) State = 1;
}

void TDSPSTK_Envelope::SetValue(double v) {
  State = 0;
  Target = v;
  Value = v;
}

void TDSPSTK_Envelope::ProcessSample() {
  if (State == 1) {
    if (Target > Value) {
      Value += Rate;
      if (Value >= Target) {
        Value = Target;
        State = 0;
      }
    } else {
      Value -= Rate;
      if (Value <= Target) {
        Value = Target;
        State = 0;
      }
    }
  }
  Output = Value;
}

// Value is not reset, so a retrigger climbs from the current level without a jump.
void TDSPSTK_ADSR::KeyOn() {
  Target = 1.0;
  Rate = AttackRate;
  State = kAttack;
}

void TDSPSTK_ADSR::KeyOff() {
  Target = 0.0;
  Rate = ReleaseRate;
  State = kRelease;
}

void TDSPSTK_ADSR::SetAttackRate(double r) { AttackRate = std::fabs(r); }
void TDSPSTK_ADSR::SetDecayRate(double r) { DecayRate = std::fabs(r); }
void TDSPSTK_ADSR::SetReleaseRate(double r) { ReleaseRate = std::fabs(r); }

double TDSPSTK_ADSR::PerSample(double t) const { return 1.0 / (std::fabs(t) * Context->SampleRate); }

void TDSPSTK_ADSR::SetAllTimes(double attack, double decay, double sustain, double release) {
  SetAttackTime(attack);
  SetDecayTime(decay);
  SetSustainLevel(sustain);
  SetReleaseTime(release);
}

// The new target also becomes the sustain level, so the envelope holds there on arrival. When
// Value already equals it, stage and sustain level are left alone.
void TDSPSTK_ADSR::SetTarget(double t) {
  Target = t;
  if (Value < Target) {
    State = kAttack;
    SustainLevel = t;
    Rate = AttackRate;
  } else if (Value > Target) {
    SustainLevel = t;
    State = kDecay;
    Rate = DecayRate;
  }
}

void TDSPSTK_ADSR::SetValue(double v) {
  State = kSustain;
  Target = v;
  Value = v;
  SustainLevel = v;
  Rate = 0.0;
}

void TDSPSTK_ADSR::ProcessSample() {
  switch (State) {
    case kAttack:
      // Attack uses the Rate latched by KeyOn or SetTarget, so SetAttackRate has no effect on an
      // attack under way. Decay and release read their own fields and follow a change at once.
      Value += Rate;
      if (Value >= Target) {
        Value = Target;
        Rate = DecayRate;
        Target = SustainLevel;
        State = kDecay;
      }
      break;
    case kDecay:
      Value -= DecayRate;
      if (Value <= SustainLevel) {
        Value = SustainLevel;
        Rate = 0.0;
        State = kSustain;
      }
      break;
    case kRelease:
      Value -= ReleaseRate;
      if (Value <= 0.0) {
        Value = 0.0;
        State = kDone;
      }
      break;
    default:
      break;
  }
  Output = Value;
}

int32_t stk::Nint(double x) {
  // Tested before the cast, because converting an out-of-range double to an integer is undefined.
  // The negated form also catches NaN, which fails every comparison.
  if (!(x > -2147483648.0 && x < 2147483647.0)) return 0;
  return static_cast<int32_t>(std::nearbyint(x));
}
