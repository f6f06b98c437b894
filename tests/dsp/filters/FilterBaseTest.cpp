#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/filters/FilterTestSupport.h"
#include "dsp/filters/DSPFiltersAll.h"

TEST(FilterBase, SettersClampIntoTheirRanges) {
  TButterworthFilterLP f;
  f.SetCutoff(30000.0);
  EXPECT_EQ(f.Cutoff, 22050.0);
  f.SetCutoff(-5.0);
  EXPECT_EQ(f.Cutoff, 0.001);
  f.SetResonance(1.5);
  EXPECT_EQ(f.Resonance, 0.999);
  f.SetBandwidth(0.0);
  EXPECT_EQ(f.Bandwidth, 0.001);
  // A NaN (an unconnected or broken modulation source) is ignored.
  f.SetCutoff(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(f.Cutoff, 0.001);
}

TEST(FilterBase, SameValueComputesNothingAndOutOfRangeRecomputesEachTime) {
  TTestRate rate(44100);
  TButterworthFilterLP f;
  f.ShareRateContext();
  f.SetRateContext(&rate.Context);
  f.SetCutoff(8000.0);  // the default: nothing computed
  EXPECT_EQ(f.a0, 0.0);
  double x = 1.0;
  f.ProcessValue(x);
  EXPECT_EQ(x, 0.0);

  f.SetCutoff(30000.0);  // stored as 22050, computed
  const double first = f.a0;
  EXPECT_NE(first, 0.0);
  f.a0 = 0.0;
  f.SetCutoff(30000.0);  // differs from the stored 22050: computed again
  EXPECT_EQ(f.a0, first);
}

TEST(FilterBase, UpdateCounterHoldsTheBaseMapping) {
  TCustomSimpleFilter f;
  f.EndUpdate();  // unmatched: counter -1, nothing computed
  EXPECT_EQ(f.UpdateCount, -1);
  f.UpdateCount = 0;
  f.BeginUpdate();
  f.TDSPCustomFilter::Recalculate();
  EXPECT_EQ(f.WorkResonance, 0.0);
  f.EndUpdate();
  EXPECT_EQ(f.UpdateCount, 0);
}

TEST(FilterBase, RateConstantsFollowTheContext) {
  TTestRate rate(48000);
  TSimpleLP f;
  PrepareFilter(f, rate);
  EXPECT_DOUBLE_EQ(f.PiOverRate, static_cast<double>(3.14159274f) / 48000.0);
  EXPECT_DOUBLE_EQ(f.RateTimes024, 0.24 * 48000.0);
  EXPECT_DOUBLE_EQ(f.RateTimes001, static_cast<double>(0.01f) * 48000.0);
  EXPECT_DOUBLE_EQ(f.TwoOverRate, 2.0 / 48000.0);
}

// The block routine flushes outputs whose upper exponent bits are all zero;
// the pin routine does not.
TEST(FilterBase, BlockFlushesDenormalRangeOutputs) {
  TTestRate rate(44100);
  TCustomSimpleFilter f;  // passes its input unchanged
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  ASSERT_NE(f.InputBuffer, nullptr);
  const double values[] = {1e-310, 2e-306, 1e-300};
  for (int i = 0; i < 3; ++i) f.InputBuffer[i] = values[i];
  f.ProcessBlock();
  EXPECT_EQ(f.OutputBuffer[0], 0.0);
  EXPECT_EQ(f.OutputBuffer[1], 0.0);
  EXPECT_EQ(f.OutputBuffer[2], 1e-300);

  std::vector<double> pin(static_cast<size_t>(rate.Context.PaddedBlock), 0.0);
  for (int i = 0; i < 3; ++i) pin[static_cast<size_t>(i)] = values[i];
  f.Inputs[0] = pin.data();
  f.ProcessBlockFrom();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.OutputBuffer[i], values[i]);
}

TEST(FilterBase, ModulatedBlockWithNothingConnected) {
  TTestRate rate(44100);
  TSimpleLP f;
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  f.SetResonance(0.5);
  f.ProcessBlockCutoffResonanceIn();
  EXPECT_EQ(f.Cutoff, 1.0);
  EXPECT_EQ(f.Resonance, 0.001);
}

TEST(FilterBase, SampleVariantUsesTheCurrentPosition) {
  TTestRate rate(44100);
  TCustomSimpleFilter f;
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  std::vector<double> pin(static_cast<size_t>(rate.Context.PaddedBlock), 0.0);
  pin[7] = 0.25;
  f.Inputs[0] = pin.data();
  CurrentVoiceIndex = 7;
  f.ProcessSampleAt();
  CurrentVoiceIndex = 0;
  EXPECT_EQ(f.OutputBuffer[7], 0.25);
}

TEST(FilterBase, SetCutoffAllFillsTheCutoffBuffer) {
  TTestRate rate(44100);
  TSimpleLP f;
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  f.SetCutoffAll(50000.0);
  ASSERT_NE(f.CutoffBuffer, nullptr);
  for (int i = 0; i < rate.Context.PaddedBlock; ++i) ASSERT_EQ(f.CutoffBuffer[i], 22050.0);
}
