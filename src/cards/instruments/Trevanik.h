#pragma once
// "Trevanik": the plucked-string card. Each voice plucks one delay-line
// string filled from an exciter oscillator; two heads read it, one forward at
// the note's pitch and one backward at a detuned pitch.
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/PluckCards.h"

namespace Trevanik {

class TTrevanik : public TIdentifiedCard<TTrevanik, TMonoSynthVEBase> {
 public:
  enum : int32_t {
    kModEnvToDetune = 61, kModLfoToDetune, kOsc1Coarse, kOsc1Fine, kOsc1Wave, kOsc1Amp, kOsc1Detune, kOsc1Chance,
    kOsc1WaveLen, kOsc1Frq, kOsc1Bank, kParamCount = 80
  };
  static constexpr TEnvContGroup kEnvCont{72, 73, 74, 75, 76, 77, 78, 79};
  static constexpr pluck::TStringParams kString{kOsc1Coarse, kOsc1Fine,    kOsc1Wave, kOsc1Amp, kOsc1Detune,
                                                kOsc1Chance, kOsc1WaveLen, kOsc1Frq,  kOsc1Bank};
  static constexpr TCardIdentity kIdentity{
      .Unit = "Trevanik", .ClassName = "Trevanik.TTrevanik", .Kind = TCardKind::Instrument,
      .DisplayName = "Trevanik V 1.02", .SecondName = "Trevanik", .Description = "Easy pluck string synth",
      .HelpContext = 4126, .UniqueId = "TrvK", .ParamCount = kParamCount, .EditorWidth = 692,
      .EditorHeight = 325};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TTrevanik();
  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double DetuneOffset = 0.0, EnvDetuneAmount = 0.0, LfoDetuneAmount = 0.0, TuneOffset = 0.0;

 private:
  monocard::TRackSeed NoiseSeed;  // the strings' seeds follow the card's place in the rack
};

}  // namespace Trevanik
