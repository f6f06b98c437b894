// The reverb block: delay sets by mode, size and rate, setter ranges (times,
// pre-delays and sizes outside 0..127 included), first echo and decay.

#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestSupport.h"
#include "dsp/effects/ReverbBlock.h"

namespace {

constexpr int kMode2Combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};

std::unique_ptr<TDSPReverbX> WetReverb(TFxRate& rate) {
  auto b = MakeBlock<TDSPReverbX>(rate);
  b->SetMix(1.0);
  b->SetWetGain(1.0);  // wet gain 1 on each side
  b->SetPan(0.5);
  return b;
}

TEST(ReverbBlock, SetterRanges) {
  TFxRate rate(44100);
  auto b = MakeBlock<TDSPReverbX>(rate);
  b->SetMode(9);
  EXPECT_EQ(b->Mode, 6);
  b->SetDepth1(12);
  EXPECT_EQ(b->CombCount, 8);
  b->SetDepth2(200);
  EXPECT_EQ(b->AllpassCount, 4);
  b->SetSize(0);
  EXPECT_DOUBLE_EQ(b->SizeFactor, 1.0);
  b->SetFeedback(1.0);
  EXPECT_DOUBLE_EQ(b->PreDelayFeedback, 0.985);
  b->SetPreDelay(0);
  EXPECT_EQ(b->PreDelayLength, 2);
  b->SetPreDelay(127);
  EXPECT_EQ(b->PreDelayLength, static_cast<int32_t>(2.499 * 44100));
}

// Lengths follow the mode table x rate / 44100 x size.
TEST(ReverbBlock, Mode2LengthsAtThreeRates) {
  for (int hz : {44100, 48000, 96000}) {
    SCOPED_TRACE(hz);
    TFxRate rate(hz);
    auto b = MakeBlock<TDSPReverbX>(rate);
    b->SetSize(64);
    b->SetMode(2);
    const double scale = hz / 44100.0;
    for (int k = 0; k < 16; ++k) {
      const double base = kMode2Combs[k % 8] + (k >= 9 ? 23 : 0);
      EXPECT_EQ(b->CombLength[k], static_cast<int32_t>(scale * base)) << k;
    }
    b->SetSize(96);  // s = 0.5 -> factor 10
    EXPECT_EQ(b->CombLength[0], static_cast<int32_t>(scale * 11160.0));
  }
}

// Settings beyond 0..127 are clamped: a time below about -0.94 once gave
// T <= 0 and comb gains of 1 or more; a huge size overflowed the lengths.
TEST(ReverbBlock, OutOfRangeSettingsAreClamped) {
  TFxRate rate(48000);
  for (double time : {-1.0, -100.0, 1e9, std::nan("")}) {
    SCOPED_TRACE(time);
    auto b = WetReverb(rate);
    b->SetMode(2);
    b->SetTime(time);
    for (double g : b->CombGain) {
      EXPECT_TRUE(std::isfinite(g));
      EXPECT_LT(std::fabs(g), 1.0);
    }
  }
  auto b = WetReverb(rate);
  b->SetMode(1);
  b->SetSize(1e12);
  EXPECT_EQ(b->SizeValue, 127.0);
  for (int k = 0; k < 16; ++k) EXPECT_GT(b->CombLength[k], 0);
  b->SetPreDelay(1e9);
  EXPECT_EQ(b->PreDelayValue, 127.0);
  b->SetPreDelay(-1e9);
  EXPECT_EQ(b->PreDelayLength, 2);
  b->SetTime(127);
  EXPECT_TRUE(AllFinite(Impulse(*b, 20).Left));
}

