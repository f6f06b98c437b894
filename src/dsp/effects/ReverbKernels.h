#pragma once
// Two reverb kernels built from the comb and all-pass kernels, one value per
// call like them: a Schroeder reverb (four parallel combs into two all-passes,
// each stage's delay and feedback from the input ports) and the XS reverb (a
// fixed network of four combs and four all-passes with a global feedback path
// through a low-pass "absorb" filter).
//
// Threads: SetMaxLength, Recalculate and the constructors allocate (GUI thread,
// under the audio lock while rendering); processing never does.

#include <cstdint>
#include <memory>

#include "dsp/effects/DelayLines.h"
#include "dsp/filters/ButterworthFilters.h"
#include "engine/DSPBase.h"

class TDSPSchroederReverb : public TDSPControl {
 public:
  TDSPSchroederReverb();
  ~TDSPSchroederReverb() override;

  void ProcessSample() override;
  // Hands the kernel's rate context to the six stages.
  void Recalculate() override;
  // The gain is fixed at 0.6.
  virtual void SetGain(double x);

  void SetMaxLength(int32_t ms);
  void SetTimeUnit(int32_t unit);

  // Block and sample routines: the stages' delays and feedbacks (or the
  // feedbacks only) from their ports, once per block or at every sample.
  void BlockDelaysFeedbacks();
  void BlockFeedbacks();
  void SampleDelaysFeedbacks();
  void SampleFeedbacks();

  TDSPCombFilter& Comb(int k) { return *Combs[k]; }
  TDSPAllPassFilter& Allpass(int k) { return *Allpasses[k]; }

  int32_t TimeUnit = 0;
  double Gain = 0.6;
  int32_t MaxLength = 2048;

 private:
  void StagesFromPorts(int32_t i, bool delays);
  std::unique_ptr<TDSPCombFilter> Combs[4];
  std::unique_ptr<TDSPAllPassFilter> Allpasses[2];
};

class TSchroederReverb : public TDSPControl {
 public:
  TSchroederReverb();
  ~TSchroederReverb() override;

  void ProcessSample() override;
  // The rate context to the stages and the filter, then the fixed lengths,
  // times and feedbacks again (so every delay follows the rate).
  void Recalculate() override;

  void SetAbsorb(double hz);  // 10..22000
  void SetFeedback(double x);  // -0.999..0.999
  void SetSize(double x);      // -0.999..0.999
  void SetReserved(double x) { Reserved = x; }

  TDSPCombFilter& Comb(int k) { return *Combs[k]; }
  TDSPAllPassFilter& Allpass(int k) { return *Allpasses[k]; }
  TButterworthFilterLP& AbsorbFilter() { return *Absorb; }

  int32_t MaxLengths[8] = {50, 60, 100, 170, 20, 90, 50, 160};
  double LastFiltered = 0.0;
  double Feedback = 0.5;
  double AbsorbCutoff = 256.0;
  double Reserved = 0.0;
  double Size = 0.175;

 private:
  void ApplyStages();
  std::unique_ptr<TButterworthFilterLP> Absorb;
  std::unique_ptr<TDSPCombFilter> Combs[4];
  std::unique_ptr<TDSPAllPassFilter> Allpasses[4];
};
