#pragma once
// Small blocks the physical models own: fixed-order coefficient filters, the
// many-kind noise source and the linear and four-stage envelopes. Driven like
// every physical-model object: store Input, call ProcessSample, read Output.
//
// Threads: constructed on the GUI thread (the filters size their arrays
// there); ProcessSample, Tick and the setters never allocate.

#include <cstdint>

#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilter.h"

// y = b0 x - a1 y1.
class TDSPSTK_OnePole : public TDSPSTK_Filter {
 public:
  TDSPSTK_OnePole();
  // Unity gain at DC for a pole in -1..1.
  void SetPole(double p);
  // Restores the one-pole shape of the arrays first.
  void RebuildPole(double p);
  void ProcessSample() override;
};

// y = b0 x + b1 x1.
class TDSPSTK_OneZero : public TDSPSTK_Filter {
 public:
  TDSPSTK_OneZero();
  void SetZero(double z);
  void ProcessSample() override;
};

// y = b0 x + b1 x1 + b2 x2; owners set the three coefficients.
class TDSPSTK_TwoZero : public TDSPSTK_Filter {
 public:
  TDSPSTK_TwoZero();
  void ProcessSample() override;
};

// y = b0 x + b1 x1 - a1 y1.
class TDSPSTK_PoleZero : public TDSPSTK_Filter {
 public:
  TDSPSTK_PoleZero();
  // A DC blocker with its pole at `pole`.
  void SetBlockZero(double pole);
  void ProcessSample() override;
};

// Full second-order section.
class TDSPSTK_BiQuad : public TDSPSTK_Filter {
 public:
  TDSPSTK_BiQuad();
  // Pole pair at frequency (Hz) and radius; normalize puts zeros at DC and Nyquist.
  void SetResonance(double frequency, double radius, bool normalize);
  void ProcessSample() override;
};

class TDSPSTK_Noise;
using TDSPSTK_NoiseRoutine = void (TDSPSTK_Noise::*)();

// Noise of kinds 0..32: random, congruential, smoothed and table-read noises.
// Owners call Tick (the routine of the kind); ProcessSample is always kind 0.
class TDSPSTK_Noise : public TDSPSTK_Stk {
 public:
  static constexpr uint64_t kDefaultSeed = 0x5DEECE66DULL;
  explicit TDSPSTK_Noise(uint64_t seed = kDefaultSeed);

  void SetNoiseRange(int32_t range);
  // Clamped to 0..32; kinds 10-15 also move to their table window.
  void SetNoiseType(int32_t kind);
  void ResetNoiseTable();
  void Tick() { (this->*Routine)(); }
  void ProcessSample() override { KindRandom(); }

  int32_t Range = 1000;
  uint32_t Seed = 1;
  double WeightIn = 0.25;
  double WeightFb = 0.75;
  int32_t TablePos = 0;
  int32_t TableStart = 0;
  int32_t TableEnd = 16383;
  uint8_t Kind = 0;
  TDSPSTK_NoiseRoutine Routine = &TDSPSTK_Noise::KindRandom;
  double Gain = 1000 * static_cast<double>(0.02f);
  fx::TEffectRandom Random;

 private:
  void KindRandom();
  void KindUniform();
  void KindUniformSmooth();
  void KindGenA();
  void KindGenASmooth();
  void KindGenB();
  void KindGenCSmooth();
  void KindSkewed();
  void KindSkewedSmooth();
  void KindPlain();
  void KindTable();
  double Skewed();
  double SeedValue() const;
  void Smooth(double x) { Output = WeightIn * x + WeightFb * Output; }
};

// Linear ramp toward a target. States: 0 idle, 1 moving.
class TDSPSTK_Envelope : public TDSPSTK_Stk {
 public:
  virtual void KeyOn();
  virtual void KeyOff();
  virtual void SetRate(double r);
  virtual void SetTime(double t);
  virtual void SetTarget(double t);
  virtual void SetValue(double v);
  virtual int16_t GetState() const { return State; }
  void ProcessSample() override;

  double Value = 0.0;
  double Target = 0.0;
  double Rate = 0.001;
  int16_t State = 0;
};

// Attack, decay, sustain, release. States: 1 attack, 2 decay, 3 sustain,
// 4 release, 5 done; a new one starts in attack toward 0.
class TDSPSTK_ADSR : public TDSPSTK_Envelope {
 public:
  enum : int16_t { kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4, kDone = 5 };
  TDSPSTK_ADSR() { State = kAttack; }

  void KeyOn() override;
  void KeyOff() override;
  void SetTarget(double t) override;
  void SetValue(double v) override;
  int16_t GetState() const override { return State; }
  void ProcessSample() override;

  void SetAttackRate(double r);
  void SetDecayRate(double r);
  void SetReleaseRate(double r);
  void SetSustainLevel(double s) { SustainLevel = s < 0.0 ? 0.0 : s; }
  void SetAttackTime(double t) { AttackRate = PerSample(t); }
  void SetDecayTime(double t) { DecayRate = PerSample(t); }
  void SetReleaseTime(double t) { ReleaseRate = PerSample(t); }
  void SetAllTimes(double attack, double decay, double sustain, double release);

  double AttackRate = 0.001;
  double DecayRate = 0.001;
  double SustainLevel = 0.5;
  double ReleaseRate = 0.01;

 private:
  double PerSample(double t) const;
};

// Helpers the instrument models share.
namespace stk {

// Controller units to 0..1 (1/127 in single precision), unclamped.
inline double RawToUnit(double raw) { return raw * 0.007874015718698502; }
inline double RawToUnitClamped(double raw) {
  const double v = RawToUnit(raw);
  if (!(v > 0.0)) return 0.0;  // NaN too
  return v > 1.0 ? 1.0 : v;
}
// A loop delay: at most the line's L, and 0.3 when it would not be positive.
inline double LimitLoopDelay(double d, int32_t longest) {
  if (!(d > 0.0)) return 0.3;
  return d > longest ? longest : d;
}
// Nearest integer, halves to even; NaN and huge values give 0.
int32_t Nint(double x);

// Hands one context to every block the model owns.
template <typename... TBlocks>
void ShareContext(TDSPRateContext* context, TBlocks&... blocks) {
  ((blocks.ShareRateContext(), blocks.SetRateContext(context)), ...);
}

}  // namespace stk
