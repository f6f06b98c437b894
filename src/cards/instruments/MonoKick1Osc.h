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
#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/SynthcardSynth.h"

namespace MonoKick1Osc {

class TMonoSynth1 : public TIdentifiedCard<TMonoSynth1, TSynthcardSynth>, public TEffectEditorSource {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kAttack, kDecay, kSustain, kRelease, kFrqStart, kFrqEnd, kFrqDecay, kDistortion,
    kMod1Amt, kMod2Amt, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "MonoKick1Osc", .ClassName = "MonoKick1Osc.TMonoSynth1", .Kind = TCardKind::Instrument,
      .DisplayName = "MonoKick", .Description = "Kick Drum", .HelpContext = 1210, .UniqueId = "mnoK",
      .ParamCount = kParamCount, .EditorWidth = 587, .EditorHeight = 116, .Unpitched = true};
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMonoSynth1();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t index) override;
  void ProcessAudio() override;
  TEffectEditorLayout BuildEditorLayout() override;

  double ModIndex1 = 0, ModIndex2 = 0, PhaseIncrement = 0, ModAmount1 = 1, ModAmount2 = 1;
  double SweepStart = 12, SweepEnd = -12, ShapeThreshold = 0.5, SweepLength = 0, SweepStep = 0;
  int32_t ControlCounter = -1;

 private:
  void ControlUpdate(TDSPEnvVoice& v);
};

}  // namespace MonoKick1Osc
