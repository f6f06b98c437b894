// The six-voice chorus: its sweep stays within minimum delay .. + 2 × Amount,
// voice positions a whole number of lines off read the same as on the line,
// and Keep Data replays the lines when the input stops.
#include <gtest/gtest.h>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXChorus1.h"
#include "cards/effects/ModCardTestSupport.h"

namespace {

using ChorusCardC = FXChorus1::TFXChorus1;

void SetAll(TFxRig& rig, std::initializer_list<std::pair<int32_t, double>> values) {
  for (auto [i, v] : values) rig.Set(i, v);
}
void SetOffsets(TFxRig& rig, double shift, double voice) {
  rig.Set(ChorusCardC::kShiftBy, shift);
  for (int32_t k = 0; k < 5; ++k) rig.Set(ChorusCardC::kVoice2 + k, voice * (k + 1));
}

TEST(ChorusCard, SweepStaysBetweenMinimumDelayAndTwiceAmountBeyond) {
  TFxRig rig(EffectInfo("FXChorus1"), 48000, 4);
  SetAll(rig, {{ChorusCardC::kUnit, 0}, {ChorusCardC::kLength, 100}, {ChorusCardC::kMinDelay, 5}, {ChorusCardC::kDry, 0}, {ChorusCardC::kWet, 100}, {ChorusCardC::kFeedback, 0}});
  SetOffsets(rig, 0, 0);
  rig.RunMs(8);
  const TEchoLags lags = MeasureEchoLags(rig, 997, 48000 * 3 / 2, 200, 300);
  ASSERT_GT(Found(lags.Left), 50u);
  // 5 ms = 240 samples; Amount 8 swings 0..16 beyond it.
  EXPECT_GE(MinOf(lags.Left), 240 - 1e-6);
  EXPECT_LE(MaxOf(lags.Left), 256 + 1e-6);
  EXPECT_LE(MinOf(lags.Left), 241);
  EXPECT_GE(MaxOf(lags.Left), 255);
  EXPECT_TRUE(SameLags(lags.Left, lags.Right));
}

TEST(ChorusCard, RightShiftDelaysTheRightVoices) {
  TFxRig rig(EffectInfo("FXChorus1"), 44100, 4);
  SetAll(rig, {{ChorusCardC::kUnit, 0}, {ChorusCardC::kLength, 100}, {ChorusCardC::kMinDelay, 5}, {ChorusCardC::kDry, 0}, {ChorusCardC::kWet, 100}, {ChorusCardC::kFeedback, 0}});
  SetOffsets(rig, -30, 0);
  rig.RunMs(8);
  const TEchoLags lags = MeasureEchoLags(rig, 997, 44100, 150, 300);
  ASSERT_EQ(lags.Left.size(), lags.Right.size());
  ASSERT_FALSE(lags.Left.empty());
  // The base delay moves by whole samples at block starts, so a pair of reads
  // 30 samples apart may straddle one such move.
  size_t pairs = 0;
  for (size_t k = 0; k < lags.Left.size(); ++k) {
    if (!(lags.Left[k] == lags.Left[k]) || !(lags.Right[k] == lags.Right[k])) continue;
    ++pairs;
    EXPECT_NEAR(lags.Right[k] - lags.Left[k], 30.0, 1.0 + 1e-9);
  }
  EXPECT_GT(pairs, 30u);
}

// A one-ms line of 44 samples: offsets of −1 .. −5 line lengths (and a right
// shift of −1) must read exactly as offsets of 0, also where a position lands
// on a negative multiple of the length.
TEST(ChorusCard, OffsetsOfWholeNegativeLinesReadTheSameSamples) {
  std::vector<double> plain, wrapped;
  for (auto [voice, out] : {std::pair{0.0, &plain}, {-44.0, &wrapped}}) {
    TFxRig rig(EffectInfo("FXChorus1"), 44100, 4);
    SetAll(rig, {{ChorusCardC::kUnit, 0}, {ChorusCardC::kLength, 1}, {ChorusCardC::kMinDelay, 1}, {ChorusCardC::kFeedback, 100}});
    SetOffsets(rig, voice, voice);
    rig.RunMs(400, nullptr, out);
  }
  ASSERT_EQ(plain.size(), wrapped.size());
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i], wrapped[i]) << i;
  EXPECT_TRUE(AllFinite(plain));
}

TEST(ChorusCard, KeepDataReplaysTheLinesScaledByFeedbackWhenInputStops) {
  for (bool keep : {true, false}) {
    TFxRig rig(EffectInfo("FXChorus1"), 48000, 1);
    SetAll(rig, {{ChorusCardC::kUnit, 0}, {ChorusCardC::kLength, 10}, {ChorusCardC::kFeedback, -127}, {ChorusCardC::kKeepData, keep ? 1.0 : 0.0}});
    rig.RunMs(50);
    rig.Src->Mode = TFxTestSource::TMode::Off;
    std::vector<double> out;
    rig.RunMs(30, nullptr, &out);
    const size_t line = 2 * 480;  // 10 ms of frames
    if (!keep) {
      // The lines are not replayed: they ring on with silence coming in.
      EXPECT_GT(Energy(out, 0, line), 0.0);
      continue;
    }
    ASSERT_GT(Energy(out, 0, line), 0.0);
    // The volume stage scales every pass alike: compare a pass with the next.
    for (size_t i = 0; i < line; ++i) ASSERT_NEAR(out[i + line], -out[i], 1e-12) << i;
  }
}

TEST(ChorusCard, InvertSwitchesTurnTheSignsTheirCaptionsName) {
  std::vector<double> base, dryOnly, both;
  auto render = [](std::vector<double>& out, double p19, double p20) {
    TFxRig rig(EffectInfo("FXChorus1"), 48000, 4);
    rig.Set(ChorusCardC::kWet, 0);  // output = dry sign × dry × in
    rig.Set(ChorusCardC::kInvertDry, p19);
    rig.Set(ChorusCardC::kInvertWet, p20);
    rig.RunMs(20, nullptr, &out);
  };
  render(base, 0, 0);
  render(dryOnly, 1, 0);  // "-Wet" leaves the dry part alone
  render(both, 0, 1);     // "-Dry" turns it
  ASSERT_EQ(base.size(), both.size());
  EXPECT_GT(Energy(base, 0, base.size()), 0.0);
  for (size_t i = 0; i < base.size(); ++i) {
    ASSERT_EQ(dryOnly[i], base[i]);
    ASSERT_EQ(both[i], -base[i]);
  }
}

}  // namespace
