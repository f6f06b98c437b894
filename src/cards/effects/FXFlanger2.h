#pragma once
// "Flanger2": the flanger with a second, inverse tap, a right-channel offset,
// sign switches for wet and dry, and regeneration of the output into the
// lines (what is written back is clamped to ±88).

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXFlanger2 {

class TFXFlanger2 : public TIdentifiedCard<TFXFlanger2, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kMinDelay = 12, kFeedback = 13, kRegen = 14, kWave = 15,
                           kFreq = 16, kLfoAmp = 17, kAmount = 18, kShift = 19, kAddInverse = 20, kInvertWet = 21,
                           kInvertDry = 22;
  static constexpr int32_t kParamCount = 23;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXFlanger2", .ClassName = "FXFlanger2.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Flanger2",
      .Description = "Stereo Flanger with inversion, right channel shifting and regeneration.",
      .HelpContext = 1242, .UniqueId = "fln2", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 200,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanelMain = 2, kPanelLfo = 3;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ProcessAudio() override;

  TModLfo Lfo{0.5};
  int32_t MinDelay = 0;
  double Depth = 20.0, Regeneration = 0.0, Offset = 0.0, InverseOffset = 0.0;
  int16_t Shift = 0;
  bool AddInverse = false;
  int8_t WetSign = 1, DrySign = 1;
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXFlanger2
