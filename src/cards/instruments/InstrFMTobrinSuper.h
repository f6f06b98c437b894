#pragma once
// "FMSynth": a four-voice FM instrument with voices of its own. Each voice
// has one carrier and three modulators on the carrier's own phase, chained
// one of four ways ("FM Rout"), a modulator envelope shared by the three and
// a carrier envelope. Both envelopes are attack, decay, timed sustain and
// release, so a held note ends by itself. A fifth note while four sound is
// dropped.
//
// The envelopes count their stages in 32-bit samples, so every stage up to
// the parameters' 8096 ms keeps its length at any rate.
//
// Threads: render and notes on the audio thread under the audio lock,
// allocating nothing.

#include <array>
#include <cstdint>

#include "cards/base/CardIdentity.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "dsp/oscillators/DSPBaseOscillator.h"
#include "plugin/CardEditorPages.h"
#include "synthesis/InstrFMEnvelope.h"
#include "synthesis/FMIndexLimit.h"

namespace InstrFMTobrinSuper {

// Attack, decay, timed sustain and release, stepped once per sample; the
// stage lengths are sample counts (each stored as n + 1).
class TLongEnvelope {
 public:
  void SetAttack(int64_t n) { AttackSteps = CountOf(n); }
  void SetDecay(int64_t n) { DecaySteps = CountOf(n); }
  void SetSustainTime(int64_t n) { HoldSteps = CountOf(n); }
  void SetRelease(int64_t n) { ReleaseSteps = CountOf(n); }
  void SetSustainLevel(double level) { SustainLevel = level; }
  // From idle: attack from the current level. While sounding: fade to 0 at
  // level / 32 per step, then attack.
  void Trigger();
  // Unless idle: release from the current level.
  void Release();
  double Next();
  bool Idle() const { return State == TEnvelope::esIdle; }

  int32_t AttackSteps = 1, DecaySteps = 1, HoldSteps = 1, ReleaseSteps = 1;
  int16_t State = TEnvelope::esIdle;
  double Level = 0, SustainLevel = 0, Step = 0;
  int32_t Counter = 0;

 private:
  static int32_t CountOf(int64_t n);
};

struct TFMVoice {
  int32_t State = kVoiceFree;
  double Frequency = 0, PhaseIncrement = 0, VelocityGain = 0;
  int32_t Key = 0;
  TLongEnvelope ModEnvelope, CarrierEnvelope;
  double Phase = 0;
  fmlimit::TSpeakingHold Hold;  // the held depths' further hold near the top
};

class TInstrFMTobrinSuper : public TIdentifiedCard<TInstrFMTobrinSuper, TVoicePoolCardBase>,
                             public TEffectEditorSource {
 public:
  enum : int32_t {
    kOscAttack = 10, kOscDecay, kOscSustainLevel, kOscSustainLength, kOscRelease, kOscWave, kModWave, kModAttack,
    kModDecay, kModSustainLevel, kModSustainLength, kModRelease, kMod1Depth, kMod2Depth, kMod3Depth, kMod1EnvAmt,
    kMod2EnvAmt, kMod3EnvAmt, kRouting, kFinetune, kParamCount
  };
  static constexpr int32_t kVoices = 4;
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrFMTobrinSuper", .ClassName = "InstrFMTobrinSuper.TSynthCardInstrument",
      .Kind = TCardKind::Instrument, .DisplayName = "FMSynth",
      .Description = "After the FM design of its two original authors. Frequency Modulation Synthesis ...",
      .HelpContext = 1262, .UniqueId = "FmTb", .ParamCount = kParamCount, .BandLimited = true};
  TInstrFMTobrinSuper();

  void DeclareParams() override;
  // The editor: the parameters as knobs on three pages.
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  bool MaySleep() const override;
  void ProcessAudio() override;

  int16_t CarrierWave = 6, ModulatorWave = 6;
  double FineTuneCents = 0;  // semitones, taken at note start
  std::array<double, 3> ModEnvAmount{}, ModDepth{};
  int16_t Routing = 0;
  std::array<TFMVoice, kVoices> Voice;
  TOscRandom Random;

 private:
  template <int R>
  void RenderVoice(TFMVoice& v, double* out, int32_t n);
  template <int R>
  void RenderSineVoices(double* out, int32_t n);
  template <int R>
  void RenderVoices(double* out, int32_t n);
};

}  // namespace InstrFMTobrinSuper
