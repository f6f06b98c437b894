#include "cards/effects/FXFFTVocoder1.h"

#include <algorithm>
#include <iterator>

#include "cards/effects/FXFFTFilter1.h"

namespace FXFFTVocoder1 {

using FXFFTFilter1::TUniversalFFT;

void TFX_FFTVocoder1::DeclareParams() {
  TFX_FFTEffect2In::DeclareParams();
  const int32_t v = 4;
  const TEffectParamRow rows[] = {
      {TUniversalFFT::kFrq, "Frq", "Interpretation depends on mode", 59, 1, 1000, 500, 0, 1, v, 8, 36, "Frq", 0},
      {TUniversalFFT::kFrqModAmt, "FrqModAmt", "Frq Modulation Amount", 83, -1000, 1000, 0, 0, 1, v, 56, 36,
       "FrqMod+", 0},
      {TUniversalFFT::kFrqModSpd, "FrqModSpd", "Frq Modulation Speed", 59, 0, 212, 176, 0, 1, v, 104, 36, "FrqMod*",
       0},
      {TUniversalFFT::kAmt, "Amt", "", 46, 0, 1000, 10, 0, 1, v, 152, 36, "Amt", 0},
      {TUniversalFFT::kAmtModAmt, "AmtModAmt", "Amount Modulation Amount", 83, -1000, 1000, 0, 0, 1, v, 200, 36,
       "AmtMod+", 0},
      {TUniversalFFT::kAmtModSpd, "AmtModSpd", "Amount Modulation Speed", 59, 0, 212, 176, 0, 1, v, 248, 36,
       "AmtMod*", 0},
      {TUniversalFFT::kSwapReIm, "SwapReIm", "Swap real and imaginary frequency amounts", 11, 0, 1, 0, 0, 25, v, 120,
       4, "Swap", 34},
      {TUniversalFFT::kMode, "Mode", "How frequency bins are selected", 57, 0, 4, 0, 0, 25, v, 240, 4, "Mode", 34},
      {TUniversalFFT::kWidth, "Width", "Width if mode is bandpass or bandreject", 83, 0, 1000, 100, 0, 1, v, 296, 36,
       "Width", 0},
      {TUniversalFFT::kZero, "Zero", "Frequencies not selected by the mode filter are set to zero.", 11, 0, 1, 0, 0,
       25, v, 360, 4, "Zero", 34},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFX_FFTVocoder1::CtrlChanged(int32_t index) {
  TFX_FFTEffect2In::CtrlChanged(index);
  if (index >= kFirstOwnParam) FXFFTFilter1::ApplySelectionParam(*this, index, GetParamInt(index));
}

void TFX_FFTVocoder1::FrameTick() { FXFFTFilter1::StepModulation(*this); }

void TFX_FFTVocoder1::SpectrumHook() {
  const auto scale = [this](int32_t k, double a) {
    // Part by part; with the parts swapped the imaginary product reads the
    // real one just written.
    ReL[k] = CSrcReL[k] * SrcReL[k] * a;
    ImL[k] = CSrcImL[k] * SrcImL[k] * a;
    ReR[k] = CSrcReR[k] * SrcReR[k] * a;
    ImR[k] = CSrcImR[k] * SrcImR[k] * a;
  };
  const auto zero = [this](int32_t k) {
    if (Zero) ReL[k] = ImL[k] = ReR[k] = ImR[k] = 0.0;
  };
  FXFFTFilter1::WalkBins(*this, Random, scale, zero);
  for (double* s : {ReL.data(), ImL.data(), ReR.data(), ImR.data()}) std::fill(s + HalfFrame, s + FrameSize, 0.0);
}

void TFX_FFTVocoder1::ArrangeEditor(TEffectEditorLayout& layout) {
  TFX_FFTEffect2In::ArrangeEditor(layout);
  const TEditorPanel eq = layout.Panel(2);
  const int32_t v = layout.AddPanel("Vocode");
  layout.SetPanelRect(v, eq.Left, eq.Bottom() + 1, eq.Width, 80);
}

}  // namespace FXFFTVocoder1
