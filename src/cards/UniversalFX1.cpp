/*
 * Runs the rack's input through the effect chain of the instrument base by copying it into the
 * work buffers before calling RenderBlock. PrepareInitialize ties the chain slots to a run of
 * consecutive parameters, and DeclareParams places the panel's controls by slot number. No voices
 * are created; BlockHasSound is set from the level of the input instead.
 */
#include "cards/UniversalFX1.h"

#include <cmath>

#include "base/RealTime.h"

namespace UniversalFX1 {

TUniversalFX::TUniversalFX() {
  DisplayName = "Universal FX V 1.02";
  SecondName = "Universal";
  Description =
      "Multi effect unit with reverb, delay, chorus, flanger, filter and more. See the project's web page for news "
      "and updates.";
  Author = "Tallowmarsh";
  Version = 1;
  HelpContext = 4102;
  Category = kCategoryEffect;
  SetUniqueId('U', 'V', 'F', 'X');
  SetParameterCount(kParamCount);
  Timeout = kStartTimeout;
}

void TUniversalFX::PrepareInitialize() {
  // A second call stops here, so the map is filled and the names are registered once.
  if (UsesEffectChain) return;
  UsesEffectChain = true;
  // Slot s becomes parameter 10 + s; slot 12, the reverb switch, is parameter 22.
  for (int32_t s = 0; s < kChainSlotCount; ++s)
    ChainSlotMap[static_cast<size_t>(s)] = static_cast<int16_t>(kFirstChainParam + s);
  RegisterShortNames();
}

void TUniversalFX::DeclareParams() {
  TSynthCardSynthBase::DeclareParams();
  // Tests the last index, 326, so controls are placed only when the full set of parameters exists.
  if (!IsParamIndex(kParamCount - 1)) return;
  struct TRow {
    int16_t Slot, Kind;
    const char* Caption;
    int16_t Top, Left, Field, Options;
  };
  // Each effect has two rows here, its switch and a control without a caption 30 units to the
  // right, such as Reverb at 365 and its partner at 395.
  static const TRow kRows[] = {
      {0, 22, "FX Enabled", 2, 148, 0, 0x24}, {10, 1, "Pre-Gain", 40, 8, 2, 0},    {11, 1, "Post-Gain", 40, 68, 2, 0},
      {1, 1, "Pre-Shift", 40, 128, 2, 0},     {2, 1, "Post-Shift", 40, 188, 2, 0}, {297, 1, "Out-Gain", 40, 248, 2, 0},
      {12, 22, "Reverb", 10, 365, 0, 0x22},   {3, 25, "", 10, 395, 0, 0},          {124, 22, "Chorus", 10, 505, 0, 0x22},
      {7, 25, "", 10, 535, 0, 0},             {35, 22, "Distortion", 35, 365, 0, 0x22}, {4, 25, "", 35, 395, 0, 0},
      {153, 22, "XFilter", 35, 505, 0, 0x22}, {8, 25, "", 35, 535, 0, 0},          {99, 22, "Delay", 60, 365, 0, 0x22},
      {6, 25, "", 60, 395, 0, 0},             {74, 22, "Phaser", 60, 505, 0, 0x22}, {5, 25, "", 60, 535, 0, 0},
      {205, 22, "EQ", 85, 365, 0, 0x22},      {9, 25, "", 85, 395, 0, 0},
  };
  for (const TRow& r : kRows)
    PlaceControl(Descriptor(ChainParam(r.Slot)), r.Kind, kPanel, r.Left, r.Top, r.Field, r.Caption,
                 static_cast<uint32_t>(r.Options));
}

// Programs from before the two volume-tracking parameters get their defaults.
void TUniversalFX::UpdateDependentParams(int32_t program, int32_t version) {
  TSynthCardSynthBase::UpdateDependentParams(program, version);
  // Version 11 and older get the two defaults; from 12 on the stored values stay.
  if (version > 11) return;
  ResetParamToDefault(program, kDistVolTrackAmt);
  ResetParamToDefault(program, kDistVolTrackType);
}

// Only a source's output resets the counter here; it grows once per block in
// the chain's render.
bool TUniversalFX::GatherInputs() {
  // The base call may alter the counter. If it is 7 and no source delivers, it is 7 again
  // afterwards.
  const int32_t before = SilentBlocks;
  const bool fed = TSynthCardSynthBase::GatherInputs();
  if (!fed) SilentBlocks = before;
  return fed;
}

void TUniversalFX::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  const int32_t frames = BlockFrames();
  BlockHasSound = false;
  for (int32_t i = 0; i < frames; ++i) {
    const double l = in[2 * i], r = in[2 * i + 1];
    WorkLeft[i] = l;
    WorkRight[i] = r;
    // One sample on either channel above 0.00001, which is -100 dB relative to 1.0, marks the
    // whole block as sounding. Quieter samples are still copied and processed.
    if (std::fabs(l) > 0.00001 || std::fabs(r) > 0.00001) BlockHasSound = true;
  }
  RenderBlock();
  // With the power off, Timeout keeps its last value, at first kStartTimeout.
  if (FxPowerOn) Timeout = SilenceLimit;
  RenderOutputStage();
}

std::unique_ptr<TDSPPLuginX> CreateMultiEffectCard() { return std::make_unique<TUniversalFX>(); }

}  // namespace UniversalFX1
