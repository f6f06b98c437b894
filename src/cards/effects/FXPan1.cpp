/*
 * Moves the stereo balance with an LFO that is stepped once per millisecond, not once per frame.
 * Step adds the LFO value to the centre and limits the sum, and ProcessAudio holds that balance
 * for SamplesPerMs frames. Balance and Counter carry over between blocks, so the timing of the
 * steps does not depend on the block size.
 */
#include "cards/effects/FXPan1.h"

#include <algorithm>

#include "base/RealTime.h"

namespace FXPan1 {

void TFXPan1::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  // Counter is passed along because it counts frames of a millisecond, whose number changes with
  // the rate.
  Lfo.Restart(Counter);
}

void TFXPan1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      {.Index = kWave, .Name = "Waveform", .Description = "Waveform type of pan modulator LFO",
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 6,
       .Control = kControlValueList, .Panel = p, .X = 70, .Y = 4, .Caption = "Wave", .Options = kTextRightMiddle},
      {.Index = kFreq, .Name = "Freq", .Description = "Frequency of Pan modulator LFO in hertz",
       .Kind = TParamKind::LfoNote, .Unit = TParamUnit::Note, .Min = -128, .Max = 60, .Default = -14,
       .Control = kControlKnob, .Panel = p, .X = 8, .Y = 36, .Caption = "Frq"},
      {.Index = kAmt, .Name = "Amt", .Description = "Amplitude to apply to pan modulator LFO ",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 10,
       .Control = kControlKnob, .Panel = p, .X = 52, .Y = 36, .Caption = "Amt"},
      {.Index = kPos, .Name = "Pos", .Description = "Center position of pan modulator",
       .Kind = TParamKind::Pan127, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = p, .X = 96, .Y = 36, .Caption = "Base"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXPan1::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  // True means the index was the wave or the frequency and is dealt with.
  if (Lfo.FollowParam(*this, index, kWave, kFreq)) return;
  switch (index) {
    case kAmt:
      // Steps 0 to 127 become 0 to about 1: the default 10 gives about 0.079.
      Amount = GetParamValue(kAmt) * static_cast<double>(1.0f / 127);
      Lfo.SetAmplitude(Amount);
      break;
    case kPos: Centre = GetParamValue(kPos) * static_cast<double>(1.0f / 127); break;
    default: break;
  }
}

void TFXPan1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "PanMod", 80);
}

// The balance 0 (left) .. 1 (right) after one LFO step.
double TFXPan1::Step() {
  const double v = Lfo.Step();
  // A fresh count lets the new balance hold for a full millisecond.
  Counter = 0;
  const double p = Centre + v;
  return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
}

void TFXPan1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t spm = Context->SamplesPerMs;
  // A negative Counter means no step has been taken yet, so the first frame gets a new balance
  // instead of the stored one.
  double p = Counter < 0 ? Step() : Balance;
  // A balance: the centre passes both channels whole (the plain 1 - p and p
  // halved the level there), a side turns the other channel down.
  for (int32_t i = 0; i < frames; ++i) {
    // With p = 0.75 the left gain is 2 * 0.25 = 0.5, while the right one is 1.5 held at 1.
    out[2 * i] = in[2 * i] * std::min(1.0, 2.0 * (1.0 - p));
    out[2 * i + 1] = in[2 * i + 1] * std::min(1.0, 2.0 * p);
    if (++Counter >= spm) p = Step();
  }
  Balance = p;
  CheckSilence(out);
}

}  // namespace FXPan1
