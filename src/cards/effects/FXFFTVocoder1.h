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

class TFX_FFTVocoder1 : public TFX_FFTEffect2In {
 public:
  TFX_FFTVocoder1();
  const char* ClassName() const override { return "FXFFTVocoder1.TFX_FFTVocoder1"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  fx::TEffectRandom Random;

 protected:
  void SpectrumHook() override;
  void FrameTick() override;
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXFFTVocoder1
