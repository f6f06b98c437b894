#pragma once
// "Surround": each channel split by a filter into the filtered part and the
// rest; on the left the rest is inverted before the parts are added again,
// so the spectrum outside the filter is out of phase between the channels.
// It stands on the delay base but keeps no line.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXSurround1 {

class TSynthCardEffect : public TSynthCardDelay {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kFilterType = 12, kCutoff = 13, kQ = 14, kBandwidth = 15;
  static constexpr int32_t kParamCount = 16;
  static constexpr int32_t kPanel = 2;
  static constexpr TFilterParams kFilterParams{-1, kFilterType, kCutoff, kQ, kBandwidth};
  TSynthCardEffect();
  const char* ClassName() const override { return "FXSurround1.TSynthCardEffect"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;


 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  void RebuildOffThread() override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXSurround1
