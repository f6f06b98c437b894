/*
 * Splits the mixed input into the two work buffers and lets the instrument base's chain and output
 * stage process them. The slot map is set in PrepareInitialize, and the chain's controls are
 * placed once the parameters are declared. GatherInputs and ProcessAudio together keep the silence
 * count and Timeout that belong to the chain.
 */
#include "cards/effects/UniversalFX1.h"

#include <cmath>

#include "base/RealTime.h"

namespace UniversalFX1 {

TUniversalFX1::TUniversalFX1() {
  Category = kCategoryEffect;
  Timeout = kStartTimeout;
  HasEditor = true;
  EditorWidth = kIdentity.EditorWidth;
  EditorHeight = kIdentity.EditorHeight;
  ChainPageBase = kFirstChainPage;
}

void TUniversalFX1::PrepareInitialize() { MapChainSlotsFrom(kFirstChainParam); }

void TUniversalFX1::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  // With a parameter table too short for the last chain parameter, no chain controls are placed.
  if (!IsParamIndex(kParamCount - 1)) return;
  PlaceChainMainControls(kPanel);
  AddChainSubPresetGroups();
}

TEffectEditorLayout TUniversalFX1::BuildEditorLayout() {
  TEffectEditorLayout layout = StartLayout(GetDisplayName(), EditorWidth, EditorHeight);
  if (!HasEditor) return layout;
  const TEditorPanel title = layout.TitlePanel();
  layout.AddPanel("Universal FX");
  layout.SetPanelRect(kPanel, title.Left, title.Bottom() + 1, title.Width, 106);
  AddChainPages(layout, kPanel);
  return layout;
}

// Programs from before the two volume-tracking parameters get their defaults.
void TUniversalFX1::UpdateDependentParams(int32_t program, int32_t version) {
  TVoicePoolCardBase::UpdateDependentParams(program, version);
  if (version > 11) return;
  ResetParamToDefault(program, kDistVolTrackAmt);
  ResetParamToDefault(program, kDistVolTrackType);
}

// Only a source's output resets the counter here; it grows once per block in
// the chain's render.
bool TUniversalFX1::GatherInputs() {
  // The base call may change the count, so the old value is put back when no source delivered.
  const int32_t before = SilentBlocks;
  const bool fed = TVoicePoolCardBase::GatherInputs();
  if (!fed) SilentBlocks = before;
  return fed;
}

void TUniversalFX1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const int32_t frames = BlockFrames();
  for (int32_t i = 0; i < frames; ++i) {
    WorkLeft[i] = in[2 * i];
    WorkRight[i] = in[2 * i + 1];
  }
  // Cleared before NoteWorkSound looks at the fresh input, so the last block's result does not
  // linger.
  BlockHasSound = false;
  NoteWorkSound(frames);
  RenderBlock();
  if (FxPowerOn) Timeout = SilenceLimit;
  RenderOutputStage();
}

}  // namespace UniversalFX1
