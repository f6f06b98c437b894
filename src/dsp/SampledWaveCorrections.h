// Fixed per-sample corrections of the sampled waves (wave sets 1..4): pitch
// correction, loop permission and class value.
#pragma once

#include <cstdint>

struct TSampledWaveTune {
  float Tune;        // semitones
  uint8_t LoopOk;    // 1: the sample's own loop may be used
};

// Sets tune 0 and permission 1, then applies the table of the set (a set outside
// 1..4 keeps the defaults).
void SampledWaveTuning(int32_t set, int32_t index, TSampledWaveTune& result);
// 0, 1 or 2; 0 for a set outside 1..4 and for an index outside the set.
int32_t SampledWaveClass(int32_t set, int32_t index);
