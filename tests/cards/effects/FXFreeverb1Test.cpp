/*
 * Drives the Freeverb card through the effect rig and checks the parameters as they arrive in its
 * two reverb networks, the decay and freezing of the tail, the limits on the filter's cutoff, and
 * rendering without allocation. Settings go in through the rig, and blocks are run before any
 * field or output is judged. The fields are read straight from the card.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RealTime.h"
#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXFreeverb1.h"

namespace {

using FXFreeverb1::TFXFreeverb1;

// The cast is unchecked, so the rig must have been built for "FXFreeverb1".
TFXFreeverb1& Card(TFxRig& rig) { return *static_cast<TFXFreeverb1*>(rig.Fx); }

// Level in dB of each window (ms) of an interleaved stereo block list.
std::vector<double> WindowLevels(const std::vector<double>& v, int32_t rate, int32_t ms) {
  const size_t w = static_cast<size_t>(rate / 1000 * ms) * 2;
  std::vector<double> out;
  // An incomplete last window is dropped; the 1e-300 keeps a silent window finite, at -3000 dB.
  for (size_t i = 0; i + w <= v.size(); i += w) out.push_back(10.0 * std::log10(Energy(v, i, i + w) / w + 1e-300));
  return out;
}

}  // namespace

TEST(FXFreeverb1, DefaultsReachTheNetworks) {
  TFxRig rig(EffectInfo("FXFreeverb1"), 48000, 4);
  rig.RunMs(4);
  TFXFreeverb1& c = Card(rig);
  EXPECT_NEAR(c.LeftReverb.RoomSize, 0.638 * 0.2999 + 0.7, 1e-12);
  EXPECT_NEAR(c.LeftReverb.Damping, (1.0 - 0.067) * 0.4, 1e-12);
  EXPECT_EQ(c.LeftReverb.StereoSpread, 0);
  EXPECT_EQ(c.RightReverb.StereoSpread, 23);
  // Freeverb's first comb length, 1116, plus the spread of 23; it is not scaled to the 48 kHz
  // rate.
  EXPECT_EQ(c.RightReverb.Combs[0].BufferSize, 1139);
  EXPECT_EQ(c.MixValues[2], 0.0);
  EXPECT_NEAR(c.NewWeight, 0.1, 1e-12);
  EXPECT_FALSE(c.FilterSwitch);
}

TEST(FXFreeverb1, TailFallsSixtyDecibelsAndFreezeHoldsIt) {
  for (bool freeze : {false, true}) {
    TFxRig rig(EffectInfo("FXFreeverb1"), 48000, 4);
    rig.Set(TFXFreeverb1::kDry, 0);
    rig.RunMs(1000);
    // Freeze comes after a second of sound, so there is a tail to hold; dry is 0, so the input
    // cannot mask it.
    if (freeze) rig.Set(TFXFreeverb1::kFreeze, 1);
    rig.RunMs(100);
    rig.Src->Mode = TFxTestSource::TMode::Silence;
    std::vector<double> out;
    rig.RunMs(freeze ? 2000 : 5000, nullptr, &out);
    ASSERT_TRUE(AllFinite(out));
    const std::vector<double> db = WindowLevels(out, 48000, freeze ? 250 : 50);
    if (freeze) {
      const auto [lo, hi] = std::minmax_element(db.begin(), db.end());
      EXPECT_LT(*hi - *lo, 1.0);
    } else {
      EXPECT_LT(db.back(), db.front() - 60.0);
    }
  }
}

TEST(FXFreeverb1, FilterCoefficientsClampTheirFrequency) {
  TFxRig rig(EffectInfo("FXFreeverb1"), 32000, 4);
  rig.Set(TFXFreeverb1::kFilter, 1);
  rig.Set(TFXFreeverb1::kFilterType, 1);
  rig.Set(TFXFreeverb1::kCutoff, 16384);
  rig.Set(TFXFreeverb1::kQ, 1300);
  rig.RunMs(4);
  TFXFreeverb1& c = Card(rig);
  // Highpass at rate/2: c = tan(pi/2) is huge, so b0 tends to 0 and a1 to 2.
  EXPECT_NEAR(c.A1, 2.0, 1e-6);
  EXPECT_NEAR(c.B0, 0.0, 1e-6);
  rig.Set(TFXFreeverb1::kFilterType, 0);
  rig.Set(TFXFreeverb1::kQ, 1);
  rig.RunMs(4);
  // The cutoff is still 16384, yet 50 Hz is expected: consistent with rate/2 - cutoff = -384 being
  // raised to 50. Pi is the float value because the near-exact comparison below would notice the
  // double one.
  const double cc = std::tan(static_cast<double>(3.1415927f) * 50.0 / 32000.0);
  EXPECT_DOUBLE_EQ(c.B0, 1.0 / (1.0 + 1.299 * cc + cc * cc));
  std::vector<double> out;
  rig.RunMs(500, nullptr, &out);
  EXPECT_TRUE(AllFinite(out));
}

TEST(FXFreeverb1, SpreadAndRoomChangesAllocateNothingWhileRendering) {
  TFxRig rig(EffectInfo("FXFreeverb1"), 48000, 1);
  // Warms up first, so that allocations from starting up stay out of the count.
  rig.RunMs(20);
  const uint64_t before = ThreadAllocationCount();
  for (int step = 0; step < 100; ++step) {
    // The spread jumps both ways, for example from 485 at step 5 to 69 at step 6.
    rig.Set(TFXFreeverb1::kSpread, (step * 97) % 513);
    rig.Set(TFXFreeverb1::kRoom, (step * 131) % 1001);
    rig.Set(TFXFreeverb1::kFreeze, step % 7 == 0 ? 1 : 0);
    rig.RunMs(10);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  // A comb that shrinks must not keep a read position past its new end.
  for (const auto& comb : Card(rig).RightReverb.Combs) EXPECT_LT(comb.BufferIndex, comb.BufferSize);
}
