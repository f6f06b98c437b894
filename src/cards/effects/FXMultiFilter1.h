#pragma once
// "MultiFilter": a stereo pair of multi-mode filters (type 0..50) mixed with
// the dry input.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXMultiFilter1 {

class TSynthCardEffect : public TSynthcardFX {
 public:
  static constexpr int32_t kParamCount = 16;
  static constexpr int32_t kDry = 10, kWet = 11, kType = 12, kCutoff = 13, kQ = 14, kBandwidth = 15;
  static constexpr int32_t kPanel = 2;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXMultiFilter1.TSynthCardEffect"; }
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double Cutoff = 4000.0, Resonance = 0.01, Bandwidth = 0.5;
  // A type change seen on the audio thread is built off it.
  TFilterPair Filters;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
  void RebuildOffThread() override { Filters.ApplyPending(); }
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXMultiFilter1
