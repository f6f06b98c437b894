// The universal card's matrix menu and PAM peak commands with the card's
// generator at a fixed seed: the stock routings, the random and perturbing
// commands, the compose, reset and wave menus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"

namespace {

using namespace universal;

// These are oscillator 1's indices; the others are reached by adding the block size or through
// OscParamIndex. Each PAM group holds eight peaks, one value each, except kPamMod, which holds
// three per peak: 683 + 24 = 707, where kPamLen starts.
constexpr int32_t kOut = 357, kEnabled = 176;
constexpr int32_t kPamWave = 643, kPamFrq = 651, kPamAmp = 659, kPamPhase = 667, kPamDc = 675, kPamMod = 683,
                  kPamLen = 707;

// Each test gets a new card with its menu generator at the same seed, so a test may change any
// value and its random results don't depend on which tests ran before.
class UniversalMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    Card = std::make_unique<TPAMSynth2>();
    Card->Initialize();
    Card->MenuRandom.Seed(1234);
  }
  float Norm(int32_t i) const { return Card->GetParamNormalized(i); }
  // osc0 counts from 0, while OscParamIndex counts from 1: Peaks(2, kPamAmp) starts at 659 + 2 *
  // 759 = 2177, which is OscParamIndex(3, kPamAmp). The values are normalised.
  std::vector<float> Peaks(int32_t osc0, int32_t first, int32_t n = 8) const {
    std::vector<float> v;
    for (int32_t k = 0; k < n; ++k) v.push_back(Norm(first + kOscBlockSize * osc0 + k));
    return v;
  }
  std::unique_ptr<TPAMSynth2> Card;
  ScopedHeadlessUi Ui;
};

TEST_F(UniversalMenus, MatrixMenuItemsAndTip) {
  const TMenuModel m = Card->BuildMatrixMenu(0);
  std::vector<std::string> outline = m.Outline();
  // Four entries at the top, the 32 algorithms indented under the fourth, and the tip last, at 4 +
  // 32 = 36.
  ASSERT_EQ(outline.size(), 4u + 1u + 32u);
  EXPECT_EQ(outline[0], "Reset Levels");
  EXPECT_EQ(outline[1], "Randomize Levels");
  EXPECT_EQ(outline[2], "Alter Levels");
  EXPECT_EQ(outline[3], "6x6 Algorithm>");
  EXPECT_EQ(outline[4], "  1");
  EXPECT_EQ(outline[35], "  32");
  EXPECT_EQ(outline[36], "Tip?");
  ASSERT_TRUE(m.Trigger({"Tip?"}));
  const auto texts = Ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("oscillator index.\n\nExample: Col1->Row2 is how much Osc2 modulates Osc1.\n\n"),
            std::string::npos);
  EXPECT_EQ(texts[0].find('\r'), std::string::npos);
}

TEST_F(UniversalMenus, AlgorithmsSetTheirOwnMatrixAndTheOutputs) {
  // Other matrices hold values that an algorithm must keep.
  Card->SetParamValue(TPAMSynth2::MatrixCell(0, 2, 1), 700);
  Card->SetParamValue(TPAMSynth2::MatrixCell(2, 3, 4), -300);
  Card->SetParamValue(OscParamIndex(7, kOut), 250);
  Card->SetMatrixAlgorithm(0, 32);
  for (int32_t c = 1; c <= 8; ++c)
    for (int32_t m = 1; m <= 8; ++m)
      EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(0, m, c)), m == 6 && c == 6 ? 100 : 0) << m << "->" << c;
  for (int32_t o = 1; o <= 6; ++o) {
    EXPECT_EQ(Card->GetParamInt(OscParamIndex(o, kOut)), 1000);
    EXPECT_EQ(Card->GetParamInt(OscParamIndex(o, kEnabled)), 1);
  }
  EXPECT_EQ(Card->GetParamInt(OscParamIndex(7, kOut)), 250);  // 7 and 8 untouched

  // Algorithm 1 on the RM matrix: its cells and outputs, FM and Synch kept.
  Card->SetMatrixAlgorithm(1, 1);
  EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(1, 2, 1)), 1000);
  EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(1, 6, 6)), 100);
  EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(1, 6, 5)), 1000);
  EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(1, 3, 1)), 0);
  EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(0, 6, 6)), 100);
  EXPECT_EQ(Card->GetParamInt(TPAMSynth2::MatrixCell(2, 3, 4)), -300);
  // The output levels are shared by the three matrices, so algorithm 1 on RM replaces the 1000s
  // left by algorithm 32 and leaves only oscillators 1 and 3 heard.
  const int32_t outs[] = {1000, 0, 1000, 0, 0, 0};
  for (int32_t o = 1; o <= 6; ++o) EXPECT_EQ(Card->GetParamInt(OscParamIndex(o, kOut)), outs[o - 1]) << o;
}

