#pragma once
// "Tube": a polyphonic tube model. Every voice excites a circular delay line
// (the tube) whose delay follows the played pitch; what is written into the
// tube passes, when switched on, a comb and an allpass stage (pitch-tuned
// delay lines of their own); the tube's output is fed back through a filter,
// a wave shaper and a parabolic saturator and mixed with the excitation (an
// oscillator or noise). Four optional multi-mode filters sit at the input, in
// the feedback path, on the tube and on the output. Twelve voice records of
// the card's own; no effect chain.
//
// Every line position is kept inside its line whatever the pitch, tune or
// tube length: the pitch delay within the tube, the comb and allpass sizes
// within their lines, positions wrapped by floor modulo.
//
// The loop is tuned to the key: the feedback reads the tube between two
// samples, as the output does, and the pitch delay is the period less the
// sample the feedback waits before it enters the tube again and less the
// phase that the tube's loss and the stages that are on add at the loop's
// frequency. The allpass stage starts off (tuned to the key it doubles the
// loop's period), and the output passes a DC blocker (the excitation's
// constant part runs round the loop).
//
// The loop speaks at its fundamental at every key: the feedback filter is
// transposed with the loop (its cutoff and bandwidth are those of a loop
// sounding 1 kHz, so a cutoff of 1000 centres the band on the key and 2000 on
// its second harmonic), and the tube loses its highs on every round trip (one
// pole at three times the loop's frequency), so that no upper harmonic gains
// on the fundamental and the saturator is driven gently.
//
// Threads: notes and render on the audio thread under the audio lock,
// allocating nothing (the lines live inside the card). A shaper change only
// raises a flag; the render applies it. A filter type change swaps the filter
// under the audio lock.

#include <array>
#include <cmath>
#include <cstdint>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoCardSupport.h"
#include "plugin/CardEditorPages.h"
#include "cards/voices/SynthLayerCard.h"
#include "dsp/DSPShaper.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/effects/Saturators.h"
#include "dsp/envelopes/DSPEnvelopes.h"
#include "dsp/oscillators/DSPOscillator.h"

namespace InstrBasicTube1 {

constexpr int32_t kTubeVoices = 12;
constexpr int32_t kLineLength = 12001;
constexpr int32_t kLongestStage = 12000;
// The feedback filter's settings are those of a loop sounding this frequency.
constexpr double kFeedbackReferenceHz = 1000.0;
// The tube's loss: a one-pole low-pass at this multiple of the loop's frequency.
constexpr double kLossCorner = 3.0;

// Excitation noise: 2 r / (range + 1) - 1 for r uniform in 0..99999.
class TNoiseGen {
 public:
  double Next(fx::TEffectRandom& random) {
    const double r = std::floor(random.Next() * 100000.0);
    Value = 2.0 * r / (Range + 1.0) - 1.0;
    return Value;
  }
  int32_t Range = 0;
  double Value = 0.0;
};

struct TTubeVoice {
  int32_t State = kVoiceFree;
  int32_t Age = 0;
  double Velocity = 0;
  int32_t Note = 48;
  double GlideStart = 48;
  double CurrentNote = 48;  // -1000: no note since the last reset
  int16_t Index = 0;
  bool FreshStart = false;
  TDSPADSR Envelope;
  TDSPOscillator Oscillator;
  TDSPMultiFilter TubeFilter, FeedbackFilter, InputFilter, OutputFilter;
  double LfoPhase = 0.001;
  TNoiseGen Noise;
  TDSPMultiShaper1 Shaper;
  TDSPParabolicSaturator Saturator;
  std::array<double, kLineLength> Tube{};
  std::array<double, kLineLength> Allpass{};
  double AllpassPos = 0, AllpassLength = 1, AllpassStep = 1;
  int32_t AllpassSize = 1;
  std::array<double, kLineLength> Comb{};
  double CombPos = 0, CombLength = 1, CombStep = 1;
  int32_t CombSize = 1;
  int32_t WriteIndex = 0, WriteStep = 1, TubeSize = 4096;
  double FeedbackSample = 0, CombDampState = 0;
  int32_t PitchCounter = -1;
  double NoiseModFactor = 1.0;
  double PitchDelay = 1.0;
  // The feedback filter's cutoff (Hz) and bandwidth as this voice last
  // received them (a new filter's own until then), before the transposition.
  double FeedbackCutoff = 8000.0, FeedbackBandwidth = 0.5;
  // The loop frequency and the rate the feedback filter and the loss were set for; 0: due.
  double TrackedHz = 0, TrackedRate = 0;
  double LossCoeff = 1.0, LossState = 0;
  double LoopOmega = 1.0, LossLag = 0;  // the loop's frequency (radians a sample), the loss's phase there
};

class TInstrBasicTube1 : public TIdentifiedCard<TInstrBasicTube1, TSynthLayerCard>,
                             public TEffectEditorSource {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kFirstNote, kVoices, kGlide, kBendRange, kTubeLength, kAttack, kDecay, kSustain,
    kRelease, kTubeIn, kOscWave, kOscFrq, kOscPhase, kFbkAdjust, kFbkOffset, kDC, kModAmt, kModFrq, kNoiseMod,
    kPitchMod, kReserved = 33, kTubeFilter = 37, kFeedbackFilter = 42, kFbkScale = 47, kInputFilter = 48,
    kAllpassOn = 53, kAllpassTune, kAllpassFine, kAllpassFbk, kCombOn, kCombTune, kCombFine, kCombFbk, kCombDamp,
    kDelayTune, kDelayFine, kShapeType, kShapeAmt, kSymmetry, kHardness, kClip, kOutputFilter = 69,
    kParamCount = 74
  };
  // Offsets inside a filter group: switch, type, cutoff, Q, B.
  enum : int32_t { kFilterSwitch, kFilterType, kFilterCutoff, kFilterQ, kFilterB };
  static constexpr TCardIdentity kIdentity{
      .Unit = "InstrBasicTube1", .ClassName = "InstrBasicTube1.TSynthCardInstrument", .Kind = TCardKind::Instrument,
      .DisplayName = "Tube",
      .Description = "Physical model of a tube using delay lines , filters and a parabolic saturator .",
      .HelpContext = 1271, .UniqueId = "TuBe", .ParamCount = kParamCount};

