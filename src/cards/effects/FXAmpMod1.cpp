/*
 * Multiplies both channels by a gain that is the sum of a base level and an LFO value. The LFO
 * advances once per SamplesPerMs frames, and the gain is held between those steps. CtrlChanged
 * feeds the LFO and the base level, while ProcessAudio counts frames in Counter, which carries on
 * across blocks.
 */
#include "cards/effects/FXAmpMod1.h"

#include "base/RealTime.h"

namespace FXAmpMod1 {

void TFXAmpMod1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Lfo.Restart(Counter);
}

void TFXAmpMod1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      {.Index = kLfoAmp, .Name = "LFO Amplitude", .Description = "Amplitude of the amplitude modulator LFO",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 1000, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 52, .Y = 36, .Caption = "Amt"},
      {.Index = kFreq, .Name = "Freq", .Description = "Frequency of amplitude modulator LFO",
       .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note, .Min = -128, .Max = 60, .Default = -14,
       .Control = kControlKnob, .Panel = p, .X = 8, .Y = 36, .Caption = "Frq"},
      {.Index = kBase, .Name = "Base", .Description = "Amplitude modulation center position.",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 0, .Max = 500, .Default = 100,
       .Control = kControlKnob, .Panel = p, .X = 96, .Y = 36, .Caption = "Base"},
      {.Index = kWave, .Name = "Waveform", .Description = "Waveform type of amplitude modulator LFO",
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 6,
       .Control = kControlValueList, .Panel = p, .X = 70, .Y = 4, .Caption = "Wave", .Options = kTextRightMiddle},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXAmpMod1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  // The LFO gets the first look at a change; when it reports the index as its own, the switch is
  // skipped.
  if (Lfo.FollowParam(*this, index, kWave, kFreq, kLfoAmp)) return;
  switch (index) {
    // Hundredths to a factor: the default 100 gives 1.0 and the maximum 500 gives 5.0.
    case kBase: BaseGain = GetParamValue(kBase) * 0.01; break;
    default: break;
  }
}

void TFXAmpMod1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "AmpMod", 80);
}

void TFXAmpMod1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t spm = Context->SamplesPerMs;
  // A negative count means that no gain has been worked out yet, so one is taken before the first
  // frame.
  if (Counter < 0) {
    Gain = BaseGain + Lfo.Step();
    Counter = 0;
  }
  for (int32_t i = 0; i < frames; ++i) {
    // With 48 samples per millisecond, frames 0 to 47 share one gain and frame 48 steps the LFO.
    // LFO speed thus depends on these ticks, not on block size.
    if (Counter >= spm) {
      Gain = BaseGain + Lfo.Step();
      Counter = 0;
    }
    ++Counter;
    // An LFO value below minus the base makes Gain negative, which inverts the signal.
    out[2 * i] = in[2 * i] * Gain;
    out[2 * i + 1] = in[2 * i + 1] * Gain;
  }
  CheckSilence(out);
}

}  // namespace FXAmpMod1
