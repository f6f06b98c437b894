#pragma once
// "MonoFM": a one-voice FM synthesizer. A sine carrier phase-modulated by a
// chain of three sines at its own phase, whose indices follow the amplitude
// envelope and a slow index modulator; then the shaper, the two-pole
// resonant low-pass with envelope- and sine-moved cutoff, the ADSR envelope
// (linear or decibel curve), glide, tuning and bend. The card keeps its one
// voice record itself (not in the pool) and handles notes itself, so the
// sustain pedal does not hold its notes.
//
// Threads: render, notes and controllers on the audio thread under the audio
// lock, allocating nothing.

#include <cstdint>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoUnitCard.h"

namespace MonoFMSynth1Osc {

struct FMVoiceRecord {
  int32_t State = kVoiceFree;
  int32_t Age = 0;
  double Velocity = 0;
  int32_t Note = 48;
  double GlideStart = 48;
  double Pitch = -1000;  // -1000: no note since the last kill
  int16_t Index = 0;
  TDSPADSR Envelope;
  double Phase = 0.001;
  double Gain = 0;
  double PhaseIncrement = 0;
  double ModIndex1 = 0, ModIndex2 = 0, ModIndex3 = 0;
};

class TMonoFMSynth1Osc : public TIdentifiedCard<TMonoFMSynth1Osc, monocard::TMonoUnitCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kGlide, kBendRange, kAttack, kDecay, kSustain, kRelease, kCutoff, kQ, kEnvAmt,
    kDistortion, kModAmt, kModSpd, kModRst, kMod1Amt, kMod2Amt, kMod3Amt, kMod1ModAmt, kMod2ModAmt, kMod3ModAmt,
    kModModAmt, kModModSpd, kModModRst, kEnv1DB, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "MonoFMSynth1Osc", .ClassName = "MonoFMSynth1Osc.TMonoSynth1", .Kind = TCardKind::Instrument,
      .DisplayName = "MonoFM", .Description = "Monophonic FM synthesizer", .HelpContext = 1324,
      .UniqueId = "mnFM", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 286};
  // The gain is the card's own (MasterGain); the envelope is the voice record's.
  static constexpr monocard::TUnitParams kUnitParams{
      .Tune = kTune, .Fine = kFine, .Glide = kGlide, .BendRange = kBendRange, .Attack = kAttack, .Decay = kDecay,
      .Sustain = kSustain, .Release = kRelease, .Cutoff = kCutoff, .Q = kQ, .EnvAmt = kEnvAmt,
      .Distortion = kDistortion, .ModAmt = kModAmt, .ModSpd = kModSpd, .ModRst = kModRst};
  TMonoFMSynth1Osc();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  bool MaySleep() const override { return Record.State == kVoiceFree; }
  void ProcessAudio() override;

  double ModLfoDepth = 0, ModLfoIncrement = 0, ModLfoPhase = 0;
  bool ModLfoResetOnNote = false;
  FMVoiceRecord Record;
  double ModAmount1 = 0, ModAmount2 = 0, ModAmount3 = 0;
  double ModModAmount1 = 0, ModModAmount2 = 0, ModModAmount3 = 0;
  double MasterGain = 1;

 protected:
  TDSPADSR* OwnEnvelope() override { return &Record.Envelope; }

 private:
  void ControlUpdate();
};

}  // namespace MonoFMSynth1Osc
