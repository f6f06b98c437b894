// The phaser block: stage counts, coefficients, the output shift, the
// all-pass level, the impulse response, and loop gains above 1.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/Phaser.h"

namespace {

// Renders the phaser block slice by slice and checks both its stored settings and the samples it
// returns. Tests that judge the sound start from WetPhaser, whose mix and wet gain of 1 leave the
// stages' own output to measure; the setter tests start from a bare block. The coefficient is
// worked out during processing, so tests render first and read it back afterwards.
std::unique_ptr<TPhaser> WetPhaser(TFxRate& rate) {
  auto b = MakeBlock<TPhaser>(rate);
  b->SetMix(1.0);
  b->SetWetGain(1.0);
  b->SetPan(0.5);
  return b;
}

TEST(PhaserBlock, StageCounts) {
  TFxRate rate(44100);
  auto b = MakeBlock<TPhaser>(rate);
  // Counts are stored even and within 2 to 64: 7 drops to 6 and 9 to 8, while 0 and 1 rise to 2.
  const std::pair<uint8_t, int32_t> cases[] = {{7, 6}, {1, 2}, {0, 2}, {100, 64}, {9, 8}};
  for (auto [given, stored] : cases) {
    b->SetStagesLeft(given);
    EXPECT_EQ(b->StagesLeft, stored) << int(given);
  }
  b->SetFeedbackLeft(2.0f);
  EXPECT_EQ(b->FeedbackLeft, 1.0);
}

TEST(PhaserBlock, OutputShift) {
  TFxRate rate(44100);
  auto b = MakeBlock<TPhaser>(rate);
  EXPECT_EQ(b->MaxShift, 11220);
  b->SetRightShift(300.0f);
  EXPECT_EQ(b->RightShift, 254.5);
  // A slice at 44100 Hz is 44 samples, so 254.5 x 44 = 11198, just inside the maximum of 255 x 44
  // = 11220. The sign picks the side that is delayed; the other stays at 1 sample.
  EXPECT_EQ(b->ShiftLengthRight, 11198);
  EXPECT_EQ(b->ShiftLengthLeft, 1);
  b->SetRightShift(0.04f);
  EXPECT_EQ(b->ShiftLengthRight, 1);
  EXPECT_EQ(b->ShiftLengthLeft, 1);
  b->SetRightShift(-1.0f);
  EXPECT_EQ(b->ShiftLengthLeft, 44);
  EXPECT_EQ(b->ShiftLengthRight, 1);
}

TEST(PhaserBlock, Coefficients) {
  TFxRate rate(44100);
  auto b = MakeBlock<TPhaser>(rate);
  Impulse(*b, 1);
  EXPECT_DOUBLE_EQ(b->PreviousCoefficientLeft, 1.0);  // phase 0, depth 0
  b->SetPhaseLeft(0.3f);
  b->SetPhaseRight(0.3f);
  // At depth 0 the oscillator has no say, so even this amplitude leaves the left side at 1 - 0.3 =
  // 0.7, like the right.
  b->LfoLeft().SetAmplitude(5.0);
  Impulse(*b, 3);
  EXPECT_NEAR(b->PreviousCoefficientLeft, 0.7, 1e-7);
  EXPECT_NEAR(b->PreviousCoefficientRight, 0.7, 1e-7);
}

// Without feedback the stages are all-passes: a sine keeps its level (0.1 dB).
TEST(PhaserBlock, StagesKeepASinesLevel) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (double tone : {200.0, 3000.0}) {
      SCOPED_TRACE(testing::Message() << hz << " " << tone);
      auto b = WetPhaser(rate);
      b->SetFeedbackLeft(0.0f);
      b->SetFeedbackRight(0.0f);
      b->SetCrossLeftRight(0.0f);
      b->SetCrossRightLeft(0.0f);
      b->SetStagesLeft(8);
      b->SetDepthLeft(1.0f);
      b->SetPhaseLeft(0.2f);
      b->LfoLeft().SetAmplitude(0.0);  // fixed coefficient
      const int slices = 400;
      // The first sample is passed apart from the function; 0.0 is the sine's own value at index
      // 0.
      const TStereo out =
          RunBlock(*b, slices, 0.0, 0.0, [&](int64_t g) { return 0.5 * std::sin(2.0 * M_PI * tone * g / hz); });
      double in2 = 0.0, out2 = 0.0;
      // Skips the start-up transient. The second half still holds about 200 ms, some 40 periods of
      // the 200 Hz tone, and sums of squares ignore the phase shift the stages add.
      for (size_t i = out.Left.size() / 2; i < out.Left.size(); ++i) {
        const double x = 0.5 * std::sin(2.0 * M_PI * tone * static_cast<double>(i) / hz);
        in2 += x * x;
        out2 += out.Left[i] * out.Left[i];
      }
      EXPECT_NEAR(10.0 * std::log10(out2 / in2), 0.0, 0.1);
    }
  }
}

