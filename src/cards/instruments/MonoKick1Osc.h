#pragma once
// "MonoKick": a one-voice kick drum. A sine carrier whose pitch sweeps
// linearly in semitones from a start to an end offset around the played note,
// phase-modulated by two sines at its own phase whose depth follows the
// amplitude envelope, then a one-sided clip (positive peaks only) and the
// ADSR envelope. No filter, glide or curve choice; the sweep, pitch and
// indices are recomputed once per millisecond of audio.
//
// Threads: render, notes and controllers on the audio thread under the audio
// lock, allocating nothing; the pool is built on the GUI thread (Create).

#include <cstdint>
#include <memory>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoUnitCard.h"

namespace MonoKick1Osc {

class TMonoKick1Osc : public TIdentifiedCard<TMonoKick1Osc, monocard::TMonoUnitCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kAttack, kDecay, kSustain, kRelease, kFrqStart, kFrqEnd, kFrqDecay, kDistortion,
    kMod1Amt, kMod2Amt, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "MonoKick1Osc", .ClassName = "MonoKick1Osc.TMonoSynth1", .Kind = TCardKind::Instrument,
      .DisplayName = "MonoKick", .Description = "Kick Drum", .HelpContext = 1210, .UniqueId = "mnoK",
      .ParamCount = kParamCount, .EditorWidth = 587, .EditorHeight = 116, .Unpitched = true};
  // The gain and the envelope times are read from their unrounded values here.
  static constexpr monocard::TUnitParams kUnitParams{
      .Gain = kGain, .Tune = kTune, .Fine = kFine, .Attack = kAttack, .Decay = kDecay, .Sustain = kSustain,
      .Release = kRelease, .Distortion = kDistortion, .GainFromValue = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMonoKick1Osc();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  double ModIndex1 = 0, ModIndex2 = 0, PhaseIncrement = 0, ModAmount1 = 1, ModAmount2 = 1;
  double SweepStart = 12, SweepEnd = -12, SweepLength = 0, SweepStep = 0;

 protected:
  double TimeMs(int32_t index) override;

 private:
  void ControlUpdate(TDSPEnvVoice& v) override;
};

}  // namespace MonoKick1Osc
