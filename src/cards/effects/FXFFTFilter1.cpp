/*
 * Turns the card's integer parameters into the frequency, amount and modulation fields held by the
 * base, and applies them to the spectrum. Parameter changes go through CtrlChanged to
 * ApplySelectionParam, FrameTick moves the two sines on, and SpectrumHook reads the resulting
 * fields through WalkBins to scale or clear bins. ApplySelectionParam and StepModulation are free
 * functions on the base type because the vocoder card calls them too. The fields are the only link
 * between these steps, so a spectrum uses the modulation values left by the latest tick.
 */
#include "cards/effects/FXFFTFilter1.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace FXFFTFilter1 {

namespace {
constexpr int32_t kFilterPanel = 2, kFrqPanel = 3, kAmtPanel = 4, kSmoothPanel = 5;

// Twelve steps of v double the rate, and v = 125 gives 6.875 * inv. The default 176 lies 51 steps
// higher, a factor of about 19, so with inv at 0.0001 the phase moves about 0.0131 radians per
// step. A null context or a non-positive InvControlRate falls back to that 0.0001.
double ModRate(int32_t v, const TDSPRateContext* c) {
  const double r = std::pow(2.0, static_cast<double>(0.0833333358168602f));
  const double inv = c && c->InvControlRate > 0 ? c->InvControlRate : 0.0001;
  return 6.875 * std::pow(r, v - 125) * inv;
}
}  // namespace

// The fmod also copes with a rate of several turns: 6.2 + 0.1 gives 6.3, which comes back as about
// 0.017. A negative phase is not lifted, so the range relies on rates not being negative; ModRate
// yields positive ones.
double StepPhase(double phase, double rate) {
  constexpr double twoPi = 2.0 * M_PI;
  phase += rate;
  if (phase >= twoPi) phase = std::fmod(phase, twoPi);
  return phase;
}

void TFXFFTFilter1::DeclareParams() {
  TFX_FFTEffectBase::DeclareParams();
  const int32_t p = kFilterPanel;
  const TParamRow rows[] = {
      {.Index = kFrq, .Name = "Frq", .Description = "Interpretation depends on mode",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1000, .Default = 500,
       .Control = kControlKnob, .Panel = p, .X = 100, .Y = 46, .Caption = "Frq"},
      {.Index = kFrqModAmt, .Name = "FrqModAmt", .Description = "Frq Modulation Amount",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = kFrqPanel, .X = 8, .Y = 36, .Caption = "Amt"},
      {.Index = kFrqModSpd, .Name = "FrqModSpd", .Description = "Frq Modulation Speed",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = kFrqPanel, .X = 50, .Y = 36, .Caption = "Spd"},
      // Default 1.00: the selected bins at their own level (0.10 left the
      // card 20 dB below its input).
      {.Index = kAmt, .Name = "Amt",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 1000, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 192, .Y = 46, .Caption = "Amt"},
      {.Index = kAmtModAmt, .Name = "AmtModAmt", .Description = "Amount Modulation Amount",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = 0,
       .Control = kControlKnob, .Panel = kAmtPanel, .X = 8, .Y = 36, .Caption = "Amt"},
      {.Index = kAmtModSpd, .Name = "AmtModSpd", .Description = "Amount Modulation Speed",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 212, .Default = 176,
       .Control = kControlKnob, .Panel = kAmtPanel, .X = 50, .Y = 36, .Caption = "Spd"},
      {.Index = kSwapReIm, .Name = "SwapReIm", .Description = "Swap real and imaginary frequency amounts",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 336, .Y = 6, .Caption = "Swap", .Options = kTextLeftMiddle},
      {.Index = kMode, .Name = "Mode", .Description = "How frequency bins are selected for processing",
       .Kind = TParamKind::FftFilterMode, .Unit = TParamUnit::Choice, .Min = 0, .Max = 4, .Default = 1,
       .Control = kControlValueList, .Panel = p, .X = 128, .Y = 6, .Caption = "Mode", .Options = kTextLeftMiddle},
      {.Index = kWidth, .Name = "Width", .Description = "Width if mode is bandpass or bandreject",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 146, .Y = 46, .Caption = "Width"},
      {.Index = kZero, .Name = "Zero", .Description = "Frequencies not selected by the mode filter are set to zero.",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = p, .X = 440, .Y = 6, .Caption = "Zero", .Options = kTextLeftMiddle},
  };
  DeclareParamRows(rows, std::size(rows));
  // The base's controls on this card's panels.
  struct TPlace {
    int32_t Index, Kind, Panel, X, Y;
    const char* Caption;
    uint32_t Options;
  };
  // These indices are not in the rows above: the base must have declared them before their
  // descriptors are looked up in the loop.
  const TPlace places[] = {
      {kFFTSize, 25, p, 232, 6, "Size", 34},        {kDry, 1, p, 8, 46, "Dry", 0},
      {kWet, 1, p, 54, 46, "Wet", 0},                {kFilter, 25, kSmoothPanel, 46, 20, "Power", 34},
      {kFilterType, 25, kSmoothPanel, 46, 44, "Type", 34}, {kCutoff, 1, kSmoothPanel, 114, 36, "C", 0},
      {kQ, 1, kSmoothPanel, 160, 36, "Q", 0},        {kBandwidth, 1, kSmoothPanel, 206, 36, "B", 0},
  };
  for (const TPlace& pl : places) PlaceControl(Descriptor(pl.Index), pl.Kind, pl.Panel, pl.X, pl.Y, 1, pl.Caption, pl.Options);
  LoadDefaults();
}

