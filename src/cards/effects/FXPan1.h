/*
 * Declares a balance card whose swing advances in steps of a millisecond, with the current balance
 * and the frame count kept as members so that a step can span two blocks.
 */
#pragma once
// "PanMod": an LFO swings the stereo balance around a centre (linear law).

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthcardEffectBase1.h"

namespace FXPan1 {

class TFXPan1 : public TIdentifiedCard<TFXPan1, TSynthcardFX> {
 public:
  static constexpr int32_t kWave = 10, kFreq = 11, kAmt = 12, kPos = 13;
  static constexpr int32_t kParamCount = 14;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXPan1", .ClassName = "FXPan1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "PanMod",
      .Description = "Modulate the pan position of a stereo audio stream between left and right by an adjustable "
                     "amount at an adjustable frequency.",
      .HelpContext = 1214, .UniqueId = "pMOd", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanel = 2;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TModLfo Lfo{0.0};
  // Both are parameter steps divided by 127, on the same 0 to 1 scale as the balance.
  double Amount = 0.0, Centre = 0.5;
  double Balance = 0.5;  // in force between blocks
  // Frames since the last step; -1 asks for a step before the next frame.
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  // Advances the LFO and clears Counter, so it must not be called just to read the balance.
  double Step();
};

}  // namespace FXPan1
