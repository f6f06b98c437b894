#include <gtest/gtest.h>

#include <vector>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXReverb2.h"

// Lines shorter than 500 samples put round(L × 0.999) at L itself: the index
// is taken modulo L, and every tap stays inside the line as it moves.
TEST(FXReverb2, TapIndicesStayInsideShortLines) {
  TFxRig rig(EffectInfo("FXReverb2"), 48000, 4);
  auto& c = *static_cast<FXReverb2::TFXReverb2*>(rig.Fx);
  rig.Set(FXReverb2::TFXReverb2::kUnit, 0);
  rig.Set(FXReverb2::TFXReverb2::kLength, 1);
  for (int k = 0; k < 6; ++k) rig.Set(FXReverb2::TFXReverb2::kPos1 + k, 999);
  std::vector<double> out;
  rig.RunMs(1000, nullptr, &out);
  EXPECT_TRUE(AllFinite(out));
  const int32_t n = static_cast<int32_t>(c.LineLength);
  EXPECT_EQ(n, 48);
  // Straight after the block-start step, before any frame moves the taps.
  rig.Set(FXReverb2::TFXReverb2::kPos1, 999);
  {
    TAudioLockGuard lock;
    c.ResizeDelayBuffers();
  }
  for (int32_t t : c.Taps) {
    EXPECT_GE(t, 0);
    EXPECT_LT(t, n);
  }
}
