#include "cards/effects/FXAmpMod1.h"

#include "base/RealTime.h"

namespace FXAmpMod1 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Lfo.SetRateContext();
  Counter = -1;
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TEffectParamRow rows[] = {
      {kLfoAmp, "LFO Amplitude", "Amplitude of the amplitude modulator LFO", 46, 0, 1000, 100, 0, 1, p, 52, 36, "Amt",
       0},
      {kFreq, "Freq", "Frequency of amplitude modulator LFO", 28, -128, 60, -14, 0, 1, p, 8, 36, "Frq", 0},
      {kBase, "Base", "Amplitude modulation center position.", 46, 0, 500, 100, 0, 1, p, 96, 36, "Base", 0},
      {kWave, "Waveform", "Waveform type of amplitude modulator LFO", 12, 0, 127, 6, 0, 25, p, 70, 4, "Wave", 0x24},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  switch (index) {
    case kLfoAmp: Lfo.SetAmplitude(GetParamValue(kLfoAmp) * 0.01); break;
    case kFreq: Lfo.SetNote(GetParamValue(kFreq)); break;
    case kBase: BaseGain = GetParamValue(kBase) * 0.01; break;
    case kWave: Lfo.SetWave(GetParamValue(kWave)); break;
    default: break;
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "AmpMod", 80);
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t spm = Context->SamplesPerMs;
  if (Counter < 0) {
    Gain = BaseGain + Lfo.Step();
    Counter = 0;
  }
  for (int32_t i = 0; i < frames; ++i) {
    if (Counter >= spm) {
      Gain = BaseGain + Lfo.Step();
      Counter = 0;
    }
    ++Counter;
    out[2 * i] = in[2 * i] * Gain;
    out[2 * i + 1] = in[2 * i + 1] * Gain;
  }
  CheckSilence(out);
}

}  // namespace FXAmpMod1
