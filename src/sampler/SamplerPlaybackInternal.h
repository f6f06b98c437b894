#pragma once
// Helpers the sampler playback files share: the card's filter type, the
// frames a sample reader may use, and the places of the zone envelope's stages.

#include <algorithm>
#include <cstdint>

#include "sampler/SamplerPlayback.h"

// The card's filter type: 1..51 picks filter type value - 1; anything else none (0).
inline int FilterTypeOverride(const TVoiceParams& a) {
  return a.FilterType >= 1 && a.FilterType < 52 ? a.FilterType : 0;
}

// Frames a reader may use: the stored length, but never past the data there is.
inline int32_t ReadableFrames(const TSBSample& s, int32_t channels) {
  const int64_t stored = s.Header.Length / static_cast<uint32_t>(channels);
  const int64_t held = static_cast<int64_t>(s.Data.size()) / channels - kReaderGuardFrames;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min(stored, held), 0, INT32_MAX));
}

inline int32_t SampleChannels(const TSBSample& s) { return std::clamp(s.Channels(), 1, 2); }

inline constexpr int kEnvStageCount = 11;
inline constexpr int kEnvReleaseStage = 9;
inline constexpr int kEnvSustainStage = 8;
