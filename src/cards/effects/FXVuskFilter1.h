#pragma once
// "RezFilter": each output is the input plus weighted sums and differences of
// the channel's last four outputs, held to ±100, mixed with the dry input.
// Its editor is one page of knobs.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXVuskFilter1 {

class TFXVuskFilter1 : public TIdentifiedCard<TFXVuskFilter1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 16;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXVuskFilter1", .ClassName = "FXVuskFilter1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "RezFilter",
      .Description = "Create subtle tone changes or cool distortion . For distortion , it is best used with a "
                     "single voice instrument with little amplitude envelope applied . ",
      .HelpContext = 1046, .UniqueId = "rzFL", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 100, .Family = TEffectFamily::Filter};
  static constexpr int32_t kDry = 10, kWet = 11, kBass = 12, kScream1 = 13, kScream2 = 14, kFine = 15;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double C[4] = {0, 0, 0, 0};
  double Y[4][2] = {};  // [k][channel]: the (k+1)-th most recent output
};

}  // namespace FXVuskFilter1
