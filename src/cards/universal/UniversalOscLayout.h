#pragma once
// The layout of an oscillator block: each parameter's offset from the
// block's first index. Oscillator n's parameter is its block base
// (OscBlockBase) plus the offset; a run of like parameters is named by its
// first entry and its stride.

#include <cstdint>

namespace universal::osc {

enum TField : int32_t {
  // Level, tuning and modulation.
  kVolume = 0,
  kPan,
  kEnabled,
  kTune,
  kFinetune,
  kTuneDiatonic,
  kPitchLfo1,              // three, one per LFO
  kPitchEnv1 = kPitchLfo1 + 3,
  kPitchEnv2,
  kPitchAttackStart = kPitchEnv1 + 2,
  kPitchAttackEnd,
  kPitchAttackTime,
  kPitchReleaseEnd,
  kPitchReleaseTime,
  kAmpLfo1,                // three
  kScaleTune = kAmpLfo1 + 3,
  kRootKey,
  kPhase,
  kStartDelay,
  kDetune1Fine,
  kDetune1Coarse,
  kDetune2Fine,
  kDetune2Coarse,
  kTrack1Src,              // Amp, Pan, Pitch, each two (source, amount) pairs
  kEnvelopeSpeed = kTrack1Src + 12,
  kEnvelopeSpeedMode,
  // Pitch shifter and audio input.
  kPitchShiftMode,
  kPitchShiftCoarse,
  kPitchShiftFine,
  kPitchShiftFreq,
  kAudioInIndex,
  kAudioInMode,
  kAudioInChannel,
  kAudioInCoarse,
  kAudioInFine,
  kAudioInFrqTrack,
  kAudioInShiftFrq,
  // Ring modulation, convolution and vocoder.
  kRmMode,
  kRmFunc,
  kRmConvMode,
  kConvInLen,
  kConvIRLen,
  kVocodeMode,
  kVocodeModSmooth,
  kVocodeModBoost,
  kVocodeCarrBoost,
  kVocodeAmp,
  kVocodeBands,
  kVocodeBand1,            // twelve (amp, frequency) pairs
  kFunc1 = kVocodeBand1 + 24,
  kFunc2,
  kFilter1,                // four filter groups of kFilterFields
  // FFT filter.
  kFftEnabled = kFilter1 + 36,
  kFftMode,
  kFftFrameSize,
  kFftOverlap,
  kFftPosition,
  kFftPositionOffset,
  kFftWidth,
  kFftWidthFine,
  kFftLowEdge,
  kFftHighEdge,
  kFftBand1,               // five
  kFftCutoffSrc = kFftBand1 + 5,
  kFftCutoffAmt,
  kFftBandwidthSrc,
  kFftBandwidthAmt,
  kFftDepth,
  // Distortion.
  kDistMode,
  kDistType,
  kDistGain,
  kDistGainFine,
  kDistInpVol,
  kDistClip,
  kDistClipCenter,
  kDistClipSmooth,
  kDistClipMode,
  kDistDryWet,
  kDistTrack1Src,          // three (source, amount) pairs
  // Dynamic wave generator.
  kDynPW = kDistTrack1Src + 6,
  kDynCurve,
  kDynSkew,
  kDynPhase,
  kDynSpeed,
  kDynFine,
  kDynLen,
  kDynPWSrc,
  kDynPWAmt,
  kDynCurveSrc,
  kDynCurveAmt,
  kDynSkewSrc,
  kDynSkewAmt,
  kDynSpeedSrc,
  kDynSpeedAmt,
  kDynLenSrc,
  kDynLenAmt,
  kDynPhaseSrc,
  kDynPhaseAmt,
  // Sends and output.
  kFxSend,
  kDrySend,
  kFxDryMix,
  kOut,
  // Wave source.
  kSource,
  kXWave,
  kMirror,
  kResetNewNote,
  kSmoothFactor,
  kUseShape,
  kNormalize,
  kBank,
  kPatch,
  kUsePatchEnv,
  kQuality,
  kSamplerChannel,
  // Variable wavetable.
  kZivSpeed,
  kZivSpeedFine,
  kZivReadSpeed,
  kZivReadSpeedFine,
  kZivWaveLen,
  kZivPitch,
  kZivPitchFine,
  kZivInterp,
  kZivSpeedSrc,
  kZivSpeedAmt,
  kZivReadSrc,
  kZivReadAmt,
  kZivLenSrc,
  kZivLenAmt,
  kZivPitchSrc,
  kZivPitchAmt,
  // Key and velocity range, effect order, source filter.
  kKeyMin,
  kKeyMax,
  kVelMin,
  kVelMax,
  kOrder1,                 // kOrderSlots
  kSourceFilter = kOrder1 + 12,  // one filter group
  // Harmonics.
  kHarmonicsMode = kSourceFilter + 9,
  kHarmonicsUseLen,
  kHarmonicsWaveLen,
  kHarmonicsAmpLog,
  kHarmonicsTrackMode,
  kHarmonicsNormalize,
  kHarmonicMod1,           // sixteen modulators of kHarmonicModFields
  kGlideAmount = kHarmonicMod1 + 80,
  kNewNoteMode,
  kVModX,
  kReserved4,              // seven reserved, up to the string
  // String waveguide.
  kWgEnabled = kReserved4 + 7,
  kStringLength,
  kDamp,
  kWgSpeedCrs,
  kWgSpeedFine,
  kWgFrq,
  kWgPhase,
  kWgPosition,
  kPreAmp,
  kUsePos,
  kFeedback,
  kWgFbkType,
  kWgSustain,
  kWgClipMode,
  kWgClip,
  kWgClipCenter,
  kWgClipSmooth,
  kStringDampSrc,
  kStringDampAmt,
  kStringLenSrc,
  kStringLenAmt,
  kWgFilter1,              // two filter groups
  // Pipe model.
  kPipeEnabled = kWgFilter1 + 18,
  kPipeInputMode,
  kPipeInputAmt,
  kPipeACoarse,
  kPipeAFine,
  kPipeAFrqAdjust,
  kPipeBMode,
  kPipeBCoarse,
  kPipeBFine,
  kPipeBFrqAdjust,
  kPipeBFbk,
  kPipeF1,
  kPipeF2,
  kPipeFbkDcy,
  kPipeFbkDamp,
  kPipeFbkVol,
  kPipeFbkSrc,
  kPipeFbkAmt,
  kPipeClip,
  kPipeClipSmooth,
  kPipeClipCenter,
  kPipeFilter1,            // three filter groups: two pipe filters, the input filter
  kPipeASrc = kPipeFilter1 + 27,
  kPipeAAmt,
  kPipeBSrc,
  kPipeBAmt,
  kPipeF2Src,
  kPipeF2Amt,
  // Image source.
  kImgMode,
  kImgIndex,
  kImgWaveLen,
  kImgSpeedCoarse,
  kImgSpeedFine,
  kImgReadSpeedCoarse,
  kImgReadSpeedFine,
  kImgPos,
  kImgRed,
  kImgGreen,
  kImgBlue,
  kImgFunc,
  kImgSpeedSrc,
  kImgSpeedAmt,
  kImgReadSrc,
  kImgReadAmt,
  kImgLenSrc,
  kImgLenAmt,
  // PAM.
  kPamPeakCount,
  kPamUpdMode,
  kPamUpdateFreq,
  kPamFunc,
  kPamEnvFunc,
  kPamMod1,                // three modulators of kPamModFields
  kPamDcAdjust = kPamMod1 + 15,
  kPamForceLen256,
  kPamFrqCoarse,
  kPamFrqFine,
  kPamReserved3,
  kPamPeakWave1,           // eight, then each peak setting as a run of eight
  kPamPeakFrq1 = kPamPeakWave1 + 8,
  kPamPeakAmp1 = kPamPeakFrq1 + 8,
  kPamPeakPhase1 = kPamPeakAmp1 + 8,
  kPamPeakDc1 = kPamPeakPhase1 + 8,
  kPamPeakMod1 = kPamPeakDc1 + 8,  // three runs
  kPamPeakLen1 = kPamPeakMod1 + 24,
  // Formants.
  kFormantsOn = kPamPeakLen1 + 8,
  kFormantCombine,
  kFormantPitchOption,
  kFormantBase,
  kFormantRange,
  kFormantPitch,
  kFormantFunc,
  kFormant1Tune,           // two formants of kFormantFields
  kFormant1Fine,
  kFormant1Phase,
  kFormant1Wave,
  kFormant2Tune,
  kFormant2Fine,
  kFormant2Phase,
  kFormant2Wave,
  kFormantTrack1,          // formant 1's two (source, amount) pairs, then formant 2's
  // Envelopes: three of kEnvFields, then sixteen of kModEnvFields.
  kEnv1 = kFormantTrack1 + 8,
  kModEnv1 = kEnv1 + 3 * 17,
  kFieldCount = kModEnv1 + 16 * 9,
};

constexpr int32_t kTrackPairs = 2;  // source, amount
constexpr int32_t kOrderSlots = 12;
constexpr int32_t kVocodeBandCount = 12;
constexpr int32_t kHarmonicModCount = 16;
constexpr int32_t kPamModCount = 3;
constexpr int32_t kPamPeaks = 8;
constexpr int32_t kEnvCount = 3, kModEnvCount = 16;

// A filter group's fields.
enum TFilterField : int32_t {
  kFilterOn,
  kFilterType,
  kFilterCutoff,
  kFilterQ,
  kFilterBandwidth,
  kFilterTrack1Src,
  kFilterTrack1Amt,
  kFilterTrack2Src,
  kFilterTrack2Amt,
  kFilterFields
};

// A harmonics modulator's fields.
enum THarmonicModField : int32_t { kHarmonicBase, kHarmonicRange, kHarmonicAmp, kHarmonicSrc, kHarmonicAmt,
                                   kHarmonicModFields };

// A PAM modulator's fields.
enum TPamModField : int32_t { kPamModMode, kPamModFrq, kPamModAmp, kPamModPhase, kPamModWave, kPamModFields };

// A formant's fields.
enum TFormantField : int32_t { kFormantTune, kFormantFine, kFormantPhase, kFormantWave, kFormantFields };

// An envelope's fields; a modulation envelope keeps nine of them (kModEnvField).
enum TEnvField : int32_t {
  kEnvPower,
  kEnvAmp,
  kEnvSpeed,
  kEnvAttack,
  kEnvDecay,
  kEnvSustain,
  kEnvRelease,
  kEnvNewNoteReset,
  kEnvLfoFrq,
  kEnvLfoPhase,
  kEnvLfoPw,
  kEnvLfoCurve,
  kEnvLfoSkew,
  kEnvTrackSpeedSrc,
  kEnvTrackSpeedAmt,
  kEnvTrackAmpSrc,
  kEnvTrackAmpAmt,
  kEnvFields
};
constexpr int32_t kModEnvFields = 9;
constexpr int32_t kModEnvField[kModEnvFields] = {kEnvPower,         kEnvAmp,           kEnvSpeed,
                                                 kEnvNewNoteReset,  kEnvLfoFrq,        kEnvTrackSpeedSrc,
                                                 kEnvTrackSpeedAmt, kEnvTrackAmpSrc,   kEnvTrackAmpAmt};

static_assert(kFilter1 == 89 && kFftEnabled == 125 && kOut == 183 && kSourceFilter == 228);
static_assert(kHarmonicMod1 == 243 && kGlideAmount == 323 && kWgEnabled == 333 && kPipeEnabled == 372);
static_assert(kImgMode == 426 && kPamPeakCount == 444 && kPamPeakWave1 == 469 && kFormantsOn == 541);
static_assert(kEnv1 == 564 && kEnv1 + kEnvCount * kEnvFields == kModEnv1 && kFieldCount == 759);

}  // namespace universal::osc
