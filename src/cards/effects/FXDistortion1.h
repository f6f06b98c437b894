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

class TFXDistortion1 : public TIdentifiedCard<TFXDistortion1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 17;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXDistortion1", .ClassName = "FXDistortion1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Distortion",
      .Description = "Creates Distortion by limiting the amplitude of the input to adjustable parameters",
      .HelpContext = 1258, .UniqueId = "Dsto", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Filter, .GainEffect = true};
  static constexpr int32_t kDry = 10, kWet = 11, kGain = 12, kMaxThreshold = 13, kMaxReset = 14, kMinThreshold = 15,
                           kMinReset = 16;
  static constexpr int32_t kPanel = 2;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TClipRule Clip;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXDistortion1
