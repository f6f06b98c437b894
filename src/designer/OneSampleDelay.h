#pragma once
// z^-1: outputs its input of the previous sample. When a loop closes through
// it, the compiler hands the loop's entries to its kernel, which runs the
// whole loop once per sample so the feedback is exact to the sample.

#include <string>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"

class TDSPOneSampleDelay : public TDSPControl {
 public:
  TDSPOneSampleDelay();
  // Audio thread: the per-sample routines (inside a loop) and the block routines.
  void PlainSample();
  void GuardedSample();
  void PlainBlock();
  void RunGeneric();
  void RunFourByFive();
  template <int N>
  void RunPairs();
  template <int G>
  void RunPairsGrouped();
  template <int G>
  void RunSinglesGrouped();

  // GUI thread: takes the loop (entry 0 is this delay) and picks its runner.
  void SetSubList(int count);
  void ResetState(double initial);
  // Which runner SetSubList picked (tests): 0 plain, 1 generic, 2 four by five, 3 pairs,
  // 4 pairs in groups, 5 single samples in groups.
  int RunnerKind() const { return RunnerKind_; }

  const double* Previous = nullptr;
  double Initial = 0.0;
  int32_t SamplesRun = -1;
  int16_t SubListCount = 0;
  TRTProcsList SubList;

 private:
  TDSPControl* CachedKernel_[5] = {};
  TDSPBlockRoutine CachedRoutine_[5] = {};
  int RunnerKind_ = 0;
};

class TSPOneSampleDelay : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcOneSampleDelay);
  TSPOneSampleDelay();

  void CreateVoiceKernel(int voice) override;
  void KernelsCreated() override;
  void UpdateKernelInputFlags() override;
  void PrecomputeNonCritical() override;
  void SetRateContext(TDSPRateContext* given) override;
  bool IsOneSampleDelay() const override { return true; }
  bool UnwiredInputsPlayDefaults() const override { return false; }
  bool ResolveUpstream(int output, bool polyphonic) override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;

  void SetInitialValueText(const std::string& text);
  void SetResetOnNoteOn(bool on) { ResetOnNoteOn = on; }
  void SetMode(int16_t mode) { Mode = mode; }
  TDSPOneSampleDelay* DelayKernel(int voice) const { return static_cast<TDSPOneSampleDelay*>(Kernel(voice)); }

  bool ResetOnNoteOn = false;
  int16_t Mode = 2;  // 1..4: the delayed value carries the anti-denormal signal
  float InitialValue = 0.0f;
  std::string InitialValueText = "0";
};
