#pragma once
// "Universal FX": the instrument cards' global effect chain as a rack effect.
// The stereo input runs through the chain (power switch at 10, chain slot s
// at 10 + s); the card adds one panel of switches, order lists and gains. It
// stands on the instrument base, so it carries the effect category itself
// and keeps the chain's own silence counting (no "Timeout" setting). Its
// editor: the card's panel below the title, then the instrument base's chain
// pages under it.

#include <memory>

#include "base/RealTime.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "cards/base/SynthcardEffectBase1.h"

namespace UniversalFX1 {

class TUniversalFX1 : public TIdentifiedCard<TUniversalFX1, TVoicePoolCardBase>, public TEffectEditorSource {
 public:
  static constexpr int32_t kPower = 10, kFirstChainParam = 10;
  static constexpr int32_t kDistVolTrackAmt = 325, kDistVolTrackType = 326;
  static constexpr int32_t kParamCount = 327;
  static constexpr TCardIdentity kIdentity{
      .Unit = "UniversalFX1", .ClassName = "UniversalFX1.TUniversalFX", .Kind = TCardKind::Effect,
      .DisplayName = "Universal FX V 1.02", .SecondName = "Universal",
      .Description = "Multi effect unit with reverb, delay, chorus, flanger, filter and more. See the project's web "
                     "page for news and updates.",
      .HelpContext = 4102, .UniqueId = "UVFX", .ParamCount = kParamCount, .EditorWidth = 772, .EditorHeight = 314,
      .Family = TEffectFamily::Other};
  // Editor panels: 2 the card's, 3 the output page, from 4 the chain's pages.
  static constexpr int32_t kPanel = 2, kOutputPage = 3, kFirstChainPage = 4;
  static constexpr int32_t kStartTimeout = 5000;
  TUniversalFX1();
  void PrepareInitialize() override;
  void DeclareParams() override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  bool Process() override {
    ZARVO_REALTIME_SCOPE();
    return ProcessTimed();
  }
  bool GatherInputs() override;
  void ProcessAudio() override;
  void NoteOn(const TSynthCardEventData&) override {}
  void NoteOff(const TSynthCardEventData&) override {}
  void KillAllVoices() override {}
  bool MaySleep() const override { return false; }
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  TEffectEditorLayout BuildEditorLayout() override;
};

}  // namespace UniversalFX1
