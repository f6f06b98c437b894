#pragma once
// "RezFilter2": the recursive tone filter over the channel's last eight
// outputs with eight weights, held to full scale. No editor.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXVuskFilter2 {

class TSynthCardEffect : public TSynthcardFX {
 public:
  static constexpr int32_t kParamCount = 20;
  static constexpr int32_t kDry = 10, kWet = 11, kFirstWeight = 12;
  // The loop's bound, full scale. The default weights lift the bass by some
  // 30 dB, so a bound of 100 let an ordinary input come out near +20 dB;
  // below full scale the response is unchanged.
  static constexpr double kWindow = 1.0;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXVuskFilter2.TSynthCardEffect"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double C[8] = {};
  double Y[8][2] = {};  // [k][channel]: the (k+1)-th most recent output
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXVuskFilter2
