// The rotating filter bank: cycle set-up, window gains, output shift, stage
// indices outside 0..3, and a finite, decaying response.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/XFilter.h"

namespace {

TEST(XFilterBlock, CycleSetUp) {
  TFxRate rate(44100);
  auto b = MakeBlock<TRotatingFilterBank>(rate);
  // Four stages of length 90 at 44 samples per ms: 4 * 90 * 44 = 15840. Equal lengths give each
  // stage a share of 0.25, and its centre is the middle of its quarter. The right phases are the
  // same four values with neighbours swapped.
  EXPECT_EQ(b->CycleLengthLeft, 15840);
  const float centres[] = {0.125f, 0.375f, 0.625f, 0.875f};
  const float phases[] = {0.375f, 0.125f, 0.875f, 0.625f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(b->StageLeft[k].Share, 0.25f);
    EXPECT_FLOAT_EQ(b->StageLeft[k].Centre, centres[k]);
    EXPECT_FLOAT_EQ(b->StageRight[k].Phase, phases[k]);
  }
  b->SetCount(9);
  EXPECT_EQ(b->StageCount, 4);
  // A negative right shift delays the left side instead: 2 * 44 = 88 samples, while the right
  // stays at its minimum of 1.
  b->SetRightShift(-2.0);
  EXPECT_EQ(b->ShiftLengthLeft, 88);
  EXPECT_EQ(b->ShiftLengthRight, 1);
  b->SetRightShift(1e9);
  EXPECT_EQ(b->ShiftLengthRight, b->MaxShift - 1);
}

TEST(XFilterBlock, WindowTable) {
  const double* t = TRotatingFilterBank::WindowTable();
  EXPECT_EQ(t[999], 0.0);
  EXPECT_EQ(t[1000], 0.0);
  // Index 3000 is half way from 1000 to 5000, where a straight line would give 0.5; 0.96875 is 1 -
  // 0.5^5.
  EXPECT_NEAR(t[3000], 0.96875, 1e-6);
  EXPECT_EQ(t[5000], 1.0);
  EXPECT_EQ(t[7000], 1.0);
}

// An index outside 0..3 once wrote past the stage records; it is ignored.
TEST(XFilterBlock, StageIndexOutsideTheRecordsIsIgnored) {
  TFxRate rate(44100);
  auto b = MakeBlock<TRotatingFilterBank>(rate);
  for (int32_t index : {4, -1, 1000, INT32_MIN}) {
    // The lengths 500 and 7 both differ from the default 90, so a write that reached a stage
    // record would show in the checks below.
    b->SetStageLength(0, index, 500);
    b->SetStageLength(1, index, 7);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b->StageLeft[k].Length, 90);
    EXPECT_EQ(b->StageRight[k].Length, 90);
  }
  EXPECT_EQ(b->CycleLengthLeft, 15840);
  b->SetStageLength(1, 3, 10);
  EXPECT_EQ(b->StageRight[3].Length, 10);
  // Three stages keep 90 and one now has 10, so the right cycle is 280 long, at 44 samples per ms.
  EXPECT_EQ(b->CycleLengthRight, 44 * 280);
}

TEST(XFilterBlock, ImpulseResponseIsFiniteAndDecays) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (int interpolation : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << hz << " interpolation " << interpolation);
      auto b = MakeBlock<TRotatingFilterBank>(rate);
      b->SetMix(1.0);
      b->SetInterpolation(interpolation);
      for (int k = 0; k < 4; ++k) {
        // Gives each left stage a different filter type and a cutoff from 500 to 2000, so one run
        // covers types 1 to 4. The right stages keep their defaults, as only the left output is
        // checked.
        b->StageLeft[k].Filter->SetFilterType(k + 1);
        b->StageLeft[k].Filter->GetFilter()->SetCutoff(500.0 * (k + 1));
      }
      const TStereo out = Impulse(*b, 500);
      ASSERT_TRUE(AllFinite(out.Left));
      EXPECT_EQ(out.Left[0], 0.0);  // one sample late through the output line
      const auto e = WindowEnergies(out.Left, static_cast<size_t>(hz / 10));
      // Shows that the filters let the impulse through at all, which gives the decay limit below
      // something to measure against.
      EXPECT_GT(e[0], 0.0);
      EXPECT_LT(e[2], 1e-6 * e[0]);
    }
  }
}

}  // namespace
