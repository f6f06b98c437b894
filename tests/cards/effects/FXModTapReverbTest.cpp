// The modulated-tap reverbs ("XVerb", "ModVerb"): oscillator speeds, filter
// clamps, taps kept inside short lines, sines without steps, and the loop held
// to its limit at the settings that diverged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXReverb3.h"
#include "cards/effects/FXReverb4.h"
#include "cards/base/ModLfo.h"

namespace {

using TTap = TModTapReverb;

TEST(ModTapReverb, SpeedValuesGiveTheirPhaseIncrements) {
  const struct {
    int32_t Value;
    double Want, Tolerance;
  } cases[] = {{176, 0.013081, 1e-6}, {212, 0.10465, 1e-5}, {0, 5.03e-7, 1e-9}, {125, 0.0006875, 1e-12}};
  for (const auto& c : cases) EXPECT_NEAR(ModTapSpeedIncrement(c.Value), c.Want, c.Tolerance) << c.Value;
}

// The phase wraps at 2π: every step moves the sine by at most the increment,
// across thousands of cycles.
TEST(ModTapReverb, SinePhaseWrapsWithoutAStep) {
  for (double inc : {ModTapSpeedIncrement(212), ModTapSpeedIncrement(176), 0.9}) {
    double p = 0.001;
    for (int k = 0; k < 20000; ++k) {
      const double next = AdvanceSinePhase(p, inc);
      ASSERT_GE(next, 0.0);
      ASSERT_LT(next, 2 * M_PI);
      ASSERT_LE(std::abs(std::sin(next) - std::sin(p)), inc + 1e-9) << "step " << k << " at phase " << p;
      p = next;
    }
  }
}

// The swept cutoff is clamped: the low-pass's mirrored value to [50, rate/2 −
// 20 ms of samples], the high-pass's cutoff to [25, rate/2].
TEST(ModTapReverb, SweptCutoffIsClampedPerFilterType) {
  TDSPRateContext ctx{};
  UpdateRateContext(ctx, 48000, 48);
  const struct {
    int32_t Type;
    double Fc, SameAsFc;
  } cases[] = {
      {0, 30000.0, 23950.0},  // v = rate/2 − fc below 50
      {0, -3000.0, 960.0},    // v above rate/2 − 960
      {1, -2000.0, 25.0},     // below 25
      {1, 40000.0, 24000.0},  // above rate/2
  };
  for (const auto& c : cases) {
    const TTap::TBiquad a = TTap::Coefficients(c.Type, c.Fc, 0.5, ctx);
    const TTap::TBiquad b = TTap::Coefficients(c.Type, c.SameAsFc, 0.5, ctx);
    EXPECT_EQ(a.B0, b.B0) << c.Type << " " << c.Fc;
    EXPECT_EQ(a.A1, b.A1) << c.Type << " " << c.Fc;
    EXPECT_EQ(a.A2, b.A2) << c.Type << " " << c.Fc;
    EXPECT_TRUE(std::isfinite(a.B0) && std::isfinite(a.A1) && std::isfinite(a.A2));
  }
}

struct TFaultCase {
  const char* Unit;
  int32_t FilterType;
};

class ModTapFault : public ::testing::TestWithParam<TFaultCase> {};

// 1-ms lines, full feedback and an undamped filter (Q 1300) passed 1e30
// within a second: what is written back is held to ±88, so each of the five
// reads is too and the output stays within 5 × 88 × wet plus the dry input.
TEST_P(ModTapFault, FeedbackSettingsStayWithinTheLineLimit) {
  const TFaultCase& fc = GetParam();
  TFxRig rig(EffectInfo(fc.Unit), 48000, 4);
  auto& c = *static_cast<TTap*>(rig.Fx);
  rig.Set(0, 127);
  rig.Set(TTap::kUnit, 0);
  rig.Set(TTap::kLength, 1);
  rig.Set(TTap::kFeedback, 127);
  rig.Set(TTap::kQ, 1300);
  rig.Set(TTap::kFilterType, fc.FilterType);
  rig.Set(TTap::kCutoff, 16384);
  rig.Set(TTap::kWet, 200);
  rig.Set(TTap::kDry, 0);
  double peak = 0, linePeak = 0;
  for (int s = 0; s < 10; ++s) {
    std::vector<double> out;
    rig.RunMs(1000, nullptr, &out);
    ASSERT_TRUE(AllFinite(out)) << "second " << s;
    for (double v : out) peak = std::max(peak, std::abs(v));
    for (uint32_t i = 0; i < c.LineLength; ++i)
      linePeak = std::max({linePeak, std::abs(c.DelayL()[i]), std::abs(c.DelayR()[i])});
  }
  EXPECT_EQ(c.LineLength, 48u);
  EXPECT_LE(linePeak, kLineValueLimit);
  EXPECT_LE(peak, 5 * kLineValueLimit * 2.0);
}

INSTANTIATE_TEST_SUITE_P(Cards, ModTapFault,
                         ::testing::Values(TFaultCase{"FXReverb3", 0}, TFaultCase{"FXReverb3", 1},
                                           TFaultCase{"FXReverb4", 0}, TFaultCase{"FXReverb4", 1}),
                         [](const ::testing::TestParamInfo<TFaultCase>& p) {
                           return std::string(p.param.Unit) + (p.param.FilterType == 0 ? "_lowpass" : "_highpass");
                         });

// round(L × 0.999) is L for lines below 500 samples: the taps are placed by
// one modulo and stay inside the line; ModVerb's swing (up to 20 ms behind its
// base) wraps by one modulo too.
TEST(ModTapReverb, TapsStayInsideShortLines) {
  {
    TFxRig rig(EffectInfo("FXReverb3"), 44100, 4);
    auto& c = *static_cast<FXReverb3::TFXReverb3*>(rig.Fx);
    rig.Set(TTap::kUnit, 0);
    rig.Set(TTap::kLength, 1);
    for (int k = 0; k < kModTapCount; ++k) rig.Set(FXReverb3::TFXReverb3::kPos1 + k, 999);
    rig.RunMs(40);
    rig.Set(FXReverb3::TFXReverb3::kPos1, 999);
    {
      TAudioLockGuard lock;
      c.ResizeDelayBuffers();
    }
    ASSERT_EQ(c.LineLength, 44u);
    for (int64_t t : c.Taps) EXPECT_EQ(t, 0) << "round(44 × 0.999) taken modulo 44";
  }
  {
    TFxRig rig(EffectInfo("FXReverb4"), 44100, 4);
    auto& c = *static_cast<FXReverb4::TFXReverb4*>(rig.Fx);
    rig.Set(TTap::kUnit, 0);
    rig.Set(TTap::kLength, 1);
    for (int k = 0; k < kModTapCount; ++k) {
      rig.Set(FXReverb4::TFXReverb4::kOffset1 + k, 999);
      rig.Set(FXReverb4::TFXReverb4::kPosAmt1 + k, 1000);
      rig.Set(FXReverb4::TFXReverb4::kPosSpd1 + k, 212);
    }
    for (int b = 0; b < 500; ++b) {
      rig.Run(1);
      for (int k = 0; k < kModTapCount; ++k) {
        ASSERT_GE(c.Read[k], 0);
        ASSERT_LT(c.Read[k], 44);
        ASSERT_GE(c.Base[k], 0);
        ASSERT_LT(c.Base[k], 44);
        ASSERT_GE(c.Phase[k], 0.0);
        ASSERT_LT(c.Phase[k], 2 * M_PI);
      }
    }
  }
}

// ModVerb with no swing: each tap sits at its base, which advances with the
// write position, so the tap keeps its distance behind it.
TEST(ModTapReverb, ModVerbTapsWithoutSwingKeepTheirDistance) {
  TFxRig rig(EffectInfo("FXReverb4"), 48000, 1);
  auto& c = *static_cast<FXReverb4::TFXReverb4*>(rig.Fx);
  rig.Set(TTap::kUnit, 0);
  rig.Set(TTap::kLength, 10);
  for (int k = 0; k < kModTapCount; ++k) rig.Set(FXReverb4::TFXReverb4::kPosAmt1 + k, 0);
  rig.RunMs(20);
  const int64_t n = c.LineLength;
  ASSERT_EQ(n, 480);
  int64_t distance[kModTapCount];
  for (int k = 0; k < kModTapCount; ++k) distance[k] = WrapIndex(c.WritePos - c.Read[k], n);
  for (int b = 0; b < 50; ++b) {
    rig.Run(1);
    for (int k = 0; k < kModTapCount; ++k) EXPECT_EQ(WrapIndex(c.WritePos - c.Read[k], n), distance[k]) << k;
  }
}

}  // namespace
