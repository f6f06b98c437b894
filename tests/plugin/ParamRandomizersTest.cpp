/*
 * Randomizes the parameters of a small card many times with a fixed seed and checks that the
 * results stay inside the ranges set for each kind. The card declares ranges wider than the
 * asserted ones, a settings struct chooses kinds and probabilities, and the routines write into
 * the card, whose parameters are then read back. Because the seed is shared by the whole program,
 * a test fixes it before the first draw and releases it at the end.
 */
#include <gtest/gtest.h>

#include "ProgramTestCard.h"
#include "base/NumberHelpers.h"
#include "plugin/ParamRandomizers.h"

namespace {

// A card with enough free-range parameters for the three routines.
class TRandomCard : public TDSPPLuginX {
 public:
  static constexpr int32_t kFreq = 10, kAmount = 11, kBalance = 12, kOffset = 13, kSel1 = 14, kSel2 = 15;
  static constexpr int32_t kEnv = 16;  // four
  static constexpr int32_t kMod = 20;  // eight, timecents
  TRandomCard() {
    DisplayName = "RandCard";
    SetUniqueId('R', 'n', 'd', 'C');
    SetParameterCount(28);
    Initialize();
  }
  const char* ClassName() const override { return "TRandomCard"; }
  void DeclareParams() override {
    TDSPPLuginX::DeclareParams();
    // Setters clamp to the declared range, so 0 to 2000 leaves room around the 750 to 1020
    // asserted later: a draw that is too high shows up instead of being cut to the limit.
    DeclareParam(0, Descriptor(kFreq), "Freq", 0, 0, 0, 2000, "");
    DeclareParamFloat(0, Descriptor(kAmount), "Amount", 0, 0, 0, 1, 0, 1, 0.01f, 0, "");
    DeclareParamFloat(0, Descriptor(kBalance), "Balance", 0, 0, 0, 1, 0, 1, 0.01f, 0, "");
    DeclareParam(0, Descriptor(kOffset), "Offset", 0, 0, -48, 48, "");
    DeclareParamFloat(0, Descriptor(kSel1), "Sel1", 0, 0, 0, 10, 0, 10, 0.01f, 0, "");
    DeclareParamFloat(0, Descriptor(kSel2), "Sel2", 0, 0, 0, 200, 0, 200, 0.01f, 0, "");
    for (int i = 0; i < 4; ++i) DeclareParamFloat(0, Descriptor(kEnv + i), "Env", 0, 0, 0, 1, 0, 1, 0.001f, 0, "");
    // MsToTimecents(0) must lie inside this range, or the shortest time would be clamped and no
    // longer compare equal. Position 0.2, the lowest allowed for entry 6, is -13160 + 0.2 * 26160
    // = -7928.
    for (int i = 0; i < 8; ++i)
      DeclareParamFloat(0, Descriptor(kMod + i), "Mod", 0, 0, -13160, 13000, -13160, 13000, 1, 0, "");
    LoadDefaults();
  }
};

TRandomizerSettings AllOne() {
  TRandomizerSettings s;
  s.PFrequency = s.PAmount = s.POffset = s.PBalance = s.PSelectors = 1;
  return s;
}

TEST(ParamRandomizersTest, SectionKindMinusOneAndProbabilityZeroChangeNothing) {
  FixProgramRandomSeed(true, 11);
  TRandomCard card;
  const auto before = StateOf(card);
  TRandomizerSettings none = AllOne();
  none.SectionKind = -1;
  RandomizeFilter(card, TRandomCard::kFreq, TRandomCard::kAmount, none, TRandomCard::kBalance, TRandomCard::kOffset,
                  TRandomCard::kSel1, TRandomCard::kSel2);
  TRandomizerSettings zero;
  zero.SectionKind = 3;
  RandomizeFilter(card, TRandomCard::kFreq, TRandomCard::kAmount, zero, TRandomCard::kBalance, TRandomCard::kOffset,
                  TRandomCard::kSel1, TRandomCard::kSel2);
  TRandomizerSettings env;
  RandomizeEnvelope(card, 16, 17, env, 19, 18);  // envelope kind -1
  EXPECT_EQ(StateOf(card), before);
  FixProgramRandomSeed(false);
}

TEST(ParamRandomizersTest, FilterRangesWithProbabilityOne) {
  FixProgramRandomSeed(true, 12);
  TRandomCard card;
  // Selector and offset bounds are in parameter units, amount and balance bounds are normalized
  // positions. Equal bounds, such as 3 and 3 for the first selector of kind 6, demand one fixed
  // value.
  struct TCase {
    int32_t Kind, Type;
    double S1Lo, S1Hi, S2Lo, S2Hi, AmountLo, AmountHi, BalanceLo, BalanceHi, OffsetLo, OffsetHi;
  };
  const std::vector<TCase> cases = {
      {6, 0, 3, 3, 0, 94, 0.4, 0.6, 0.45, 0.55, -12, 12},
      {5, 41, 1, 1, 41, 60, 0.2, 0.8, 0.45, 0.55, -12, 12},
      {21, 36, 1, 1, 115, 124, 0.4, 0.6, 0.2, 0.8, -12, 12},
      {18, 30, 2, 2, 23, 34, 0.4, 0.6, 0.01, 0.99, -24, 24},
      {12, 37, 0, 0, 3, 47, 0.4, 0.6, 0.01, 0.99, -12, 12},
      {99, 35, 0, 2, 0, 119, 0.4, 0.6, 0.36, 0.64, -12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    TRandomizerSettings s = AllOne();
    s.SectionKind = c.Kind;
    s.Type = c.Type;
    // One card serves all rows, so the first draw of a row must replace what the last row left:
    // Sel2 goes from at most 60 in kind 5 to at least 115 in kind 21.
    for (int k = 0; k < 300; ++k) {
      RandomizeFilter(card, TRandomCard::kFreq, TRandomCard::kAmount, s, TRandomCard::kBalance, TRandomCard::kOffset,
                      TRandomCard::kSel1, TRandomCard::kSel2);
      const double f = card.GetParamValue(TRandomCard::kFreq);
      ASSERT_TRUE(f >= 750 && f <= 1020) << f;
      ASSERT_GE(card.GetParamValue(TRandomCard::kSel1), c.S1Lo - 1e-4);
      ASSERT_LE(card.GetParamValue(TRandomCard::kSel1), c.S1Hi + 1e-4);
      ASSERT_GE(card.GetParamValue(TRandomCard::kSel2), c.S2Lo - 1e-3);
      ASSERT_LE(card.GetParamValue(TRandomCard::kSel2), c.S2Hi + 1e-3);
      ASSERT_GE(card.GetParamNormalized(TRandomCard::kAmount), c.AmountLo - 1e-6);
      ASSERT_LE(card.GetParamNormalized(TRandomCard::kAmount), c.AmountHi + 1e-6);
      ASSERT_GE(card.GetParamNormalized(TRandomCard::kBalance), c.BalanceLo - 1e-6);
      ASSERT_LE(card.GetParamNormalized(TRandomCard::kBalance), c.BalanceHi + 1e-6);
      ASSERT_GE(card.GetParamInt(TRandomCard::kOffset), c.OffsetLo);
      ASSERT_LE(card.GetParamInt(TRandomCard::kOffset), c.OffsetHi);
    }
  }
  FixProgramRandomSeed(false);
}

TEST(ParamRandomizersTest, ModAmountsWithProbabilitiesZeroSetTheOptionalStagesToTheShortestTime) {
  FixProgramRandomSeed(true, 13);
  TRandomCard card;
  TRandomizerSettings s;
  s.EnvelopeTimeKind = 1;
  for (int k = 0; k < 200; ++k) {
    RandomizeModAmounts(card, TRandomCard::kMod, s);
    // Timecents are logarithmic and 0 ms has no logarithm, so the expected value is taken from the
    // helper's own result for 0.
    const float shortest = MsToTimecents(0);
    EXPECT_FLOAT_EQ(card.GetParamValue(TRandomCard::kMod + 0), shortest);
    EXPECT_FLOAT_EQ(card.GetParamValue(TRandomCard::kMod + 3), shortest);
    EXPECT_FLOAT_EQ(card.GetParamValue(TRandomCard::kMod + 4), shortest);
    const float t1 = card.GetParamValue(TRandomCard::kMod + 1);
    ASSERT_GE(t1, MsToTimecents(128) - 1);
    ASSERT_LE(t1, MsToTimecents(512) + 1);
    const float n6 = card.GetParamNormalized(TRandomCard::kMod + 6);
    ASSERT_GE(n6, 0.2f - 1e-6f);
  }
  s.PEnvelopeDelay = s.PStage4 = s.PStage5 = 1;
  RandomizeModAmounts(card, TRandomCard::kMod, s);
  EXPECT_GT(card.GetParamValue(TRandomCard::kMod + 3), MsToTimecents(0));
  FixProgramRandomSeed(false);
}

TEST(ParamRandomizersTest, EnvelopeRangesByKind) {
  FixProgramRandomSeed(true, 14);
  TRandomCard card;
  TRandomizerSettings s;
  s.EnvelopeKind = 0;
  for (int k = 0; k < 300; ++k) {
    RandomizeEnvelope(card, 16, 17, s, 19, 18);
    ASSERT_LE(card.GetParamNormalized(16), 0.055f + 1e-6f);
    ASSERT_GE(card.GetParamNormalized(18), 0.8f - 1e-6f);
    ASSERT_LE(card.GetParamNormalized(19), 0.55f + 1e-6f);
  }
  FixProgramRandomSeed(false);
}

TEST(ParamRandomizersTest, TheSameSeedGivesTheSameValues) {
  TRandomCard a, b;
  TRandomizerSettings s = AllOne();
  // With kind -1 both cards would keep their defaults and the comparison would pass without a
  // single draw.
  s.SectionKind = 0;
  FixProgramRandomSeed(true, 99);
  RandomizeFilter(a, 10, 11, s, 12, 13, 14, 15);
  // Fixing the seed again restarts the sequence; without it the second card would get the draws
  // that follow those of the first.
  FixProgramRandomSeed(true, 99);
  RandomizeFilter(b, 10, 11, s, 12, 13, 14, 15);
  EXPECT_EQ(StateOf(a), StateOf(b));
  FixProgramRandomSeed(false);
}

}  // namespace
