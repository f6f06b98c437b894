/*
 * Plays a stereo feedback delay from one ring per channel, resizing the buffers before it reads
 * their length and pointers, and keeping WritePos between blocks.
 */
#include "cards/effects/FXDelay2.h"

#include "base/RealTime.h"
#include "dsp/RingPrefetch.h"

namespace FXDelay2 {

void TFXDelay2::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  DeclareCommonParams(kPanel, TParamKind::Normalised);
  LoadDefaults();
}

void TFXDelay2::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Delay", 80);
}

void TFXDelay2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  TDelayBlock block;
  if (!BeginDelayBlock(block)) return;
  const auto [in, out, frames, wet, dry, fb] = block;
  const uint32_t n = Lines.Line(0).N;
  double* dl = DelayL();
  double* dr = DelayR();
  uint32_t w = static_cast<uint32_t>(WritePos);
  PrefetchRing(dl, n, w, static_cast<uint32_t>(frames));
  PrefetchRing(dr, n, w, static_cast<uint32_t>(frames));
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double a = dl[w], b = dr[w];
    out[2 * i] = dry * inL + wet * a;
    out[2 * i + 1] = dry * inR + wet * b;
    // The input is stored unscaled and only the old cell takes the feedback: at 0.5 an impulse
    // returns at 1, 0.5 and 0.25, each times wet.
    WriteLineFrame(dl, dr, w, n, fb * a + inL, fb * b + inR);
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXDelay2