// Wet only: the first echo comes from the shortest comb through the four
// all-passes; the energy of 100 ms windows then falls until the tail is 60 dB
// down within the decay time the settings give.
TEST(ReverbBlock, ImpulseResponse) {
  struct Setting {
    uint8_t mode;
    double time, damp;
  };
  const Setting settings[] = {{2, 20, 127}, {4, 40, 80}, {6, 10, 100}, {0, 15, 127}};
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (const Setting& s : settings) {
      SCOPED_TRACE(testing::Message() << hz << " mode " << int(s.mode) << " time " << s.time);
      auto b = WetReverb(rate);
      b->SetMode(s.mode);
      b->SetTime(s.time);
      b->SetDamp(s.damp);
      // Combs: each pass scales by e^(log2(0.001) len / rate / T), 60 dB after
      // 0.693 T; each all-pass (0.7 per pass) rings 60 dB over 19.4 passes.
      const double t = std::pow(60.0, s.time / 127.0) - 0.97;
      int32_t longestAllpass = 0;
      for (int32_t len : b->AllpassLength) longestAllpass = std::max(longestAllpass, len);
      const double decaySeconds = 0.7 * t + 19.4 * longestAllpass / hz;
      const int slices = static_cast<int>((decaySeconds + 0.5) * 1000);
      const TStereo out = Impulse(*b, slices);
      ASSERT_TRUE(AllFinite(out.Left));
      ASSERT_TRUE(AllFinite(out.Right));
      if (s.damp == 127) {  // undamped
        int shortest = 0;
        for (int k = 1; k < 8; ++k)
          if (b->CombLength[k] < b->CombLength[shortest]) shortest = k;
        const int64_t at = b->PreDelayLength + b->CombLength[shortest];
        double first = 0.0;  // random lengths may tie
        for (int k = 0; k < 8; ++k)
          if (b->CombLength[k] == b->CombLength[shortest]) first += b->CombGain[k];
        EXPECT_EQ(FirstAbove(out.Left, 1e-9), at);
        EXPECT_NEAR(out.Left[static_cast<size_t>(at)], 0.2401 * first, 1e-9);
      }
      const auto e = WindowEnergies(out.Left, static_cast<size_t>(hz / 10));
      size_t peak = 0;
      for (size_t i = 0; i < e.size(); ++i)
        if (e[i] > e[peak]) peak = i;
      EXPECT_LE(peak, 1u);
      for (size_t i = peak + 1; i < e.size(); ++i) EXPECT_LT(e[i], e[i - 1]) << "window " << i;
      const auto due = static_cast<size_t>(std::ceil(decaySeconds * 10)) + 1;
      ASSERT_LT(due, e.size());
      EXPECT_LT(e[due], 1e-6 * e[peak]);
    }
  }
}

TEST(ReverbBlock, FewerCombsAndAllpasses) {
  TFxRate rate(44100);
  auto b = WetReverb(rate);
  b->SetMode(2);
  b->SetTime(30);
  b->SetDamp(127);
  b->SetDepth1(0);
  EXPECT_LT(Peak(Impulse(*b, 100).Left), 1e-12);
  b->SetDepth1(8);
  b->SetDepth2(0);
  b->ClearState();
  const TStereo out = Impulse(*b, 30);
  // Without all-passes the first echo is the comb's output itself.
  EXPECT_NEAR(out.Left[static_cast<size_t>(b->PreDelayLength + 1116)], b->CombGain[0], 1e-9);
}

TEST(ReverbBlock, SilentCounterPassesDryAndFreezesTail) {
  TFxRate rate(44100);
  auto b = MakeBlock<TDSPReverbX>(rate);
  b->SetMode(2);
  b->SetTime(60);
  int32_t silent = 381;
  b->SetSilenceCounter(&silent);
  const int pos = b->CombPosition[0];
  const TStereo out = RunBlock(*b, 3, 0.5, 0.5, [](int64_t) { return 0.25; });
  EXPECT_DOUBLE_EQ(out.Left[0], b->DryLeft * 0.5);
  EXPECT_DOUBLE_EQ(out.Left[100], b->DryLeft * 0.25);
  EXPECT_EQ(b->CombPosition[0], pos);
}

