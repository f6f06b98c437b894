/*
 * Provides a stepwise level envelope and a set of waveforms chosen by number. Trigger and Release
 * only pick a state and its step size; Next moves the level and leads from attack through decay
 * and hold to release and idle. WaveformValue depends on kind and phase alone, except for the
 * noise kinds, which draw from the generator passed in or from the calling thread's own.
 */
#include "synthesis/InstrFMEnvelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/DSPMathUtils.h"

// ---- TEnvelope ---------------------------------------------------------------

int16_t TEnvelope::CountOf(int32_t n) {
  // Widened first so that the largest n cannot overflow. The result stays in 1..32767: 0 and -5
  // both give 1, 40000 gives 32767.
  const int64_t count = static_cast<int64_t>(n) + 1;
  return static_cast<int16_t>(std::clamp<int64_t>(count, 1, 32767));
}

void TEnvelope::Trigger() {
  if (State == esIdle) {
    State = esAttack;
    Step = 1.0 / AttackSteps;
  } else {
    // A sounding envelope falls to zero in about 32 steps before it attacks again, so the level
    // does not jump. From 0.8 the step is 0.025.
    State = esFade;
    Step = Level * 0.03125;
  }
}

void TEnvelope::Release() {
  if (State == esIdle) return;
  // This also ends a fade, dropping the attack that would have followed it. A second call starts a
  // full-length release from the present level.
  State = esRelease;
  Step = Level / ReleaseSteps;
}

double TEnvelope::Next() {
  if (State == esIdle) return 0.0;
  // Each check may hand over to the next state within the same step.
  if (State == esAttack) {
    Level += Step;
    // With 4 attack steps the level is exactly 1.0 on the fourth call; the fifth goes past it, is
    // cut back and takes the first decay step at once.
    if (Level > 1.0) {
      Level = 1.0;
      State = esDecay;
      Step = (1.0 - SustainLevel) / DecaySteps;
    }
  }
  if (State == esDecay) {
    Level -= Step;
    if (Level < SustainLevel) {
      Level = SustainLevel;
      State = esHold;
      Counter = 0;
    }
  }
  if (State == esHold) {
    ++Counter;
    if (Counter > HoldSteps) {
      State = esRelease;
      Step = Level / ReleaseSteps;
    }
  }
  if (State == esRelease) {
    Level -= Step;
    if (Level <= 0.0) {
      Level = 0.0;
      State = esIdle;
    }
  }
  // Stands below the attack check, so the new attack takes its first step on the next call.
  if (State == esFade) {
    Level -= Step;
    if (Level < 0.0) {
      Level = 0.0;
      State = esAttack;
      Step = 1.0 / AttackSteps;
    }
  }
  return Level;
}

// ---- WaveformValue -----------------------------------------------------------

namespace {

constexpr double kPiS = dsp::kPiSingle;
constexpr double kTwoPiS = dsp::kTwoPiSingle;
constexpr double kPi = std::numbers::pi;

thread_local TOscRandom gWaveRandom(TOscRandom::FreshSeed());

double RootOf(double x) { return std::sqrt(x > 0.0 ? x : 0.0); }

}  // namespace

