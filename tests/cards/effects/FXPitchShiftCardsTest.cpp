// The two delay-line pitch shift cards: an octave up doubles a sine's
// frequency; at ratio 1 "PitchShift2" returns the input 512 samples late.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXDlyPitchScale11.h"
#include "cards/effects/FXSTKPitShift.h"

namespace {


// Dominant frequency by a dense scan of the tone's correlation with sines.
double PeakHz(const std::vector<double>& v, size_t from, double rate, double lo, double hi) {
  double best = 0, bestHz = 0;
  // Over the 0.8 s or so that the octave test measures, a tone's correlation peak is only about 1
  // Hz wide, so a coarser step could jump over it.
  for (double hz = lo; hz <= hi; hz += 1.0) {
    double c = 0, s = 0;
    // The phase runs on the absolute index t although the sum starts at from; that only rotates c
    // and s against each other, and c² + s² ignores it.
    for (size_t t = from; t < v.size(); ++t) {
      c += v[t] * std::cos(2 * M_PI * hz * t / rate);
      s += v[t] * std::sin(2 * M_PI * hz * t / rate);
    }
    // The strict comparison against a start of 0 makes silent output return 0 Hz, which fails the
    // caller's check.
    if (c * c + s * s > best) best = c * c + s * s, bestHz = hz;
  }
  return bestHz;
}

struct TOctaveCase {
  bool Stk;
  int32_t Param, Value;
};

class PitchShiftOctave : public ::testing::TestWithParam<TOctaveCase> {};

// PitchShift at Coarse 1200 and PitchShift2 at Coarse 12, wet only: a 440-Hz
// sine comes out at 880 Hz within 2 %.
TEST_P(PitchShiftOctave, DoublesASinesFrequency) {
  const TOctaveCase& c = GetParam();
  std::unique_ptr<TSynthcardFX> card;
  if (c.Stk) card = std::make_unique<FXSTKPitShift::TFXSTKPitShift>();
  else card = std::make_unique<FXDlyPitchScale11::TFXDlyPitchScale11>();
  TDirectRig rig(std::move(card), 44100, 4);
  rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(2 * M_PI * 440.0 * n / 44100.0); };
  // The dry signal has to be off: 440 Hz lies inside the 300 to 1500 Hz scan and could win over
  // the shifted tone. One card has a single mix control, the other separate dry and wet levels.
  if (c.Stk) {
    rig.Set(FXSTKPitShift::TFXSTKPitShift::kMix, 127);
  } else {
    rig.Set(FXDlyPitchScale11::TFXDlyPitchScale11::kDry, 0);
    rig.Set(FXDlyPitchScale11::TFXDlyPitchScale11::kWet, 100);
  }
  rig.Set(c.Param, c.Value);
  std::vector<double> out;
  rig.Run(250, out);
  ASSERT_TRUE(AllFinite(out));
  // Skipping 8820 samples leaves out the first 0.2 s, when the delay line is still filling. The
  // tolerance accepts 862.4 to 897.6 Hz.
  EXPECT_NEAR(PeakHz(out, 8820, 44100.0, 300.0, 1500.0), 880.0, 880.0 * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Cards, PitchShiftOctave,
                         ::testing::Values(TOctaveCase{false, FXDlyPitchScale11::TFXDlyPitchScale11::kCoarse, 1200},
                                           TOctaveCase{true, FXSTKPitShift::TFXSTKPitShift::kCoarse, 12}));

TEST(PitchShift2, RatioOneReturnsTheInput512SamplesLate) {
  TDirectRig rig(std::make_unique<FXSTKPitShift::TFXSTKPitShift>(), 44100, 4);
  rig.Set(FXSTKPitShift::TFXSTKPitShift::kMix, 127);
  std::vector<double> out, in;
  rig.Run(50, out, &in);
  auto& card = static_cast<FXSTKPitShift::TFXSTKPitShift&>(*rig.Card);
  EXPECT_EQ(card.AppliedRatio, 1.0);
  // Starting at 1024 skips the start-up and keeps t - 512 from going below 0.
  for (size_t t = 1024; t < out.size(); ++t) ASSERT_NEAR(out[t], in[t - 512], 1e-9) << t;
}

TEST(PitchShift2, FineStepsSetTheRatioFromTheNextBlock) {
  TDirectRig rig(std::make_unique<FXSTKPitShift::TFXSTKPitShift>(), 44100, 1);
  auto& card = static_cast<FXSTKPitShift::TFXSTKPitShift&>(*rig.Card);
  std::vector<double> out;
  rig.Set(FXSTKPitShift::TFXSTKPitShift::kFine, 50);
  // Setting a parameter leaves the applied ratio alone; it changes only once a block has run.
  EXPECT_EQ(card.AppliedRatio, 1.0);
  rig.Run(1, out);
  // Fine counts hundredths of a semitone: 50 gives 2^(0.5/12), about 1.0293.
  EXPECT_NEAR(card.AppliedRatio, std::pow(2.0, 0.5 / 12), 1e-12);
  rig.Set(FXSTKPitShift::TFXSTKPitShift::kCoarse, -36);
  rig.Set(FXSTKPitShift::TFXSTKPitShift::kFine, -100);
  rig.Run(1, out);
  // Coarse and Fine add up: -36 semitones and -100 hundredths make -37, a ratio of about 0.118.
  EXPECT_NEAR(card.AppliedRatio, std::pow(2.0, -37.0 / 12), 1e-12);
}

TEST(PitchShift, DryOnlyPassesTheInputUnchanged) {
  TDirectRig rig(std::make_unique<FXDlyPitchScale11::TFXDlyPitchScale11>(), 48000, 4);
  rig.Set(FXDlyPitchScale11::TFXDlyPitchScale11::kDry, 100);
  rig.Set(FXDlyPitchScale11::TFXDlyPitchScale11::kWet, 0);
  // A shift is set so that any leak from the wet path would differ from the input.
  rig.Set(FXDlyPitchScale11::TFXDlyPitchScale11::kCoarse, 700);
  std::vector<double> out, in;
  rig.Run(30, out, &in);
  // The comparison has no tolerance, so Dry 100 must be a gain of exactly 1.
  EXPECT_TRUE(out == in);
}

}  // namespace
