#pragma once
// "Hi-Hat": band-passed noise through an attack-decay envelope and a second
// band-pass, the same sound for every key (the velocity scales it). The card
// has no pool voices: its envelope lives in the card, a note-on restarts it,
// any note-off releases it over 6 ms, and all-notes-off stops it at once.
// The noise comes from the card's own generator.
//
// Threads: render and notes on the audio thread under the audio lock,
// allocating nothing.

#include <cstdint>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/filters/ButterworthFilters.h"

namespace Instr1OscHiHat1 {

class TInstr1OscHiHat1 : public TIdentifiedCard<TInstr1OscHiHat1, TVoicePoolCardBase>,
                             public TEffectEditorSource {
 public:
  enum : int32_t { kAttack = 10, kDecay, kAmplify, kPan, kPreBandwidth, kPreCutoff, kPostBandwidth, kPostCutoff,
                   kParamCount };
  enum : int32_t { kStateAttackDecay = 0, kStateRelease = 1, kStateIdle = 2 };
  static constexpr TCardIdentity kIdentity{
      .Unit = "Instr1OscHiHat1", .ClassName = "Instr1OscHiHat1.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "Hi-Hat",
      .Description = "Hi-Hat - Bandpass filtered noise... Synthesis by (RANDOM->AMP->FILTER->ENV->FILTER->OUT)",
      .HelpContext = 1325, .UniqueId = "HiHt", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116, .Unpitched = true};
  TInstr1OscHiHat1();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  bool MaySleep() const override { return State == kStateIdle; }
  void ProcessAudio() override;
  TEffectEditorLayout BuildEditorLayout() override;

  TButterworthFilterBP2 PreFilter, PostFilter;
  int32_t State = kStateIdle;
  int32_t Position = 0;
  int32_t AttackLength = 0, DecayLength = 0, AttackDecayLength = 0, ReleaseLength = 0;
  double LevelPercent = 0;
  bool Ended = false;
  double VelocityFactor = 0, Amplification = 1, PanValue = 0.5;
  fx::TEffectRandom Random;
  monocard::TRackSeed NoiseSeed;  // Random's seed follows the card's place in the rack
};

}  // namespace Instr1OscHiHat1
