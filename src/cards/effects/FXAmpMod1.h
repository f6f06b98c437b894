/*
 * Declares the tremolo card: its parameter indices and identity, plus the LFO, gain and frame
 * count that its audio loop carries from block to block.
 */
#pragma once
// "AmpMod": both channels times a gain an LFO swings around a base (tremolo).

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthcardEffectBase1.h"

namespace FXAmpMod1 {

class TFXAmpMod1 : public TIdentifiedCard<TFXAmpMod1, TSynthcardFX> {
 public:
  static constexpr int32_t kLfoAmp = 10, kFreq = 11, kBase = 12, kWave = 13;
  // One more than the highest index, kWave at 13; a new parameter must raise it.
  static constexpr int32_t kParamCount = 14;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXAmpMod1", .ClassName = "FXAmpMod1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "AmpMod",
      .Description = "Modulate Amplitude",
      .HelpContext = 1213, .UniqueId = "AmOd", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanel = 2;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TModLfo Lfo{1.0};
  // BaseGain follows the knob; Gain is the base plus the latest LFO value, held until the next
  // step.
  double BaseGain = 1.0, Gain = 1.0;
  // Frames since the last LFO step, or negative before the first.
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXAmpMod1