// The factors follow the parameter ranges. Frq 500 becomes 0.5 of the half spectrum and Amt 100 a
// gain of 1.0; AmtModAmt shares Amt's factor, so 1000 swings the gain by up to 10.
bool ApplySelectionParam(TFX_FFTEffectBase& card, int32_t index, int32_t v) {
  using T = TFXFFTFilter1;
  switch (index) {
    case T::kFrq: card.Frq = v * 0.001; break;
    case T::kFrqModAmt: card.FrqModAmt = v * 0.001; break;
    // The power is computed on a parameter change, which leaves only an addition for each tick.
    case T::kFrqModSpd: card.FrqModRate = ModRate(v, card.Context); break;
    case T::kAmt: card.Amt = v * 0.01; break;
    case T::kAmtModAmt: card.AmtModAmt = v * 0.01; break;
    case T::kAmtModSpd: card.AmtModRate = ModRate(v, card.Context); break;
    case T::kSwapReIm:
      card.SwapReIm = v == 1;
      // The sources are not changed here, only marked as out of date.
      card.SourcesDirty.store(true);
      break;
    // Clamping comes before the narrowing cast, since 256 would otherwise wrap to 0, the random
    // mode. As 255 it matches no case in WalkBins, which then touches no bin.
    case T::kMode: card.Mode = static_cast<uint8_t>(std::clamp(v, 0, 255)); break;
    case T::kWidth: card.Width = v * 0.001; break;
    case T::kZero: card.Zero = v == 1; break;
    default: return false;
  }
  return true;
}

// Each sine is read before its phase moves. The phases advance even at zero depth, so a depth
// raised later joins a swing already under way. With FrqModAmt 0.2 and a sine of 0.5, WalkBins
// adds 0.1 to Frq and clamps the sum to 0..1.
void StepModulation(TFX_FFTEffectBase& card) {
  card.FrqModValue = std::sin(card.FrqModPhase) * card.FrqModAmt;
  card.FrqModPhase = StepPhase(card.FrqModPhase, card.FrqModRate);
  card.AmtModValue = std::sin(card.AmtModPhase) * card.AmtModAmt;
  card.AmtModPhase = StepPhase(card.AmtModPhase, card.AmtModRate);
}

void TFXFFTFilter1::CtrlChanged(int32_t index) {
  TFX_FFTEffectBase::CtrlChanged(index);
  // Lower indices are left to the base call above.
  if (index >= kFirstOwnParam) ApplySelectionParam(*this, index, GetParamInt(index));
}

void TFXFFTFilter1::FrameTick() { StepModulation(*this); }

// Overwrites the bin rather than adding to it. The gain a comes from WalkBins, which has already
// limited it to zero or more.
void TFXFFTFilter1::ScaleBin(int32_t k, double a) {
  // With the parts swapped the imaginary part reads the real part just written.
  ReL[k] = a * SrcReL[k];
  ImL[k] = a * SrcImL[k];
  ReR[k] = a * SrcReR[k];
  ImR[k] = a * SrcImR[k];
}

// WalkBins reports every bin it passes over, so the Zero switch is tested here; when it is off the
// bin keeps its present content.
void TFXFFTFilter1::ZeroBin(int32_t k) {
  if (!Zero) return;
  ReL[k] = ImL[k] = ReR[k] = ImR[k] = 0.0;
}

void TFXFFTFilter1::SpectrumHook() {
  WalkBins(
      *this, Random, [this](int32_t k, double a) { ScaleBin(k, a); }, [this](int32_t k) { ZeroBin(k); });
  // WalkBins stops at HalfFrame - 1. The rest is cleared so that no old content stays there: with
  // sizes 512 and 1024, entries 512 to 1023.
  for (double* s : {ReL.data(), ImL.data(), ReR.data(), ImR.data()}) std::fill(s + HalfFrame, s + FrameSize, 0.0);
}

// The parameter rows name their panels by number, 2 to 5, so the AddPanel calls must keep this
// order: filter, frequency, amount, smoothing.
void TFXFFTFilter1::ArrangeEditor(TEffectEditorLayout& layout) {
  const TEditorPanel title = layout.TitlePanel();
  const int32_t filter = layout.AddPanel("FFT Filter");
  layout.SetPanelRect(filter, title.Left, title.Bottom() + 1, title.Width, 90);
  const int32_t top = layout.Panel(filter).Bottom() + 1;
  const int32_t frq = layout.AddPanel("Frq Mod");
  layout.SetPanelRect(frq, title.Left, top, 100, 90);
  const int32_t amt = layout.AddPanel("Amp Mod");
  layout.SetPanelRect(amt, layout.Panel(frq).Right() + 1, top, 100, 90);
  const int32_t smooth = layout.AddPanel("Smoothing Filter");
  const int32_t left = layout.Panel(amt).Right() + 1;
  // The last panel takes the width left over, which lines its right edge up with the title's.
  layout.SetPanelRect(smooth, left, top, title.Right() - left, 90);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

}  // namespace FXFFTFilter1
