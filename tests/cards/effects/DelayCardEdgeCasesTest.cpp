// Edge cases of the delay-family cards: default line lengths, the gain of
// the first echoes, pass-through settings, the "Beat" selector.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXDelay1.h"
#include "cards/effects/FXEchoDelay1.h"
#include "cards/effects/FXMultiDelay1.h"

namespace {

// The unit name alone picks the static cast, so it must match the class of the card. The echo and
// multi delays keep an array of lengths, while any other unit is taken to sit on the delay base
// with its single length. A new card with several lines needs its own branch here.
std::vector<uint32_t> LineLengths(TFxRig& rig) {
  const std::string u = rig.Info.Unit;
  if (u == "FXEchoDelay1") {
    auto& c = *static_cast<FXEchoDelay1::TFXEchoDelay1*>(rig.Fx);
    return {c.LineLength[0], c.LineLength[1], c.LineLength[2]};
  }
  if (u == "FXMultiDelay1") {
    auto& c = *static_cast<FXMultiDelay1::TFXMultiDelay1*>(rig.Fx);
    return {c.LineLength[0], c.LineLength[1], c.LineLength[2], c.LineLength[3]};
  }
  return {static_cast<TSynthCardDelay*>(rig.Fx)->LineLength};
}

struct TLengthCase {
  const char* Unit;
  std::vector<uint32_t> Lengths;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TLengthCase; a failing case is then shown by its unit name.
void PrintTo(const TLengthCase& c, std::ostream* os) { *os << c.Unit; }

class DefaultLines : public ::testing::TestWithParam<TLengthCase> {};

// 44100 Hz, 5 ms per tick until the song reports a tempo: 90 ticks = 19800 samples.
TEST_P(DefaultLines, HoldTheirLengthsAt44100) {
  TFxRig rig(EffectInfo(GetParam().Unit), 44100, 1);
  rig.RunMs(2);
  EXPECT_EQ(LineLengths(rig), GetParam().Lengths);
}

// At 44 samples per ms, 90 ticks × 5 ms × 44 = 19800. The echo delay's second and third lines are
// two and four times the first, and 2860 is 65 × 44.
INSTANTIATE_TEST_SUITE_P(Cards, DefaultLines,
                         ::testing::Values(TLengthCase{"FXDelay2", {19800}}, TLengthCase{"FXDelay1", {19800}},
                                           TLengthCase{"FXDelay4Tap1", {19800}},
                                           TLengthCase{"FXEchoDelay1", {19800, 39600, 79200}},
                                           TLengthCase{"FXMultiDelay1", {19800, 19800, 19800, 19800}},
                                           TLengthCase{"FXShift1", {2860}}));

// One sample in, the wet output only (volume 127): out[lag] / in.
struct TImpulse {
  // Out holds interleaved left and right samples, In just the two channels of the impulse frame.
  // Frame 480 on the right is therefore Out[961], divided by In[1], which must not be zero.
  std::vector<double> In, Out;
  double Ratio(size_t frame, int channel = 0) const { return Out[2 * frame + channel] / In[channel]; }
};
// Set the card's parameters before calling this: a few blocks run first, so that the settings are
// in force when the impulse arrives.
TImpulse ImpulseResponse(TFxRig& rig, double ms) {
  rig.RunMs(3);
  rig.Src->Mode = TFxTestSource::TMode::Impulse;
  rig.Src->BurstFrames = 1;
  // Placing the impulse at the source's current frame makes it the first captured one, so a frame
  // index in Out is directly the lag in samples.
  rig.Src->ImpulseAt = rig.Src->Frame;
  TImpulse r;
  std::vector<double> in, out;
  rig.RunMs(ms, &in, &out);
  r.In = {in[0], in[1]};
  r.Out = out;
  return r;
}

// The line is 10 ms × 48 = 480 samples, so echoes are expected at frames 480, 960 and so on. The
// feedback index is passed in because it differs between cards: 14 on two of them, 16 on the echo
// delay.
std::unique_ptr<TFxRig> WetOnly(const char* unit, int32_t feedbackParam, double feedback) {
  auto rig = std::make_unique<TFxRig>(EffectInfo(unit), 48000, 1);
  rig->Set(0, 127);
  rig->Set(10, 0);    // Dry
  rig->Set(11, 100);  // Wet
  rig->Set(12, 0);    // ms
  rig->Set(13, 10);   // 480 samples
  rig->Set(feedbackParam, feedback);
  return rig;
}

TEST(DelayEdges, DelayWithoutFeedbackGivesOneEchoOfGainOne) {
  auto rigp = WetOnly("FXDelay2", 14, 0);
  TFxRig& rig = *rigp;
  const TImpulse r = ImpulseResponse(rig, 25);
  EXPECT_NEAR(r.Ratio(480), 1.0, 1e-12);
  // A second trip through the line would land here.
  EXPECT_NEAR(r.Ratio(960), 0.0, 1e-12);
}

// Unlike FXDelay2, this card applies the feedback gain to the first echo as well, so zero feedback
// silences the whole wet output.
TEST(DelayEdges, UniversalDelayWithoutFeedbackHasNoEcho) {
  auto rigp = WetOnly("FXDelay1", 14, 0);
  TFxRig& rig = *rigp;
  const TImpulse r = ImpulseResponse(rig, 25);
  EXPECT_EQ(Energy(r.Out, 0, r.Out.size()), 0.0);
}

TEST(DelayEdges, UniversalDelayFirstEchoHasTheFeedbackGain) {
  auto rigp = WetOnly("FXDelay1", 14, 64);
  TFxRig& rig = *rigp;
  const TImpulse r = ImpulseResponse(rig, 25);
  EXPECT_NEAR(r.Ratio(480), 64 / 127.0, 1e-12);
  // Each trip multiplies by the gain again: about 0.504 at 480, then about 0.254 at 960.
  EXPECT_NEAR(r.Ratio(960), (64 / 127.0) * (64 / 127.0), 1e-12);
}

TEST(DelayEdges, FourTapDefaultsReadOneLineAgoAtTheSummedGain) {
  TFxRig rig(EffectInfo("FXDelay4Tap1"), 44100, 1);
  rig.Set(0, 127);
  rig.Set(10, 0);
  rig.Set(11, 100);
  rig.Set(12, 0);  // ms: line 90 ms, taps 90, 180, 360, 720 ms, all multiples
  const TImpulse r = ImpulseResponse(rig, 100);
  // The taps lie one, two, four and eight line lengths back, so all wrap to the same sample and
  // their gains add up: 361 / 127, about 2.84, at frame 3960.
  EXPECT_NEAR(r.Ratio(90 * 44), (121 + 101 + 76 + 63) / 127.0, 1e-12);
}

TEST(DelayEdges, EchoDelayWithoutFeedbackIsSilentWet) {
  auto rigp = WetOnly("FXEchoDelay1", 16, 0);
  TFxRig& rig = *rigp;
  rig.Set(17, 0);
  rig.Set(18, 0);
  const TImpulse r = ImpulseResponse(rig, 60);
  EXPECT_EQ(Energy(r.Out, 0, r.Out.size()), 0.0);
}

TEST(DelayEdges, EchoDelayScaleOfOneHundredMatchesLineOne) {
  TFxRig rig(EffectInfo("FXEchoDelay1"), 48000, 1);
  rig.Set(12, 0);
  rig.Set(13, 10);
  rig.Set(14, 100);
  rig.Set(15, 10);
  rig.RunMs(2);
  // Parameters 14 and 15 act as percentages of line one: 100 % of 480 is 480, and 10 % is 48.
  EXPECT_EQ(LineLengths(rig), (std::vector<uint32_t>{480, 480, 48}));
}

TEST(DelayEdges, MultiDelayPansSplitTheLines) {
  TFxRig rig(EffectInfo("FXMultiDelay1"), 48000, 1);
  rig.RunMs(2);
  auto& c = *static_cast<FXMultiDelay1::TFXMultiDelay1*>(rig.Fx);
  // The default pan is one step off centre; the two gains add up to 1.
  EXPECT_NEAR(c.PanGain[0][0], 63 / 127.0, 1e-12);
  EXPECT_NEAR(c.PanGain[0][1], 64 / 127.0, 1e-12);
  for (int32_t k = 21; k <= 24; ++k) rig.Set(k, 0);  // every line hard left
  rig.Set(0, 127);
  rig.Set(10, 0);
  rig.Set(12, 0);
  for (int32_t k = 13; k <= 16; ++k) rig.Set(k, 5);
  const TImpulse r = ImpulseResponse(rig, 30);
  double left = 0, right = 0;
  for (size_t i = 0; i < r.Out.size(); i += 2) {
    left += std::abs(r.Out[i]);
    right += std::abs(r.Out[i + 1]);
  }
  EXPECT_GT(left, 0.1);
  // Compared exactly: a line panned hard left must add nothing at all to the right, not merely
  // little.
  EXPECT_EQ(right, 0.0);
}

TEST(DelayEdges, ShiftCentredPassesBothChannelsAtWetPlusDry) {
  TFxRig rig(EffectInfo("FXShift1"), 44100, 1);
  rig.Set(0, 127);
  std::vector<double> in, out;
  rig.RunMs(20, &in, &out);
  // The factor is the sum of the default Wet and Dry, as the test leaves both untouched.
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], 1.30 * in[i], 1e-12) << i;
}

