#pragma once
// The universal card's editor pages as ids: one enum for the card-wide pages
// and one for the pages every oscillator has. Parameter placement stores
// these ids in the descriptors' page field; the editor's page tree is built
// from the same ids, so a placed control always names a page that exists.
//
// Threads: constants; any thread.

#include <cstdint>

namespace uv {

constexpr int32_t kOscCount = 8;

// Card-wide pages (ids 0..kCardPageCount-1).
enum TCardPage : int32_t {
  kPageMain = 0,
  kPageOscMix,
  kPageGlobalLfo,
  kPageImages,
  kPageImage1, kPageImage2, kPageImage3, kPageImage4, kPageImage5, kPageImage6,
  kPageVoiceFilters,  // holds "Flt Left" and "Flt Right"
  kPageFltLeft, kPageFlt3L, kPageFlt4L,
  kPageFltRight, kPageFlt3R, kPageFlt4R,
  kPageVoicePitchShift,  // holds "PitchShift Left" and "PitchShift Right"
  kPagePitchShiftLeft, kPagePitchShiftRight,
  kPageVoiceFft,  // holds "FFT Left" and "FFT Right"
  kPageFftLeft, kPageFftRight,
  kPageVoiceDistortion,
  kPageMiscGlobal, kPageTracking, kPageMidi,
  kPageXSyn, kPageFM, kPageRM, kPageSynch,
  kCardPageCount
};

// Pages of one oscillator.
enum TOscPage : int32_t {
  kOscRoot = 0,
  kOscMisc, kOscPMod, kOscAMod, kOscPitchAttack, kOscPitchRelease,
  kOscWave, kOscPAM, kOscHarmLevels, kOscHarmSettings, kOscHarmModulators, kOscImageZiv,
  kOscSamplerSource, kOscVariableWavetable, kOscShapeEnvelope, kOscDynamicZiv, kOscAudioIn,
  kOscFormant, kOscFormantSettings, kOscFormantBaseEnv, kOscFormant1Env, kOscFormant2Env,
  kOscFormantWave1, kOscFormantWave2,
  kOscEnv, kOscEnvAmp, kOscEnvPitch, kOscEnvPan, kOscEnvModIn, kOscEnvPam, kOscEnvFxSend, kOscEnvDrySend,
  kOscFilters, kOscFilterRow, kOscFlt1, kOscFlt2, kOscFlt3, kOscFlt4, kOscFftFilter,
  kOscSourceFilterRow, kOscSourceFilter,
  kOscEnvFlt1, kOscEnvFlt2, kOscEnvFlt3, kOscEnvFlt4, kOscEnvFftFilter, kOscEnvSourceFilter,
  kOscDistortionRoot, kOscDistortion, kOscEnvDistGain,
  kOscPitchShift,
  kOscRmAm, kOscVocode, kOscConvolve,
  kOscPipeRoot, kOscPipe, kOscPipeFlt1, kOscPipeFlt2, kOscPipeInFlt, kOscPipeTrackX, kOscEnvPipeIn,
  kOscStringRoot, kOscString, kOscStringFlt1, kOscStringFlt2, kOscEnvStringIn, kOscEnvPluck,
  // envelope pages of the envelope controls without a drawn-envelope page of their own
  kOscEnvFormantFreq, kOscEnvFxSend2,
  kOscPageCount
};

constexpr int32_t kOscPageBase = 100;
constexpr int32_t kOscPageStride = 100;
static_assert(kCardPageCount <= kOscPageBase && kOscPageCount <= kOscPageStride);

// The page id of page p of oscillator n (1..8).
constexpr int32_t OscPage(int32_t n, TOscPage p) { return kOscPageBase + (n - 1) * kOscPageStride + p; }
// True for every id of either enum.
constexpr bool IsPageId(int32_t id) {
  if (id >= 0 && id < kCardPageCount) return true;
  if (id < kOscPageBase) return false;
  const int32_t n = (id - kOscPageBase) / kOscPageStride, p = (id - kOscPageBase) % kOscPageStride;
  return n < kOscCount && p < kOscPageCount;
}

}  // namespace uv
