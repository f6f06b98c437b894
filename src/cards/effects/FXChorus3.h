#pragma once
// "Chorus3": three taps into 100-ms lines, each swept by its own sine, summed
// and mixed with the dry input; no feedback.

#include <array>
#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXChorus3 {

class TFXChorus3 : public TIdentifiedCard<TFXChorus3, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kBaseDelay = 12, kSpeed1 = 13, kAmount1 = 16;
  static constexpr int32_t kParamCount = 19;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXChorus3", .ClassName = "FXChorus3.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Chorus3",
      .Description = "A chorus with 3 modulated taps into the signal.",
      .HelpContext = 1256, .UniqueId = "Chr3", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanel = 2;
  static constexpr int32_t kTaps = 3;
  TFXChorus3();
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ProcessAudio() override;

  struct TTap {
    double Amount = 10.0, Phase = 0.001, Step = 0.0, Read = 0.0;
    double Delay = 0.0;  // samples behind the write position at the last step
  };
  std::array<TTap, kTaps> Taps{};
  double BaseDelay = 5.0;
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void StepTaps(uint32_t w, uint32_t n);
};

}  // namespace FXChorus3
