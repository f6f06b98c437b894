#pragma once
// "Universal FFT": a spectral filter. Each frame's bins are chosen by a mode
// (random, low-pass, high-pass, band-pass, band-reject) around a frequency
// and width; chosen bins are scaled by an amount, the others optionally
// zeroed. Frequency and amount swing on two slow sines.
//
// Threads as TSynthcardFX. The sines step once per millisecond of processed
// audio and wrap at 2π; the random mode draws from the card's own generator.

#include <algorithm>
#include <cmath>
#include <memory>

#include "cards/effects/FXFFTEffectBase.h"
#include "dsp/effects/EffectSupport.h"

namespace FXFFTFilter1 {

class TFXFFTFilter1 : public TIdentifiedCard<TFXFFTFilter1, TFX_FFTEffectBase> {
 public:
  static constexpr int32_t kFrq = 21, kFrqModAmt = 22, kFrqModSpd = 23, kAmt = 24, kAmtModAmt = 25, kAmtModSpd = 26,
                           kSwapReIm = 27, kMode = 28, kWidth = 29, kZero = 30, kParamCount = 31;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXFFTFilter1", .ClassName = "FXFFTFilter1.TUniversalFFT", .Kind = TCardKind::Effect,
      .DisplayName = "Universal FFT V 1.02", .SecondName = "Universal FFT",
      .Description = "The input is transformed to the frequency domain and filtered according to mode, then "
                     "re-synthesised and passed to the output.",
      .HelpContext = 1267, .UniqueId = "FFTL", .ParamCount = kParamCount, .EditorWidth = 522, .EditorHeight = 229,
      .Family = TEffectFamily::Spectral};
  enum : uint8_t { kRandom = 0, kLowPass = 1, kHighPass = 2, kBandPass = 3, kBandReject = 4 };
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;

  fx::TEffectRandom Random;

 protected:
  void SpectrumHook() override;
  void FrameTick() override;
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void ScaleBin(int32_t k, double a);
  void ZeroBin(int32_t k);
};

// Steps a sine phase (radians) by rate, kept within [0, 2π).
double StepPhase(double phase, double rate);
// Parameters 21..30 of the spectral filter and vocoder cards into the base's
// fields; false for another index.
bool ApplySelectionParam(TFX_FFTEffectBase& card, int32_t index, int32_t value);
// One step of the frequency and amount sines.
void StepModulation(TFX_FFTEffectBase& card);

// The bin walk of the cards that select bins: by mode around f and width,
// over bins 0..half − 1, scale(k, a) for the chosen ones and zero(k) for the
// others (the caller zeroes only when asked to).
template <class TScale, class TZero>
void WalkBins(const TFX_FFTEffectBase& card, fx::TEffectRandom& random, TScale scale, TZero zero) {
  const double f = std::clamp(card.Frq + card.FrqModValue, 0.0, 1.0);
  const double a = std::max(0.0, card.Amt + card.AmtModValue);
  const int32_t h = card.HalfFrame;
  const int32_t c = static_cast<int32_t>(std::nearbyint(h * f));
  const int32_t d = std::min(c + static_cast<int32_t>(std::nearbyint(h * card.Width)), h - 1);
  switch (card.Mode) {
    case TFXFFTFilter1::kRandom:
      for (int32_t k = 0; k < h; ++k) {
        if (random.Next() > f) scale(k, a);
        else zero(k);
      }
      break;
    case TFXFFTFilter1::kLowPass:
      for (int32_t k = 0; k < c; ++k) scale(k, a);
      for (int32_t k = c; k < h; ++k) zero(k);
      break;
    case TFXFFTFilter1::kHighPass:
      for (int32_t k = c; k < h; ++k) scale(k, a);
      for (int32_t k = 0; k < c; ++k) zero(k);
      break;
    case TFXFFTFilter1::kBandPass:
      for (int32_t k = c; k <= d; ++k) scale(k, a);
      for (int32_t k = 0; k < c; ++k) zero(k);
      for (int32_t k = d; k < h; ++k) zero(k);
      break;
    case TFXFFTFilter1::kBandReject:
      for (int32_t k = 0; k < c; ++k) scale(k, a);
      for (int32_t k = d; k < h; ++k) scale(k, a);
      for (int32_t k = c; k <= d; ++k) zero(k);
      break;
    default: break;
  }
}

}  // namespace FXFFTFilter1
