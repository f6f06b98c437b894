#include "cards/effects/FXVuskFilter2.h"

#include <cstring>

#include "base/RealTime.h"

namespace FXVuskFilter2 {

namespace {
// Each weight: v / divisor, raised to floor when smaller.
struct TWeight {
  double Divisor, Floor;
};
constexpr TWeight kWeights[8] = {{300, 0}, {288, 0}, {3628, 0}, {249, 0.309}, {2500, 0}, {208, 0.15}, {755, 0}, {800, 0}};
}  // namespace

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const TEffectParamRow rows[] = {
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", 53, 0, 200, 65, 0, -1, 0, 0, 0, nullptr, 0},
      {kDry, "Dry Out", "Amount of input signal to mix into the output", 53, 0, 200, 35, 0, -1, 0, 0, 0, nullptr, 0},
      {12, "BASS1", "BASS1", 34, 0, 38, 34, 0, -1, 0, 0, 0, nullptr, 0},
      {13, "WIDTH", "WIDTH", 34, 220, 400, 350, 0, -1, 0, 0, 0, nullptr, 0},
      {14, "BASS2", "SCREAM", 34, 518, 691, 655, 0, -1, 0, 0, 0, nullptr, 0},
      {15, "SCREAM", "SCREAM", 34, 204, 4096, 222, 0, -1, 0, 0, 0, nullptr, 0},
      {16, "BASS3", "BASS3", 34, 170, 430, 399, 0, -1, 0, 0, 0, nullptr, 0},
      {17, "TONE1", "TONE1", 34, 77, 205, 185, 0, -1, 0, 0, 0, nullptr, 0},
      {18, "TONE2", "TONE2", 34, 58, 90, 69, 0, -1, 0, 0, 0, nullptr, 0},
      {19, "TONE3", "TONE3", 34, 0, 640, 463, 0, -1, 0, 0, 0, nullptr, 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (index == kDry) {
    MixValues[1] = v / 127.0;
  } else if (index == kWet) {
    MixValues[0] = v / 127.0;
  } else if (index >= kFirstWeight && index < kFirstWeight + 8) {
    const TWeight& w = kWeights[index - kFirstWeight];
    const double c = v / w.Divisor;
    C[index - kFirstWeight] = c < w.Floor ? w.Floor : c;
  }
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t n = 2 * BlockFrames();
  if (!Sounding) {  // no wired source reported output: the history waits
    std::memset(out, 0, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const double wet = MixValues[0], dry = MixValues[1];
  const double* c = C;
  for (int32_t i = 0; i < n; ++i) {
    const int ch = i & 1;
    const double x = in[i];
    double y[8];
    for (int k = 0; k < 8; ++k) y[k] = Y[k][ch];
    double r = x + c[0] * (x + y[0]) - c[1] * (y[1] - y[0]) + c[2] * (y[1] + y[2]) - c[3] * (y[3] - y[2]) +
               c[4] * (y[3] + y[4]) - c[5] * (y[5] - y[4]) + c[6] * (y[5] + y[6]) - c[7] * (y[7] - y[6]);
    if (r > kWindow) r = kWindow;
    else if (r < -kWindow) r = -kWindow;
    for (int k = 7; k > 0; --k) Y[k][ch] = y[k - 1];
    Y[0][ch] = r;
    out[i] = r * wet + x * dry;
  }
  CheckSilence(out);
}

}  // namespace FXVuskFilter2
