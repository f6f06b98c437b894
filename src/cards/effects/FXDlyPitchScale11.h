#pragma once
// "PitchShift": a two-tap delay-line pitch shifter per channel with the
// card's own dry/wet mix.
//
// Threads as TSynthcardFX; the shifters' rings are made with the card.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/DSPPitchBend.h"

namespace FXDlyPitchScale11 {

class TFXDlyPitchScale11 : public TIdentifiedCard<TFXDlyPitchScale11, TSynthcardFX> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kCoarse = 12, kFine = 13, kFrequency = 14, kParamCount = 15;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXDlyPitchScale11", .ClassName = "FXDlyPitchScale11.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "PitchShift",
      .Description = "Apply PitchShift to a signal . The shift uses the delay modulation method .",
      .HelpContext = 1312, .UniqueId = "pCHs", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  TFXDlyPitchScale11();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void ProcessAudio() override;

  TDSPPitchBend1 Left, Right;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXDlyPitchScale11
