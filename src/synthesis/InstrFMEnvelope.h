#pragma once
// Two small helpers the FM and multi-oscillator cards call per operator:
// TEnvelope, a step-counted attack-decay-hold-release envelope the card
// advances once per pass of its own render loop, and WaveformValue, the value
// of one of 32 waveform kinds at a phase. Neither keeps a time base: the
// caller decides how often they are stepped or evaluated.
//
// Threads: both run on the thread that renders the card; neither allocates.

#include <cstdint>

#include "dsp/oscillators/DSPBaseOscillator.h"

class TEnvelope {
 public:
  enum TState : int16_t { esAttack = 1, esDecay = 2, esHold = 3, esRelease = 4, esFade = 5, esIdle = 99 };

  // Each count becomes n + 1, kept within 1..32767: a count is a divisor, so 0
  // or a negative value would divide by zero and 32767 + 1 would wrap.
  void SetAttack(int32_t n) { AttackSteps = CountOf(n); }
  void SetDecay(int32_t n) { DecaySteps = CountOf(n); }
  void SetHold(int32_t n) { HoldSteps = CountOf(n); }
  void SetRelease(int32_t n) { ReleaseSteps = CountOf(n); }
  void SetSustain(double level) { SustainLevel = level; }

  // From idle: attack from the current level. While sounding: fade to 0 over
  // 32 steps, then attack again.
  void Trigger();
  // Unless idle: release from the current level.
  void Release();
  // One step; answers the level.
  double Next();

  // Counts in steps (1..32767), levels 0..1.
  int16_t AttackSteps = 1, DecaySteps = 1, HoldSteps = 1, ReleaseSteps = 1;
  int16_t State = esIdle;
  double Level = 0.0;
  double SustainLevel = 0.0;
  double Step = 0.0;  // level per step in the current state
  int32_t Counter = 0;  // steps spent holding

 private:
  static int16_t CountOf(int32_t n);
};

// Value of waveform kind (0..31; above 31 a sine) at phase (in cycles; the
// angle kinds read the phase as radians). Kinds 28, 29 and 31 draw from rng.
// Kinds 20, 22 and 24 take a square root of the phase: a phase below 0 counts
// as 0 there, so the value stays finite.
double WaveformValue(uint8_t kind, double phase, TOscRandom& rng);
// The same with this thread's generator (seeded per thread from the
// program's seed source).
double WaveformValue(uint8_t kind, double phase);
// Reseeds this thread's generator (tests, reproducible renders).
void SeedWaveformRandom(uint64_t seed);
