/*
 * Copies the summed input to the output in blocks where a source sounded; otherwise it clears
 * OutputSounding and returns, leaving the output buffer as it was.
 */
#include "cards/effects/FXMultiPlexer1.h"

#include <cstring>

#include "base/RealTime.h"

namespace FXMultiPlexer1 {

void TFXMultiPlexer1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (!Sounding) {
    OutputSounding = false;
    return;
  }
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memcpy(out, in, static_cast<size_t>(Context->PaddedStereoBytes));
  CheckSilence(out);
}

void TFXMultiPlexer1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Multiplexer", 80); }

}  // namespace FXMultiPlexer1
