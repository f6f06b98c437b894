/*
 * Feeds each channel back through its own last four results, using four weights taken from
 * parameters 12 to 15. CtrlChanged stores the weights in C, and ProcessAudio cuts the block into
 * slices for ProcessSlice. The history Y and the follower Peak carry over from slice to slice and
 * from block to block, so the slices have to run in time order. Silence, whether a missing source
 * or a slice of zeros, clears both and writes zeros.
 */
#include "cards/effects/FXXScreamer1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/RealTime.h"

namespace FXXScreamer1 {

void TFXXScreamer1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const TParamRow rows[] = {
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 65},
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 35},
      {.Index = 12, .Name = "xFactor", .Description = "xFactor",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 4077},
      {.Index = 13, .Name = "xFactor", .Description = "xFactor",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 13592},
      {.Index = 14, .Name = "xFactor", .Description = "xFactor",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 7503},
      {.Index = 15, .Name = "xFactor", .Description = "xFactor",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 32767, .Default = 10000},
  };
  DeclareParamRows(rows, std::size(rows));
  UseParamPages({ParamRangePage("Scream", {{kDry, kParamCount - 1}})});
  LoadDefaults();
}

void TFXXScreamer1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // Scales 0 to 32767 to a weight of 0 to 1; the default 4077 of parameter 12 becomes about 0.124
  // in C[0].
  if (index >= kFirstWeight && index < kFirstWeight + 4) C[index - kFirstWeight] = v / 32767.0;
}

void TFXXScreamer1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  if (!Sounding) {  // no wired source reported output
    std::memset(Y, 0, sizeof Y);
    std::memset(Peak, 0, sizeof Peak);
    std::memset(out, 0, 2 * static_cast<size_t>(frames) * sizeof(double));
    return;
  }
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  // Per millisecond, so longer blocks sound like 1-ms ones.
  const int32_t slice = Context->SamplesPerMs > 0 ? Context->SamplesPerMs : frames;
  // The last slice takes what is left: with 48 samples per ms, 100 frames run as 48, 48 and 4. The
  // factors of 2 turn frames into interleaved samples.
  for (int32_t at = 0; at < frames; at += slice)
    ProcessSlice(in + 2 * at, out + 2 * at, 2 * std::min(slice, frames - at));
}

void TFXXScreamer1::ProcessSlice(const double* in, double* out, int32_t n) {
  // Exact zeros count as no source: the loop's constant term would otherwise
  // build silence up to the window.
  bool silent = true;
  // The scan ends at the first nonzero sample, so a sounding slice usually costs only a few
  // comparisons.
  for (int32_t i = 0; i < n && silent; ++i) silent = in[i] == 0.0;
  if (silent) {
    std::memset(Y, 0, sizeof Y);
    std::memset(Peak, 0, sizeof Peak);
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const double c1 = C[0], c2 = C[1], c3 = C[2], c4 = C[3];
  // The fall is applied once per frame to each channel. At 48000 Hz it is exp(-1/2400), so a peak
  // drops to about 37 percent in 2400 frames, or 50 ms.
  const double fall = std::exp(-1000.0 / (kReleaseMs * Context->SampleRate));
  for (int32_t i = 0; i < n; ++i) {
    const int ch = i & 1;
    const double x = in[i];
    Peak[ch] = std::max(std::fabs(x), Peak[ch] * fall);
    // An input peak of 0.1 bounds the loop at 0.2, while a peak of 0.8 would give 1.6 and is held
    // at 1.0.
    const double bound = std::min(kWindow, kHeadroom * Peak[ch]);
    const double y1 = Y[0][ch], y2 = Y[1][ch], y3 = Y[2][ch], y4 = Y[3][ch];
    double r = x + c1 * (x + y1 - y4 + y3) - c2 * (y2 - y1) + c3 * (y2 + y3 - x - y1) - c4 * (y4 - y3 + y2 - y1) +
               c1 * (y1 + y2 - 0.5 * (y3 + 0.001)) - c2 * (y4 - y1) + c3 * (y3 + y4) - c4 * (y4 - y2);
    if (r > bound) r = bound;
    else if (r < -bound) r = -bound;
    // The clamped result enters the history, so the feedback never works on values beyond the
    // bound. The oldest value, y4, drops out.
    Y[3][ch] = y3;
    Y[2][ch] = y2;
    Y[1][ch] = y1;
    Y[0][ch] = r;
    out[i] = r * wet + x * dry;
  }
}

}  // namespace FXXScreamer1
