// The three flangers: their sweeps stay within the ranges their settings give,
// the extra taps of Flanger2 and Flanger3, and Flanger3's tap positions for
// minimum delays of many line lengths.
#include <gtest/gtest.h>

#include <cmath>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/ModCardTestSupport.h"
#include "cards/effects/FXChlanger1.h"
#include "cards/effects/FXFlanger1.h"
#include "cards/effects/FXFlanger2.h"

namespace {

constexpr int32_t kRate = 48000;
constexpr double kPi32 = 3.1415927410125732;

// Echo lags over 1.5 s of a 3.64-Hz sweep, wet only, no feedback.
TEchoLags Sweep(const char* unit, std::initializer_list<std::pair<int32_t, double>> values, int64_t lo, int64_t hi) {
  TFxRig rig(EffectInfo(unit), kRate, 4);
  for (auto [i, v] : values) rig.Set(i, v);
  return MeasureEchoLags(rig, 997, kRate * 3 / 2, lo, hi);
}

TEST(FlangerCards, FlangerSweepCoversDepthAroundPiBehindTheMinimumDelay) {
  using C = FXFlanger1::TFXFlanger1;
  const TEchoLags lags = Sweep("FXFlanger1", {{C::kDry, 0}, {C::kWet, 100}, {C::kFeedback, 0}}, 200, 320);
  ASSERT_GT(Found(lags.Left), 50u);
  // Amount 8, amplitude 1: offsets 8 (π − 1) .. 8 (π + 1) behind 5 ms.
  const double lo = 240 + 8 * (kPi32 - 1), hi = 240 + 8 * (kPi32 + 1);
  EXPECT_GE(MinOf(lags.Left), lo - 0.01);
  EXPECT_LE(MaxOf(lags.Left), hi + 0.01);
  EXPECT_LT(MinOf(lags.Left), lo + 1.0);
  EXPECT_GT(MaxOf(lags.Left), hi - 1.0);
  EXPECT_TRUE(SameLags(lags.Left, lags.Right));
}

TEST(FlangerCards, FlangerWithAutoOffGlidesTowardsPosition) {
  using C = FXFlanger1::TFXFlanger1;
  TFxRig rig(EffectInfo("FXFlanger1"), kRate, 4);
  rig.Set(C::kAuto, 0);
  rig.Set(C::kPosition, 20);
  EXPECT_NEAR(rig.Fx->GetParamValue(C::kPosition), 20, 1e-9);
  for (auto [i, v] : {std::pair{C::kDry, 0}, {C::kWet, 100}, {C::kFeedback, 0}}) rig.Set(i, v);
  // 0.01 sample per ms: 3 s later the glide is at 20 and stays there.
  rig.RunMs(3000);
  const TEchoLags lags = MeasureEchoLags(rig, 997, kRate / 2, 200, 320);
  ASSERT_FALSE(lags.Left.empty());
  EXPECT_NEAR(MinOf(lags.Left), 260.0, 0.02);
  EXPECT_NEAR(MaxOf(lags.Left), 260.0, 0.02);
}

TEST(FlangerCards, Flanger2SweepAndItsInverseTapStayWithinAmount) {
  using C = FXFlanger2::TFXFlanger2;
  // LFO amplitude 0.5 at 50: offsets (1 ± 0.5 v) × Amount 10, 6 ms = 288 samples.
  const TEchoLags lags = Sweep("FXFlanger2", {{C::kDry, 0}, {C::kWet, 100}, {C::kFeedback, 0}}, 250, 330);
  ASSERT_GT(Found(lags.Left), 50u);
  EXPECT_GE(MinOf(lags.Left), 288 + 5 - 0.01);
  EXPECT_LE(MaxOf(lags.Left), 288 + 15 + 0.01);
  EXPECT_GT(MaxOf(lags.Left) - MinOf(lags.Left), 9.0);
  // With the inverse tap the two taps sit symmetrically about Amount: centroid 298.
  const TEchoLags both =
      Sweep("FXFlanger2", {{C::kDry, 0}, {C::kWet, 100}, {C::kFeedback, 0}, {C::kAddInverse, 1}}, 250, 330);
  ASSERT_FALSE(both.Left.empty());
  EXPECT_NEAR(MinOf(both.Left), 298.0, 0.6);
  EXPECT_NEAR(MaxOf(both.Left), 298.0, 0.6);
}

TEST(FlangerCards, Flanger2RightShiftMovesOnlyTheRightTap) {
  using C = FXFlanger2::TFXFlanger2;
  const TEchoLags lags =
      Sweep("FXFlanger2", {{C::kDry, 0}, {C::kWet, 100}, {C::kFeedback, 0}, {C::kShift, 100}}, 150, 330);
  ASSERT_EQ(lags.Left.size(), lags.Right.size());
  ASSERT_FALSE(lags.Left.empty());
  // A read position 100 later is a lag 100 shorter (the LFO moves on a
  // little in the 100 samples between the two reads).
  for (size_t k = 0; k < lags.Left.size(); ++k) EXPECT_NEAR(lags.Left[k] - lags.Right[k], 100.0, 0.5);
}

TEST(FlangerCards, Flanger2InvertingDryAndWetNegatesTheOutput) {
  using C = FXFlanger2::TFXFlanger2;
  std::vector<double> plain, inverted;
  {
    TFxRig rig(EffectInfo("FXFlanger2"), kRate, 4);
    rig.RunMs(200, nullptr, &plain);
  }
  {
    TFxRig rig(EffectInfo("FXFlanger2"), kRate, 4);
    rig.Set(C::kInvertDry, 1);
    rig.Set(C::kInvertWet, 1);
    rig.RunMs(200, nullptr, &inverted);
  }
  ASSERT_EQ(plain.size(), inverted.size());
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i], -inverted[i]) << i;
}

