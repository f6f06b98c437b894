#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXReverb.h"

namespace {

using TFXReverbCard = FXReverb::TFXReverb;

}  // namespace

// A 1-ms line at full feedback, every tap reaching far past its end: the
// values written back are held to ±88, so the output stays within ±88 × wet.
TEST(FXReverb, FullFeedbackOnAShortLineStaysBounded) {
  for (int32_t fbk : {127, -127}) {
    TFxRig rig(EffectInfo("FXReverb"), 48000, 4);
    rig.Set(0, 127);  // Volume 127: output gain 1
    rig.Set(TFXReverbCard::kUnit, 0);
    rig.Set(TFXReverbCard::kLength, 1);
    rig.Set(TFXReverbCard::kFeedback, fbk);
    rig.Set(TFXReverbCard::kFilter, 0);
    rig.Set(TFXReverbCard::kTaps, 7);
    rig.Set(TFXReverbCard::kDry, 0);
    rig.Set(TFXReverbCard::kWet, 200);
    rig.Src->Level = 1.0;
    double peak = 0.0;
    for (int s = 0; s < 10; ++s) {
      std::vector<double> out;
      rig.RunMs(1000, nullptr, &out);
      ASSERT_TRUE(AllFinite(out)) << fbk;
      for (double x : out) peak = std::max(peak, std::fabs(x));
    }
    EXPECT_LE(peak, 88.0 * 2.0) << fbk;
    EXPECT_GT(peak, 1.0) << fbk;
  }
}

TEST(FXReverb, TapsZeroRecirculatesOnlyTheLine) {
  TFxRig rig(EffectInfo("FXReverb"), 48000, 4);
  rig.Set(0, 127);
  rig.Set(TFXReverbCard::kUnit, 0);
  rig.Set(TFXReverbCard::kLength, 10);
  rig.Set(TFXReverbCard::kFeedback, 127);
  rig.Set(TFXReverbCard::kFilter, 0);
  rig.Set(TFXReverbCard::kTaps, 0);
  rig.Set(TFXReverbCard::kDry, 0);
  rig.Set(TFXReverbCard::kWet, 100);
  rig.Src->Mode = TFxTestSource::TMode::Impulse;
  rig.Src->BurstFrames = 1;
  rig.Src->Level = 1.0;
  std::vector<double> in, out;
  rig.RunMs(32, &in, &out);
  // Half the impulse returns every 480 frames, scaled by 127/127 in single precision each pass.
  const double g = 127 * static_cast<double>(1.0f / 127.0f);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(out[2 * 480 * k], 0.5 * in[0] * std::pow(g, k), 1e-12) << k;
}

