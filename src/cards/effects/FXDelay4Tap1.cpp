#include "cards/effects/FXDelay4Tap1.h"

namespace FXDelay4Tap1 {

TSynthCardEffect::TSynthCardEffect() {
  LengthParams = {kLength, 15, 17, 19, 21};
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  DeclareCommonParams(kPanel, 60);
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      {15, "Tap1Dly", "Delay Time for tap", 8, 0, 4096, 90, 0, 1, p, 20, 100, "Tap1Len", 0},
      {17, "Tap2Dly", "Delay Time for tap", 8, 0, 4096, 180, 0, 1, p, 128, 100, "Tap2Len", 0},
      {19, "Tap3Dly", "Delay Time for tap", 8, 0, 4096, 360, 0, 1, p, 236, 100, "Tap3Len", 0},
      {21, "Tap4Dly", "Delay Time for tap", 8, 0, 4096, 720, 0, 1, p, 344, 100, "Tap4Len", 0},
      {16, "Tap1Out", "Tap gain", 59, 0, 127, 121, 1, 1, p, 74, 100, "Tap1Out", 0},
      {18, "Tap2Out", "Tap gain", 59, 0, 127, 101, 1, 1, p, 182, 100, "Tap2Out", 0},
      {20, "Tap3Out", "Tap gain", 59, 0, 127, 76, 1, 1, p, 290, 100, "Tap3Out", 0},
      {22, "Tap4Out", "Tap gain", 59, 0, 127, 63, 1, 1, p, 398, 100, "Tap4Out", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSingleLineDelayBase::CtrlChanged(index);
  if (index < kTap1Dly || index >= kParamCount) return;
  const int32_t k = (index - kTap1Dly) / 2;
  if ((index - kTap1Dly) % 2 == 0) ResizedFlag.store(true);
  else TapGain[static_cast<size_t>(k)] = GetParamInt(index) / 127.0;
}

void TSynthCardEffect::ResizeDelayBuffers() {
  TSingleLineDelayBase::ResizeDelayBuffers();
  if (ResizedFlag.exchange(false)) Resized = true;
  UpdateTapPositions();
}

void TSynthCardEffect::UpdateTapPositions() {
  if (!Resized) return;
  Resized = false;
  const int64_t n = Lines.Line(0).N;
  if (n <= 0) return;
  for (size_t k = 0; k < 4; ++k) {
    TapLength[k] = ParamMsToSamples(kTap1Dly + 2 * static_cast<int32_t>(k), kUnit);
    const int64_t p = (WritePos - static_cast<int64_t>(TapLength[k])) % n;
    TapPos[k] = p < 0 ? p + n : p;
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "4Tap", 182);
}

void TSynthCardEffect::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const double g0 = TapGain[0], g1 = TapGain[1], g2 = TapGain[2], g3 = TapGain[3];
  uint32_t t0 = static_cast<uint32_t>(TapPos[0]), t1 = static_cast<uint32_t>(TapPos[1]);
  uint32_t t2 = static_cast<uint32_t>(TapPos[2]), t3 = static_cast<uint32_t>(TapPos[3]);
  t0 %= n;
  t1 %= n;
  t2 %= n;
  t3 %= n;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double a = dl[w], b = dr[w];
    out[2 * i] = wet * (g0 * dl[t0] + g1 * dl[t1] + g2 * dl[t2] + g3 * dl[t3]) + dry * inL;
    out[2 * i + 1] = wet * (g0 * dr[t0] + g1 * dr[t1] + g2 * dr[t2] + g3 * dr[t3]) + dry * inR;
    dl[w] = ClampLineValue(fb * a + inL);
    dr[w] = ClampLineValue(fb * b + inR);
    if (++w >= n) w = 0;
    if (++t0 >= n) t0 = 0;
    if (++t1 >= n) t1 = 0;
    if (++t2 >= n) t2 = 0;
    if (++t3 >= n) t3 = 0;
  }
  WritePos = static_cast<int32_t>(w);
  TapPos = {t0, t1, t2, t3};
}

}  // namespace FXDelay4Tap1
