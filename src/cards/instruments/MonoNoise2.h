#pragma once
// "MonoNoise2": a one-voice noise card with white noise or four pitched
// sample-and-hold generators (the first at the key, three at set intervals
// above it), a hard distortion step, a two-pole low- or high-pass that the
// envelope and a slow sine move, the amplitude envelope, and a feedback delay
// line that the note feeds during a short window after its start.
//
// The delay line is sized for its longest length (250 ms) whenever the rate
// changes, on the thread that sets the rate; a change of Delay only sets the
// length, and the line is emptied at the start of the next block.
//
// Threads: render, notes and controllers on the audio thread under the audio
// lock, allocating nothing; the pool and the line are built on the GUI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cards/base/CardIdentity.h"
#include "cards/instruments/MonoUnitCard.h"

namespace MonoNoise2 {

class TMonoNoise2 : public TIdentifiedCard<TMonoNoise2, monocard::TMonoUnitCard> {
 public:
  enum : int32_t {
    kGain = 10, kTune, kFine, kGlide, kBendRange, kAttack, kDecay, kSustain, kRelease, kFlt, kCutoff, kQ, kEnvAmt,
    kDistortion, kModAmt, kModSpd, kModRst, kDeTune2, kDeTune3, kDeTune4, kRefeed, kDelay, kFbk, kNoiseOut, kWhite,
    kParamCount
  };
  static constexpr TCardIdentity kIdentity{
      .Unit = "MonoNoise2", .ClassName = "MonoNoise2.TMonoSynth1", .Kind = TCardKind::Instrument,
      .DisplayName = "MonoNoise2", .Description = "Monophonic noise synthesizer using either white or pitched noise . ",
      .HelpContext = 1327, .UniqueId = "mnoN", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 286, .Unpitched = true};
  static constexpr monocard::TUnitParams kUnitParams{
      .Gain = kGain, .Tune = kTune, .Fine = kFine, .Glide = kGlide, .BendRange = kBendRange, .Attack = kAttack,
      .Decay = kDecay, .Sustain = kSustain, .Release = kRelease, .Cutoff = kCutoff, .Q = kQ, .EnvAmt = kEnvAmt,
      .Distortion = kDistortion, .ModAmt = kModAmt, .ModSpd = kModSpd, .ModRst = kModRst};
  static constexpr int32_t kLongestDelayMs = 250;
  static std::unique_ptr<TDSPPLuginX> Create(TDSPRateContext* context);
  TMonoNoise2();

  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  uint8_t FilterMode = 1;
  bool White = false;
  std::array<double, 4> HeldValue{}, ClockIncrement{}, Phase{};
  std::array<uint8_t, 4> HalfMarker{1, 0, 0, 0};
  std::array<double, 3> Detune{12, 19, 24};
  // The line: Line.size() is its capacity; Length samples of it are in use.
  std::vector<double> Line;
  int32_t Length = 1, AskedLength = 1, Position = 0;
  bool LineRebuildPending = true;
  double Feedback = 0, RefeedWindow = 0, DryLevel = 1;

 private:
  void ControlUpdate(TDSPEnvVoice& v) override;
};

}  // namespace MonoNoise2
