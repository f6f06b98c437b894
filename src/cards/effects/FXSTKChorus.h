#pragma once
// "Chorus2": each channel through its own physical-model chorus (dry part
// 1 − mix, two modulated taps). A rate change returns the models' mix, depth
// and rate to their defaults, so the card applies its own again after it.

#include <atomic>
#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/physical/DSPSTKEffects.h"

namespace FXSTKChorus {

class TFXSTKChorus : public TIdentifiedCard<TFXSTKChorus, TSynthcardFX> {
 public:
  static constexpr int32_t kMix = 10, kModGain = 11, kModFrq = 12;
  static constexpr int32_t kParamCount = 13;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXSTKChorus", .ClassName = "FXSTKChorus.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Chorus2",
      .Description = "Simple chorus unit",
      .HelpContext = 1248, .UniqueId = "stKC", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanel = 2;
  TFXSTKChorus();
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TDSPSTK_Chorus Left, Right;
  double Mix = 40.0 / 127, Depth = 5.0 / 127, Frequency = 0.128;
  std::atomic<bool> SettingsChanged{true};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXSTKChorus
