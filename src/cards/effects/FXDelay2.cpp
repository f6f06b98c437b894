#include "cards/effects/FXDelay2.h"

#include "base/RealTime.h"

namespace FXDelay2 {

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  DeclareCommonParams(kPanel, 59);
  LoadDefaults();
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Delay", 80);
}

void TSynthCardEffect::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  double* dl = DelayL();
  double* dr = DelayR();
  const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2];
  if (n == 0) return DryOnly(in, out, dry);
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double a = dl[w], b = dr[w];
    out[2 * i] = dry * inL + wet * a;
    out[2 * i + 1] = dry * inR + wet * b;
    dl[w] = ClampLineValue(fb * a + inL);
    dr[w] = ClampLineValue(fb * b + inR);
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXDelay2
