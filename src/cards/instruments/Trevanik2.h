#pragma once
// "Trevanik2": the two-string plucked card. Each voice plucks two strings
// with their own exciter, tuning, chance, gain and length, and cross-fades
// string 1 towards string 2 by a mix that the envelope, the LFO and
// controller 70 move. A note start places both noise bursts' fundamentals so
// that they add (TDSPPluckedString::PlaceFundamental).
//
// Threads: as TMonoSynthModBase.

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/PluckCards.h"

namespace Trevanik2 {

class TTrevanik2 : public TIdentifiedCard<TTrevanik2, TMonoSynthVEBase> {
 public:
  enum : int32_t {
    kOscMix = 61, kModEnvToOscMix, kModLfoToOscMix, kModEnvToDetune, kModLfoToDetune, kOsc1Coarse, kOsc1Fine,
    kOsc1Wave, kOsc1Amp, kOsc1Detune, kOsc1Chance, kOsc1WaveLen, kOsc1Frq, kOsc2Coarse, kOsc2Fine, kOsc2Wave,
    kOsc2Amp, kOsc2Detune, kOsc2Chance, kOsc2WaveLen, kOsc2Frq, kOsc1Bank, kOsc2Bank, kParamCount = 92
  };
  static constexpr TEnvContGroup kEnvCont{84, 85, 86, 87, 88, 89, 90, 91};
  static constexpr pluck::TStringParams kStrings[2] = {
      {kOsc1Coarse, kOsc1Fine, kOsc1Wave, kOsc1Amp, kOsc1Detune, kOsc1Chance, kOsc1WaveLen, kOsc1Frq, kOsc1Bank},
      {kOsc2Coarse, kOsc2Fine, kOsc2Wave, kOsc2Amp, kOsc2Detune, kOsc2Chance, kOsc2WaveLen, kOsc2Frq, kOsc2Bank}};
  static constexpr TCardIdentity kIdentity{
      .Unit = "Trevanik2", .ClassName = "Trevanik2.TTrevanik2", .Kind = TCardKind::Instrument,
      .DisplayName = "Trevanik2",
      .Description = "Easy pluck string synth with two plucks and mix control between the two",
      .HelpContext = 4127, .UniqueId = "Trv2", .ParamCount = kParamCount, .EditorWidth = 670,
      .EditorHeight = 444};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);

  TTrevanik2();
  void ArrangePages(TEffectEditorLayout& layout) override;
  void DeclareParams() override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double DetuneOffset = 0.0, Detune2Offset = 0.0, EnvMixAmount = 0.0, LfoMixAmount = 0.0, EnvDetuneAmount = 0.0,
         LfoDetuneAmount = 0.0, TuneOffset = 0.0, Tune2Offset = 0.0, OscMixLevel = 0.5;

 private:
  monocard::TRackSeed NoiseSeed;  // the strings' seeds follow the card's place in the rack
};

}  // namespace Trevanik2
