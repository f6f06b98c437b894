#pragma once
// "ReverbX": the stereo reverb block behind the effect X base; parameters go
// straight to the block. A new mode or size rebuilds the block's delay set
// and a new filter type builds a filter, both of which may allocate: seen on
// the audio thread they wait for the card's rebuild off it.

#include <atomic>
#include <memory>
#include <string>

#include "cards/effects/FXEffectXBase.h"
#include "dsp/effects/ReverbBlock.h"

namespace FXReverbX {

class TFXReverbX : public TIdentifiedCard<TFXReverbX, TEffectXBase> {
 public:
  static constexpr int32_t kTime = 10, kDamp = 11, kPreDelay = 12, kFeedback = 13, kMode = 14, kSize = 15;
  static constexpr int32_t kWet = 16, kPan = 17, kMix = 18, kInvL = 19, kInvR = 20;
  static constexpr int32_t kFilter1On = 21, kFilter1Type = 22, kFilter1Cutoff = 23, kFilter1Q = 24,
                           kFilter1Band = 25;
  static constexpr int32_t kFilter2On = 26, kFilter2Type = 27, kFilter2Cutoff = 28, kFilter2Q = 29,
                           kFilter2Band = 30;
  static constexpr int32_t kDry = 31, kInputAmount = 32, kDepth1 = 33, kDepth2 = 34, kParamCount = 35;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXReverbX", .ClassName = "FXReverbX.TReverbX", .Kind = TCardKind::Effect,
      .DisplayName = "ReverbX",
      .Description = "Reverb effect",
      .Version = 1100, .HelpContext = 4121, .UniqueId = "RvBX", .ParamCount = kParamCount, .EditorWidth = 772,
      .EditorHeight = 188, .Family = TEffectFamily::Reverb};

  TFXReverbX();
  ~TFXReverbX() override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  TDSPReverbX* Reverb;  // the wrapped block

 protected:
  void RebuildOffThread() override;

 private:
  // Mode and size: both rebuild the delay set.
  void ApplyMode(int32_t index);
  void ApplyFilterType(TDSPMultiFilter& filter, int32_t index);
  // Set on the audio thread; the rebuild applies the parameter's value.
  std::atomic<bool> ModePending_{false}, SizePending_{false}, Type1Pending_{false}, Type2Pending_{false};
};

}  // namespace FXReverbX