TEST(DelayEdges, SurroundDefaultsLeaveTheRightChannelAlone) {
  TFxRig rig(EffectInfo("FXSurround1"), 44100, 1);
  rig.Set(0, 127);
  std::vector<double> in, out;
  rig.RunMs(20, &in, &out);
  double leftDiff = 0;
  for (size_t i = 0; i < in.size(); i += 2) {
    ASSERT_NEAR(out[i + 1], in[i + 1], 1e-12);
    leftDiff += std::abs(out[i] - in[i]);
  }
  EXPECT_GT(leftDiff, 1e-3) << "the left channel's rest is inverted";
  rig.Set(11, 0);  // Wet 0: dry only
  // Emptied so that the loop below sees just the samples rendered with Wet at 0.
  in.clear();
  out.clear();
  rig.RunMs(5, &in, &out);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], 0.35 * in[i], 1e-12);
}

TEST(DelayEdges, BeatSelectorSetsSixteenthNotes) {
  TFxRig rig(EffectInfo("FXDelay1"), 44100, 1);
  auto& c = *static_cast<FXDelay1::TFXDelay1*>(rig.Fx);
  const TEffectEditorLayout layout = c.BuildEditorLayout();
  ASSERT_EQ(layout.Selectors.size(), 1u);
  EXPECT_EQ(layout.Selectors[0].Items.size(), 24u);
  EXPECT_EQ(layout.Selectors[0].Tags[3], 1000);
  // Starting from ms proves that the click itself switches parameter 12 to 1, besides writing the
  // 120 ticks.
  rig.Set(12, 0);
  c.BeatMenuClick(layout.Selectors[0].Tags[3]);
  EXPECT_EQ(c.GetParamInt(12), 1);
  EXPECT_EQ(c.GetParamInt(13), 120);
  rig.RunMs(2);
  // 120 ticks × 5 ms × 44 samples = 26400.
  EXPECT_EQ(c.LineLength, 120u * 5 * 44);
}

}  // namespace