  TInstrBasicTube1();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  // The editor: the parameters on switched pages.
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
  void NoteOn(const TSynthCardEventData& event) override;
  void NoteOff(const TSynthCardEventData& event) override;
  void KillAllVoices() override;
  bool MaySleep() const override;
  void ProcessAudio() override;

  int32_t FirstHeldVoice() const;
  void UpdateVoicePitch(TTubeVoice& v);

  bool ShapePending = false;
  double LfoPitchAmount = 0, LfoNoiseAmount = 0, CombFeedback = 0.5, FeedbackAdjust = 0.85, FeedbackOffset = 0.25;
  bool OutputFilterOn = false, AllpassOn = false, CombOn = false, TubeFilterOn = false, FeedbackFilterOn = true,
       InputFilterOn = false;
  double CombDamping = 0.04, CombKeep = 0.96;
  TTubeVoice* LastStarted = nullptr;
  int32_t NoiseRange = 12000;
  uint8_t InputSelect = 0;
  int32_t TubeLength = 4096;
  double OutputGain = 0.36, OscStartPhase = 0.12, AllpassFeedback = 0.5, FeedbackScale = 0.99;
  std::array<TTubeVoice, kTubeVoices> TubeVoices;
  double NoisePresence = 0.58, LfoDepth = 0, LfoStep = 0;
  double CombTune = 0, AllpassTune = 0, DelayTune = 0;
  int32_t TubeVoicesInUse = 5;
  int16_t OldestVoice = 0;  // the oldest voice the last render saw

 private:
  void RenderVoice(TTubeVoice& v, double* out, int32_t frames);
  // The feedback filter and the loss set for the loop's frequency hz.
  void TrackTube(TTubeVoice& v, double hz);
  // The phase lag (radians) of the comb and allpass stages that are on, at w.
  double StageLag(const TTubeVoice& v, double w) const;
  TDSPMultiFilter& GroupFilter(TTubeVoice& v, int32_t group);
  fx::TEffectRandom Random;
  monocard::TRackSeed NoiseSeed;  // the generators' seed follows the card's place in the rack
};

}  // namespace InstrBasicTube1
