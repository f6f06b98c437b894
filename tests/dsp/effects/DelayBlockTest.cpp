// The delay block: lengths in milliseconds and ticks, echoes at the exact
// sample and level, cross feedback, and loop gains above 1 kept finite.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/DelayBlock.h"

namespace {

std::unique_ptr<TStereoDelay> WetDelay(TFxRate& rate) {
  auto b = MakeBlock<TStereoDelay>(rate);
  b->SetMix(1.0);
  b->SetWetGain(1.0);
  b->SetPan(0.5);
  return b;
}

TEST(DelayBlock, LengthsInTicksAndMilliseconds) {
  TFxRate rate(44100);
  auto b = MakeBlock<TStereoDelay>(rate);
  EXPECT_EQ(b->TimeUnit, 1);
  EXPECT_EQ(b->MaxLength, 44 * 4100);
  EXPECT_EQ(b->LineLengthLeft, 22000);
  EXPECT_EQ(b->LongestDelayMs, 500);
  b->SetTempo(100.0f);
  b->SetTempo(120.0f);
  EXPECT_EQ(b->LineLengthLeft, 18333);
  EXPECT_EQ(b->LongestDelayMs, 416);
  b->SetTimeUnit(0);
  b->SetLengthLeft(5000);
  EXPECT_EQ(b->LineLengthLeft, 180399);
  b->SetLengthLeft(0);
  EXPECT_EQ(b->LineLengthLeft, 1);
  b->SetLengthLeft(-7);
  EXPECT_EQ(b->LineLengthLeft, 1);
}

// 100 ms moves an impulse 4,400 / 4,800 / 9,600 samples; the first echo has
// the level InputGain x feedback and each further one more factor feedback.
TEST(DelayBlock, ImpulseResponse) {
  struct Setting {
    double inputGain;
    float feedback;
    int32_t ms;
  };
  const Setting settings[] = {{1.0, 0.5f, 100}, {0.8, 0.7f, 100}, {1.0, -0.3f, 37}};
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (const Setting& s : settings) {
      SCOPED_TRACE(testing::Message() << hz << " fb " << s.feedback << " ms " << s.ms);
      auto b = WetDelay(rate);
      b->SetTimeUnit(0);
      b->SetInputAmount(s.inputGain);
      b->SetLengthLeft(s.ms);
      b->SetLengthRight(s.ms);
      b->SetFeedbackLeft(s.feedback);
      b->SetFeedbackRight(s.feedback);
      const int64_t d = static_cast<int64_t>(s.ms) * rate.Slice();
      const int slices = 3000;
      const TStereo out = Impulse(*b, slices);
      ASSERT_TRUE(AllFinite(out.Left));
      EXPECT_EQ(FirstAbove(out.Left, 1e-9), d);
      EXPECT_NEAR(out.Left[static_cast<size_t>(d)], s.inputGain * s.feedback, 1e-12);
      EXPECT_NEAR(out.Left[static_cast<size_t>(2 * d)], s.inputGain * s.feedback * s.feedback, 1e-12);
      EXPECT_NEAR(out.Right[static_cast<size_t>(d)], s.inputGain * s.feedback, 1e-12);
      // Windows of one delay each: the energy falls until the tail is 60 dB down.
      const auto e = WindowEnergies(out.Left, static_cast<size_t>(d));
      for (size_t i = 2; i < e.size() && e[i - 1] > 1e-24; ++i) EXPECT_LT(e[i], e[i - 1]) << i;
      const double perEcho = 2.0 * std::log10(std::fabs(s.feedback));  // energy, in decades
      const auto due = static_cast<size_t>(std::ceil(-6.0 / perEcho)) + 2;
      ASSERT_LT(due, e.size());
      EXPECT_LT(e[due], 1e-6 * e[1]);
    }
  }
}

