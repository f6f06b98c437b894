#pragma once
// Glide modules: the smoother ramps to each new input value over a time, the
// slide ramps from a start to an end value whenever its gate opens.

#include <cstdint>

#include "designer/CuSignalProcessor.h"
#include "designer/modules/SourceModuleCommon.h"
#include "dsp/DSPFrequencySlider.h"
#include "dsp/DSPSmoother.h"

// Code 77.
class TSPSmoother : public TSPAlwaysCritical {
 public:
  static constexpr int32_t kTypeCode = 77;
  TSPSmoother();
  void CreateVoiceKernel(int voice) override;
  void LinkInputBuffers() override;
  bool UnwiredInputsPlayDefaults() const override { return false; }
  void SetInputValue(TSPStreamData& d) override;
  const double* InputDefaultSignal(int) const { return ConstantSignal(0.0); }
  TDSPSmoother* SmootherKernel(int voice) const { return static_cast<TDSPSmoother*>(Kernel(voice)); }
};

// Code 78.
class TSPSlide : public TSPAlwaysCritical {
 public:
  static constexpr int32_t kTypeCode = 78;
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

extern const TModuleEntry kSmootherModules[];
extern const int kSmootherModuleCount;
