// Chorus2: Mix 0 passes each channel unchanged, and the card's mix, depth and
// rate hold across a rate change (the models return to their defaults there).
#include <gtest/gtest.h>

#include "base/NumberHelpers.h"
#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXSTKChorus.h"

namespace {

using C = FXSTKChorus::TFXSTKChorus;

TEST(Chorus2Card, MixZeroPassesTheInputAtEveryRate) {
  for (int32_t blockMs : {1, 4}) {
    TFxRig rig(EffectInfo("FXSTKChorus"), 44100, blockMs);
    rig.Set(0, 127);
    rig.Set(C::kMix, 0);
    for (int32_t rate : {44100, 96000}) {
      rig.SetRate(rate);
      std::vector<double> in, out;
      rig.RunMs(40, &in, &out);
      ASSERT_EQ(in.size(), out.size());
      for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-12) << rate << " " << i;
    }
  }
}

TEST(Chorus2Card, KeepsItsMixDepthAndRateAcrossARateChange) {
  TFxRig rig(EffectInfo("FXSTKChorus"), 48000, 1);
  rig.Set(C::kMix, 100);
  rig.Set(C::kModGain, 90);
  rig.Set(C::kModFrq, -20);
  rig.RunMs(5);
  rig.SetRate(96000);
  rig.RunMs(5);
  auto& c = dynamic_cast<C&>(*rig.Fx);
  const double mix = 100 * static_cast<double>(1.0f / 127);
  for (TDSPSTK_Chorus* m : {&c.Left, &c.Right}) {
    EXPECT_DOUBLE_EQ(m->EffectMix, mix);
    EXPECT_DOUBLE_EQ(m->ModDepth, 90.0 / 127);
    EXPECT_NEAR(m->Mods[0]->Frequency, NoteToFreq(-20), 1e-6);
    EXPECT_NEAR(m->Mods[1]->Frequency, NoteToFreq(-20) * 1.1111, 1e-6);
  }
}

}  // namespace
