#pragma once
// The values the universal card's play path reads: per oscillator (beside the
// record every voice's oscillator reads), per envelope slot, card-wide, and
// the voice-effect chain's settings. The parameter handlers cook them; the
// control update and the render read them on the audio thread without a lock.

#include <array>
#include <cstdint>

#include "cards/universal/UniversalOscBlock.h"
#include "dsp/OverlapFft.h"
#include "synthesis/DSPMultiSynthOsc.h"

namespace universal {

constexpr int32_t kOscillators = 8;
// A voice's mix level falls to this at full velocity, and less the softer the
// note (the power of its velocity): one voice's sine stood near -10 dBFS, so
// four notes at full velocity went past full scale, while the softest notes
// were just above -60 dBFS.
constexpr double kFullVelocityTrim = 0.36;
constexpr int32_t kEnvelopeSlots = 23;
constexpr int32_t kOscMaps = 4;

// Tracking pairs of an oscillator, in parameter order.
enum TOscTrack : int32_t { kTrackAmp1, kTrackAmp2, kTrackPan1, kTrackPan2, kTrackPitch1, kTrackPitch2 };

struct TOscPlay {
  double Volume = 1.0, Pan = 0.5, Out = 1.0;
  std::array<double, 3> PitchLfo{}, AmpLfo{};
  std::array<double, 2> PitchEnv{};
  double AttackStart = 0, AttackEnd = 0, AttackSamples = 0, AttackStep = 0;
  double ReleaseEnd = 0, ReleaseSamples = 0, ReleaseStep = 0;
  double ScaleTune = 1.0, RootKey = 60.0;
  int32_t StartDelay = 0;
  std::array<int16_t, 6> TrackSrc{};
  std::array<double, 6> TrackAmt{};
  double ESpeed = 1.0;
  int16_t ESpeedMode = 0;
  double FxLevel = 0, DryLevel = 0;
  double GlideTime = 0, GlideStep = 0;
  double VModX = 1.0;
};

struct TSlotPlay {
  uint8_t Power = 0;
  float LevelScale = 1.0f;
  int16_t SpeedSrc = 0, AmpSrc = 0;
  double SpeedAmt = 0, AmpAmt = 0;
};

// Card tracking pairs: amplitude, pan, pitch.
enum TCardTrack : int32_t { kCardTrackAmp, kCardTrackPan, kCardTrackPitch };

struct TCardPlay {
  bool SendMode = false;
  std::array<int16_t, 3> TrackSrc{};
  std::array<double, 3> TrackAmt{};
  double GlobalSpeed = 1.0;
  int16_t GlobalSpeedMode = 0, GlobalSpeedSrc = 0;
  double GlobalSpeedAmt = 0;
  double GlidePitchAmt = 1.0;
  double PitchBend2Pitch = 0;
  bool FMEnabled = false, RMEnabled = false, SynchEnabled = false;
};

struct TFilterPairFx {
  uint8_t On = 0, ROn = 0;
  int16_t ChannelMode = 0;
  int32_t Type = 0, RType = 0;
  double C = 0, Q = 0, B = 0, RC = 0, RQ = 0, RB = 0;
  int16_t TrackSrc = 0, RTrackSrc = 0;
  double TrackAmt = 0, RTrackAmt = 0;
};

// The five voice effects by place: distortion, FFT filter, Flt3, Flt4, pitch shifter.
enum TVoiceEffect : int32_t { kFxDist, kFxFFT, kFxFlt3, kFxFlt4, kFxShift, kVoiceEffects };

struct TVoiceEffects {
  TVoiceEffects() {
    for (auto& f : FFT) InitFFTSettings(f);
  }
  TFilterPairFx Flt3, Flt4;
  std::array<uint8_t, 2> FFTOn{};
  int16_t FFTChannels = 0;
  std::array<TFFTFilterSettings, 2> FFT;
  std::array<int16_t, 2> FFTCutSrc{}, FFTBwSrc{};
  std::array<double, 2> FFTCutAmt{}, FFTBwAmt{};
  int16_t ShiftChnMode = 0, ShiftMode = 0, ShiftModeR = 0;
  double CoarseScale = 1.0;
  std::array<double, 2> ShiftCoarse{}, ShiftFine{}, ShiftFrq{};
  uint8_t DistOn = 0;
  int16_t DistType = 0, DistClipMode = 0;
  double DistGain = 0, DistGainFine = 0, DistInpVol = 0, DistDryWet = 0, DistTrackAmt = 0;
  int16_t DistTrackSrc = 0;
  TPAMClipRecord DistClip;
  std::array<int32_t, kVoiceEffects> Order{0, 1, 2, 3, 4};
};

// The distortion of the voice-effect chain on one sample: type 0..4, gain G,
// dry/wet W (0..1) and input factor F.
double DistortSample(int32_t type, double x, double g, double w, double f);

}  // namespace universal
