#include "cards/effects/FXSTKChorus.h"

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace FXSTKChorus {

// The two choruses run at the card's rate, not the process-wide one.
TFXSTKChorus::TFXSTKChorus() {
  Left.ShareRateContext();
  Right.ShareRateContext();
}

// The models come back at mix 0.5, 0.2 Hz and their own depth: the card's
// values go to them again (mix now, depth and rate at the next block).
void TFXSTKChorus::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);
  Left.SetRateContext(Context);
  Right.SetRateContext(Context);
  Left.SetEffectMix(Mix);
  Right.SetEffectMix(Mix);
  SettingsChanged.store(true);
}

void TFXSTKChorus::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = kPanel;
  // Mix 40: each channel's two taps are averaged, so at half wet the card
  // came out 6 dB below its input.
  const TParamRow rows[] = {
      {.Index = kMix, .Name = "Mix", .Description = "Dry/Wet Mix",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 40,
       .Control = kControlKnob, .Panel = p, .X = 112, .Y = 36, .Caption = "Mix"},
      {.Index = kModGain, .Name = "ModGain",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 5,
       .Control = kControlKnob, .Panel = p, .X = 64, .Y = 36, .Caption = "Depth"},
      LfoFreqRow(kModFrq, "ModFrq", "Mod Frequency in hertz", p, 16, 36, -72),
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXSTKChorus::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  if (index == kMix) {
    Mix = GetParamValue(kMix) * static_cast<double>(1.0f / 127);
    Left.SetEffectMix(Mix);
    Right.SetEffectMix(Mix);
  }
  if (index == kMix || index == kModGain || index == kModFrq) {
    Depth = GetParamValue(kModGain) * (1.0 / 127);
    Frequency = NoteToFreq(GetParamValue(kModFrq));
    SettingsChanged.store(true);
  }
}

void TFXSTKChorus::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Chorus2", 80);
}

void TFXSTKChorus::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  if (SettingsChanged.exchange(false)) {
    for (TDSPSTK_Chorus* c : {&Left, &Right}) {
      c->SetModDepth(Depth);
      c->SetModFrequency(Frequency);
    }
  }
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    Left.Input = in[2 * i];
    Left.ProcessSample();
    Right.Input = in[2 * i + 1];
    Right.ProcessSample();
    out[2 * i] = Left.Output;
    out[2 * i + 1] = Right.Output;
  }
}

}  // namespace FXSTKChorus
