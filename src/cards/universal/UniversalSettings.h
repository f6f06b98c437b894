#pragma once
// The universal card's working values: what its parameter handlers make of
// the stored parameters and the render path reads. The oscillators' own
// settings are TPAMOscSettings (one per oscillator); these records hold the
// rest: the values the voice control update reads per oscillator, the
// envelope-slot tables, the voice-effect settings and the card-wide ones.
//
// Threads: written by the handlers on the thread that changes a parameter
// (GUI, or the audio thread for mapped controllers and program changes);
// read on the audio thread. Plain values only: no allocation either side.

#include <array>
#include <cstdint>

#include "cards/universal/UniversalOscBlock.h"
#include "dsp/QARNFFT.h"
#include "dsp/envelopes/MPEnvelope.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace universal {

constexpr int32_t kEnvSlots = 23;
constexpr int32_t kOrderSlots = 12;

// A tracking pair: source (0 none) and depth.
struct TTrack {
  int16_t Src = 0;
  double Amt = 0.0;
};

// Per oscillator: the image source's settings the oscillator does not keep.
struct TOscImage {
  int16_t Mode = 0, Func = 0;
  int32_t SpeedCoarse = 0, ReadSpeedCoarse = 0;
  double SpeedFine = 0.0, ReadSpeedFine = 0.0;
  double Red = 0.0, Green = 0.0, Blue = 0.0;
  TTrack SpeedTrack{}, ReadTrack{};
};

// Per oscillator: the common settings the voice control update reads.
struct TOscControl {
  double Volume = 0.0;  // gain
  double Pan = 0.0;     // value / 127
  int32_t Tune = 0;     // semitones
  double Fine = 0.0;    // semitones
  bool Diatonic = false;
  std::array<double, 3> PitchLfo{}, AmpLfo{};
  double PitchEnv1 = 0.0, PitchEnv2 = 0.0;  // semitones of envelope depth
  double PattStart = 0.0, PattEnd = 0.0, PattSamples = 0.0, PattRecip = 0.0;
  double PrelEnd = 0.0, PrelSamples = 0.0, PrelRecip = 0.0;
  double ScaleTune = 1.0, RootKey = 60.0;
  int32_t StartDelay = 0;  // samples
  std::array<TTrack, 2> AmpTrack{}, PanTrack{}, PitchTrack{};
  double ESpeed = 1.0;
  int16_t ESpeedMode = 0;
  double FxLevel = 0.0, DryLevel = 0.0;  // the send levels
  double Out = 1.0;                      // gain
  double GlideFactor = 1.0, GlideTime = 0.0, GlideStep = 0.0;
  float VModX = 0.0f;
  int16_t RMConvMode = 0;
  // "Formant1 Wave", "Formant2 Wave": 0 the drawn wave, else a basic wave.
  int16_t FormantWave[2] = {1, 1};
  TOscImage Image{};
  double DetuneTotal[2] = {0.0, 0.0};
  bool DetuneOn[2] = {false, false};
};

// Per oscillator and envelope slot (0..2 the oscillator envelopes, 3..18
// the modulation envelopes, 19..22 the drawn waves without parameters).
struct TOscEnvSlot {
  uint8_t Power = 0;
  uint8_t ResetMode2 = 0;
  float LevelScale = 0.0f;
  TTrack Speed{}, Amp{};
  // Attached to the slot's envelope; speed, attack, decay, release and the
  // LFO adjustments as time and LFO scales, sustain as the level scale.
  TMPEnvSettings Settings{};
};

// One side of a voice filter pair.
struct TFilterSide {
  uint8_t On = 0;
  int32_t Type = 0;
  double Cutoff = 0.0, Q = 0.0, B = 0.0;
  TTrack Track{};
};

// "Flt3" or "Flt4": channel mode 0 left and right each their own, 1 left for both.
struct TFilterPair {
  int16_t ChannelMode = 0;
  TFilterSide Left{}, Right{};
  // The type the right filter carries: its own in mode 0, the left's in mode 1.
  int32_t RightType() const { return ChannelMode == 1 ? Left.Type : Right.Type; }
};

// The five voice effects: distortion, FFT filter, Flt3, Flt4, pitch shifter.
enum TVoiceFxStage : int32_t { kFxDist = 0, kFxFFT, kFxFlt3, kFxFlt4, kFxPitchShift, kFxStages };

struct TVoiceFx {
  std::array<TFilterPair, 2> Filters{};  // Flt3, Flt4
  // FFT filter: 0 left and right settings, 1 the left for both blocks.
  int32_t FFTChannels = 0;
  std::array<TFFTFilterSettings, 2> FFT{};
  std::array<double, 2> FFTBandwidthFine{};
  std::array<TTrack, 2> FFTCutoffTrack{}, FFTBandwidthTrack{};
  // Pitch shifter.
  int16_t PitchShiftChnMode = 0, PitchShiftMode = 0, PitchShiftModeR = 0;
  double CoarseScale = 1.0;  // 12 for modes 2 and above
  std::array<double, 2> PitchShiftCoarse{}, PitchShiftFine{}, PitchShiftFrq{};
  // Distortion.
  uint8_t DistMode = 0;
  int16_t DistType = 0, DistClipMode = 0;
  double DistGain = 0.0, DistGainFine = 0.0, DistInpVol = 0.0, DistDryWet = 0.0;
  TPAMClipRecord DistClip{};
  TTrack DistTrack{};
  // The chain position of each stage (a permutation of 0..4).
  std::array<int32_t, kFxStages> Order{0, 1, 2, 3, 4};
};

struct TCardControl {
  uint8_t SendMixOn = 0;
  TTrack AmpTrack{}, PanTrack{}, PitchTrack{};
  double GlobalSpeed = 1.0;
  int16_t GlobalSpeedMode = 0;
  TTrack GlobalSpeedTrack{};
  double GlidePitchAmt = 1.0, PitchBend2Pitch = 0.0;
  uint8_t FMEnabled = 0, RMEnabled = 0, SynchEnabled = 0;
  // Some oscillator plays the audio input (source 10).
  bool Source10 = false;
  // Set with the rate: 6.28319 / rate and rate x 0.125 (the vocoder bands'
  // frequency-to-phase factor and frequency limit).
  double AngularStep = 6.28319 / 44100, EighthRate = 44100 * 0.125;
};

}  // namespace universal
