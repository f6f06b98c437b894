/*
 * Scales groups of spectrum bins by per-band gains and can swing each gain with its own
 * oscillator. The FFT base drives it: FrameTick advances the oscillators once per millisecond and
 * leaves their values in ModValue, and SpectrumHook reads those values when a frame has been
 * transformed. CtrlChanged fills the amounts, rates and band count both of them use, while the
 * band gains are read straight from the parameters for each frame.
 */
#include "cards/effects/FXFFT16BandEQ1.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace FXFFT16BandEQ1 {

namespace {
// The per-band names and captions; the rows keep pointers into them.
struct TBandNames {
  std::array<std::string, TFXFFT16BandEQ1::kMaxBands> Band, Amt, Frq, Num;
};
// Built on the first call and never changed afterwards, so the c_str() pointers handed to the
// parameter rows stay valid after DeclareParams returns.
const TBandNames& Names() {
  static const TBandNames names = [] {
    TBandNames n;
    for (int32_t i = 0; i < TFXFFT16BandEQ1::kMaxBands; ++i) {
      n.Num[i] = std::to_string(i + 1);
      n.Band[i] = "Band" + n.Num[i];
      n.Amt[i] = "ModAmt" + n.Num[i];
      n.Frq[i] = "ModFrq" + n.Num[i];
    }
    return n;
  }();
  return names;
}
}  // namespace

TFXFFT16BandEQ1::TFXFFT16BandEQ1() {
  ModPhase.fill(0.001);
}

void TFXFFT16BandEQ1::DeclareParams() {
  TFX_FFTEffectBase::DeclareParams();
  // Panels 2 and 3 belong to the base. These numbers have to match the order of the AddPanel calls
  // in ArrangeEditor.
  const int32_t bands = 4, mod = 5;
  const auto& band = Names().Band;
  const auto& amt = Names().Amt;
  const auto& frq = Names().Frq;
  const auto& num = Names().Num;
  std::vector<TParamRow> rows;
  for (int32_t i = 0; i < kMaxBands; ++i) {
    const int32_t x = 8 + 44 * i;
    rows.push_back({.Index = kBand1 + i, .Name = band[i].c_str(), .Description = "Band Amount",
                    .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = 1, .Max = 1000,
                    .Default = 100, .Randomisable = true,
                    .Control = kControlKnob, .Panel = bands, .X = x, .Y = 40, .Caption = num[i].c_str()});
  }
  rows.push_back({.Index = kAllowMod, .Name = "AllowMod",
                  .Description = "Save CPU time by disabling modulation calculations",
                  .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
                  .Control = kControlValueList, .Panel = mod, .X = 170, .Y = 4, .Caption = "Mod On", .Options = kTextLeftMiddle});
  rows.push_back({.Index = kBands, .Name = "Bands",
                  .Description = "Number of bands to split the frequency spectrum into",
                  .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = kMaxBands, .Default = 8,
                  .Control = kControlValueList, .Panel = bands, .X = 100, .Y = 4, .Caption = "Bands", .Options = kTextLeftMiddle});
  for (int32_t i = 0; i < kMaxBands; ++i)
    rows.push_back({.Index = kModAmt1 + i, .Name = amt[i].c_str(), .Description = "ModAmt",
                    .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000,
                    .Default = 0,
                    .Control = kControlKnob, .Panel = mod, .X = 8 + 44 * i, .Y = 40, .Caption = num[i].c_str()});
  for (int32_t i = 0; i < kMaxBands; ++i)
    rows.push_back({.Index = kModFrq1 + i, .Name = frq[i].c_str(), .Description = "ModFrq",
                    .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
                    .Control = kControlKnob, .Panel = mod, .X = 8 + 44 * i, .Y = 104, .Caption = num[i].c_str()});
  DeclareParamRows(rows.data(), rows.size());
  LoadDefaults();
}

