/*
 * Multiplies two spectra bin by bin, using the parameter handling, sine stepping and bin selection
 * of the spectral filter card. CtrlChanged stores the settings in the base's fields through
 * ApplySelectionParam, FrameTick moves the sines on, and SpectrumHook passes its own scale and
 * zero actions to WalkBins. A change to those shared functions therefore alters both cards.
 */
#include "cards/effects/FXFFTVocoder1.h"

#include <algorithm>
#include <iterator>

#include "cards/effects/FXFFTFilter1.h"

namespace FXFFTVocoder1 {

using FXFFTFilter1::TFXFFTFilter1;

void TFXFFTVocoder1::DeclareParams() {
  TFX_FFTEffect2In::DeclareParams();
  const int32_t v = 4;
  // The indices are the filter card's own constants, because ApplySelectionParam switches on them;
  // other numbers would not reach the fields. It also applies the same factors, so the integer
  // ranges must match that card's. The defaults differ: Amt 10 gives a gain of 0.1, and mode 0
  // selects bins at random.
  const TParamRow rows[] = {
      {.Index = TFXFFTFilter1::kFrq, .Name = "Frq", .Description = "Interpretation depends on mode",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 500,
       .Control = kControlKnob, .Panel = v, .X = 8, .Y = 36, .Caption = "Frq"},
      {.Index = TFXFFTFilter1::kFrqModAmt, .Name = "FrqModAmt", .Description = "Frq Modulation Amount",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = v, .X = 56, .Y = 36, .Caption = "FrqMod+"},
      {.Index = TFXFFTFilter1::kFrqModSpd, .Name = "FrqModSpd", .Description = "Frq Modulation Speed",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = v, .X = 104, .Y = 36, .Caption = "FrqMod*"},
      {.Index = TFXFFTFilter1::kAmt, .Name = "Amt",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 1000, .Default = 10,
       .Control = kControlKnob, .Panel = v, .X = 152, .Y = 36, .Caption = "Amt"},
      {.Index = TFXFFTFilter1::kAmtModAmt, .Name = "AmtModAmt", .Description = "Amount Modulation Amount",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = v, .X = 200, .Y = 36, .Caption = "AmtMod+"},
      {.Index = TFXFFTFilter1::kAmtModSpd, .Name = "AmtModSpd", .Description = "Amount Modulation Speed",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = v, .X = 248, .Y = 36, .Caption = "AmtMod*"},
      {.Index = TFXFFTFilter1::kSwapReIm, .Name = "SwapReIm",
       .Description = "Swap real and imaginary frequency amounts",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = v, .X = 120, .Y = 4, .Caption = "Swap", .Options = kTextLeftMiddle},
      {.Index = TFXFFTFilter1::kMode, .Name = "Mode", .Description = "How frequency bins are selected",
       .Kind = TParamKind::FftFilterMode, .Unit = TParamUnit::Choice, .Min = 0, .Max = 4, .Default = 0,
       .Control = kControlValueList, .Panel = v, .X = 240, .Y = 4, .Caption = "Mode", .Options = kTextLeftMiddle},
      {.Index = TFXFFTFilter1::kWidth, .Name = "Width", .Description = "Width if mode is bandpass or bandreject",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 0, .Max = 1000, .Default = 100,
       .Control = kControlKnob, .Panel = v, .X = 296, .Y = 36, .Caption = "Width"},
      {.Index = TFXFFTFilter1::kZero, .Name = "Zero",
       .Description = "Frequencies not selected by the mode filter are set to zero.",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = v, .X = 360, .Y = 4, .Caption = "Zero", .Options = kTextLeftMiddle},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXFFTVocoder1::CtrlChanged(int32_t index) {
  TFX_FFTEffect2In::CtrlChanged(index);
  // The result can be ignored: an index that the shared function does not know changes nothing.
  if (index >= kFirstOwnParam) FXFFTFilter1::ApplySelectionParam(*this, index, GetParamInt(index));
}

void TFXFFTVocoder1::FrameTick() { FXFFTFilter1::StepModulation(*this); }

void TFXFFTVocoder1::SpectrumHook() {
  // This is not a complex product, as real and imaginary parts never mix. Parts of 0.5 and 0.4
  // with an amount of 2 give 0.4, and a part that is zero in either spectrum comes out zero.
  const auto scale = [this](int32_t k, double a) {
    // Part by part; with the parts swapped the imaginary product reads the
    // real one just written.
    ReL[k] = CSrcReL[k] * SrcReL[k] * a;
    ImL[k] = CSrcImL[k] * SrcImL[k] * a;
    ReR[k] = CSrcReR[k] * SrcReR[k] * a;
    ImR[k] = CSrcImR[k] * SrcImR[k] * a;
  };
  // With Zero off, an unselected bin passes through with whatever the output arrays already hold.
  const auto zero = [this](int32_t k) {
    if (Zero) ReL[k] = ImL[k] = ReR[k] = ImR[k] = 0.0;
  };
  // In random mode a bin is scaled when its draw exceeds the modulated frequency, so raising Frq
  // selects fewer bins. One number is drawn per bin, and the choice changes from frame to frame.
  FXFFTFilter1::WalkBins(*this, Random, scale, zero);
  // The walk covers only the bins below HalfFrame, so the upper part is cleared separately.
  for (double* s : {ReL.data(), ImL.data(), ReR.data(), ImR.data()}) std::fill(s + HalfFrame, s + FrameSize, 0.0);
}

void TFXFFTVocoder1::ArrangeEditor(TEffectEditorLayout& layout) {
  // The base must lay out its panels first, since panel 2 is looked up next and the new one is
  // placed under it.
  TFX_FFTEffect2In::ArrangeEditor(layout);
  const TEditorPanel eq = layout.Panel(2);
  // The parameter rows expect this panel to be number 4, so its place in the order of added panels
  // matters.
  const int32_t v = layout.AddPanel("Vocode");
  layout.SetPanelRect(v, eq.Left, eq.Bottom() + 1, eq.Width, 80);
}

}  // namespace FXFFTVocoder1
