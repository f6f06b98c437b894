#pragma once
// "MonoSynth": a one-voice subtractive synthesizer. One oscillator of five
// waveforms with a shaper ("Distortion"), a two-pole resonant low-pass whose
// cutoff follows the amplitude envelope and a slow sine modulator, an ADSR
// amplitude envelope (linear or decibel curve), glide, tuning and bend. The
// card renders everything itself from its one pool voice; pitch, glide,
// cutoff and filter coefficients are recomputed once per millisecond of audio.
//
// Threads: render, notes and controllers on the audio thread under the audio
// lock, allocating nothing; the pool is built on the GUI thread (Create).

#include <cstdint>
#include <memory>
#include <string>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoUnitCard.h"
#include "plugin/CardEditorPages.h"

namespace MonoSynth1Osc {

class TMonoSynth1Osc : public TIdentifiedCard<TMonoSynth1Osc, monocard::TMonoUnitCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kGlide, kBendRange, kAttack, kDecay, kSustain, kRelease, kWave, kCutoff, kQ,
    kEnvAmt, kDistortion, kModAmt, kModSpd, kModRst, kEnv1DB, kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "MonoSynth1Osc", .ClassName = "MonoSynth1Osc.TMonoSynth1", .Kind = TCardKind::Instrument,
      .DisplayName = "MonoSynth", .Description = "Monophonic synthesizer", .HelpContext = 1211,
      .UniqueId = "mNoS", .ParamCount = kParamCount};
  // The envelope and glide times are whole milliseconds here.
  static constexpr monocard::TUnitParams kUnitParams{
      .Gain = kGain, .Tune = kTune, .Fine = kFine, .Glide = kGlide, .BendRange = kBendRange, .Attack = kAttack,
      .Decay = kDecay, .Sustain = kSustain, .Release = kRelease, .Cutoff = kCutoff, .Q = kQ, .EnvAmt = kEnvAmt,
      .Distortion = kDistortion, .ModAmt = kModAmt, .ModSpd = kModSpd, .ModRst = kModRst, .GainFromValue = true};
  // Made, initialised at the rack's rate and its voice built.
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMonoSynth1Osc();

  void DeclareParams() override;
  // The editor: the parameters as knobs on three pages.
  static std::vector<TParamPage> EditorPages();
  TEffectEditorLayout BuildEditorLayout() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  bool GetParamDisplay(int32_t type, int32_t number, double value, std::string& text) const override;

  double VoiceGain = 0, LfoValue = 0, PhaseIncrement = 0;
  double NoiseValue = 0;
  uint8_t NoiseHalf = 1;
  monocard::TPitchIncrementCache Increment;
  int8_t Waveform = 0;
  // The block's output ceiling, and whether a run wrote a sample beyond it.
  double PeakLimit = 0.0;
  bool OverLimit = false;
  // The block's table of the envelope curve (null for none).
  const double* CurveTable = nullptr;
  // The note's velocity (the envelope's gate level) and its inverse: the
  // curve reads the contour, the velocity scales after it (1 at full velocity).
  double EnvGate = 1.0, EnvGateInv = 1.0;

  // The shaped oscillator value at phase p (cycles); the noise wave draws.
  double WaveValue(double p);

 protected:
  double TimeMs(int32_t index) override { return GetParamInt(index); }

 private:
  void ControlUpdate(TDSPEnvVoice& v) override;
  template <int8_t W>
  double Shaped(double p);
  template <int8_t W>
  double RenderRun(double phase, double* out, const double* env, int32_t count);
  // The same run built for processors with SSE4.1 (whose floor is one
  // instruction): the same numbers. Run picks the one the processor has.
  template <int8_t W>
  double RenderRunSse41(double phase, double* out, const double* env, int32_t count);
  template <int8_t W>
  double RenderRunBody(double phase, double* out, const double* env, int32_t count);
  template <int8_t W>
  double Run(double phase, double* out, const double* env, int32_t count);
};

// "Saw", "Sine", "Square", "Triangle", and "Noise" for any other wave.
const char* WaveName(int32_t wave);

}  // namespace MonoSynth1Osc
