#pragma once
// "Distortion2": the clipping rule with fader-law levels, between a
// switchable multi-mode filter pair before it and one after it. The dry path
// takes the unfiltered input.

#include <memory>

#include "cards/effects/FXDistortion1.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXDistortionFilterClip {

class TFXDistortionFilterClip : public TIdentifiedCard<TFXDistortionFilterClip, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 27;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXDistortionFilterClip", .ClassName = "FXDistortionFilterClip.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Distortion2",
      .Description = "Creates Distortion by limiting the amplitude of the input to adjustable parameters , and "
                     "filtering before and after . Cool combination is lowpass before , and bandpass after .",
      .HelpContext = 1251, .UniqueId = "DsFL", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 196,
      .Family = TEffectFamily::Filter, .GainEffect = true};
  static constexpr int32_t kDry = 10, kWet = 11, kGain = 12, kPre = 13, kPreType = 14, kPreCutoff = 15, kPreQ = 16,
                           kPreBandwidth = 17, kMaxThreshold = 18, kMaxReset = 19, kMinThreshold = 20,
                           kMinReset = 21, kPost = 22, kPostType = 23, kPostCutoff = 24, kPostQ = 25,
                           kPostBandwidth = 26;
  static constexpr int32_t kMainPanel = 2, kPrePanel = 3, kPostPanel = 4;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  FXDistortion1::TClipRule Clip{1.0, -1.0, 1.0, 1.0, -1.0};
  TFilterPair Post, Pre;
  bool PreOn = false, PostOn = false;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  void RebuildOffThread() override {
    Pre.ApplyPending();
    Post.ApplyPending();
  }

 private:
  // Type, cutoff, Q or bandwidth of one pair; false for another index.
  bool ApplyFilter(TFilterPair& pair, int32_t first, int32_t index, int32_t v);
};

}  // namespace FXDistortionFilterClip
