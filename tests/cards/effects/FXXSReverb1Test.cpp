#include <gtest/gtest.h>

#include <vector>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXXSReverb1.h"

using TFXXSReverb1Card = FXXSReverb1::TFXXSReverb1;

TEST(FXXSReverb1, ParametersReachBothKernelsWithinTheirLimits) {
  struct TCase {
    int32_t Size, Feedback;
    double WantSize, WantFeedback;
  };
  const TCase cases[] = {{127, 0, 0.999, 0.0}, {-127, -127, -0.999, -0.999}, {12, 64, 12 / 127.0, 64 / 127.0}};
  for (const TCase& c : cases) {
    TFxRig rig(EffectInfo("FXXSReverb1"), 48000, 4);
    rig.Set(TFXXSReverb1Card::kSize, c.Size);
    rig.Set(TFXXSReverb1Card::kFeedback, c.Feedback);
    rig.Set(TFXXSReverb1Card::kReserved, 250);
    std::vector<double> out;
    rig.RunMs(500, nullptr, &out);
    EXPECT_TRUE(AllFinite(out));
    auto& card = *static_cast<TFXXSReverb1Card*>(rig.Fx);
    for (const auto& k : card.Kernels) {
      EXPECT_DOUBLE_EQ(k.Size, c.WantSize) << c.Size;
      EXPECT_DOUBLE_EQ(k.Feedback, c.WantFeedback) << c.Feedback;
      EXPECT_EQ(k.Reserved, 250.0);
    }
  }
}

// The kernels and pre-filters run on the card's own rate: their lengths follow
// it whatever ran before in the process, and the shared default record every
// new DSP object starts on is left as it was (a kernel told only the rate
// wrote it there and kept that record's other values, so a program reloaded
// into a fresh card sounded different from the card it came from).
TEST(FXXSReverb1, KernelsFollowTheCardsRateAndLeaveTheDefaultRecordAlone) {
  InitRateContexts();  // the records exist before anything is made in this process
  const TDSPRateContext before = *AudioRateContext;
  for (int32_t rate : {96000, 48000, 44100}) {
    TFxRig rig(EffectInfo("FXXSReverb1"), rate, 4);
    auto& card = *static_cast<TFXXSReverb1Card*>(rig.Fx);
    rig.RunMs(8);
    for (auto& k : card.Kernels) {
      EXPECT_EQ(k.Context, card.Context);
      EXPECT_DOUBLE_EQ(k.Comb(0).DelaySamples, 20.0 * (rate / 1000)) << rate;
      EXPECT_DOUBLE_EQ(k.Allpass(3).DelaySamples, 150.0 * (rate / 1000)) << rate;
    }
    EXPECT_EQ(card.Filters.L.Context, card.Context);
    EXPECT_EQ(AudioRateContext->SampleRate, before.SampleRate) << rate;
    EXPECT_EQ(AudioRateContext->SamplesPerMs, before.SamplesPerMs) << rate;
  }
}
