#pragma once
// "Surround": each channel split by a filter into the filtered part and the
// rest; on the left the rest is inverted before the parts are added again,
// so the spectrum outside the filter is out of phase between the channels.
// It stands on the delay base but keeps no line.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXSurround1 {

class TFXSurround1 : public TIdentifiedCard<TFXSurround1, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kFilterType = 12, kCutoff = 13, kQ = 14, kBandwidth = 15;
  static constexpr int32_t kParamCount = 16;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXSurround1", .ClassName = "FXSurround1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Surround",
      .Description = "Surround sound effect.",
      .HelpContext = 1046, .UniqueId = "sTkS", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanel = 2;
  static constexpr TFilterParams kFilterParams{-1, kFilterType, kCutoff, kQ, kBandwidth};
  TFXSurround1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;


 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  void RebuildOffThread() override;
};

}  // namespace FXSurround1
