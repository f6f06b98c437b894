#pragma once
// Modulated-delay effects of the physical-model family: a two-line chorus
// swept by two slow sines, and a two-tap cross-faded pitch shifter. Delays are
// in samples and do not follow the rate.
//
// Threads: built on the GUI thread; SetRateContext re-sizes lines within the
// room reserved at construction, so it allocates nothing; the setters and
// ProcessSample are real-time safe.

#include <memory>

#include "dsp/oscillators/TableOscillators.h"
#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilter.h"

class TDSPSTK_Chorus : public TDSPSTK_Stk {
 public:
  TDSPSTK_Chorus();

  // Re-sizes (and so empties) the lines for the base delay and returns the
  // rate, depth and mix to their defaults.
  void ApplySettingsHook();
  void SetModFrequency(double hz);
  void SetModDepth(double d) { ModDepth = d; }
  void SetEffectMix(double m);
  void Clear();
  // Passes the context on, then ApplySettingsHook: an owner re-applies its values after.
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessSample() override;

  double BaseDelay = 45.0;
  TDSPSTK_DelayL Lines[2];
  std::unique_ptr<TSineOsc2> Mods[2];
  double BaseLength = 45.0;
  double ModDepth = 0.05;
  double LeftOut = 0.0;
  double RightOut = 0.0;
  double EffectMix = 0.5;
};

class TDSPSTK_PitShift : public TDSPSTK_Stk {
 public:
  TDSPSTK_PitShift();

  // Pitch ratio: 1 holds both taps (the wet part is the input 512 samples late).
  void SetShift(double shift);
  void SetEffectMix(double m);
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessSample() override;

  TDSPSTK_DelayL Lines[2];
  double Delay0 = 12.0;
  double Delay1 = 512.0;
  double Env0 = 0.0;
  double Env1 = 0.0;
  double EffectMix = 0.5;
  double Rate = 1.0;
};