TEST_F(UniversalMenus, RandomAndAlterStayInRange) {
  // The command numbers follow the menu order: 0 resets, 1 randomizes, 2 alters.
  Card->MatrixCommand(0, 1);
  int32_t nonZero = 0;
  for (int32_t c = 1; c <= 8; ++c)
    for (int32_t m = 1; m <= 8; ++m) {
      const int32_t v = Card->GetParamInt(TPAMSynth2::MatrixCell(0, m, c));
      EXPECT_LE(std::abs(v), 1000);
      nonZero += v != 0;
    }
  // A random level may be 0 by chance, so up to seven of the 64 cells are allowed to be.
  EXPECT_GT(nonZero, 56);
  for (int32_t round = 0; round < 20; ++round) {
    // Each round starts again 2 short of the limits of 1502 and -1502, so nearly any outward step
    // has to be clamped: 1500 + 80 must end as 1502. Without the new start the levels would drift
    // over the rounds and the distance check of 100 would fail.
    for (int32_t c = 1; c <= 8; ++c) Card->SetParamValue(TPAMSynth2::MatrixCell(2, 1, c), c % 2 ? 1500 : -1500);
    Card->MatrixCommand(2, 2);
    for (int32_t c = 1; c <= 8; ++c) {
      const int32_t v = Card->GetParamInt(TPAMSynth2::MatrixCell(2, 1, c));
      EXPECT_LE(v, 1502);
      EXPECT_GE(v, -1502);
      EXPECT_LE(std::abs(v - (c % 2 ? 1500 : -1500)), 100);
    }
  }
  Card->MatrixCommand(2, 0);
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(Card->GetParamInt(6413 + i), 0);
}

TEST_F(UniversalMenus, ComposeMenuOrderAndCommands) {
  const TMenuModel m = Card->BuildPAMComposeMenu(2);
  const std::vector<std::string> expected = {
      "Fine",      "Medium",     "Coarse",      "-",          "Wave",         "Frq Fine",     "Frq Medium",
      "Frq Coarse", "Amp Fine",  "Amp Medium",  "Amp Coarse", "Phase Fine",   "Phase Medium", "Phase Coarse",
      "DC Fine",    "DC Medium", "DC Coarse",   "Len Fine",   "Len Medium",   "Len Coarse"};
  EXPECT_EQ(m.Outline(), expected);

  // "Amp Fine" on oscillator 3: peaks 1..7 near the centre, peak 8 kept.
  const float peak8 = Peaks(2, kPamAmp)[7];
  ASSERT_TRUE(m.Trigger({"Amp Fine"}));
  const std::vector<float> amp = Peaks(2, kPamAmp);
  // The centre is a normalised value and the width is 0.05 to each side; the extra 1e-6 allows for
  // float rounding.
  for (int32_t k = 0; k < 7; ++k) EXPECT_NEAR(amp[static_cast<size_t>(k)], 0.766311586, 0.05 + 1e-6) << k;
  EXPECT_EQ(amp[7], peak8);
  EXPECT_NE(amp[0], amp[1]);

  // Command 11 changes nothing.
  const std::vector<float> before = Peaks(2, kPamWave, 84);
  Card->PAMRandomize(2, 11);
  EXPECT_EQ(Peaks(2, kPamWave, 84), before);

  // "Phase Fine": within 0.125 of one centre.
  Card->PAMRandomize(2, 1);
  const std::vector<float> phase = Peaks(2, kPamPhase, 7);
  // The centre itself is random here, so only the spread can be tested: two peaks at most 0.125
  // from one centre are at most 0.25 apart.
  const auto [lo, hi] = std::minmax_element(phase.begin(), phase.end());
  EXPECT_LE(*hi - *lo, 0.25f + 1e-6f);
}

