#include "cards/effects/FXVuskFilter1.h"

#include <cstring>

#include "base/RealTime.h"

namespace FXVuskFilter1 {

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  // The first two weights default below their ranges: a fresh program leaves them at 0.
  const TEffectParamRow rows[] = {
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", 53, 0, 200, 65, 0, -1, 0, 0, 0, nullptr, 0},
      {kDry, "Dry Out", "Amount of input signal to mix into the output", 53, 0, 200, 35, 0, -1, 0, 0, 0, nullptr, 0},
      {kBass, "BASS", "BASS", 34, 237, 300, 0, 0, -1, 0, 0, 0, nullptr, 0},
      {kScream1, "SCREAM", "SCREAM", 34, 160, 1024, 0, 0, -1, 0, 0, 0, nullptr, 0},
      {kScream2, "SCREAM", "SCREAM", 34, 870, 1300, 900, 0, -1, 0, 0, 0, nullptr, 0},
      {kFine, "FINE", "FINE", 34, 304, 360, 310, 0, -1, 0, 0, 0, nullptr, 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kBass: C[0] = v / 300.0; break;
    case kScream1: C[1] = v / 144.0; break;
    case kScream2: C[2] = v / 10000.0; break;
    case kFine: C[3] = v / 1808.0; break;
    default: break;
  }
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
  if (!Sounding) return;  // no wired source reported output: the history waits
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  const double c1 = C[0], c2 = C[1], c3 = C[2], c4 = C[3];
  for (int32_t i = 0; i < n; ++i) {
    const int ch = i & 1;
    const double x = in[i];
    const double y1 = Y[0][ch], y2 = Y[1][ch], y3 = Y[2][ch], y4 = Y[3][ch];
    double r = x + c1 * (x + y1) - c2 * (y2 - y1) + c3 * (y2 + y3) - c4 * (y4 - y3);
    if (r > 100) r = 100;
    else if (r < -100) r = -100;
    Y[3][ch] = y3;
    Y[2][ch] = y2;
    Y[1][ch] = y1;
    Y[0][ch] = r;
    out[i] = r * wet + x * dry;
  }
}

}  // namespace FXVuskFilter1
