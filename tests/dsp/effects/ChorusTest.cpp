// The chorus block: lengths, tap delays, echoes through the lines, and the
// guards against zero-length lines and loop gains above 1.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/Chorus.h"

namespace {

std::unique_ptr<TChorus> WetChorus(TFxRate& rate) {
  auto b = MakeBlock<TChorus>(rate);
  b->SetMix(1.0);
  b->SetWetGain(1.0);
  b->SetPan(0.5);
  for (int k = 0; k < 4; ++k) b->Lfo(k).SetAmplitude(0.0);
  return b;
}

TEST(ChorusBlock, Lengths) {
  TFxRate rate(44100);
  auto b = MakeBlock<TChorus>(rate);
  EXPECT_EQ(b->MaxLength, 46200);
  EXPECT_EQ(b->LineLengthLeft, 220);
  EXPECT_EQ(b->LineLengthRight, 220);
  b->SetSizeLeft(10);
  EXPECT_EQ(b->TapBaseLeft, 219.0f);
  b->SetLengthLeft(2000);
  EXPECT_EQ(b->LineLengthLeft, 46199);
  b->SetTimeUnit(1);
  b->SetTempo(100.0f);
  b->SetTempo(120.0f);
  EXPECT_EQ(b->LineLengthRight, 917);
  b->SetFeedbackLeft(3.0f);
  EXPECT_EQ(b->FeedbackLeft, 1.0);
  b->SetCrossFeedbackLR(-2.0f);
  EXPECT_EQ(b->CrossFeedbackLR, -1.0);
}

// Amplitudes and tap bases 0: each tap reads the cell about to be written, so
// the delay is one line length; feedback scales each further echo.
TEST(ChorusBlock, ImpulseResponse) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (float fb : {0.0f, 0.5f, -0.6f}) {
      SCOPED_TRACE(testing::Message() << hz << " fb " << fb);
      auto b = WetChorus(rate);
      b->SetCrossFeedbackLR(0.0f);
      b->SetCrossFeedbackRL(0.0f);
      b->SetFeedbackLeft(fb);
      b->SetFeedbackRight(fb);
      b->SetLengthLeft(10);
      b->SetLengthRight(10);
      const int64_t d = 10 * rate.Slice();
      const TStereo out = Impulse(*b, 300);
      ASSERT_TRUE(AllFinite(out.Left));
      EXPECT_EQ(FirstAbove(out.Left, 1e-9), d);
      EXPECT_NEAR(out.Left[static_cast<size_t>(d)], 1.0, 1e-12);
      EXPECT_NEAR(out.Left[static_cast<size_t>(2 * d)], fb, 1e-12);
      EXPECT_NEAR(out.Right[static_cast<size_t>(3 * d)], double(fb) * double(fb), 1e-12);
      if (fb != 0.0f) {
        const auto e = WindowEnergies(out.Left, static_cast<size_t>(d));
        for (size_t i = 2; i < e.size() && e[i - 1] > 1e-24; ++i) EXPECT_LT(e[i], e[i - 1]) << i;
        const auto due = static_cast<size_t>(std::ceil(-3.0 / std::log10(std::fabs(fb)))) + 2;
        EXPECT_LT(e[due], 1e-6 * e[1]);
      }
    }
  }
}

TEST(ChorusBlock, TapBaseShortensTheDelay) {
  TFxRate rate(48000);
  auto b = WetChorus(rate);
  b->SetLengthLeft(10);
  b->SetSizeLeft(4);  // 192 samples behind the write position
  const TStereo out = Impulse(*b, 20);
  EXPECT_EQ(FirstAbove(out.Left, 1e-9), 192);
}

// A length below half a sample once gave a line of 0 samples: the read
// positions were never brought into range and the audio thread hung.
TEST(ChorusBlock, ZeroLengthLineIsHeldAtOneSample) {
  TFxRate rate(44100);
  for (float length : {0.0f, 0.001f, -5.0f}) {
    SCOPED_TRACE(length);
    auto b = WetChorus(rate);
    b->Lfo(0).SetAmplitude(3.0);
    b->SetLengthLeft(length);
    b->SetLengthRight(length);
    EXPECT_EQ(b->LineLengthLeft, 1);
    EXPECT_EQ(b->LineLengthRight, 1);
    EXPECT_TRUE(AllFinite(Impulse(*b, 10).Left));
    EXPECT_LT(b->PositionLeft, 1);
  }
}

// Feedback 1 with cross feedback 1 gains up to 2 around the loop.
TEST(ChorusBlock, LoopGainsAboveOneStayFinite) {
  TFxRate rate(96000);
  auto b = WetChorus(rate);
  b->SetLengthLeft(1);
  b->SetLengthRight(2);
  b->SetFeedbackLeft(1.0f);
  b->SetFeedbackRight(1.0f);
  b->SetCrossFeedbackLR(1.0f);
  b->SetCrossFeedbackRL(1.0f);
  const TStereo out = RunBlock(*b, 3000, 1.0, 1.0, [](int64_t) { return 1.0; });
  EXPECT_TRUE(AllFinite(out.Left));
  EXPECT_TRUE(AllFinite(out.Right));
}

TEST(ChorusBlock, ClearStateKeepsTheModulation) {
  TFxRate rate(44100);
  auto b = WetChorus(rate);
  b->Lfo(0).SetAmplitude(2.0);
  Impulse(*b, 5);
  const double target = b->TapTarget[0];
  b->ClearState();
  EXPECT_EQ(b->TapTarget[0], target);
  EXPECT_LT(Peak(Impulse(*b, 3, 0.0, 0.0).Left), 1e-12);
}

}  // namespace

namespace {

// A sine oscillator at amplitude A moves each tap between 0.75 A and 1.25 A
// milliseconds; advanced once per slice, frequency 10 f cycles at f Hz.
TEST(ChorusBlock, OscillatorsSwingTheTaps) {
  TFxRate rate(48000);
  auto b = WetChorus(rate);
  b->Lfo(0).SetWave(kWaveSineComputed);
  b->Lfo(0).SetFrequency(50.0);  // 5 cycles a second
  b->Lfo(0).SetAmplitude(2.0);
  double low = 1e9, high = -1e9;
  for (int s = 0; s < 400; ++s) {
    Impulse(*b, 1, 0.0, 0.0);
    low = std::min(low, b->TapTarget[0]);
    high = std::max(high, b->TapTarget[0]);
  }
  EXPECT_NEAR(low, 1.5, 0.01);
  EXPECT_NEAR(high, 2.5, 0.01);
  EXPECT_EQ(b->TapTarget[1], 0.0);
}

}  // namespace
