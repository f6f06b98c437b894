#pragma once
// Names of numbered choices shared by the whole system: wave sets, shaping
// curves, distortion and shaper types, reverb modes and a few small sets.
// A number outside its table gives an empty text unless noted. Every table is
// constant: any thread may call these.

#include <string>

#include "dsp/FilterTypeIndex.h"

namespace valuenames {

using ::FilterTypeName;

constexpr int kWaveSetCount = 5;
// Number of waves in wave set 0..4 (0 outside).
int WaveSetSize(int set);

// Wave `index` of wave set `set`: set 0 the computed waves 0..119, sets 1-4
// the names of the sampled waves looked up in the sound banks.
std::string WaveformName(int set, int index);
std::string CurveName(int index);           // shaping curves 0..32
std::string DistortionTypeName(int index);  // 1..15; 0 has no name
std::string ShapeTypeName(int index);       // wave-shaper types 0..34
std::string ReverbModeName(int index);
std::string CurveModeName(int index);
std::string ModTargetName(int index);
// Takes its number as a signed byte, as the stored parameters do.
std::string PitchModeName(int index);
// The 11 step-sequencer directions (not the arpeggiator's pattern names).
std::string ArpDirectionName(int index);
std::string FMAlgorithmName(int index);  // "None" outside the table
std::string InterpolationName(int index);

}  // namespace valuenames
