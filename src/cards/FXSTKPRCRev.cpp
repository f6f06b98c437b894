/*
 * Gives each channel of a stereo block its own reverb, one sample in and one out. Mix changes act
 * at once, but the reverb time waits behind the ResizePending flag until ProcessAudio calls
 * ApplyReverbTime at the start of a block. A new rate context raises the same flag, so both causes
 * share one path.
 */
#include "cards/FXSTKPRCRev.h"

namespace FXSTKPRCRev {

TSynthCardEffect::TSynthCardEffect() : TSynthcardReverb(0) {
  DisplayName = SecondName = "PRCRev";
  Description = "Perry R. Cook's reverberator: two allpasses into two combs.";
  Author = "Tallowmarsh";
  Version = 1;
  HelpContext = 1330;
  HasEditor = true;
  EditorWidth = 467;
  EditorHeight = 116;
  SetUniqueId('s', 't', 'K', 'p');
  SetParameterCount(kParamCount);
  UsesBaseLine = false;
  for (auto& r : Reverb) r.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  const int32_t p = 2;
  const TEffectParamRow rows[] = {
      {kMix, "Mix", "Dry/Wet mix", 59, 0, 127, 64, 0, 1, p, 52, 36, "Mix", 0},
      {kRTime, "RTime", "Reverb Time in milliseconds", 8, 5, 5124, 512, 0, 1, p, 8, 36, "Time", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  switch (index) {
    case kMix:
      // Scales the control to 0 to 1: the default 64 gives about 0.504 and 127 gives 1.0. Mix is
      // kept in the card because SetRateContext and ApplyReverbTime send it to the reverbs again.
      Mix = GetParamInt(kMix) / 127.0;
      for (auto& r : Reverb) r.SetEffectMix(Mix);
      break;
    case kRTime: UpdateTimedParams(); break;
    default: break;
  }
}

void TSynthCardEffect::UpdateTimedParams() {
  RequestedTime.store(GetParamInt(kRTime) * 0.001);
  ResizePending.store(true);
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthcardReverb::SetRateContext(given);
  // Raised although the control has not moved, so that the next block to see it hands the stored
  // reverb time to both reverbs again.
  ResizePending.store(true);
  // Within the lines' reserved room: re-lengths and clears without allocating.
  for (auto& r : Reverb) {
    r.SetRateContext(Context);
    r.SetEffectMix(Mix);
  }
}

void TSynthCardEffect::ApplyReverbTime() {
  if (!ResizePending.exchange(false)) return;
  // CurrentTime is the time the reverbs were last given; RequestedTime may already hold a newer
  // one, which then has its own raised flag.
  CurrentTime = RequestedTime.load();
  for (auto& r : Reverb) {
    r.SetT60(CurrentTime);
    r.SetEffectMix(Mix);
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  AddPanelBelowTitle(layout, "PRCRev", 80);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TSynthCardEffect::ProcessAudio() {
  ApplyReverbTime();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // Runs over 2 * frames samples because the block is interleaved. Each sample must be put in
  // Input before ProcessSample and fetched from Output after it, before the same reverb's next
  // turn two steps later.
  for (int32_t i = 0; i < 2 * frames; ++i) {
    TDSPSTK_PRCRev& r = Reverb[i & 1];
    r.Input = in[i];
    r.ProcessSample();
    out[i] = r.Output;
  }
  CheckSilence(out);
}

std::unique_ptr<TDSPPLuginX> CreateCard() { return std::make_unique<TSynthCardEffect>(); }

}  // namespace FXSTKPRCRev
