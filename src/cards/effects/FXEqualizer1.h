#pragma once
// "3BandEQ": one second-order section per channel whose response is the low
// gain at 0 Hz, the mid gain around the centre frequency and the high gain at
// half the sample rate (bilinear transform of a low/band/high-pass mix).

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXEqualizer1 {

class TFXEqualizer1 : public TIdentifiedCard<TFXEqualizer1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 17;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXEqualizer1", .ClassName = "FXEqualizer1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "3BandEQ",
      .Description = "Equalize Low,Mid and High frequencies in a signal.",
      .HelpContext = 1216, .UniqueId = "Eqlz", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 126,
      .Family = TEffectFamily::Filter};
  static constexpr int32_t kDry = 10, kWet = 11, kLow = 12, kMid = 13, kHigh = 14, kFrequency = 15, kQ = 16;
  static constexpr int32_t kPanel = 2;
  // The damping the design divides by never falls below this (Q 1000 would make it 0).
  static constexpr double kMinDamping = 0.001;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  void UpdateEqCoefficients();

  double F0 = 0, Frequency = 2000.0, Damping = 0.7;
  double GainLow = 1, GainMid = 1, GainHigh = 1;
  double LowDb = 0, MidDb = 0, HighDb = 0;
  double A1 = 0, A2 = 0, B0 = 1, B1 = 0, B2 = 0;
  struct THistory {
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  } Hist[2];

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXEqualizer1
