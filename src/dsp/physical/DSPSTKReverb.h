#pragma once
// Reverbs of the physical-model family: PRCRev (two allpasses into two
// parallel combs) and NRev (six parallel combs, six allpasses and a one-pole
// low-pass). Mono in; Output is the mean of the left and right outputs.
//
// Threads: built on the GUI thread. Every line reserves room for rates up to
// kMaxReverbRate at construction, so SetT60 and SetRateContext re-length the
// lines and clear them in place without allocating; ProcessSample is real-time safe.

#include <cstdint>

#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilter.h"

constexpr int32_t kMaxReverbRate = 192000;

class TDSPSTK_Reverb : public TDSPSTK_Stk {
 public:
  void SetEffectMix(double mix) { EffectMix = mix; }
  // 2 is prime, other even numbers are not; 1 counts as prime.
  static bool IsPrime(uint16_t n);
  // A base length scaled by the rate ratio and moved up to the next odd prime.
  static uint16_t PrepareLength(double scaler, int32_t length);

  double LeftOut = 0.0;
  double RightOut = 0.0;
  double EffectMix = 0.0;
};

class TDSPSTK_PRCRev : public TDSPSTK_Reverb {
 public:
  TDSPSTK_PRCRev();
  // Re-lengths the lines for the current rate, sets the comb gains, the mix to 0.5, and clears.
  void SetT60(double t60);
  void Clear();
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessSample() override;

  double T60 = 0.05;
  TDSPSTK_DElay Allpass[2];
  TDSPSTK_DElay Comb[2];
  double AllpassCoeff = 0.7;
  double CombCoeff[2] = {0.0, 0.0};
};

class TDSPSTK_NRev : public TDSPSTK_Reverb {
 public:
  TDSPSTK_NRev();
  // Re-lengths the lines for the current rate, sets the comb gains and clears; the mix stays.
  void SetT60(double t60);
  void Clear();
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessSample() override;

  double T60 = 0.05;
  TDSPSTK_DElay Allpass[6];
  TDSPSTK_DElay Comb[6];
  double AllpassCoeff = 0.7;
  double CombCoeff[6] = {};
  double LowpassState = 0.0;
};
