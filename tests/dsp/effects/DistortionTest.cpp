// The distortion curves and block: curve values, finiteness for any curve
// parameter, drive gains, clipping, surround and volume tracking.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EffectTestSupport.h"
#include "dsp/effects/Distortion.h"

namespace {

// Checks the curves first one value at a time and then inside the whole block. The helper here
// shapes a buffer of one sample, so a curve can be tested without drive, filters or mixing. The
// block tests start from a wet-only setup and mostly choose curve 12 at drive 0, which returns its
// input, so that what is left in the output comes from the stage under test. Their expected levels
// therefore contain the drive gain, which is below 1 even at drive 0.
double Shape(uint8_t curve, double x, double v) {
  double d = 0.0;
  ShapeBuffer(1, &v, &d, curve, x);
  return d;
}

TEST(DistortionCurves, Values) {
  struct Case {
    uint8_t curve;
    double x, v, expected;
  };
  // At parameter 0, curve 12 returns even -2.5 unchanged, while curve 1 holds 3.0 to 1.0. The
  // block tests depend on the first of these.
  const Case cases[] = {
      {1, 0.0, 0.7, 0.7},          {1, 0.0, 3.0, 1.0},         {1, 0.0, -3.0, -1.0},
      {1, 1.0, 0.001, 0.256},      {4, 0.5, 0.3, 0.250001},    {4, 0.5, -0.2, -0.250001},
      {8, 0.0, 0.4, 0.8},          {8, 0.0, -3.0, -1.0},       {9, 0.0, 3.0, 1.0},
      {12, 0.0, 0.37, 0.37},       {12, 0.0, -2.5, -2.5},      {13, 0.5, 0.2, 0.05},
      {13, 0.5, 0.8, 1.28},        {16, 1.0, 0.2, 0.0},        {14, 0.5, 1.0, 1.2},
      {15, 0.5, 0.2, 0.008},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Shape(c.curve, c.x, c.v), c.expected, 1e-9) << int(c.curve) << " x " << c.x << " v " << c.v;
  // Curve 5 at x = 0 and the default curve at x = 0 are nearly linear.
  EXPECT_NEAR(Shape(5, 0.0, 0.5), 0.5, 1e-6);
  EXPECT_NEAR(Shape(0, 0.0, 0.01) / 0.01, 1.0, 1e-3);
  // Curve numbers 17 and 40 give exactly the result of 0, so a number without a curve of its own
  // falls to the default.
  for (double v : {-0.4, 0.01, 0.9}) {
    EXPECT_EQ(Shape(0, 0.3, v), Shape(40, 0.3, v));
    EXPECT_EQ(Shape(0, 0.3, v), Shape(17, 0.3, v));
  }
}

// Volume tracking raises a curve's parameter up to 1000: curve 7's 5^(x^2)
// overflowed above about 21 and curves 1 and 5 gave 0/0 on exact zeros.
TEST(DistortionCurves, FiniteForAnyParameter) {
  // 21 and 22 lie on either side of the limit of a double: 5^441 is about 1.76e308 and still fits,
  // 5^484 does not.
  const double params[] = {0.0, 0.5, 1.0, 21.0, 22.0, 100.0, 1000.0, 1e308, -5.0,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  const double inputs[] = {0.0, -0.0, 1e-300, 0.3, -0.7, 5.0, -100.0};
  for (int curve = 0; curve <= 17; ++curve)
    for (double x : params)
      for (double v : inputs)
        EXPECT_TRUE(std::isfinite(Shape(static_cast<uint8_t>(curve), x, v))) << curve << " x " << x << " v " << v;
}

// Full mix, unit wet gain, centre pan and no surround leave the wet path at its own level, so
// tests can compare samples directly.
std::unique_ptr<TDistortion> WetDistortion(TFxRate& rate) {
  auto b = MakeBlock<TDistortion>(rate);
  b->SetMix(1.0);
  b->SetWetGain(1.0);
  b->SetPan(0.5);
  b->SetSurround(0.0);
  return b;
}

const double kGainAtDrive0 = std::pow(5.0, -32.0 / 127.0);  // about 0.6666

TEST(DistortionBlock, DriveGainsAndTypes) {
  TFxRate rate(44100);
  auto b = WetDistortion(rate);
  b->SetTypeLeft(12);  // x = drive 0: identity
  b->SetTypeRight(12);
  b->SetDriveLeft(0.0);
  b->SetDriveRight(0.0);
  const TStereo out = Impulse(*b, 1, 1.0, 1.0);
  EXPECT_NEAR(out.Left[0], kGainAtDrive0, 1e-9);
  // The setter raises type 0 to 1 but keeps 40 as it is, although no curve has that number.
  b->SetTypeLeft(0);
  EXPECT_EQ(b->TypeLeft, 1);
  b->SetTypeLeft(40);
  EXPECT_EQ(b->TypeLeft, 40);
  b->SetFlip(true);
  b->SetTypeLeft(12);
  EXPECT_NEAR(Impulse(*b, 1, 1.0, 1.0).Left[0], -kGainAtDrive0, 1e-9);
}

TEST(DistortionBlock, Clipping) {
  struct Case {
    uint8_t mode;
    double expected;
  };
  const Case cases[] = {{1, 0.3}, {2, 0.3}, {3, -0.3}, {4, -0.3}, {5, -0.8}, {6, -0.8}, {0, -0.8}};
  TFxRate rate(48000);
  for (const Case& c : cases) {
    auto b = WetDistortion(rate);
    b->SetTypeLeft(12);
    b->SetDriveLeft(0.0);
    b->SetClipThreshold(0.5);
    b->SetClipLevel(0.3);
    b->SetClipMode(c.mode);
    // The input is divided by the gains ahead of the clipper, so exactly -0.8 arrives there: about
    // -1.2 x 0.6666 for an InputGain of 1. That is past the threshold of 0.5, and the mode decides
    // whether the level replaces it and with which sign.
    EXPECT_NEAR(Impulse(*b, 1, -0.8 / b->InputGain / std::pow(5.0, -32.0 / 127.0), 0.0).Left[0], c.expected, 1e-9)
        << int(c.mode);
  }
}

TEST(DistortionBlock, SurroundSwapsTheWetChannels) {
  TFxRate rate(44100);
  auto b = WetDistortion(rate);
  b->SetTypeLeft(12);
  b->SetTypeRight(12);
  b->SetDriveLeft(0.0);
  b->SetDriveRight(0.0);
  b->SetSurround(1.0);
  // Only the left input carries a signal, so a level on the right can come only from the swap.
  const TStereo out = Impulse(*b, 1, 1.0, 0.0);
  EXPECT_NEAR(out.Left[0], 0.0, 1e-9);
  EXPECT_NEAR(out.Right[0], kGainAtDrive0, 1e-9);
}

TEST(DistortionBlock, VolumeTrackingOnSilence) {
  TFxRate rate(44100);
  auto b = WetDistortion(rate);
  b->SetVolumeTrackType(3);
  b->SetVolumeTrackAmount(1.0);
  b->SetTypeLeft(12);
  const TStereo out = Impulse(*b, 4, 0.0, 0.0);
  EXPECT_EQ(Peak(out.Left), 0.0);
}

// Type 2 scales the curve parameter by up to 1000 on quiet input: every curve
// must still give finite output.
TEST(DistortionBlock, VolumeTrackedParameterStaysFinite) {
  TFxRate rate(96000);
  for (int curve = 1; curve <= 17; ++curve) {
    SCOPED_TRACE(curve);
    auto b = WetDistortion(rate);
    b->SetVolumeTrackType(2);
    b->SetVolumeTrackAmount(1.0);
    b->SetDriveLeft(1.0);
    b->SetDriveRight(1.0);
    b->SetTypeLeft(curve);
    b->SetTypeRight(curve);
    // A block has 96 frames here and the ticks come every 97, so each lands one sample later in
    // its block, with exact zeros between them.
    const TStereo out = RunBlock(*b, 50, 0.0, 0.0, [](int64_t g) { return g % 97 == 0 ? 0.0011 : 0.0; });
    EXPECT_TRUE(AllFinite(out.Left));
    EXPECT_TRUE(AllFinite(out.Right));
  }
}

}  // namespace

namespace {

// Wet only, a low-pass after the identity curve: the response starts at the
// drive gain times the filter's first coefficient and dies away.
TEST(DistortionBlock, ImpulseResponse) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (double cutoff : {500.0, 4000.0}) {
      SCOPED_TRACE(testing::Message() << hz << " cutoff " << cutoff);
      auto b = WetDistortion(rate);
      b->SetTypeLeft(12);
      b->SetDriveLeft(0.0);
      b->FilterLeft1->SetFilterType(1);
      b->FilterLeft1->GetFilter()->SetCutoff(cutoff);
      b->SetLeftFilter1On(true);
      const TStereo out = Impulse(*b, 400, 1.0, 0.0);
      ASSERT_TRUE(AllFinite(out.Left));
      EXPECT_EQ(FirstAbove(out.Left, 1e-9), 0);
      // Windows are 100 ms long. At 44100 Hz the 400 slices give 17600 frames, which hold three
      // whole windows of 4410, just enough for e[2].
      const auto e = WindowEnergies(out.Left, static_cast<size_t>(hz / 10));
      EXPECT_GT(e[0], 0.0);
      EXPECT_LT(e[1], 1e-6 * e[0]);
      EXPECT_LT(e[2], 1e-6 * e[0]);
    }
  }
}

}  // namespace
