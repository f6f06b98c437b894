#pragma once
// "Universal FX": the instrument cards' global effect chain as a rack effect.
// The stereo input runs through the chain (power switch at 10, chain slot s
// at 10 + s); the card adds one panel of switches, order lists and gains. It
// stands on the instrument base, so it carries the effect category itself
// and keeps the chain's own silence counting (no "Timeout" setting).

#include <memory>

#include "cards/SynthCardSynthBase.h"

namespace UniversalFX1 {

class TUniversalFX : public TSynthCardSynthBase {
 public:
  static constexpr int32_t kPower = 10, kFirstChainParam = 10;
  static constexpr int32_t kDistVolTrackAmt = 325, kDistVolTrackType = 326;
  static constexpr int32_t kParamCount = 327;
  static constexpr int32_t kPanel = 2;
  static constexpr int32_t kStartTimeout = 5000;
  TUniversalFX();
  const char* ClassName() const override { return "UniversalFX1.TUniversalFX"; }
  void PrepareInitialize() override;
  void DeclareParams() override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  bool Process() override { return ProcessTimed(); }
  bool GatherInputs() override;
  void ProcessAudio() override;
  void NoteOn(const TSynthCardEventData&) override {}
  void NoteOff(const TSynthCardEventData&) override {}
  void KillAllVoices() override {}
  bool MaySleep() const override { return false; }
  std::unique_ptr<TQARNVoice> CreateVoice(int16_t) override { return nullptr; }

  bool HasEditor = true;
  int32_t EditorWidth = 772, EditorHeight = 314;
};

std::unique_ptr<TDSPPLuginX> CreateMultiEffectCard();

}  // namespace UniversalFX1
