#pragma once
// "16BandEQ": the lower half of each frame's spectrum split into 1..16 equal
// bands of bins, each scaled by its gain, optionally swung by its own slow
// parabolic oscillator.
//
// Threads as TSynthcardFX. The oscillators step once per millisecond of
// processed audio, so longer rack blocks swing them at the same speed.

#include <array>
#include <memory>

#include "cards/effects/FXFFTEffectBase.h"

namespace FXFFT16BandEQ1 {

class TFXFFT16BandEQ1 : public TIdentifiedCard<TFXFFT16BandEQ1, TFX_FFTEffectBase> {
 public:
  static constexpr int32_t kMaxBands = 16;
  static constexpr int32_t kBand1 = 21, kAllowMod = 37, kBands = 38, kModAmt1 = 39, kModFrq1 = 55, kParamCount = 71;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXFFT16BandEQ1", .ClassName = "FXFFT16BandEQ1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "16BandEQ",
      .Description = "Equalizer with 16 adjustable frequency bands including optional individual band modulation .",
      .HelpContext = 1267, .UniqueId = "16Eq", .ParamCount = kParamCount, .EditorWidth = 726, .EditorHeight = 370,
      .Family = TEffectFamily::Spectral};
  TFXFFT16BandEQ1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  int32_t Bands = 8;
  bool AllowMod = false;
  std::array<double, kMaxBands> ModValue{}, ModAmount{}, ModRate{}, ModPhase{};

 protected:
  void SpectrumHook() override;
  void FrameTick() override;
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXFFT16BandEQ1
