#pragma once
// "VIvevezUvori": a polyphonic waveguide string. Each of the card's twelve
// voice records owns a short circular string that an oscillator fills once per
// note; two interpolating heads read it in opposite directions at the note's
// pitch while a filter point walks round it and, sample by sample and with a
// set probability, replaces the sample under it by a smoothed, fed-back and
// clipped value: the string's decay and change of tone. The heads have their
// own amounts and pans; an ADSR scales the voice. The voices are summed into
// the work buffers and run through the instrument base's effect chain, whose
// parameters the card carries at 41-357.
//
// Threads: notes and render on the audio thread under the audio lock,
// allocating nothing (the strings live inside the card). The filter memory
// and the feedback sign are shared by all voices, as the string's sound has
// always had them.

#include <array>
#include <cstdint>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/voices/VoicePoolCardBase.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "dsp/oscillators/DSPOscillator.h"

namespace InstrBasicKPS1 {

constexpr int32_t kStringVoices = 12;
constexpr int32_t kStringCapacity = 6000;

struct TVStringVoice {
  TDSPOscillator Exciter;
  TDSPADSR Envelope;
  int32_t State = kVoiceFree;
  std::array<double, kStringCapacity + 1> String{};
  double Velocity = 0;
  double GlideStart = 48;
  double CurrentNote = 48;  // -1000: no note played yet
  double ForwardStep = 0, ReverseStep = 0;
  double ForwardPos = 0, ReversePos = 0;
  double FilterPos = 0, FilterStep = 1.0;
  int16_t Index = 0;
  int32_t Key = 48;
  int32_t Age = 0;
  int32_t N = 1;
  int32_t ControlCounter = -1;  // -1: the note start is pending
  bool ExcitePending = false;
};

class TInstrBasicKPS1 : public TIdentifiedCard<TInstrBasicKPS1, TVoicePoolCardBase>, public TEffectEditorSource {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kFirstNote, kVoices, kGlide, kBendRange, kLength, kProbability, kAttack, kDecay,
    kSustainLevel, kRelease, kExciteWave, kExciteFrq, kExcitePhase, kPosition, kWindowAmp, kUsePos, kFeedback,
    kRevShift, kForShift, kForAmt, kRevAmt, kForPan, kRevPan, kDetune, kSustain, kClip, kFilterAmt, kEnvCurve,
    kFirstChainParam = 41, kParamCount = 358
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrBasicKPS1", .ClassName = "InstrBasicKPS1.TVIvevezUvori", .Kind = TCardKind::Instrument,
      .DisplayName = "VIvevezUvori V 1.02", .SecondName = "VIvevezUvori",
      .Description = "String instrument using a basic digital waveguide.", .HelpContext = 1218,
      .UniqueId = "StRg", .ParamCount = kParamCount, .EditorWidth = 772, .EditorHeight = 380, .Struck = true};
  // A plucked note sounded near -45 dBFS over its first 800 ms at velocity
  // 100; its noise burst's attack stands some 25 dB above that, so loud
  // chords bend into a soft knee below full scale after the trim.
  static constexpr double kOutputTrim = 2.5;
  // Editor panels: 2 the container, 3-6 its pages, from 7 the chain's pages.
  static constexpr int32_t kContainerPage = 2, kMainPage = 3, kEnvPage = 4, kExcitePage = 5, kStringPage = 6,
                           kFirstChainPage = 8;

  TInstrBasicKPS1();

  void PrepareInitialize() override;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateDependentParams(int32_t program, int32_t version) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  bool MaySleep() const override;
  void ProcessAudio() override;
  TEffectEditorLayout BuildEditorLayout() override;

  // The first held voice among those in use; -1 for none.
  int32_t FirstHeldVoice() const;

  std::array<TVStringVoice, kStringVoices> StringVoices;
  TVStringVoice* LastStarted = nullptr;
  double Feedback = 0, WindowAmp = 5.0, Position = 0.15, ExcitePhase = 0.12, Clip = 9.99;
  double RevPanRight = 0, RevPanLeft = 1, ForPanRight = 0, ForPanLeft = 1;
  double FilterAmount = 0.5, Detune = 0, MasterGain = 1.0, StringLength = 256, Probability = 1.0;
  int8_t FeedbackSign = 1;
  bool SustainOn = false, UsePosition = false, FirstNoteMode = false;
  int16_t RevShift = 0, ForShift = 0;
  int32_t GlideTime = 0;
  double ForAmount = 1.0, RevAmount = 1.0;
  int32_t StringVoicesInUse = 5;

 private:
  void UpdateString(TVStringVoice& v);
  void RenderVoice(TVStringVoice& v, int32_t frames, double& memory);
  fx::TEffectRandom Random;
  monocard::TRackSeed NoiseSeed;  // the generators' seed follows the card's place in the rack
};

}  // namespace InstrBasicKPS1
