#pragma once
// "Flanger3": two whole-sample taps per channel placed symmetrically around a
// base delay, the line length in ms or song ticks; flanger or chorus.

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXChlanger1 {

class TFXChlanger1 : public TIdentifiedCard<TFXChlanger1, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kMinDelay = 14, kFeedback = 15,
                           kFreq = 16, kLfoAmp = 17, kWave = 18;
  static constexpr int32_t kParamCount = 19;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXChlanger1", .ClassName = "FXChlanger1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Flanger3",
      .Description = "Flanger/Chorus effect. Use short delay length for flanger.",
      .HelpContext = 1257, .UniqueId = "ChlN", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanelMain = 2, kPanelLfo = 3;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  void ProcessAudio() override;

  // The two tap indices for write position w, LFO value v, line length n.
  static void Taps(int64_t w, double v, double depth, int64_t minDelay, int64_t n, int64_t& a, int64_t& b);

  TModLfo Lfo{1.0};
  std::atomic<int64_t> MinDelay{0};
  double Depth = 20.0;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXChlanger1
