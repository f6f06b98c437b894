#pragma once
// "PhaserX": the stereo all-pass phaser block behind the effect X base.
// Parameters go straight to the block; in channel mode 1 the right side takes
// the left side's phase, depth, feedback, LFO and stage count (modes 2..7
// link phase, depth and feedback only).

#include <memory>
#include <string>

#include "cards/effects/FXEffectXBase.h"
#include "dsp/effects/Phaser.h"

namespace FXPhaserX {

class TFXPhaserX : public TIdentifiedCard<TFXPhaserX, TEffectXBase> {
 public:
  static constexpr int32_t kWet = 10, kPan = 11, kMix = 12, kInvL = 13, kInvR = 14;
  static constexpr int32_t kPhaseL = 15, kPhaseR = 16, kDepthL = 17, kDepthR = 18, kFbL = 19, kFbR = 20;
  static constexpr int32_t kLR = 21, kRL = 22, kWaveL = 23, kWaveR = 24, kAmpL = 25, kAmpR = 26;
  static constexpr int32_t kFrqL = 27, kFrqR = 28, kStagesL = 29, kStagesR = 30, kShift = 31;
  static constexpr int32_t kChannelMode = 32, kDry = 33, kInputAmount = 34, kParamCount = 35;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXPhaserX", .ClassName = "FXPhaserX.TPhaserX", .Kind = TCardKind::Effect,
      .DisplayName = "PhaserX",
      .Description = "Phaser effect",
      .Version = 1100, .HelpContext = 4123, .UniqueId = "PhrX", .ParamCount = kParamCount, .EditorWidth = 772,
      .EditorHeight = 188, .Family = TEffectFamily::Modulation};

  TFXPhaserX();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  TPhaser* Phaser;  // the wrapped block
  int32_t ChannelMode = 0;
};

}  // namespace FXPhaserX
