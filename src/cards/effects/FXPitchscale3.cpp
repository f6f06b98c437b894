/*
 * Splits the interleaved stereo block between two spectral scalers and interleaves their output
 * again, with no dry path. TuneFactor is the one value they share: the constructor and CtrlChanged
 * push it to both, so the channels keep the same pitch.
 */
#include "cards/effects/FXPitchscale3.h"

#include <iterator>

#include "base/RealTime.h"

namespace FXPitchscale3 {

TFXPitchscale3::TFXPitchscale3() {
  for (TDSP_FFT_Pitchscale* s : {&Left, &Right}) {
    s->ShareRateContext();
    s->SetUseBuffers(true);
    s->SetPitchShift(TuneFactor);
  }
}

void TFXPitchscale3::SetRateContext(TDSPRateContext* given) {
  // The base call comes first because the scalers are given Context, the card's own member, and
  // not the pointer passed in.
  TSynthcardFX::SetRateContext(given);
  Left.SetRateContext(Context);
  Right.SetRateContext(Context);
}

void TFXPitchscale3::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const TParamRow rows[] = {
      {.Index = kTune, .Name = "Tune",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 1, .Max = 500, .Default = 100},
  };
  DeclareParamRows(rows, std::size(rows));
  UseParamPages({ParamRangePage("Pitch", {{kTune, kTune}})});
  LoadDefaults();
}

void TFXPitchscale3::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index != kTune) return;
  // Hundredths to a factor: 200 gives 2.0, an octave up, and 50 gives 0.5, an octave down.
  TuneFactor = GetParamValue(kTune) * 0.01;
  Left.SetPitchShift(TuneFactor);
  Right.SetPitchShift(TuneFactor);
}

void TFXPitchscale3::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    Left.InputBuffer[i] = in[2 * i];
    Right.InputBuffer[i] = in[2 * i + 1];
  }
  Left.ProcessInput();
  Right.ProcessInput();
  for (int32_t i = 0; i < frames; ++i) {
    out[2 * i] = Left.OutputBuffer[i];
    out[2 * i + 1] = Right.OutputBuffer[i];
  }
}

}  // namespace FXPitchscale3
