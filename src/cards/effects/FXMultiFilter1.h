#pragma once
// "MultiFilter": a stereo pair of multi-mode filters (type 0..50) mixed with
// the dry input.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXMultiFilter1 {

class TFXMultiFilter1 : public TIdentifiedCard<TFXMultiFilter1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 16;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXMultiFilter1", .ClassName = "FXMultiFilter1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "MultiFilter",
      .Description = "Different types of filters . The bandwidth and Q controls do not work for all filter types .",
      .HelpContext = 1243, .UniqueId = "MflT", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Filter};
  static constexpr int32_t kDry = 10, kWet = 11, kType = 12, kCutoff = 13, kQ = 14, kBandwidth = 15;
  static constexpr int32_t kPanel = 2;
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

}  // namespace FXMultiFilter1