TEST_F(UniversalMenus, CompositeMembersDrawTheirOwnNumbers) {
  // Phase and DC fine use the same centre rule and width: with one seed per
  // member they would move together.
  Card->PAMRandomize(0, 17);
  const std::vector<float> phase = Peaks(0, kPamPhase, 7), dc = Peaks(0, kPamDc, 7), frq = Peaks(0, kPamFrq, 7);
  EXPECT_NE(phase, dc);
  EXPECT_NE(phase, frq);
  // The same seed gives the same result: the card's generator alone decides.
  auto other = std::make_unique<TPAMSynth2>();
  // The steps repeat SetUp exactly, with the seed set after Initialize; the two cards can only
  // agree if both start from the same generator state.
  other->Initialize();
  other->MenuRandom.Seed(1234);
  other->PAMRandomize(0, 17);
  for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(other->GetParamNormalized(kPamPhase + k), phase[static_cast<size_t>(k)]);
}

TEST_F(UniversalMenus, ResetMenuKeepsTheThirdAmountOfPeakEight) {
  const TMenuModel m = Card->BuildPAMResetMenu(4);
  EXPECT_EQ(m.Outline(), (std::vector<std::string>{"All", "Wave", "Frq", "Amp", "Phase", "DC", "Len", "Mod"}));
  const int32_t mod = OscParamIndex(5, kPamMod);
  // All 24 amounts are moved away first, so the one that the reset leaves alone can be told from
  // those put back to their defaults.
  for (int32_t k = 0; k < 24; ++k) Card->SetParamNormalized(mod + k, 0.9);
  const int32_t len = OscParamIndex(5, kPamLen);
  for (int32_t k = 0; k < 8; ++k) Card->SetParamNormalized(len + k, 0.9);
  ASSERT_TRUE(m.Trigger({"Mod"}));
  for (int32_t k = 0; k < 23; ++k) EXPECT_FLOAT_EQ(Norm(mod + k), Card->Descriptor(mod + k).DefaultNorm) << k;
  EXPECT_FLOAT_EQ(Norm(mod + 23), 0.9f);
  EXPECT_FLOAT_EQ(Norm(len), 0.9f);  // another group: untouched
  ASSERT_TRUE(m.Trigger({"All"}));
  for (int32_t k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(Norm(len + k), Card->Descriptor(len + k).DefaultNorm);
  // "All" also spares the last length: peaks 1 to 7 go back, and the eighth stays at 0.9.
  EXPECT_FLOAT_EQ(Norm(len + 7), 0.9f);
  EXPECT_FLOAT_EQ(Norm(mod + 23), 0.9f);
}

TEST_F(UniversalMenus, WaveMenuSetsAllEightPeaks) {
  const TMenuModel m = Card->BuildPAMWaveMenu(7);
  ASSERT_EQ(m.Items.size(), 93u);
  std::string text;
  Card->GetParamDisplay(2, kPamWave, 5, text);
  // The position of an item is the wave number it sets, so item 5 must carry the parameter's own
  // text for value 5.
  EXPECT_EQ(m.Items[5].Caption, text);
  EXPECT_FALSE(text.empty());
  m.Items[5].OnClick();
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(Card->GetParamInt(OscParamIndex(8, kPamWave) + k), 5);
  // Oscillator 1 must not have followed, which would happen if the menu ignored the oscillator it
  // was built for.
  EXPECT_NE(Card->GetParamInt(kPamWave), 5);
}

}  // namespace
