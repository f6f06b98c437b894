#pragma once
// "Vocoder": the equalised modulator times the magnitude of the equalised
// carrier, times Gain. Each of the three equaliser bands has its parameters
// (frequency, Q, low, mid, high); band 1 is the equaliser in the signal
// path, bands 2 and 3 are kept and shown but reach no signal.

#include <memory>

#include "cards/effects/BandVocoderBase.h"

namespace FXEQVocoder1 {

class TFXEQVocoder1 : public TIdentifiedCard<TFXEQVocoder1, TBandVocoderBase> {
 public:
  static constexpr int32_t kFrq1 = 13, kQ1 = 16, kLow1 = 19, kMid1 = 22, kHigh1 = 25, kParamCount = 28;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXEQVocoder1", .ClassName = "FXEQVocoder1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Vocoder",
      .Description = "16 Band Phase Vocoder",
      .HelpContext = 1046, .UniqueId = "Voco", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 100, .Family = TEffectFamily::Filter, .NeedsInput = true};

  TFXEQVocoder1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
};

}  // namespace FXEQVocoder1
