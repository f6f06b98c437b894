/*
 * Pins the lookups that turn type, wave, curve and mode numbers into display names, both for known
 * entries and for numbers outside the tables. A second test ties the size reported for each wave
 * set to the names that set can deliver.
 */
#include "dsp/ValueNames.h"

#include <gtest/gtest.h>

using namespace valuenames;

TEST(ValueNames, LookupsAndBounds) {
  struct Case {
    std::string Got;
    const char* Want;
  };
  // Every lookup runs while this array is built, before the first comparison. Names can repeat, as
  // "PeakInv" does for shapes 14 and 26, so a name does not identify a number.
  const Case cases[] = {
      {FilterTypeName(8), "24DB LP2"},
      {FilterTypeName(51), ""},
      {FilterTypeName(-1), ""},
      {WaveformName(0, 0), "Saw"},
      {WaveformName(0, 37), "1/2 Wave"},
      {WaveformName(0, 38), "Saw AA"},
      {WaveformName(0, 119), "SinMulti2"},
      {WaveformName(0, 120), ""},
      {WaveformName(5, 0), ""},
      {WaveformName(-1, 0), ""},
      {WaveformName(1, 124), "TubularBells_C 5"},
      {WaveformName(2, 111), "Whistle-A4"},
      {WaveformName(3, 94), "Xylophone-C7"},
      {WaveformName(4, 43), "GuitarFretNoise_C 4"},
      {WaveformName(4, 44), ""},
      {ShapeTypeName(29), ""},
      {ShapeTypeName(14), "PeakInv"},
      {ShapeTypeName(26), "PeakInv"},
      {ShapeTypeName(34), "Fuzz5"},
      {ShapeTypeName(35), ""},
      {CurveName(32), "+Ripple"},
      {CurveName(33), ""},
      {FMAlgorithmName(7), "None"},
      {FMAlgorithmName(-3), "None"},
      {FMAlgorithmName(3), "O(M+M(M))"},
      {DistortionTypeName(0), ""},
      {DistortionTypeName(15), "SynDist3"},
      {ReverbModeName(6), "Small"},
      {ReverbModeName(7), ""},
      {CurveModeName(2), "Linear"},
      {ModTargetName(1), "To-1"},
      {PitchModeName(3), "None"},
      {PitchModeName(255), ""},  // -1 as a signed byte
      {PitchModeName(256), "Lvl"},  // only the low byte counts
      {ArpDirectionName(10), "RND"},
      {ArpDirectionName(11), ""},
      {InterpolationName(6), "Point6"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want);
}

TEST(ValueNames, WaveSetSizes) {
  // Indexed by set number, so it needs an entry for each set below kWaveSetCount.
  const int sizes[] = {120, 125, 112, 95, 44};
  for (int set = 0; set < kWaveSetCount; ++set) {
    EXPECT_EQ(WaveSetSize(set), sizes[set]);
    // Walking every index below the size catches a size larger than its list of names.
    for (int i = 0; i < sizes[set]; ++i) EXPECT_FALSE(WaveformName(set, i).empty()) << set << ":" << i;
  }
  EXPECT_EQ(WaveSetSize(5), 0);
}
