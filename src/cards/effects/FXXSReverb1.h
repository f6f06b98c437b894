#pragma once
// "XSReverb": per channel an optional multi-mode pre-filter into a small
// comb-and-allpass reverb kernel, with wet and dry levels.

#include <atomic>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"
#include "dsp/effects/ReverbKernels.h"

namespace FXXSReverb1 {

class TFXXSReverb1 : public TIdentifiedCard<TFXXSReverb1, TSynthcardReverb> {
 public:
  static constexpr int32_t kParamCount = 21;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXXSReverb1", .ClassName = "FXXSReverb1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "XSReverb",
      .Description = "Multi Size Utility Reverb with pre-filter",
      .HelpContext = 1240, .UniqueId = "xsRv", .ParamCount = kParamCount, .EditorWidth = 540, .EditorHeight = 116,
      .Family = TEffectFamily::Reverb};
  static constexpr int32_t kDry = 10, kWet = 11, kSize = 12, kReserved = 13, kFeedback = 14, kAbsorb = 15,
                           kFilter = 16, kFilterType = 17, kCutoff = 18, kQ = 19, kBandwidth = 20;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  TFXXSReverb1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void UpdateTimedParams() override { ResizePending.store(true); }
  // Block start: the reserved value to the kernels; no lines of the base.
  void ResizeDelayBuffers() override;
  void ProcessAudio() override;

  TSchroederReverb Kernels[2];
  std::atomic<bool> ReservedPending{false};
  double AbsorbHz = 2000.0;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXXSReverb1
