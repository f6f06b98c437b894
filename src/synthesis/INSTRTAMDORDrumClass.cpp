/*
 * Renders one drum hit a sample at a time. NoteOn copies the note's settings and resets counter,
 * phases and levels; each NextSample then mixes the sines, bends the first one's pitch, walks the
 * level segments and steps the counter that times all of it. Release, called directly or by
 * NextSample at the release time, freezes the level and lets the gain fall instead.
 */
#include "synthesis/INSTRTAMDORDrumClass.h"

#include <cmath>
#include <cstdint>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace {
constexpr double kTwoPi = 6.2831854820251465;  // 2 pi in single precision
}

void TCoscillator::SetRate(int32_t rate) {
  if (rate <= 0) return;
  Rate = rate;
  RadiansPerHertz = kTwoPi / rate;
}

void TCoscillator::SetPhase(double value) { Phase = value > kTwoPi ? kTwoPi : value; }

double TCoscillator::NextPhase() {
  const double before = Phase;
  Phase += Increment;
  // One subtraction is enough only while the increment stays within one turn per sample.
  if (Phase > kTwoPi) Phase -= kTwoPi;
  return before;
}

void TDrum::NoteOn(int16_t key, const DrumNoteRecord& s) {
  ZARVO_REALTIME_SCOPE();
  const double f = NoteToFreq(static_cast<double>(key) - 60.0);
  Osc1.SetIncrement(f * s.BaseFactor);
  // The card leaves the osc-2 rate unset: oscillator 2 then runs at the rate
  // the card timed the note in.
  Osc2.SetRate(s.Osc2Rate > 0 ? s.Osc2Rate : Context->SampleRate);
  // The rate has to be set first, because the increment is worked out from its radians per hertz.
  Osc2.SetFrequency(f * s.Osc2Factor);
  SweepStep = f * s.SweepFactor;
  Counter = 0;
  ReleaseTime = s.ReleaseTime;
  SweepTime = s.SweepTime;
  Osc2Time = s.Osc2Time;
  InvSweepTime = SafeReciprocal(SweepTime);
  SweepMode = s.SweepMode;
  if (SweepMode == 1)
    SweepShape = 1.5 * InvSweepTime;
  else if (SweepMode == 2)
    SweepShape = 1.5 * SweepTime;
  if (s.AttackEnd != 0.0) {
    Level = 0.0;
    SegmentEnd = s.AttackEnd;
    LevelStep = s.AttackStep;
  } else {
    Level = s.InitialLevel;
    SegmentEnd = s.Decay1End;
    LevelStep = -s.Decay1Step;
  }
  Decay1End = s.Decay1End;
  Decay1Step = -s.Decay1Step;
  Decay2Step = -s.Decay2Step;
  Osc2Level = s.Osc2Level;
  Osc2Decrement = s.Osc2Decrement;
  Gain = s.Gain;
  Osc1.SetPhase(0.0);
  Osc2.SetPhase(0.0);
  State = dsRunning;
}

double TDrum::NextSample() {
  const double n = Counter;
  double out;
  if (Osc2Time > n) {
    const double p1 = Osc1.NextPhase();
    const double p2 = Osc2.NextPhase();
    out = (std::sin(p1) * Level + std::sin(p2) * Osc2Level) * Gain;
    Osc2Level -= Osc2Decrement;
  } else {
    out = std::sin(Osc1.NextPhase()) * Level * Gain;
  }
  if (SweepTime > n) {
    // With a sweep of 100 samples the factor on the step runs from 2.235 down to 0.75 in mode 1,
    // and from 1.5 down to 0.51 in mode 2.
    switch (SweepMode) {
      case 0: Osc1.AddIncrement(SweepStep); break;
      case 1: Osc1.AddIncrement(SweepStep * (2.25 - (n + 1.0) * SweepShape)); break;
      case 2: Osc1.AddIncrement(SweepStep * (SweepShape - n) * InvSweepTime); break;
      default: break;
    }
  }
  if (ReleaseTime <= n) Release();
  if (State == dsRunning) {
    // Ends are matched exactly, so they must be whole numbers. An attack end of 100 adds the
    // attack step for counts 0 to 99; count 100 already takes the next slope.
    if (SegmentEnd == n) {
      if (Decay1End > n) {
        SegmentEnd = Decay1End;
        LevelStep = Decay1Step;
      } else {
        SegmentEnd = ReleaseTime;
        LevelStep = Decay2Step;
      }
    }
    Level += LevelStep;
  } else if (State == dsReleasing) {
    if (Gain > 3e-5)
      Gain -= ReleaseStep;
    else
      State = dsIdle;
  }
  if (Counter < INT32_MAX) ++Counter;  // a held note never wraps the count
  return out;
}

void TDrum::Release() {
  if (State != dsRunning) return;
  State = dsReleasing;
  ReleaseStep = Gain * 0.00390625;
}
