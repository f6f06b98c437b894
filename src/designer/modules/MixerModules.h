#pragma once
// Signal-combining modules: the mixer of signal x level pairs and the
// two-signal crossfade. Critical only when a critical source feeds them.

#include <cstdint>
#include <string>
#include <vector>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"
#include "designer/modules/SourceModuleCommon.h"
#include "dsp/DSPMixer.h"
#include "dsp/effects/Crossfade.h"

// The mixer kernel: the value array for pushed values, and a block and a
// per-sample routine over the input blocks for the compiled lists.
class TDesignMixerKernel : public TDSPMixer {
 public:
  // GUI thread (allocates): room for 2 x pairs input blocks, each pointed at `fill`.
  void SetPairs(int pairs, const double* fill);
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  std::vector<const double*> In;
};

class TSPMixer : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcMixer);
  // Each pair is two inputs and a block pointer per voice; a file cannot ask for more.
  static constexpr int16_t kMaxPairs = 64;
  TSPMixer();
  void CreateVoiceKernel(int voice) override;
  void ConfigureVoiceKernel(int voice) override;
  void SetInputBuffer(double* buffer, int input, int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  void ForwardRefresh() override;
  void LoadFromStream(TStream& s, const std::string& designVersion) override;
  void SaveToStream(TStream& s) const override;
  void SetPairCount(int16_t n) { PairCount = n; }
  TDesignMixerKernel* MixerKernel(int voice) const { return static_cast<TDesignMixerKernel*>(Kernel(voice)); }
  // The pairs the kernels and ports are built for: PairCount within 2..kMaxPairs.
  int UsablePairs() const;

  int16_t PairCount = 2;

 private:
  void MatchInputsToPairs();
};

class TSPCrossfade : public TCuSignalProcessor {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcCrossfade);
  TSPCrossfade();
  void CreateVoiceKernel(int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void PrecomputeNonCritical() override;
  void SetInputValue(TSPStreamData&) override { PrecomputeNonCritical(); }
  const double* InputDefaultSignal(int input) const;
};
