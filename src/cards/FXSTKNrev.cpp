/*
 * Sends interleaved stereo audio through two reverbs, one per channel, with a mix and a reverb
 * time to set. A mix change goes straight to both reverbs, while a time change is only stored and
 * flagged by UpdateTimedParams. ProcessAudio begins with ApplyReverbTime, which takes up that
 * stored time before the first sample of the block is run.
 */
#include "cards/FXSTKNrev.h"

namespace FXSTKNrev {

TSynthCardEffect::TSynthCardEffect() {
  DisplayName = SecondName = "NRev";
  Description = "CCRMA's NRev reverberator class . Derived from CLM NRev function .";
  Author = "Tallowmarsh";
  Version = 1;
  HelpContext = 1212;
  HasEditor = true;
  EditorWidth = 467;
  EditorHeight = 116;
  SetUniqueId('s', 't', 'K', 'R');
  SetParameterCount(kParamCount);

  for (auto& r : Reverb) r.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  const int32_t p = 2;
  const TEffectParamRow rows[] = {
      {kMix, "Mix", "Dry/Wet Mix", 59, 0, 127, 64, 0, 1, p, 52, 36, "Mix", 0},
      {kRTime, "RTime", "Reverb time in milliseconds", 40, 5, 5124, 512, 0, 1, p, 8, 36, "Time", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  switch (index) {
    case kMix:
      Mix = GetParamInt(kMix) / 127.0;
      for (auto& r : Reverb) r.SetEffectMix(Mix);
      break;
    case kRTime: UpdateTimedParams(); break;
    default: break;
  }
}

void TSynthCardEffect::UpdateTimedParams() {
  // The control counts milliseconds and the reverbs take seconds, so 512 becomes 0.512. The time
  // is stored before the flag is raised, so a block that sees the flag reads this time or a newer
  // one.
  RequestedTime.store(GetParamInt(kRTime) * 0.001);
  TimePending.store(true);
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardFX::SetRateContext(given);

  // Within the lines' reserved room: re-lengths and clears without allocating.
  for (auto& r : Reverb) {
    r.SetRateContext(Context);
    r.SetEffectMix(Mix);
  }
}

void TSynthCardEffect::ApplyReverbTime() {
  // Reading and clearing in one step means that a change arriving just afterwards raises the flag
  // again and is taken up by the next block, not lost.
  if (!TimePending.exchange(false)) return;
  CurrentTime = RequestedTime.load();
  for (auto& r : Reverb) {
    r.SetT60(CurrentTime);
    r.SetEffectMix(Mix);
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  AddPanelBelowTitle(layout, "NRev", 80);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TSynthCardEffect::ProcessAudio() {
  ApplyReverbTime();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // Even indexes are left samples and odd ones right, so i & 1 picks the reverb: i = 5 is the
  // right sample of frame 2. The dry signal is not added here; it comes through the mix set in
  // each reverb.
  for (int32_t i = 0; i < 2 * frames; ++i) {
    TDSPSTK_NRev& r = Reverb[i & 1];
    r.Input = in[i];
    r.ProcessSample();
    out[i] = r.Output;
  }
  CheckSilence(out);
}

std::unique_ptr<TDSPPLuginX> CreateCard() { return std::make_unique<TSynthCardEffect>(); }

}  // namespace FXSTKNrev
