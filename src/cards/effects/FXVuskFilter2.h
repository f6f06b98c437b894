#pragma once
// "RezFilter2": the recursive tone filter over the channel's last eight
// outputs with eight weights, held to full scale. Its editor is one page of knobs.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXVuskFilter2 {

class TFXVuskFilter2 : public TIdentifiedCard<TFXVuskFilter2, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 20;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXVuskFilter2", .ClassName = "FXVuskFilter2.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "RezFilter2",
      .Description = "Custom filter with eight adjustable parameters - great for subtle tone changes and also cool "
                     "bass boost FX .",
      .HelpContext = 1046, .UniqueId = "rzFL", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 100, .Family = TEffectFamily::Filter};
  static constexpr int32_t kDry = 10, kWet = 11, kFirstWeight = 12;
  // The loop's bound, full scale.
  static constexpr double kWindow = 1.0;
  // The loop's gain at its loudest frequency (at least 1) for weights c.
  // The default weights lift the bass by some 40 dB, which drove the loop
  // into its bound: the input is scaled so that the weights shape the tone
  // and the loudest band comes out kLift above its input.
  static double PeakGain(const double* c);
  static constexpr double kLift = 4.0;  // 12 dB
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double C[8] = {};
  double InputGain = 1.0;
  double Y[8][2] = {};  // [k][channel]: the (k+1)-th most recent output
};

}  // namespace FXVuskFilter2
