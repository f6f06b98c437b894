#pragma once
// "MultiShaper": a stereo pair of multi-type wave shapers mixed with the dry
// input.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/DSPShaper.h"

namespace FXMultiShaper1 {

class TSynthCardEffect : public TSynthcardFX {
 public:
  static constexpr int32_t kParamCount = 14;
  static constexpr int32_t kDry = 10, kWet = 11, kType = 12, kShape = 13;
  static constexpr int32_t kPanel = 2;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXMultiShaper1.TSynthCardEffect"; }
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double Shape = 0.5;
  TDSPMultiShaper1 L, R;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXMultiShaper1