TEST(ReverbBlock, WithoutLinesPassesDry) {
  TFxRate rate(44100);
  auto b = MakeBlock<TDSPReverbX>(rate);  // no mode or size set yet
  ASSERT_FALSE(b->HasLines());
  const TStereo out = RunBlock(*b, 2, 1.0, 1.0, [](int64_t) { return 0.5; });
  EXPECT_DOUBLE_EQ(out.Left[0], b->DryLeft);
  EXPECT_DOUBLE_EQ(out.Right[50], b->DryRight * 0.5);
}

}  // namespace

namespace {

// Mode 0 draws from the block's own generator: other blocks' draws do not
// change a block's lengths, and every rebuild draws new ones.
TEST(ReverbBlock, RandomLengthsComeFromTheBlocksOwnGenerator) {
  TFxRate rate(44100);
  auto a = MakeBlock<TDSPReverbX>(rate);
  auto b = MakeBlock<TDSPReverbX>(rate);
  a->SetMode(0);
  a->SetMode(0);
  b->SetMode(0);
  auto c = MakeBlock<TDSPReverbX>(rate);
  c->SetMode(0);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(b->CombLength[k], c->CombLength[k]);
    EXPECT_GE(b->CombLength[k], 800);
    EXPECT_LT(b->CombLength[k], 2200 + 23);
  }
  bool differs = false;
  for (int k = 0; k < 16; ++k) differs |= a->CombLength[k] != b->CombLength[k];
  EXPECT_TRUE(differs);
}

// Lines kept across a re-allocation, a smaller set in a larger pool and a
// growth after a render: each time the block sounds exactly as a new one.
TEST(ReverbBlock, ReusedLinesSoundAsNewOnes) {
  TFxRate rate(44100);
  auto fresh = [&](double size) {
    auto c = WetReverb(rate);
    c->SetPreDelay(40);
    c->SetSize(size);
    c->SetMode(2);
    return Impulse(*c, 300);
  };
  auto b = WetReverb(rate);
  b->SetPreDelay(40);
  b->SetSize(96);
  b->SetMode(2);
  Impulse(*b, 300);
  b->SetRateContext(&rate.Context);
  EXPECT_EQ(Impulse(*b, 300).Left, fresh(96).Left);
  b->SetSize(64);
  const TStereo smaller = Impulse(*b, 300);
  EXPECT_EQ(smaller.Left, fresh(64).Left);
  EXPECT_EQ(smaller.Right, fresh(64).Right);
  b->SetSize(110);
  EXPECT_EQ(Impulse(*b, 300).Left, fresh(110).Left);
}

// Lines on demand: none until the block is switched on (not even on the audio
// thread), then it sounds as a block that had them all along, random draws
// included; every set's lines are exactly as long as the set, smaller or
// larger than the one before.
TEST(ReverbBlock, LinesOnDemandAndAsLongAsTheSet) {
  TFxRate rate(44100);
  auto eager = WetReverb(rate);
  auto lazy = WetReverb(rate);
  lazy->SetEnabled(false);
  lazy->LinesOnDemand();
  for (TDSPReverbX* b : {eager.get(), lazy.get()}) {
    b->SetPreDelay(40);
    b->SetSize(100);
    b->SetMode(0);
  }
  EXPECT_FALSE(lazy->HasLines());
  {
    ZARVO_REALTIME_SCOPE();
    lazy->SetEnabled(true);
  }
  EXPECT_TRUE(lazy->LinesPending());
  EXPECT_FALSE(lazy->HasLines());
  lazy->SetEnabled(false);
  lazy->SetEnabled(true);
  ASSERT_FALSE(lazy->LinesPending());
  ASSERT_TRUE(lazy->HasLines());
  const TStereo a = Impulse(*eager, 300), b = Impulse(*lazy, 300);
  EXPECT_EQ(a.Left, b.Left);
  EXPECT_EQ(a.Right, b.Right);
  for (double size : {127.0, 20.0, 64.0}) {
    lazy->SetSize(size);
    size_t set = 0;
    for (int32_t n : lazy->CombLength) set += static_cast<size_t>(n);
    for (int32_t n : lazy->AllpassLength) set += static_cast<size_t>(n);
    EXPECT_EQ(lazy->LineRoom(), set) << size;
  }
}

}  // namespace
