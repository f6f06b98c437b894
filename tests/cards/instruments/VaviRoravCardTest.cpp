// The clipping card on the synthesizer layer: its layout and targets, pitch
// with the clipper off, the clipper's edge cases, a new card's sound, blocks
// of several milliseconds and old programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/Streams.h"
#include "cards/support/XSPCardRig.h"

namespace {

using namespace xsp;
using instrXSPSynthDist1::TInstrXSPSynthDist1;

// The cast is unchecked, so the rig must have been made with "instrXSPSynthDist1". The reference
// is valid only while that rig lives.
TInstrXSPSynthDist1& Dist(xsptest::TRig& r) { return static_cast<TInstrXSPSynthDist1&>(*r.Made); }

TEST(VaviRorav, KindsAndTargetsSitWhereTheLayoutSays) {
  xsptest::TRig r("instrXSPSynthDist1");
  auto& k = Dist(r);
  // Each pair is a parameter kind and the index it must map to. An index of -1 means that this
  // card has no such parameter, as for kinds 100 to 102.
  static const std::pair<int32_t, int32_t> kKinds[] = {
      {0, 10},   {7, 17},   {15, 21},  {24, 31},  {44, 41},  {64, 51},  {84, 67},  {11, 83},  {19, 84},
      {12, 90},  {20, 91},  {23, 94},  {14, 95},  {22, 96},  {85, 99},  {99, 113}, {34, 114}, {54, 124},
      {80, 134}, {109, 138}, {175, 204}, {176, 635}, {178, 680}, {100, -1}, {101, -1}, {102, -1}};
  for (const auto& [kind, index] : kKinds) EXPECT_EQ(k.XspParam(kind), index) << kind;
  EXPECT_EQ(k.ParamCount(), 685);
  EXPECT_EQ(k.SeqParam(0), 205);
  // The sequencer parameters are not one unbroken run: 205 + 138 would be 343, which is where
  // ChainParam starts. The chain breaks in the same way, since 343 + 292 would be 635, the index
  // of Env1Speed.
  EXPECT_EQ(k.SeqParam(138), 637);
  EXPECT_EQ(k.ChainParam(0), 343);
  EXPECT_EQ(k.ChainParam(292), 657);
  EXPECT_EQ(k.ChainParam(315), 683);
  EXPECT_EQ(k.KindParam(0), -1);  // no Marp
  EXPECT_EQ(k.OscEnvParam(0), -1);
  EXPECT_EQ(k.VModParam(1, 0), -1);
  EXPECT_EQ(k.VMod.size(), 79u);
  static const std::pair<const char*, int32_t> kTargets[] = {
      {"Osc1Scale", 97}, {"RFlt1-C", 115}, {"Seq1Gate", 210}, {"Env1Speed", 635}, {"Env2Delay", 94}};
  for (const auto& [name, index] : kTargets) {
    // Starts at -2, which no expected index equals, so a name missing from VMod fails the
    // comparison. If a name occurs twice, the last entry wins.
    int32_t found = -2;
    for (const auto& t : k.VMod)
      if (t.Name == name) found = t.Index;
    EXPECT_EQ(found, index) << name;
  }
  EXPECT_EQ(k.Descriptor(TInstrXSPSynthDist1::kMax).ShortName, "Max");
}

TEST(VaviRorav, ClippingOffSoundsAt440) {
  for (int32_t rate : {44100, 96000}) {
    xsptest::TRig r("instrXSPSynthDist1", rate);
    r.Set(TInstrXSPSynthDist1::kDistortion, 0);
    EXPECT_NEAR(r.HeldHz(), 440.0, 440.0 * 0.002) << rate;
  }
}

struct TClipCase {
  double Min, MinRst, Max, MaxRst;  // parameter values (fader positions x 1000)
  double In, Out;
};

class Clipper : public ::testing::TestWithParam<TClipCase> {};

// Sets all four parameters and clips one sample in place. No block is rendered in between, so the
// new thresholds must be in force as soon as Set returns.
TEST_P(Clipper, ReplacesOnlyBeyondItsThresholds) {
  const TClipCase& c = GetParam();
  xsptest::TRig r("instrXSPSynthDist1");
  r.Set(TInstrXSPSynthDist1::kMin, c.Min);
  r.Set(TInstrXSPSynthDist1::kMinRst, c.MinRst);
  r.Set(TInstrXSPSynthDist1::kMax, c.Max);
  r.Set(TInstrXSPSynthDist1::kMaxRst, c.MaxRst);
  double x = c.In;
  Dist(r).Clip(&x, 1);
  EXPECT_NEAR(x, c.Out, 1e-6);  // the thresholds are single-precision values
}

// In the crossed case 0.95 lies above the maximum and also below the minimum of 1000. It becomes
// FaderToGain(0.1) and stays there, so a value replaced at the maximum is not tested against the
// minimum again. Otherwise it would end as FaderToGain(0.5).
INSTANTIATE_TEST_SUITE_P(
    Cases, Clipper,
    ::testing::Values(TClipCase{-1000, -800, 1000, 800, 1.0, 1.0},  // equal to the maximum: unchanged
                      TClipCase{-1000, -800, 1000, 800, -1.0, -1.0},
                      TClipCase{-1000, -800, 1000, 800, 1.5, FaderToGain(0.8)},
                      TClipCase{-1000, -800, 1000, 800, -1.5, -FaderToGain(0.8)},
                      TClipCase{-1000, -800, 1000, 800, 0.3, 0.3},
                      // Minimum above the maximum: above the maximum first, then below the minimum.
                      TClipCase{1000, 500, 900, 100, 0.95, FaderToGain(0.1)},
                      TClipCase{1000, 500, 900, 100, 0.5, FaderToGain(0.5)},
                      // Threshold 0 is 0: every positive sample is beyond it.
                      TClipCase{-1000, -800, 0, 300, 0.01, FaderToGain(0.3)},
                      TClipCase{-1000, -800, 0, 300, 0.0, 0.0}));

TEST(VaviRorav, ANewCardPlaysATone) {
  xsptest::TRig r("instrXSPSynthDist1");
  EXPECT_TRUE(Dist(r).ClipOn);
  r.Note(69);
  std::vector<double> l;
  r.Render(44100 / 5, l);
  // Both extremes start at 0, so a constant positive signal leaves lo at 0 and fails the lower
  // bound, and an empty result fails both bounds.
  double lo = 0, hi = 0;
  // Starts at sample 4410 of the 8820 requested, so that the note's onset does not count.
  for (size_t i = 4410; i < l.size(); ++i) {
    lo = std::min(lo, l[i]);
    hi = std::max(hi, l[i]);
  }
  // Not the constant full-scale value the declared thresholds gave; within the default clip.
  EXPECT_LT(lo, -0.01);
  EXPECT_GT(hi, 0.01);
  EXPECT_LE(hi, 1.0 + 1e-9);
  EXPECT_NEAR(r.HeldHz(), 440.0, 440.0 * 0.002);
}

TEST(VaviRorav, FourMillisecondBlocksEqualOneMillisecondBlocks) {
  // Builds a new rig for each block length, so no voice or filter state carries from one run into
  // the other.
  const auto play = [](int32_t blockMs) {
    xsptest::TRig r("instrXSPSynthDist1", 44100, blockMs);
    r.Set(TInstrXSPSynthDist1::kMax, 700);
    r.Set(TInstrXSPSynthDist1::kMaxRst, 600);
    r.Set(31, 1);  // filter 1 on
    r.Set(41, 1);  // filter 2 on
    for (int key : {57, 64}) r.Note(key, 100);
    std::vector<double> l;
    // 8800 samples divide evenly by 44 and by 176, so whole blocks of either length fill the
    // request.
    r.Render(200 * 44, l);
    return l;
  };
  const std::vector<double> one = play(1), four = play(4);
  ASSERT_EQ(one.size(), four.size());
  // Stops at the first sample that differs, so one early deviation does not print thousands of
  // failures.
  for (size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(one[i], four[i], 1e-9) << i;
}

TEST(VaviRorav, OldProgramsConvertAndRoundTrip) {
  xsptest::TRig r("instrXSPSynthDist1");
  auto& k = Dist(r);
  r.Set(TInstrXSPSynthDist1::kRootKey, 2);
  r.Set(TInstrXSPSynthDist1::kChainPair, 1);
  // Converts the current program as if it had been saved by version 4. The root key of 2 must
  // become 0, and the chain pair must return to what an untouched card holds.
  k.UpdateDependentParams(k.GetCurrentProgram(), 4);
  EXPECT_EQ(k.GetProgramParamInt(k.GetCurrentProgram(), TInstrXSPSynthDist1::kRootKey), 0);
  xsptest::TRig fresh("instrXSPSynthDist1");
  EXPECT_EQ(k.GetProgramParamInt(k.GetCurrentProgram(), TInstrXSPSynthDist1::kChainPair),
            fresh.Made->GetParamInt(TInstrXSPSynthDist1::kChainPair));

  const auto [first, second] = xsptest::RoundTrip("instrXSPSynthDist1");
  EXPECT_EQ(first, second);
}

}  // namespace
