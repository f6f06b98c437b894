#pragma once
// Glide modules: the smoother ramps to each new input value over a time, the
// slide ramps from a start to an end value whenever its gate opens.

#include <cstdint>

#include "designer/CuSignalProcessor.h"
#include "designer/ModuleCodes.h"
#include "designer/modules/SourceModuleCommon.h"
#include "dsp/DSPFrequencySlider.h"
#include "dsp/DSPSmoother.h"

class TSPSmoother : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSmoother);
  TSPSmoother();
  void CreateVoiceKernel(int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputValue(TSPStreamData& d) override;
  const double* InputDefaultSignal(int) const { return ConstantSignal(0.0); }
  TDSPSmoother* SmootherKernel(int voice) const { return static_cast<TDSPSmoother*>(Kernel(voice)); }
};

class TSPSlide : public TSPAlwaysCritical {
 public:
  static constexpr TModuleIdentity kModule = ModuleIdentity(mcSlide);
  TSPSlide();
  void CreateVoiceKernel(int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void GetData(TSPStreamData& d) override;
  void SetInputValue(TSPStreamData& d) override;
  void ClearInputValue(int input) override;
  const double* InputDefaultSignal(int) const { return ConstantSignal(0.0); }
  TDSPSlide* SlideKernel(int voice) const { return static_cast<TDSPSlide*>(Kernel(voice)); }
};
