// Chorus3: its taps sweep within base delay .. base + 2 × amount, the sines
// run on without a jump when the phases pass a turn, and with zero amounts
// and base delay every tap reads the sample one line length ago.
#include <gtest/gtest.h>

#include <cmath>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXChorus3.h"
#include "cards/effects/ModCardTestSupport.h"

namespace {

using Chorus3CardC = FXChorus3::TFXChorus3;

TEST(Chorus3Card, SweepStaysBetweenBaseDelayAndTwiceTheAmountBeyond) {
  TFxRig rig(EffectInfo("FXChorus3"), 48000, 4);
  rig.Set(Chorus3CardC::kDry, 0);
  rig.Set(Chorus3CardC::kWet, 100);
  // Speed 176: about 2 Hz, so 2 s cover several sweeps.
  const TEchoLags lags = MeasureEchoLags(rig, 499, 96000, 1, 60);
  ASSERT_GT(Found(lags.Left), 100u);
  // Base 50 → 5 samples; amount 100 → 10: lags 5 .. 25.
  EXPECT_GE(MinOf(lags.Left), 5 - 1e-4);  // the 0.1 factor is a 32-bit float
  EXPECT_LE(MaxOf(lags.Left), 25 + 1e-4);
  EXPECT_LT(MinOf(lags.Left), 5.5);
  EXPECT_GT(MaxOf(lags.Left), 24.5);
}

TEST(Chorus3Card, TapSinesRunOnWithoutAJumpPastManyTurns) {
  TFxRig rig(EffectInfo("FXChorus3"), 44100, 1);
  auto& c = dynamic_cast<Chorus3CardC&>(*rig.Fx);
  rig.Set(Chorus3CardC::kSpeed1, 212);  // the fastest: 0.105 rad per ms
  const double step = c.Taps[0].Step;
  double last = -1, worst = 0;
  // 2000 ms: about 210 radians, past 100 and 200.
  for (int ms = 0; ms < 2000; ++ms) {
    rig.Run(1);
    const double d = c.Taps[0].Delay;
    if (last >= 0) worst = std::max(worst, std::fabs(d - last));
    last = d;
    ASSERT_GE(c.Taps[0].Phase, 0.0);
    ASSERT_LT(c.Taps[0].Phase, 2 * M_PI);
  }
  // |d sin| ≤ step per step, times the amount (10 samples).
  EXPECT_LE(worst, 10 * step * 1.0001);
}

TEST(Chorus3Card, ZeroAmountsAndBaseReadTheLineOneLengthAgo) {
  TFxRig rig(EffectInfo("FXChorus3"), 48000, 4);
  rig.Set(0, 127);  // Volume 127: output gain 1
  for (int32_t k = 0; k < 3; ++k) rig.Set(Chorus3CardC::kAmount1 + k, 0);
  rig.Set(Chorus3CardC::kBaseDelay, 0);
  rig.Set(Chorus3CardC::kDry, 0);
  rig.Set(Chorus3CardC::kWet, 100);
  std::vector<double> in, out;
  rig.RunMs(300, &in, &out);
  const size_t lag = 2 * 4800;  // 100 ms of frames
  for (size_t i = lag; i < in.size(); ++i) ASSERT_NEAR(out[i], 3 * in[i - lag], 1e-12) << i;
}

}  // namespace