double WaveformValue(uint8_t kind, double phase, TOscRandom& rng) {
  const double f = dsp::FracDouble(phase);
  // Kept unwrapped: kinds built on exp or the square root of x change from one cycle to the next.
  const double x = phase;
  switch (kind) {
    case 0: return 2.0 * f - 1.0;
    case 1: return (f < 0.1 || f > 0.9) ? 1.0 - 2.0 * f : std::cos(kTwoPiS * f);
    case 2: return f < 0.5 ? 2.0 * f : 1.0 - 2.0 * f;
    case 3: return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
    case 4: return (f - 0.5) * 2.0;
    case 5: return f < 0.5 ? 1.0 : -1.0;
    case 6: return std::sin(kTwoPiS * x);
    case 7:
      if (f < 0.125) return 8.0 * f;
      if (f < 0.375) return 1.0;
      if (f < 0.625) return 4.0 - 8.0 * f;
      if (f < 0.875) return -1.0;
      return 8.0 * f - 8.0;
    case 8: return f < 0.5 ? (1.0 - std::cos(4.0 * kPiS * f)) * 0.5 : (std::cos(4.0 * kPi * f) - 1.0) * 0.5;
    case 9: return f < 0.5 ? (1.0 - std::cos(8.0 * kPi * f)) * 0.5 : (std::cos(8.0 * kPi * f) - 1.0) * 0.5;
    case 10:
    case 11:
    case 12: {
      // Six pieces per cycle, with c at 1 or -1 on each border so that neighbours meet. Kind 10
      // passes through 0, 0.5, 1, 0, -0.5, -1, 0 and kind 11 through 0, 0.5, 1, 0, -1, -0.5, 0.
      const double u = 6.0 * f;
      const double c = std::cos(kPiS * u);
      if (kind == 10) {
        if (u < 1) return (1.0 - c) * 0.25;
        if (u < 2) return (c + 3.0) * 0.25;
        if (u < 3) return (c + 1.0) * 0.5;
        if (u < 4) return (-c - 1.0) * 0.25;
        if (u < 5) return (c - 3.0) * 0.25;
        return (c - 1.0) * 0.5;
      }
      if (kind == 11) {
        if (u < 1) return (1.0 - c) * 0.25;
        if (u < 2) return (c + 3.0) * 0.25;
        if (u < 3) return (c + 1.0) * 0.5;
        if (u < 4) return (-c - 1.0) * 0.5;
        if (u < 5) return (-c - 3.0) * 0.25;
        return (c - 1.0) * 0.25;
      }
      if (u < 1) return (1.0 - c) * 0.5;
      if (u < 2) return 1.0;
      if (u < 3) return (c + 1.0) * 0.5;
      if (u < 4) return (-c - 1.0) * 0.5;
      if (u < 5) return -1.0;
      return (c - 1.0) * 0.5;
    }
    case 13: {
      // The peaks at v = 1, 3, 5 and 7 are 1, 0.5, -0.5 and -1 before the scaling to a tenth.
      const double v = 8.0 * f;
      double r;
      if (v < 1) r = v;
      else if (v < 2) r = 2.0 - v;
      else if (v < 3) r = (v - 2.0) * 0.5;
      else if (v < 5) r = (4.0 - v) * 0.5;
      else if (v < 6) r = (v - 6.0) * 0.5;
      else if (v < 7) r = 6.0 - v;
      else r = v - 8.0;
      return 0.1 * r;
    }
    case 14: {
      const double v = 8.0 * f;
      if (v < 1) return v;
      if (v < 2) return 2.0 - v;
      if (v < 3) return v - 2.0;
      if (v < 5) return 4.0 - v;
      if (v < 6) return v - 6.0;
      if (v < 7) return 6.0 - v;
      return v - 8.0;
    }
    case 15: {
      double r;
      if (f > 0.9) r = std::cos(x);
      else if (f > 0.8) r = std::sin(x);
      else if (f > 0.7) r = std::cos(x);
      else if (f > 0.6) r = std::sin(x);
      else if (f > 0.5) r = std::sin(x);
      else if (f > 0.4) r = std::cos(x);
      else if (f > 0.3) r = std::sin(x);
      else if (f > 0.2) r = std::tan(x);
      else if (f > 0.1) r = std::sin(x);
      else r = std::tan(x);
      return 0.25 * r;
    }
    case 16: return std::sin(std::exp(x) + 0.1) * 1.2;
    case 17: return f > 0.5 ? std::sin(kPiS * x) - std::cos(kPiS * x) : std::sin(kPiS * x);
    case 18:
    case 19: {
      const double t = dsp::FracDouble(std::tan(std::sin(x)));
      return t > 0.5 ? std::sin(std::tan(kPiS) * x) * 0.5 : std::cos(kPiS * x) * 0.5;
    }
    case 20: {
      double r;
      if (f > 0.75) r = std::sin(x);
      else if (f > 0.25) r = std::cos(x);
      else r = RootOf(x);
      return 0.25 * r;
    }
    case 21: return std::cos(std::exp(x) - 9.0);
    case 22: {
      double r;
      if (f > 0.75) r = std::cos(x);
      else if (f > 0.25) r = RootOf(x);
      else r = std::tan(x);
      return 0.25 * r;
    }
    case 23: return (std::sqrt(std::exp(x)) - 4.0) * 0.2;
    case 24: {
      const double t = dsp::FracDouble(std::tan(x));
      return t > 0.5 ? RootOf(kPiS * x) * 0.25 : std::tan(kPiS * x) * 0.25;
    }
    case 25: return (std::exp(x) - 9.0) * 0.2 * 0.02;
    // The clamp comes before the last factor, so the result stays within -0.5..0.5 even near a
    // pole of the tangent.
    case 26: return std::clamp(std::tan(std::exp(x) - 0.26) * 0.5, -2.0, 2.0) * 0.25;
    case 27: return 1.0 / std::tan(std::exp(x) - 0.26) * 1.2;
    case 28:
    case 31: return 2.0 * rng.Next() - 1.0;
    case 29: {
      // The mean of eight draws gathers around the middle, unlike the single draw of kind 28, and
      // moves the generator on by eight.
      double sum = 0.0;
      for (int k = 0; k < 8; ++k) sum += rng.Next();
      return 2.0 * (sum / 8.0) - 1.0;
    }
    default: return std::sin(kTwoPiS * x);  // 30 and above 31
  }
}

double WaveformValue(uint8_t kind, double phase) { return WaveformValue(kind, phase, gWaveRandom); }

// Reseeds the calling thread's generator only; other threads keep their own sequence.
void SeedWaveformRandom(uint64_t seed) { gWaveRandom.Seed(seed); }
