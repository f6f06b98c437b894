#pragma once
// The spectral pitch-scale card (shown as "AmpMod", id "pch3"): each channel
// through its own phase-vocoder scaler, wet only, one 64-point frame late at
// the scalers' defaults. "Tune" (hundredths) sets both scalers' pitch factor;
// its default 1.00 keeps the pitch (the scalers start an octave up, which a
// card just added should not do). Its editor is one knob.
//
// Threads as TSynthcardFX; the scalers' arrays are part of the card, so the
// block allocates nothing.

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "synthesis/DSPFFTPitchscale.h"

namespace FXPitchscale3 {

class TFXPitchscale3 : public TIdentifiedCard<TFXPitchscale3, TSynthcardFX> {
 public:
  static constexpr int32_t kTune = 10, kParamCount = 11;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXPitchscale3", .ClassName = "FXPitchscale3.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "PitchScale",
      .Description = "Scales the pitch of each channel in the frequency domain",
      .HelpContext = 1213, .UniqueId = "pch3", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 100, .Family = TEffectFamily::Modulation};
  TFXPitchscale3();
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TDSP_FFT_Pitchscale Left, Right;
  double TuneFactor = 1.0;
};

}  // namespace FXPitchscale3
