#pragma once
// "PitchShift2": the physical-model two-tap pitch shifter per channel, which
// mixes dry and wet itself. A new ratio is applied at the next block start.
//
// Threads as TSynthcardFX.

#include <atomic>
#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/physical/DSPSTKEffects.h"

namespace FXSTKPitShift {

class TFXSTKPitShift : public TIdentifiedCard<TFXSTKPitShift, TSynthcardFX> {
 public:
  static constexpr int32_t kMix = 10, kCoarse = 11, kFine = 12, kParamCount = 13;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXSTKPitShift", .ClassName = "FXSTKPitShift.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "PitchShift2",
      .Description = "Simple pitch shift unit",
      .HelpContext = 1249, .UniqueId = "stKP", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  TFXSTKPitShift();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessAudio() override;

  TDSPSTK_PitShift Left, Right;
  std::atomic<bool> RatioDirty{true};
  double Mix = 0.5, AppliedRatio = 1.0, Ratio = 1.0;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXSTKPitShift
