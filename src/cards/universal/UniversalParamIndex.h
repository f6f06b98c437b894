#pragma once
// The indices of the universal card's own parameters outside the oscillator
// blocks: the layer's parameters it declares again, the voice effects, mix,
// tracking, pedals, speeds, the FM, RM and Synch settings and matrices, and
// the MPE continuation.

#include <cstdint>

namespace universal::card {

enum TIndex : int32_t {
  // The layer's, under the card's texts.
  kVoices = 14,
  kGlideTime = 15,
  kEnv1Sustain = 19,
  kEnv1ScaleBy = 23,
  // Voice filters 3 and 4: channel mode, then a left and a right set of seven
  // (TFilterPairEntry).
  kFlt3ChannelMode = 54,
  kFlt4ChannelMode = 69,
  // Voice FFT filter: channel mode, then each setting left and right.
  kFftChannels = 84,
  kFftEnabled = 85,
  kFftEnabledR,
  kFftMode,
  kFftModeR,
  kFftSize,
  kFftSizeR,
  kFftWindow,
  kFftWindowR,
  kFftCutoff,
  kFftCutoffR,
  kFftFine,
  kFftFineR,
  kFftBandwidth,
  kFftBandwidthR,
  kFftBandwidthFine,
  kFftBandwidthFineR,
  kFftBase,
  kFftBaseR,
  kFftRange,
  kFftRangeR,
  kFftBand1,                 // five, then the right's five
  kFftBand1R = kFftBand1 + 5,
  kFftCutoffTrackSrc = kFftBand1R + 5,
  kFftCutoffTrackAmt,
  kFftCutoffTrackSrcR,
  kFftCutoffTrackAmtR,
  kFftBandwidthTrackSrc,
  kFftBandwidthTrackAmt,
  kFftBandwidthTrackSrcR,
  kFftBandwidthTrackAmtR,
  kFftSmooth,
  kFftSmoothR,
  // Voice pitch shifter: channel mode, then mode, coarse, fine and shift
  // speed, left and right.
  kPitchShiftChannelMode = 125,
  kPitchShiftMode,
  kPitchShiftCoarse,
  kPitchShiftFine,
  kPitchShiftFreq,
  kPitchShiftModeR,
  kPitchShiftCoarseR,
  kPitchShiftFineR,
  kPitchShiftFreqR,
  // Voice distortion.
  kDistMode = 151,
  kDistType,
  kDistGain,
  kDistGainFine,
  kDistInpVol,
  kDistClip,
  kDistClipCenter,
  kDistClipSmooth,
  kDistClipMode,
  kDistDryWet,
  kDistTrackSrc,
  kDistTrackAmt,
  kOrder1,                   // the five voice-effect places
  kReserved1 = kOrder1 + 5,  // six
  // Mix, tracking, pedals and speeds.
  kSendMixOn = 6246,
  kDetune1Reverse,
  kDetune2Reverse,
  kAmpTrackSrc,
  kAmpTrackAmt,
  kPanTrackSrc,
  kPanTrackAmt,
  kPitchTrackSrc,
  kPitchTrackAmt,
  kSoftPedalVol,
  kHold2PedalAmt,
  kGlobalSpeed,
  kGlobalSpeedMode,
  kGlobalSpeedSrc,
  kGlobalSpeedAmt,
  kPortaKeyAmt,
  kPortaVelAmt,
  kGlidePitchAmt,
  kPitchBend2Pitch,
  // FM, RM and Synch.
  kFmEnabled,
  kFmAmp,
  kFmMixMode,
  kFmMixClipMode,
  kFmMixClip,
  kFmFunction,
  kRmEnabled,
  kRmAmp,
  kRmMode,
  kRmDcOffset,
  kRmMixMode,
  kRmClipMode,
  kRmClip,
  kRmClipTo,
  kSynchEnabled,
  kSynchAmp,
  kSynchFunction,
  kSynchDcThreshold,
  kSynchMixMode,
  // The three 8 x 8 matrices, carrier-major.
  kFmMatrix = 6285,
  kRmMatrix = kFmMatrix + 64,
  kSynchMatrix = kRmMatrix + 64,
  kMatrixEnd = kSynchMatrix + 64,
  // MPE continuation levels.
  kMpeC1 = 8054,
  kMpeC2,
  kMpeVel,
  kMpeKey,
  kMpeModWheel,
};

constexpr int32_t kFilterPairSize = 15;

// An entry of a voice filter pair.
enum TFilterPairEntry : int32_t {
  kPairChannelMode,
  kPairOn,
  kPairType,
  kPairCutoff,
  kPairQ,
  kPairBandwidth,
  kPairTrackSrc,
  kPairTrackAmt,
  kPairOnR,
  kPairTypeR,
  kPairCutoffR,
  kPairQR,
  kPairBandwidthR,
  kPairTrackSrcR,
  kPairTrackAmtR,
};

static_assert(kFftSmoothR == 124 && kPitchShiftFreqR == 133 && kOrder1 == 163 && kReserved1 + 6 == 174);
static_assert(kPitchBend2Pitch == 6264 && kSynchMixMode == 6283 && kMatrixEnd == 6477);
static_assert(kFlt3ChannelMode + kFilterPairSize == kFlt4ChannelMode && kPairTrackAmtR + 1 == kFilterPairSize);

}  // namespace universal::card
