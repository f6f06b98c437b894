#pragma once
// The universal card's editor pages as ids: the card-wide pages below and,
// per oscillator, the oscillator pages of the block table (TOscPage).
// Parameter placement stores these ids in the descriptors' page field; the editor's page tree is built
// from the same ids, so a placed control always names a page that exists.
//
// Threads: constants; any thread.

#include <cstdint>

#include "cards/universal/UniversalOscBlock.h"

namespace universal {

// Ids below kCardPageFirst are the pages the layers below number themselves
// (the effect chain's pages from its page base, the step sequencers').
constexpr int32_t kCardPageFirst = 40;

// Card-wide pages (ids kCardPageFirst..kCardPageCount-1).
enum TCardPage : int32_t {
  kPageMain = kCardPageFirst,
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

constexpr int32_t kOscPageBase = 100;
constexpr int32_t kOscPageStride = 100;
static_assert(kCardPageCount <= kOscPageBase && kOscPageCount <= kOscPageStride);

// The page id of page p of oscillator n (1..8); the oscillator-mix page is
// card-wide; -1 for an unplaced parameter.
constexpr int32_t OscPage(int32_t n, TOscPage p) {
  if (p == TOscPage::None) return -1;
  if (p == TOscPage::OscMix) return kPageOscMix;
  return kOscPageBase + (n - 1) * kOscPageStride + static_cast<int32_t>(p);
}
// True for every id of the card's pages and the oscillators' pages.
constexpr bool IsPageId(int32_t id) {
  if (id >= kCardPageFirst && id < kCardPageCount) return true;
  if (id < kOscPageBase) return false;
  const int32_t n = (id - kOscPageBase) / kOscPageStride, p = (id - kOscPageBase) % kOscPageStride;
  return n < kOscCount && p > static_cast<int32_t>(TOscPage::OscMix) && p < kOscPageCount;
}

}  // namespace universal
