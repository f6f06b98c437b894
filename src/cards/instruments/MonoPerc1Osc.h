#pragma once
// "MonoNoise": a one-voice pitched-noise card. A sample-and-hold generator
// redraws its value twice per period of a clock that follows the key, then a
// hard distortion step, a two-pole low- or high-pass whose cutoff the
// decaying envelope lowers and a slow sine sweeps, and the amplitude
// envelope. Clock, filter, modulator and envelope are recomputed once per
// millisecond of audio; the noise comes from the card's own generator.
//
// Threads: render, notes and controllers on the audio thread under the audio
// lock, allocating nothing; the pool is built on the GUI thread (Create).

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoUnitCard.h"

namespace MonoPerc1Osc {

class TMonoPerc1Osc : public TIdentifiedCard<TMonoPerc1Osc, monocard::TMonoUnitCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kGlide, kBendRange, kAttack, kDecay, kSustain, kRelease, kFlt, kCutoff, kQ, kEnvAmt,
    kDistortion, kModAmt, kModSpd, kModRst, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "MonoPerc1Osc", .ClassName = "MonoPerc1Osc.TMonoSynth1", .Kind = TCardKind::Instrument,
      .DisplayName = "MonoNoise", .Description = "Monophonic noise synthesizer", .HelpContext = 1326,
      .UniqueId = "MnoP", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 186, .Unpitched = true};
  // Glide and the modulator amount are read from their unrounded values here.
  static constexpr monocard::TUnitParams kUnitParams{
      .Gain = kGain, .Tune = kTune, .Fine = kFine, .BendRange = kBendRange, .Attack = kAttack, .Decay = kDecay,
      .Sustain = kSustain, .Release = kRelease, .Cutoff = kCutoff, .Q = kQ, .EnvAmt = kEnvAmt,
      .Distortion = kDistortion, .ModSpd = kModSpd, .ModRst = kModRst};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMonoPerc1Osc();

  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  uint8_t FilterMode = 0;
  // The output's DC blocker: the slow held values carry a wandering offset.
  double DcIn = 0, DcOut = 0;
  double HeldValue = 0;
  uint8_t HalfMarker = 1;
  double ClockIncrement = 0;
  monocard::TPitchIncrementCache Increment;

 private:
  void ControlUpdate(TDSPEnvVoice& v) override;
};

}  // namespace MonoPerc1Osc