TEST(DelayBlock, CrossFeedbackCarriesTheOtherChannel) {
  TFxRate rate(44100);
  auto b = WetDelay(rate);
  b->SetTimeUnit(0);
  b->SetLengthLeft(10);
  b->SetLengthRight(20);
  b->SetFeedbackLeft(0.5f);
  b->SetFeedbackRight(0.0f);
  b->SetCrossLeftRight(1.0f);
  const TStereo out = Impulse(*b, 30, 1.0, 0.0);
  // The left feedback signal (half the input) is written into the right line too.
  EXPECT_NEAR(out.Left[440], 0.5, 1e-12);
  EXPECT_NEAR(out.Right[880], 0.5, 1e-12);
  EXPECT_LT(Peak(out.Right, 0, 880), 1e-12);
}

// Feedback plus cross feedback of 2 on both sides (and unclamped feedbacks far
// beyond) once grew the lines to inf and NaN; they stay finite now.
TEST(DelayBlock, LoopGainsAboveOneStayFinite) {
  TFxRate rate(48000);
  for (float fb : {1.0f, 2.0f, -50.0f, 1e30f}) {
    SCOPED_TRACE(fb);
    auto b = WetDelay(rate);
    b->SetTimeUnit(0);
    b->SetLengthLeft(3);
    b->SetLengthRight(5);
    b->SetFeedbackLeft(fb);
    b->SetFeedbackRight(fb);
    b->SetCrossLeftRight(1.0f);
    b->SetCrossRightLeft(1.0f);
    const TStereo out = RunBlock(*b, 3000, 1.0, 1.0, [](int64_t g) { return 0.5 * std::sin(0.01 * g); });
    EXPECT_TRUE(AllFinite(out.Left));
    EXPECT_TRUE(AllFinite(out.Right));
  }
}

namespace {
// A delay whose left line rings with a fed-back impulse.
std::unique_ptr<TStereoDelay> RingingDelay(TFxRate& rate) {
  auto b = WetDelay(rate);
  b->SetTimeUnit(0);
  b->SetLengthLeft(2);
  b->SetFeedbackLeft(0.9f);
  Impulse(*b, 1);
  return b;
}
}  // namespace

TEST(DelayBlock, ClearStateEmptiesTheLines) {
  TFxRate rate(44100);
  auto b = RingingDelay(rate);
  b->ClearState();
  EXPECT_LT(Peak(Impulse(*b, 3, 0.0, 0.0).Left), 1e-12);
}

// A re-allocation at the same rate keeps the lines but not what they held.
TEST(DelayBlock, ReallocationEmptiesKeptLines) {
  TFxRate rate(44100);
  auto b = RingingDelay(rate);
  b->SetRateContext(&rate.Context);
  EXPECT_LT(Peak(Impulse(*b, 3, 0.0, 0.0).Left), 1e-12);
  TFxRate higher(48000);
  b->SetRateContext(&higher.Context);
  EXPECT_EQ(b->MaxLength, 48 * 4100);
  EXPECT_LT(Peak(Impulse(*b, 3, 0.0, 0.0).Left), 1e-12);
}

// Lines on demand: the block passes the dry signal without lines until it is
// switched on off the audio thread; then it echoes as a block that had them.
TEST(DelayBlock, LinesOnDemandEchoAsLinesBuiltWithTheBuffers) {
  TFxRate rate(44100);
  auto eager = WetDelay(rate);
  auto lazy = WetDelay(rate);
  lazy->SetEnabled(false);
  lazy->LinesOnDemand();
  for (TStereoDelay* b : {eager.get(), lazy.get()}) {
    b->SetTimeUnit(0);
    b->SetLengthLeft(30);
    b->SetLengthRight(45);
    b->SetFeedbackLeft(0.5f);
    b->SetFeedbackRight(0.4f);
  }
  {
    ZARVO_REALTIME_SCOPE();
    lazy->SetEnabled(true);
  }
  EXPECT_FALSE(lazy->HasLines());
  EXPECT_EQ(Impulse(*lazy, 1).Left[0], lazy->DryLeft);
  lazy->SetEnabled(false);
  lazy->SetEnabled(true);
  ASSERT_TRUE(lazy->HasLines());
  lazy->SetRateContext(&rate.Context);  // a re-allocation keeps them
  ASSERT_TRUE(lazy->HasLines());
  const TStereo a = Impulse(*eager, 200), b = Impulse(*lazy, 200);
  EXPECT_EQ(a.Left, b.Left);
  EXPECT_EQ(a.Right, b.Right);
}

}  // namespace
