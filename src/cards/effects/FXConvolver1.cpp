#include "cards/effects/FXConvolver1.h"

#include <algorithm>
#include <iterator>

#include "base/RealTime.h"

namespace FXConvolver1 {

TSynthCardEffect::TSynthCardEffect() {
  AudioInputCount = 2;
  BuildPorts();
  AudioInputs[0]->Name = "In";
  AudioInputs[1]->Name = "IR";
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = 2;
  const TEffectParamRow rows[] = {
      {kDry, "Dry Out", "Amount of input signal to mix into the output", 60, -200, 200, 35, 0, 1, p, 52, 36, "Dry", 0},
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", 60, -200, 200, 65, 0, 1, p, 8, 36, "Wet",
       0},
      {kGain, "Gain", "Gain", 83, -1000, 1000, 100, 0, 1, p, 96, 36, "Gain", 0},
      {kIRLen, "IRLen", "Length of the impulse response", 8, 1, kMaxLen, 4, 0, 1, p, 140, 36, "IRLen", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;  // shown, not used by the processing
    case kWet: MixValues[0] = v * 0.01; break;
    case kGain: Gain = v * 0.01; break;
    case kIRLen: IRLen = std::clamp(v, 1, kMaxLen); break;
    default: break;
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Convolve", 80); }

// The sum of the IRLen ring samples before IRPos.
void TSynthCardEffect::Resum() {
  SumL_ = SumR_ = 0.0;
  int32_t k = IRPos - IRLen;
  if (k < 0) k += kRingSize;
  for (int32_t j = 0; j < IRLen; ++j) {
    SumL_ += IRRingLeft[k];
    SumR_ += IRRingRight[k];
    if (++k == kRingSize) k = 0;
  }
  SummedLen_ = IRLen;
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* x = AudioInputs[0]->InputSum->MixBlock();
  const double* r = AudioInputs[1]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  if (SummedLen_ != IRLen) Resum();
  for (int32_t i = 0; i < frames; ++i) {
    IRRingLeft[IRPos] = r[2 * i];
    IRRingRight[IRPos] = r[2 * i + 1];
    out[2 * i] = x[2 * i] * SumL_ * Gain;
    out[2 * i + 1] = SumR_ * x[2 * i + 1] * Gain;
    // Slide the window one sample on: the new value in, the oldest out.
    int32_t old = IRPos - IRLen;
    if (old < 0) old += kRingSize;
    SumL_ += IRRingLeft[IRPos] - IRRingLeft[old];
    SumR_ += IRRingRight[IRPos] - IRRingRight[old];
    if (++IRPos == kRingSize) {
      IRPos = 0;
      Resum();
    }
  }
  CheckSilence(out);
}

}  // namespace FXConvolver1