void TFXFFT16BandEQ1::CtrlChanged(int32_t index) {
  TFX_FFTEffectBase::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  if (index >= kModAmt1 && index < kModAmt1 + kMaxBands) {
    // An amount of 100 swings the gain by up to ±1, which at the default band gain of 1 covers 0
    // to 2.
    ModAmount[index - kModAmt1] = v * static_cast<double>(0.01f);
  } else if (index >= kModFrq1 && index < kModFrq1 + kMaxBands) {
    const double r = std::pow(2.0, static_cast<double>(0.0833333358168602f));
    const double inv = Context && Context->InvControlRate > 0 ? Context->InvControlRate : 0.0001;
    // Each 12 steps double the rate: 101 gives 6.875 and 113 gives 13.75, both then multiplied by
    // the control interval. Without a usable context 0.0001 stands in for that interval.
    ModRate[index - kModFrq1] = 6.875 * std::pow(r, v - 101) * inv;
  } else if (index == kAllowMod) {
    AllowMod = v == 1;
  } else if (index == kBands) {
    // SpectrumHook divides by this count and FrameTick indexes 16-entry arrays with it, so it has
    // to stay within 1..16.
    Bands = std::clamp(v, 1, kMaxBands);
  }
}

void TFXFFT16BandEQ1::FrameTick() {
  // Switching modulation off freezes the phases; they go on from the same place when it is
  // switched on again.
  if (!AllowMod) return;
  for (int32_t i = 0; i < Bands; ++i) {
    const double x = ModPhase[i];
    // Two parabola halves approximate a sine over phases -2..2: phase 1 gives 1, phase 2 gives 0
    // and phase -1 gives -1.
    ModValue[i] = x * (2.0 - std::abs(x)) * ModAmount[i];
    ModPhase[i] += ModRate[i];
    // One cycle spans 4 units of phase, so 1.9 plus a step of 0.3 becomes -1.8.
    if (ModPhase[i] > 2.0) ModPhase[i] -= 4.0;
  }
}

void TFXFFT16BandEQ1::SpectrumHook() {
  // At least one bin per band: more bands than bins would otherwise never
  // reach the top of the spectrum.
  const int32_t w = std::max(1, HalfFrame / std::max(1, Bands));
  // Runs until the bins are used up, not until Bands is reached, because the division can leave a
  // remainder. 4096 bins in 7 bands give a width of 585, and the one bin left over takes the gain
  // of the eighth knob. An 8-point frame has only 4 bins here, so at 16 bands just the first four
  // knobs act.
  for (int32_t i = 0; i * w < HalfFrame; ++i) {
    const int32_t b = std::min(i, kMaxBands - 1);
    double g = GetParamInt(kBand1 + b) * 0.01;
    // A swing deeper than the band's gain would turn it negative and flip the phase of the bins,
    // so it stops at 0.
    if (AllowMod) g = std::max(0.0, g + ModValue[b]);
    const int32_t end = std::min((i + 1) * w, HalfFrame);
    for (int32_t k = i * w; k < end; ++k) {
      ReL[k] *= g;
      ImL[k] *= g;
      ReR[k] *= g;
      ImR[k] *= g;
    }
  }
  for (double* a : {ReL.data(), ImL.data(), ReR.data(), ImR.data()}) std::fill(a + HalfFrame, a + FrameSize, 0.0);
}

void TFXFFT16BandEQ1::ArrangeEditor(TEffectEditorLayout& layout) {
  // The base has to add its panels first: panel 2 is read below for its bottom edge, and the new
  // panels take the numbers that follow.
  TFX_FFTEffectBase::ArrangeEditor(layout);
  const TEditorPanel title = layout.TitlePanel();
  const int32_t bands = layout.AddPanel("Bands");
  layout.SetPanelRect(bands, title.Left, layout.Panel(2).Bottom() + 1, title.Width - 2, 90);
  const int32_t mod = layout.AddPanel("Band Modulation");
  layout.SetPanelRect(mod, title.Left, layout.Panel(bands).Bottom() + 1, title.Width - 2, 158);
}

}  // namespace FXFFT16BandEQ1
