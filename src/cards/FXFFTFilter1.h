#pragma once
// "Universal FFT": a spectral filter. Each frame's bins are chosen by a mode
// (random, low-pass, high-pass, band-pass, band-reject) around a frequency
// and width; chosen bins are scaled by an amount, the others optionally
// zeroed. Frequency and amount swing on two slow sines.
//
// Threads as TSynthcardFX. The sines step once per millisecond of processed
// audio and wrap at 2π; the random mode draws from the card's own generator.

#include <memory>

#include "cards/FXFFTEffectBase.h"
#include "dsp/effects/EffectSupport.h"

namespace FXFFTFilter1 {

class TUniversalFFT : public TFX_FFTEffectBase {
 public:
  static constexpr int32_t kFrq = 21, kFrqModAmt = 22, kFrqModSpd = 23, kAmt = 24, kAmtModAmt = 25, kAmtModSpd = 26,
                           kSwapReIm = 27, kMode = 28, kWidth = 29, kZero = 30, kParamCount = 31;
  enum : uint8_t { kRandom = 0, kLowPass = 1, kHighPass = 2, kBandPass = 3, kBandReject = 4 };
  TUniversalFFT();
  const char* ClassName() const override { return "FXFFTFilter1.TUniversalFFT"; }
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

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXFFTFilter1
