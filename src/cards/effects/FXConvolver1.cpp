#include "cards/effects/FXConvolver1.h"

#include <algorithm>
#include <iterator>

#include "base/RealTime.h"

namespace FXConvolver1 {

TFXConvolver1::TFXConvolver1() {
  AudioInputCount = 2;
  BuildPorts();
  AudioInputs[0]->Name = "In";
  AudioInputs[1]->Name = "IR";
}

void TFXConvolver1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = 2;
  // Gain 2: the window of four samples of an ordinary impulse input (-12 dBFS
  // noise) sums to about half, so at 1 the output sat 6 to 9 dB below the input.
  const TParamRow rows[] = {
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 35,
       .Control = kControlKnob, .Panel = p, .X = 52, .Y = 36, .Caption = "Dry"},
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -200, .Max = 200, .Default = 65,
       .Control = kControlKnob, .Panel = p, .X = 8, .Y = 36, .Caption = "Wet"},
      {.Index = kGain, .Name = "Gain", .Description = "Gain",
       .Kind = TParamKind::Thousandths, .Unit = TParamUnit::PerMille, .Min = -1000, .Max = 1000, .Default = 200,
       .Control = kControlKnob, .Panel = p, .X = 96, .Y = 36, .Caption = "Gain"},
      {.Index = kIRLen, .Name = "IRLen", .Description = "Length of the impulse response",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = kMaxLen, .Default = 4,
       .Control = kControlKnob, .Panel = p, .X = 140, .Y = 36, .Caption = "IRLen"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXConvolver1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kGain: Gain = v * 0.01; break;
    case kIRLen: IRLen = std::clamp(v, 1, kMaxLen); break;
    default: break;
  }
}

void TFXConvolver1::ArrangeEditor(TEffectEditorLayout& layout) { ArrangeOnePanel(layout, "Convolve", 80); }

// The sum of the IRLen ring samples before IRPos.
void TFXConvolver1::Resum() {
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

void TFXConvolver1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* x = AudioInputs[0]->InputSum->MixBlock();
  const double* r = AudioInputs[1]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  if (SummedLen_ != IRLen) Resum();
  // "Dry Out" and "Wet Out" mix the input and the convolved signal.
  const double dry = MixValues[kMixDry], wet = MixValues[kMixWet] * Gain;
  for (int32_t i = 0; i < frames; ++i) {
    IRRingLeft[IRPos] = r[2 * i];
    IRRingRight[IRPos] = r[2 * i + 1];
    out[2 * i] = x[2 * i] * (dry + SumL_ * wet);
    out[2 * i + 1] = x[2 * i + 1] * (dry + SumR_ * wet);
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