TEST(FlangerCards, Flanger3TapsSitSymmetricallyAboutTheMinimumDelay) {
  using C = FXChlanger1::TFXChlanger1;
  // ms unit, minimum 5 ms (240): taps at 240 − m and 240 + m, m = |v| × 10.
  TFxRig rig(EffectInfo("FXChlanger1"), kRate, 4);
  for (auto [i, v] : {std::pair{C::kUnit, 0}, {C::kLength, 100}, {C::kMinDelay, 5}, {C::kDry, 0}, {C::kWet, 100},
                      {C::kFeedback, 0}})
    rig.Set(i, v);
  rig.RunMs(10);
  const TEchoLags lags = MeasureEchoLags(rig, 997, kRate, 220, 260);
  ASSERT_GT(Found(lags.Left), 40u);
  // The centroid of the pair is the minimum delay while both taps lie behind it.
  for (double l : lags.Left) EXPECT_NEAR(l, 240.0, 1e-6);
}

TEST(FlangerCards, Flanger3TapPositionsAreOneModuloIntoTheLine) {
  struct Case {
    int64_t w;
    double v, depth;
    int64_t minDelay, n, a, b;
  };
  const Case cases[] = {
      {10, 0.0, 20, 5, 48, 5, 5},
      {10, 1.0, 20, 5, 48, 10, 43},         // tap A ahead of the write position stays there
      {0, 0.0, 20, 48 * 7 + 3, 48, 45, 45},  // seven line lengths behind
      // A minimum delay of ~2^62 samples: a loop adding the length would never end.
      // 2^62 mod 48 = 16, so 17 − 2^62 lands on 1.
      {17, 0.0, 20, int64_t{1} << 62, 48, 1, 1},
  };
  for (const Case& c : cases) {
    int64_t a = -1, b = -1;
    FXChlanger1::TFXChlanger1::Taps(c.w, c.v, c.depth, c.minDelay, c.n, a, b);
    EXPECT_EQ(a, c.a) << c.minDelay;
    EXPECT_EQ(b, c.b) << c.minDelay;
    EXPECT_GE(a, 0);
    EXPECT_LT(a, c.n);
  }
}

TEST(FlangerCards, Flanger3TickMinimumDelayOfManyLinesRunsAndStaysFinite) {
  using C = FXChlanger1::TFXChlanger1;
  TFxRig rig(EffectInfo("FXChlanger1"), kRate, 1);
  TFxTempo tempo;
  tempo.Tempo = 20;
  rig.FollowTempo(tempo);
  rig.Set(C::kUnit, 1);
  rig.Set(C::kLength, 1);
  rig.Set(C::kMinDelay, 1024);
  std::vector<double> out;
  rig.RunMs(200, nullptr, &out);
  EXPECT_TRUE(AllFinite(out));
  EXPECT_GT(Energy(out, 0, out.size()), 0.0);
}

}  // namespace
