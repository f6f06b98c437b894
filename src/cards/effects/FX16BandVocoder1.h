#pragma once
// "Vocoder16": modulator times carrier, each through a three-band equaliser
// standing at +6 dB in all three bands (so about 3.98 × carrier × modulator ×
// Gain). The band amounts, band count, the two Qs and Hardness are kept and
// shown but reach no signal.

#include <array>
#include <memory>

#include "cards/effects/BandVocoderBase.h"

namespace FX16BandVocoder1 {

class TFX16BandVocoder1 : public TIdentifiedCard<TFX16BandVocoder1, TBandVocoderBase> {
 public:
  static constexpr int32_t kModulatorQ = 13, kCarrierQ = 14, kHardness = 15, kBand1 = 16, kBands = 32;
  static constexpr int32_t kParamCount = 33;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FX16BandVocoder1", .ClassName = "FX16BandVocoder1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Vocoder16",
      .Description = "16 Band Phase Vocoder",
      .HelpContext = 1046, .UniqueId = "16BE", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 100, .Family = TEffectFamily::Filter, .NeedsInput = true};

  TFX16BandVocoder1();
  // The equalisers at 4000 Hz, Q 0.1 and 6 dB in each band, at every rate.
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  std::array<double, 16> BandAmount{};
  uint8_t BandCount = 8;

 private:
  void Configure();
};

}  // namespace FX16BandVocoder1
