#pragma once
// "Vocoder" (spectral): the modulator's (port 0) and the carrier's (port 1)
// spectra multiplied part by part in the bins the mode selects, scaled by an
// amount; the other bins keep the modulator or are zeroed. Selection, amount
// and their sines as the "Universal FFT" card.
//
// Threads as TSynthcardFX; the sines step once per millisecond.

#include <memory>

#include "cards/effects/FXFFTEffectBase.h"
#include "dsp/effects/EffectSupport.h"

namespace FXFFTVocoder1 {

class TFXFFTVocoder1 : public TIdentifiedCard<TFXFFTVocoder1, TFX_FFTEffect2In> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXFFTVocoder1", .ClassName = "FXFFTVocoder1.TFX_FFTVocoder1", .Kind = TCardKind::Effect,
      .DisplayName = "FFTVocoder",
      .Description = "The signals are vocoded in the frequency domain by a method set by mode. Use the filter to "
                     "\"clean\" the output.",
      .HelpContext = 1266, .UniqueId = "FfVc", .ParamCount = 31, .EditorWidth = 467, .EditorHeight = 198,
      .Family = TEffectFamily::Spectral, .NeedsInput = true};
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  fx::TEffectRandom Random;

 protected:
  void SpectrumHook() override;
  void FrameTick() override;
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXFFTVocoder1
