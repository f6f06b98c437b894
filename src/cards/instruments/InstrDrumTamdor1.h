#pragma once
// "VUravIzavu": a kick, tom and percussion generator. Each note plays one of
// four drum voices of the card's own (a swept sine with a level envelope and
// a short sine thump at the start); the key transposes the sweep and the
// velocity scales the level. A fifth note while four drums sound is dropped,
// and all-notes-off lets the drums ring out. The drums are summed into the
// work buffers and run through the instrument base's effect chain, whose
// parameters the card carries at 28-344.
//
// Threads: render and notes on the audio thread under the audio lock,
// allocating nothing; the drums are made with the card.

#include <array>
#include <cstdint>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "synthesis/INSTRTAMDORDrumClass.h"

namespace InstrDrumTamdor1 {

class TInstrDrumTamdor1 : public TIdentifiedCard<TInstrDrumTamdor1, TVoicePoolCardBase>, public TEffectEditorSource {
 public:
  enum : int32_t {
    kStartFrq = 10, kEndFrq, kFrqDecay, kStartAmp, kEndAmp, kLength, kVolume, kDecMode, kCompatible, kNNf,
    kAttackUpTo, kDecayUpTo, kSustainVolume, kMix, kThumpLength, kThumpFreq, kReserved, kGain,
    kFirstChainParam = 28, kParamCount = 345
  };
  static constexpr int32_t kDrums = 4;
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrDrumTamdor1", .ClassName = "InstrDrumTamdor1.TVUravIzavu", .Kind = TCardKind::Instrument,
      .DisplayName = "VUravIzavu",
      .Description = "Kick, tom, percussion and fx generator VSTi plugin. It builds on an earlier free drum "
                     "generator, with an envelope of its own, a thump mix and an effect section.",
      .HelpContext = 1226, .UniqueId = "DrMs", .ParamCount = kParamCount, .EditorWidth = 774, .EditorHeight = 302, .Unpitched = true};
  // Editor panels: 2 "Drum", 3 the output page, from 4 the chain's pages.
  static constexpr int32_t kDrumPage = 2, kOutputPage = 3, kFirstChainPage = 4;
  TInstrDrumTamdor1();

  void PrepareInitialize() override;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  // Only the slots' bookkeeping: the drums ring out.
  void KillAllVoices() override {}
  bool MaySleep() const override;
  void ProcessAudio() override;
  TEffectEditorLayout BuildEditorLayout() override;

  struct TSlot {
    TDrum Drum;
    int32_t Key = -1;
    double VelocityFactor = 0;
  };
  std::array<TSlot, kDrums> Slots;
  DrumNoteRecord Settings;
  double Volume = 0.5;  // P(16) / 32767
  int32_t DrumShare = 100;

 private:
  void RecomputeSettings();
};

}  // namespace InstrDrumTamdor1
