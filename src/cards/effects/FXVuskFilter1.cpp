/*
 * Computes a four-tap feedback filter one sample at a time and mixes it with the dry input.
 * CtrlChanged scales the four knobs into the weights C, which ProcessAudio copies at the start of
 * a block. The history Y is kept from block to block, and separately for each channel.
 */
#include "cards/effects/FXVuskFilter1.h"

#include <cstring>

#include "base/RealTime.h"

namespace FXVuskFilter1 {

void TFXVuskFilter1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  // The first two weights default below their ranges: a fresh program leaves them at 0.
  const TParamRow rows[] = {
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 65},
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = 0, .Max = 200, .Default = 35},
      {.Index = kBass, .Name = "BASS", .Description = "BASS",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 237, .Max = 300, .Default = 0},
      {.Index = kScream1, .Name = "SCREAM", .Description = "SCREAM",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 160, .Max = 1024, .Default = 0},
      {.Index = kScream2, .Name = "SCREAM", .Description = "SCREAM",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 870, .Max = 1300, .Default = 900},
      {.Index = kFine, .Name = "FINE", .Description = "FINE",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 304, .Max = 360, .Default = 310},
  };
  DeclareParamRows(rows, std::size(rows));
  UseParamPages({ParamRangePage("Filter", {{kDry, kFine}})});
  LoadDefaults();
}

void TFXVuskFilter1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    // Each divisor sets the scale of its weight: BASS 237 gives 0.79, the first SCREAM at 160
    // about 1.11, the second at 900 gives 0.09 and FINE 310 about 0.171. A value of 0 switches its
    // term off.
    case kBass: C[0] = v / 300.0; break;
    case kScream1: C[1] = v / 144.0; break;
    case kScream2: C[2] = v / 10000.0; break;
    case kFine: C[3] = v / 1808.0; break;
    default: break;
  }
}

void TFXVuskFilter1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  // Cleared ahead of the Sounding test, so that the early return leaves silence in the block.
  std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
  if (!Sounding) return;  // no wired source reported output: the history waits
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  const double c1 = C[0], c2 = C[1], c3 = C[2], c4 = C[3];
  for (int32_t i = 0; i < n; ++i) {
    // Samples are interleaved: even indices are the left channel, odd ones the right.
    const int ch = i & 1;
    const double x = in[i];
    const double y1 = Y[0][ch], y2 = Y[1][ch], y3 = Y[2][ch], y4 = Y[3][ch];
    // With all weights 0 this is just x. With c1 0.79 and the others 0, x 0.5 and y1 0.2 give 0.5
    // + 0.79 * 0.7, or 1.053.
    double r = x + c1 * (x + y1) - c2 * (y2 - y1) + c3 * (y2 + y3) - c4 * (y4 - y3);
    // Bounded before it enters Y, because r is fed back: a loop that grows would otherwise carry
    // ever larger values into the next samples.
    if (r > 100) r = 100;
    else if (r < -100) r = -100;
    // The values come from the copies taken above, so the order of these four stores does not
    // matter.
    Y[3][ch] = y3;
    Y[2][ch] = y2;
    Y[1][ch] = y1;
    Y[0][ch] = r;
    out[i] = r * wet + x * dry;
  }
}

}  // namespace FXVuskFilter1
