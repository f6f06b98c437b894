/*
 * Adds up five band-pass filters per channel, all fed the same input, and mixes the sum with the
 * dry signal. CtrlChanged turns a band knob into coefficients through DesignBand and stores the
 * two mix levels; ProcessAudio reads the coefficients directly but picks the levels up only at its
 * millisecond tick. Left and Right hold the filter histories, which have to survive from block to
 * block. Counter paces the tick, and -1 asks for the levels at the start of the next sounding
 * block.
 */
#include "cards/effects/FX5BandGraphicEQ1.h"

#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace FX5BandGraphicEQ1 {

namespace {
constexpr double kTiny = static_cast<double>(0.0000001f);
// Values below about 1e-7 become exact zero. A decaying feedback loop would otherwise shrink into
// denormal numbers, which many processors handle slowly.
inline double Flush(double v) { return std::fabs(v) < kTiny ? 0.0 : v; }
}  // namespace

void TFX5BandGraphicEQ1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  // Makes the next sounding block load Wet and Dry at once instead of finishing a count begun at
  // the old rate.
  Counter = -1;
  // The bands follow the new rate (their histories stay).
  if (Initialised())
    for (int k = 0; k < kBands; ++k) DesignBand(k, Context->SampleRate, GetParamInt(kBand1 + k) / 512.0, 12.0);
}

void TFX5BandGraphicEQ1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      {.Index = kBand1, .Name = "100hz", .Description = "100 hz Bandwidth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 256,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 118, .Y = 36, .Caption = "Band1"},
      {.Index = kBand1 + 1, .Name = "300hz", .Description = "300 hz Bandwidth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 256,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 164, .Y = 36, .Caption = "Band2"},
      {.Index = kBand1 + 2, .Name = "1Khz", .Description = "1 Khz Bandwidth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 256,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 210, .Y = 36, .Caption = "Band3"},
      {.Index = kBand1 + 3, .Name = "3Khz", .Description = "3 Khz Bandwidth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 256,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 256, .Y = 36, .Caption = "Band4"},
      {.Index = kBand1 + 4, .Name = "10Khz", .Description = "10 Khz Bandwidth",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 512, .Default = 256,
       .Randomisable = true,
       .Control = kControlKnob, .Panel = p, .X = 302, .Y = 36, .Caption = "Band5"},
      WetOutRow(kWet, p, 16, 36, 65),
      DryOutRow(kDry, p, 62, 36, 35),
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFX5BandGraphicEQ1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // Percent to factor: a dry value of 35 gives 0.35, while a wet value of 65 gives 0.13 because of
  // the extra fifth.
  if (index == kDry) MixValues[kMixDry] = v * 0.01;
  else if (index == kWet) MixValues[kMixWet] = v * 0.01 * static_cast<double>(0.2f);
  else if (index >= kBand1 && index < kBand1 + kBands && Context)
    DesignBand(index - kBand1, Context->SampleRate, v / 512.0, 12.0);
}

void TFX5BandGraphicEQ1::DesignBand(int k, double fs, double b, double p) {
  // Without a positive rate the division below has no meaning, so the band keeps its former
  // coefficients.
  if (fs <= 0) return;
  const double w0 = 2 * static_cast<double>(3.1415927410125732f) * kCentres[k] / fs;
  const double s = std::sin(w0), c = std::cos(w0);
  // The constant is ln(2) / 2, which turns a width in octaves into the sinh argument. For 1000 Hz
  // at 48000 Hz with the knob at 256, b is 0.5, w0 about 0.1309 and alpha about 0.0228.
  const double alpha = s * std::sinh(0.34657359027997265 * b * w0 / s);
  const double a0 = 1 + alpha;
  Scale[k] = a0 == 0.0 ? a0 : 1.0 / a0;
  // B0 and B2 are opposite and B1 is zero, so the band blocks 0 Hz and half the rate. The factor p
  // is the gain at the centre.
  B0[k] = p * alpha * Scale[k];
  B1[k] = 0;
  B2[k] = -p * alpha * Scale[k];
  A1[k] = -2 * c * Scale[k];
  A2[k] = (1 - alpha) * Scale[k];
  // Knob 0 makes sinh(0), so alpha is exactly zero and the comparison holds. A2 is then 1, which
  // is feedback without decay.
  if (alpha == 0.0) Left[k] = Right[k] = TBand{};
}

void TFX5BandGraphicEQ1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "EQ-5Band", 90); }

void TFX5BandGraphicEQ1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // Frames are interleaved left and right, hence twice the frame count. Histories and Counter stay
  // as they are during such a block.
  if (!Sounding) {  // no wired source reported output
    std::memset(out, 0, 2 * static_cast<size_t>(frames) * sizeof(double));
    return;
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const int32_t spm = Context->SamplesPerMs;
  if (Counter == -1) {
    Counter = 0;
    Wet = MixValues[kMixWet];
    Dry = MixValues[kMixDry];
  }
  for (int32_t i = 0; i < frames; ++i) {
    // Levels change only here, so a turned mix knob is heard after at most one count of
    // SamplesPerMs frames, even in the middle of a block.
    if (Counter >= spm) {
      Counter = 0;
      Wet = MixValues[kMixWet];
      Dry = MixValues[kMixDry];
    }
    ++Counter;
    const double xl = Flush(in[2 * i]), xr = Flush(in[2 * i + 1]);
    double sl = 0, sr = 0;
    for (int k = 0; k < kBands; ++k) {
      TBand& l = Left[k];
      // Uses the two previous inputs and outputs, so the shifts must come after it, and X2 must
      // take X1 before X1 is overwritten.
      const double yl = Flush(B0[k] * xl + B1[k] * l.X1 + B2[k] * l.X2 - A1[k] * l.Y1 - A2[k] * l.Y2);
      l.X2 = l.X1;
      l.X1 = xl;
      l.Y2 = l.Y1;
      l.Y1 = yl;
      TBand& r = Right[k];
      const double yr = Flush(B0[k] * xr + B1[k] * r.X1 + B2[k] * r.X2 - A1[k] * r.Y1 - A2[k] * r.Y2);
      r.X2 = r.X1;
      r.X1 = xr;
      r.Y2 = r.Y1;
      r.Y1 = yr;
      sl += yl;
      sr += yr;
    }
    out[2 * i] = Flush(sl) * Wet + xl * Dry;
    out[2 * i + 1] = Flush(sr) * Wet + xr * Dry;
  }
}

}  // namespace FX5BandGraphicEQ1
