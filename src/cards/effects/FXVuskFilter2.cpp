/*
 * Runs each channel through an eight-tap feedback filter whose input is scaled beforehand, so that
 * the loop's strongest frequency comes out at a set gain. CtrlChanged turns a knob into its weight
 * and has PeakGain measure the whole set again to get InputGain. ProcessAudio then uses the
 * weights, that gain and the history Y, and mixes in the unscaled input as the dry part.
 */
#include "cards/effects/FXVuskFilter2.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "base/RealTime.h"

namespace FXVuskFilter2 {

namespace {
// Each weight: v / divisor, raised to floor when smaller.
struct TWeight {
  double Divisor, Floor;
};
// Entries follow the parameter indices from kFirstWeight on. The two floors above 0 lie below what
// the declared minimums give (204/249 is about 0.819, 77/208 about 0.37), so they act only on
// values under those ranges.
constexpr TWeight kWeights[8] = {{300, 0}, {288, 0}, {3628, 0}, {249, 0.309}, {2500, 0}, {208, 0.15}, {755, 0}, {800, 0}};
}  // namespace

void TFXVuskFilter2::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const TParamRow rows[] = {
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 65},
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 35},
      {.Index = 12, .Name = "BASS1", .Description = "BASS1",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 38, .Default = 34},
      {.Index = 13, .Name = "WIDTH", .Description = "WIDTH",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 220, .Max = 400, .Default = 350},
      {.Index = 14, .Name = "BASS2", .Description = "SCREAM",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 518, .Max = 691, .Default = 655},
      {.Index = 15, .Name = "SCREAM", .Description = "SCREAM",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 204, .Max = 4096, .Default = 222},
      {.Index = 16, .Name = "BASS3", .Description = "BASS3",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 170, .Max = 430, .Default = 399},
      {.Index = 17, .Name = "TONE1", .Description = "TONE1",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 77, .Max = 205, .Default = 185},
      {.Index = 18, .Name = "TONE2", .Description = "TONE2",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 58, .Max = 90, .Default = 69},
      {.Index = 19, .Name = "TONE3", .Description = "TONE3",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 640, .Default = 463},
  };
  DeclareParamRows(rows, std::size(rows));
  UseParamPages({ParamRangePage("Filter", {{kDry, kParamCount - 1}})});
  LoadDefaults();
}

void TFXVuskFilter2::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (index == kDry) {
    // Dry and wet are scaled here, as this card does not call UseMixParams: 127 is unity gain and
    // the maximum of 200 about 1.57.
    MixValues[kMixDry] = v / 127.0;
  } else if (index == kWet) {
    MixValues[kMixWet] = v / 127.0;
  } else if (index >= kFirstWeight && index < kFirstWeight + 8) {
    const TWeight& w = kWeights[index - kFirstWeight];
    const double c = v / w.Divisor;
    C[index - kFirstWeight] = c < w.Floor ? w.Floor : c;
    // A peak of 100 gives 0.04. PeakGain returns at least 1, so the gain stays at or below kLift.
    // The scan takes 2049 steps, which is why it belongs here and not in the audio loop.
    InputGain = kLift / PeakGain(C);
  }
}

// Takes eight weights and scans the magnitude of (1 + c0) / (1 - sum a_k z^-k) from 0 to half the
// sample rate. This describes the loop only while r stays inside kWindow. With all weights 0 the
// result is 1.
double TFXVuskFilter2::PeakGain(const double* c) {
  // r = (1 + c0) x + sum a_k y_k: the loop's feedback taps.
  const double a[8] = {c[0] + c[1], c[2] - c[1], c[2] + c[3], c[4] - c[3],
                       c[4] + c[5], c[6] - c[5], c[6] + c[7], -c[7]};
  double peak = 0.0;
  constexpr int kSteps = 2048;
  for (int s = 0; s <= kSteps; ++s) {
    // Step 0 is a constant signal, 1024 a quarter of the sample rate and 2048 half of it.
    const std::complex<double> z1 = std::polar(1.0, -M_PI * s / kSteps);
    std::complex<double> zk = z1, den = 1.0;
    for (double ak : a) {
      den -= ak * zk;
      zk *= z1;
    }
    // The 1e-9 keeps the division finite where the denominator vanishes.
    peak = std::max(peak, std::abs(1.0 + c[0]) / std::max(std::abs(den), 1e-9));
  }
  return std::max(peak, 1.0);
}

void TFXVuskFilter2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  if (!Sounding) {  // no wired source reported output: the history waits
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const double* c = C;
  for (int32_t i = 0; i < n; ++i) {
    const int ch = i & 1;
    const double x = in[i], u = x * InputGain;
    double y[8];
    for (int k = 0; k < 8; ++k) y[k] = Y[k][ch];
    // Only the input is scaled, not the fed-back samples, so InputGain changes the level and
    // leaves the filter's shape alone until the bound is reached.
    double r = u + c[0] * (u + y[0]) - c[1] * (y[1] - y[0]) + c[2] * (y[1] + y[2]) - c[3] * (y[3] - y[2]) +
               c[4] * (y[3] + y[4]) - c[5] * (y[5] - y[4]) + c[6] * (y[5] + y[6]) - c[7] * (y[7] - y[6]);
    // Applied before r is stored, so Y stays within the bound too.
    if (r > kWindow) r = kWindow;
    else if (r < -kWindow) r = -kWindow;
    for (int k = 7; k > 0; --k) Y[k][ch] = y[k - 1];
    Y[0][ch] = r;
    out[i] = r * wet + x * dry;
  }
  CheckSilence(out);
}

}  // namespace FXVuskFilter2
