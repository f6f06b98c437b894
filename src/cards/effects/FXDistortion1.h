#pragma once
// "Distortion": every gained sample that leaves the window [T-, T+] is
// replaced by a fixed value (R- below, R+ above), mixed with the dry input.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXDistortion1 {

// The clipping rule both distortion cards use. The lower test comes first,
// so with T- above T+ a value below T- always takes R-.
struct TClipRule {
  double ResetMax = 0.64, ResetMin = -0.32, Gain = 2.56, ThresholdMax = 0.32, ThresholdMin = -0.16;
  double operator()(double x) const {
    const double s = x * Gain;
    if (s < ThresholdMin) return ResetMin;
    if (s > ThresholdMax) return ResetMax;
    return s;
  }
};

class TSynthCardEffect : public TSynthcardFX {
 public:
  static constexpr int32_t kParamCount = 17;
  static constexpr int32_t kDry = 10, kWet = 11, kGain = 12, kMaxThreshold = 13, kMaxReset = 14, kMinThreshold = 15,
                           kMinReset = 16;
  static constexpr int32_t kPanel = 2;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXDistortion1.TSynthCardEffect"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TClipRule Clip;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXDistortion1
