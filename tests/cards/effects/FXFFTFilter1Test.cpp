// "Universal FFT": each mode keeps and scales the bins its knobs select and
// zeroes the others; the modulation sines stay continuous.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXFFTFilter1.h"

namespace {

using FXFFTFilter1::TFXFFTFilter1;

// Two tones exact on bins of a 512-point frame: bin 32 and bin 192.
double Low(int64_t n) { return 0.3 * std::sin(2 * M_PI * 32.0 * n / 512.0); }
double High(int64_t n) { return 0.2 * std::cos(2 * M_PI * 192.0 * n / 512.0 + 0.4); }

struct TModeCase {
  int32_t Mode, Frq, Width, Amt;
  double LowGain, HighGain;
};

class UniversalFFTMode : public ::testing::TestWithParam<TModeCase> {};

TEST_P(UniversalFFTMode, KeepsScalesAndZeroesTheSelectedBins) {
  const TModeCase& m = GetParam();
  TDirectRig rig(std::make_unique<TFXFFTFilter1>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return Low(n) + High(n); };
  rig.Set(TFX_FFTEffectBase::kFFTSize, 9);
  rig.Set(TFXFFTFilter1::kZero, 1);
  rig.Set(TFXFFTFilter1::kMode, m.Mode);
  rig.Set(TFXFFTFilter1::kFrq, m.Frq);
  rig.Set(TFXFFTFilter1::kWidth, m.Width);
  rig.Set(TFXFFTFilter1::kAmt, m.Amt);
  std::vector<double> out;
  rig.Run(100, out);
  ASSERT_TRUE(AllFinite(out));
  double worst = 0;
  for (size_t t = 1024; t < out.size(); ++t) {
    const int64_t s = static_cast<int64_t>(t) - 512;
    worst = std::max(worst, std::abs(out[t] - (m.LowGain * Low(s) + m.HighGain * High(s))));
  }
  EXPECT_LT(worst, 1e-9);
}

// Frq 500 puts the cut at bin 128 of 256; Width 300 reaches bin 205.
INSTANTIATE_TEST_SUITE_P(
    Modes, UniversalFFTMode,
    ::testing::Values(TModeCase{TFXFFTFilter1::kLowPass, 500, 100, 100, 1.0, 0.0},
                      TModeCase{TFXFFTFilter1::kLowPass, 500, 100, 10, 0.1, 0.0},     // a tenth
                      TModeCase{TFXFFTFilter1::kLowPass, 500, 100, 1000, 10.0, 0.0},  // × 10
                      TModeCase{TFXFFTFilter1::kHighPass, 500, 100, 100, 0.0, 1.0},
                      TModeCase{TFXFFTFilter1::kBandPass, 500, 300, 100, 0.0, 1.0},
                      TModeCase{TFXFFTFilter1::kBandPass, 500, 100, 100, 0.0, 0.0},
                      TModeCase{TFXFFTFilter1::kBandReject, 500, 300, 200, 2.0, 0.0},
                      TModeCase{TFXFFTFilter1::kRandom, 1000, 100, 100, 0.0, 0.0}));  // u < 1: nothing kept

// At its defaults (low-pass at half the band, amount 1.00, dry 0, wet 1) the
// card passes music-range tones at their own level, one 8192-point frame late.
TEST(UniversalFFT, DefaultsKeepTheInputLevel) {
  TDirectRig rig(std::make_unique<TFXFFTFilter1>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return 0.3 * std::sin(2 * M_PI * 440.0 * n / 44100.0) + 0.2 * std::sin(2 * M_PI * 3000.0 * n / 44100.0); };
  std::vector<double> out, in;
  rig.Run(1000, out, &in);
  ASSERT_TRUE(AllFinite(out));
  double po = 0, pi = 0;
  for (size_t t = out.size() / 2; t < out.size(); ++t) {
    po += out[t] * out[t];
    pi += in[t] * in[t];
  }
  EXPECT_NEAR(10 * std::log10(po / pi), 0.0, 1.0);
}

// At the fastest speed the phase wraps at 2π, so the sine never jumps by more
// than one step.
TEST(UniversalFFT, ModulationPhaseWrapsWithoutAJump) {
  TDirectRig rig(std::make_unique<TFXFFTFilter1>(), 44100, 1);
  rig.Set(TFXFFTFilter1::kFrqModSpd, 212);
  const double rate = rig.Fft().FrqModRate;
  ASSERT_GT(rate, 0.05);
  double phase = 0.001, worst = 0;
  for (int32_t i = 0; i < 100000; ++i) {
    const double next = FXFFTFilter1::StepPhase(phase, rate);
    ASSERT_GE(next, 0.0);
    ASSERT_LT(next, 2 * M_PI);
    worst = std::max(worst, std::abs(std::sin(next) - std::sin(phase)));
    phase = next;
  }
  EXPECT_LE(worst, rate + 1e-12);
}

// Random selection is the card's own seeded generator: two fresh cards agree.
TEST(UniversalFFT, RandomModeRepeatsInFreshCards) {
  std::vector<double> outs[2];
  for (auto& out : outs) {
    TDirectRig rig(std::make_unique<TFXFFTFilter1>(), 44100, 4);
    rig.Set(TFX_FFTEffectBase::kFFTSize, 9);
    rig.Set(TFXFFTFilter1::kMode, TFXFFTFilter1::kRandom);
    rig.Set(TFXFFTFilter1::kZero, 1);
    rig.Run(50, out);
  }
  EXPECT_TRUE(outs[0] == outs[1]);
  double e = 0;
  for (double x : outs[0]) e += x * x;
  EXPECT_GT(e, 0.0);
}

}  // namespace
