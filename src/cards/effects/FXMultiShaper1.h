/*
 * Declares a stereo shaping card that keeps its two shapers as plain members, so they live and die
 * with the card and need no allocation of their own here.
 */
#pragma once
// "MultiShaper": a stereo pair of multi-type wave shapers mixed with the dry
// input.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/DSPShaper.h"

namespace FXMultiShaper1 {

class TFXMultiShaper1 : public TIdentifiedCard<TFXMultiShaper1, TSynthcardFX> {
 public:
  // One more than the highest index, kShape; it has to grow with any parameter added.
  static constexpr int32_t kParamCount = 14;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXMultiShaper1", .ClassName = "FXMultiShaper1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "MultiShaper",
      .Description = "Different types of wave shaping ...",
      .HelpContext = 1250, .UniqueId = "MshP", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Filter, .GainEffect = true};
  static constexpr int32_t kDry = 10, kWet = 11, kType = 12, kShape = 13;
  static constexpr int32_t kPanel = 2;
  TFXMultiShaper1();
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double Shape = 0.5;
  // Both get the same type and shape; they are separate because the left and right samples each
  // need their own Input and Output.
  TDSPMultiShaper1 L, R;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXMultiShaper1
