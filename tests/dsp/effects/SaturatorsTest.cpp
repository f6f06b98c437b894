// Threshold distortion, parabolic saturators and the crossfade kernel.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/Crossfade.h"
#include "dsp/effects/Saturators.h"

namespace {

// Feeds single samples through the distortion, saturator and crossfade kernels and compares the
// results with values worked out by hand. Through uses the Input, ProcessSample and Output steps
// the kernels share, and settings persist between calls on one object. The last test instead runs
// the crossfade on port arrays, by voice and by block.
double Through(TDSPControl& k, double x) {
  k.Input = x;
  k.ProcessSample();
  return k.Output;
}

TEST(Distortion1, ThresholdsClampsAndGain) {
  TDSPDistortion1 d;
  d.SetPositiveThreshold(0.5);
  d.SetNegativeThreshold(-0.5);
  d.SetPositiveClamp(0.9);
  d.SetNegativeClamp(-0.9);
  EXPECT_EQ(Through(d, 0.7), 0.7);  // gain 0 passes the input
  d.SetGain(1.0);
  EXPECT_EQ(Through(d, 0.7), 0.9);
  EXPECT_EQ(Through(d, -0.7), -0.9);
  EXPECT_EQ(Through(d, 0.2), 0.2);
  // Gain blends from the input to the clamp value: 0.7 + 0.5 x (0.9 - 0.7) = 0.8.
  d.SetGain(0.5);
  EXPECT_DOUBLE_EQ(Through(d, 0.7), 0.8);
  // A negative threshold above the positive one: the negative test wins.
  d.SetGain(1.0);
  d.SetNegativeThreshold(1.0);
  d.SetPositiveThreshold(0.0);
  EXPECT_EQ(Through(d, 0.5), -0.9);
}

TEST(ParabolicSaturator, Values) {
  struct Case {
    double knee, level, bias, x, expected;
  };
  // Knee 0 bends from zero as x - x²/4 and is flat from 2 on, so 1.0 gives 0.75; knee 1 stays
  // straight up to the limit. Bias scales the two limits apart: level 2 with bias 0.5 gives 2 x
  // 1.5 = 3 and -2 x 0.5 = -1.
  const Case cases[] = {
      {0, 1, 0, 1.0, 0.75},  {0, 1, 0, 2.0, 1.0},  {0, 1, 0, 5.0, 1.0},   {0, 1, 0, -3.0, -1.0},
      {0, 1, 0, -1.0, -0.75}, {0, 1, 0, 0.0, 0.0}, {1, 1, 0, 1.5, 1.0},   {1, 1, 0, 0.9, 0.9},
      {1, 1, 0, -1.5, -1.0},  {0, 1, 1, -0.5, 0.0}, {0, 1, 1, 10.0, 2.0}, {1, 2, 0.5, 4.0, 3.0},
      {1, 2, 0.5, -4.0, -1.0},
  };
  for (const Case& c : cases) {
    TDSPParabolicSaturator s;
    s.SetLevel(c.level);
    s.SetKnee(c.knee);
    s.SetBias(c.bias);
    EXPECT_NEAR(Through(s, c.x), c.expected, 1e-12) << c.knee << " " << c.level << " " << c.bias << " " << c.x;
  }
  TDSPParabolicSaturator fresh;
  EXPECT_EQ(Through(fresh, 0.7), 0.0);  // levels 0 until a setter runs
  fresh.SetLevel(100);
  EXPECT_EQ(fresh.Level, 4.0);
  fresh.SetKnee(-1);
  EXPECT_EQ(fresh.Knee, 0.0);
  fresh.SetBias(5);
  EXPECT_EQ(fresh.Bias, 1.0);
}

TEST(Crossfade, LinearLaw) {
  TCrossfade f;
  f.SetValueA(1.0);
  f.SetValueB(0.0);
  f.Amount = 0.25;
  EXPECT_DOUBLE_EQ(Through(f, 0), 0.75);
  f.SetValueB(0.3);
  f.Amount = 1.0;
  EXPECT_EQ(Through(f, 0), 0.3);
  // Amount is not clamped, so -1 extrapolates beyond A to 1.7.
  f.Amount = -1.0;
  EXPECT_DOUBLE_EQ(Through(f, 0), 2.0 * 1.0 - 0.3);
}

TEST(Crossfade, BuffersAndPorts) {
  TFxRate rate(48000);
  TCrossfade f;
  f.ShareRateContext();
  f.SetUseBuffers(true);
  f.SetRateContext(&rate.Context);
  ASSERT_NE(f.ABuffer, nullptr);
  f.SetValueAAll(0.2);
  // Writing one slot also updates the scalar A, but leaves the neighbouring slots alone.
  f.SetValueAAt(0.5, 3);
  EXPECT_EQ(f.A, 0.5);
  EXPECT_EQ(f.ABuffer[3], 0.5);
  EXPECT_EQ(f.ABuffer[2], 0.2);
  std::vector<double> x(64, 0.5), a(64, 1.0), b(64, 3.0);
  f.Inputs[0] = x.data();
  f.Inputs[1] = a.data();
  f.Inputs[2] = b.data();
  // No expected result equals -7, so a slot still holding it was not written.
  std::fill(f.OutputBuffer, f.OutputBuffer + 48, -7.0);
  // This global selects the slot that is processed; it goes back to 0 before the block run.
  CurrentVoiceIndex = 5;
  f.ProcessVoiceSample();
  CurrentVoiceIndex = 0;
  // The port value 0.5 is the fade amount here: halfway from 1 to 3 is 2.
  EXPECT_EQ(f.OutputBuffer[5], 2.0);
  EXPECT_EQ(f.OutputBuffer[4], -7.0);
  EXPECT_EQ(f.OutputBuffer[6], -7.0);
  f.ProcessBlockFrom();
  EXPECT_EQ(f.OutputBuffer[47], 2.0);

  TCrossfade plain;
  plain.ShareRateContext();
  plain.SetRateContext(&rate.Context);
  EXPECT_EQ(plain.FadeBuffer, nullptr);
}

}  // namespace
