#include "cards/effects/FXPan1.h"

#include "base/RealTime.h"

namespace FXPan1 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Lfo.SetRateContext();
  Counter = -1;
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      {kWave, "Waveform", "Waveform type of pan modulator LFO", 12, 0, 127, 6, 0, 25, p, 70, 4, "Wave", 0x24},
      {kFreq, "Freq", "Frequency of Pan modulator LFO in hertz", 28, -128, 60, -14, 0, 1, p, 8, 36, "Frq", 0},
      {kAmt, "Amt", "Amplitude to apply to pan modulator LFO ", 34, 0, 127, 10, 0, 1, p, 52, 36, "Amt", 0},
      {kPos, "Pos", "Center position of pan modulator", 30, 0, 127, 64, 0, 1, p, 96, 36, "Base", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  switch (index) {
    case kWave: Lfo.SetWave(GetParamValue(kWave)); break;
    case kFreq: Lfo.SetNote(GetParamValue(kFreq)); break;
    case kAmt:
      Amount = GetParamValue(kAmt) * static_cast<double>(1.0f / 127);
      Lfo.SetAmplitude(Amount);
      break;
    case kPos: Centre = GetParamValue(kPos) * static_cast<double>(1.0f / 127); break;
    default: break;
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "PanMod", 80);
}

// The balance 0 (left) .. 1 (right) after one LFO step.
double TSynthCardEffect::Step() {
  const double v = Lfo.Step();
  Counter = 0;
  const double p = Centre + v;
  return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t spm = Context->SamplesPerMs;
  double p = Counter < 0 ? Step() : Balance;
  for (int32_t i = 0; i < frames; ++i) {
    out[2 * i] = in[2 * i] * (1.0 - p);
    out[2 * i + 1] = in[2 * i + 1] * p;
    if (++Counter >= spm) p = Step();
  }
  Balance = p;
  CheckSilence(out);
}

}  // namespace FXPan1
