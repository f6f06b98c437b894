#pragma once
// "KT852": the two-oscillator mono-synth card. Per voice two oscillators are
// cross-faded by a mix that the modulation envelope, the LFO and controller 70
// move, then run through the family's chain with the full volume envelope.
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/voices/MonoSynthVEBase.h"

namespace Fenwald1 {

class TFenwald1 : public TIdentifiedCard<TFenwald1, TMonoSynthVEBase> {
 public:
  enum : int32_t {
    kOscMix = 61, kModEnvToOscMix, kModLfoToOscMix, kOsc1Coarse, kOsc1Fine, kOsc1Wave, kOsc1Amp, kOsc2Coarse,
    kOsc2Fine, kOsc2Wave, kOsc2Amp, kOsc1Bank, kOsc2Bank, kParamCount = 82
  };
  static constexpr TEnvContGroup kEnvCont{74, 75, 76, 77, 78, 79, 80, 81};
  static constexpr TCardIdentity kIdentity{
      .Unit = "Fenwald1", .ClassName = "Fenwald1.TKT852", .Kind = TCardKind::Instrument,
      .DisplayName = "KT852 V 1.02", .SecondName = "KT852",
      .Description = "Easy synth with 2 dual mix-mode oscillators", .HelpContext = 4118, .UniqueId = "K852",
      .ParamCount = kParamCount, .EditorWidth = 692, .EditorHeight = 325};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TFenwald1();
  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double Osc1Tuning = 0.0, Osc2Tuning = 0.0, MixAmount = 0.5, EnvToMix = 0.0, LfoToMix = 0.0;
};

}  // namespace Fenwald1