TEST(PhaserBlock, ImpulseResponseDecays) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (float fb : {0.5f, -0.8f}) {
      SCOPED_TRACE(testing::Message() << hz << " fb " << fb);
      auto b = WetPhaser(rate);
      b->SetPhaseLeft(0.5f);
      b->SetPhaseRight(0.5f);
      b->SetFeedbackLeft(fb);
      b->SetFeedbackRight(fb);
      b->SetCrossLeftRight(0.0f);
      b->SetCrossRightLeft(0.0f);
      Impulse(*b, 2, 0.0, 0.0);  // coefficients settle at 0.5
      const TStereo out = Impulse(*b, 1000);
      ASSERT_TRUE(AllFinite(out.Left));
      EXPECT_EQ(FirstAbove(out.Left, 1e-9), 1);  // the output line's one sample
      const auto e = WindowEnergies(out.Left, static_cast<size_t>(hz / 10));
      // Stops once a window is down to 1e-24, where rounding residue or plain zeros need not fall
      // strictly any more.
      for (size_t i = 1; i < e.size() && e[i - 1] > 1e-24; ++i) EXPECT_LT(e[i], e[i - 1]) << i;
      EXPECT_LT(e[2], 1e-6 * e[0]);
    }
  }
}

// Feedback 1 with cross feedback 1 gains up to 2 around the loop.
TEST(PhaserBlock, LoopGainsAboveOneStayFinite) {
  TFxRate rate(48000);
  auto b = WetPhaser(rate);
  b->SetFeedbackLeft(1.0f);
  b->SetFeedbackRight(1.0f);
  b->SetCrossLeftRight(1.0f);
  b->SetCrossRightLeft(1.0f);
  b->SetDepthLeft(1.0f);
  b->LfoLeft().SetFrequency(30.0);
  // Three seconds give a growing loop time to overflow; only finiteness is checked, not the level.
  const TStereo out = RunBlock(*b, 3000, 1.0, 1.0, [](int64_t g) { return std::sin(0.02 * g); });
  EXPECT_TRUE(AllFinite(out.Left));
  EXPECT_TRUE(AllFinite(out.Right));
}

}  // namespace

namespace {

// Depth 1 sweeps the coefficient between 1 (w = 0) and the phase (w = 1).
TEST(PhaserBlock, OscillatorSweepsTheCoefficient) {
  TFxRate rate(44100);
  auto b = WetPhaser(rate);
  b->SetDepthLeft(1.0f);
  b->SetPhaseLeft(0.5f);
  b->LfoLeft().SetWave(kWaveSineComputed);
  b->LfoLeft().SetFrequency(100.0);
  b->LfoLeft().SetAmplitude(0.8);  // m between 0.6 and 1.0
  double low = 1e9, high = -1e9;
  for (int s = 0; s < 300; ++s) {
    Impulse(*b, 1, 0.0, 0.0);
    // Early readings may predate the sweep: a single 1.0 would lift the maximum well past the
    // expected 0.82.
    if (s < 2) continue;
    low = std::min(low, b->PreviousCoefficientLeft);
    high = std::max(high, b->PreviousCoefficientLeft);
  }
  // The sweep is exponential in m: m = 0.6 gives w of about 0.36, so the coefficient runs from 0.5
  // up to about 0.82.
  const double w1 = (std::exp(2.0) - 1.0) * b->SweepScale;  // 1 at m = 1
  const double w06 = (std::exp(1.2) - 1.0) * b->SweepScale;
  EXPECT_NEAR(low, 1.0 - 0.5 * w1, 0.01);
  EXPECT_NEAR(high, 1.0 - 0.5 * w06, 0.01);
}

}  // namespace
