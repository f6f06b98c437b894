/*
 * Runs the effect card for half a second per case at 48 kHz and checks that its settings arrive in
 * each kernel scaled and limited, while the output stays finite.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cards/EffectCardHarness.h"
#include "cards/FXXSReverb1.h"

using FXXSReverb1::TSynthCardEffect;

TEST(FXXSReverb1, ParametersReachBothKernelsWithinTheirLimits) {
  struct TCase {
    int32_t Size, Feedback;
    double WantSize, WantFeedback;
  };
  // Full scale, 127 / 127 = 1, must stop at 0.999; 12 / 127, about 0.094, passes unchanged.
  const TCase cases[] = {{127, 0, 0.999, 0.0}, {-127, -127, -0.999, -0.999}, {12, 64, 12 / 127.0, 64 / 127.0}};
  for (const TCase& c : cases) {
    TFxRig rig(EffectInfo("FXXSReverb1"), 48000, 4);
    rig.Set(TSynthCardEffect::kSize, c.Size);
    rig.Set(TSynthCardEffect::kFeedback, c.Feedback);
    rig.Set(TSynthCardEffect::kReserved, 250);
    std::vector<double> out;
    rig.RunMs(500, nullptr, &out);
    EXPECT_TRUE(AllFinite(out));
    auto& card = *static_cast<TSynthCardEffect*>(rig.Fx);
    for (const auto& k : card.Kernels) {
      EXPECT_DOUBLE_EQ(k.Size, c.WantSize) << c.Size;
      EXPECT_DOUBLE_EQ(k.Feedback, c.WantFeedback) << c.Feedback;
      EXPECT_EQ(k.Reserved, 250.0);
    }
  }
}
