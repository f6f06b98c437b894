// "3BandEQ" and "5BandEQ": what their knobs say, transparency at defaults,
// and the settings where the designs break down.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FX5BandGraphicEQ1.h"
#include "cards/effects/FXEqualizer1.h"

namespace {

// Amplitude of a sine of `period` samples over whole periods of v from `from` on.
double SineAmplitude(const std::vector<double>& v, size_t from, double period) {
  const size_t n = static_cast<size_t>(std::floor((v.size() - from) / period) * period);
  double s = 0, c = 0;
  for (size_t i = from; i < from + n; ++i) {
    s += v[i] * std::sin(2 * M_PI * static_cast<double>(i) / period);
    c += v[i] * std::cos(2 * M_PI * static_cast<double>(i) / period);
  }
  return 2.0 * std::hypot(s, c) / static_cast<double>(n);
}
double EqualizerCardsDb(double ratio) { return 20 * std::log10(ratio); }

// The card's centre gain is 2^(Mid/408) (its levels are in steps of 6 "dB"
// per doubling), with wet 100 and dry 0; Low and High at 0.
TEST(ThreeBandEq, CentreGainFollowsMid) {
  for (int32_t mid : {-1024, -300, 0, 408, 1024}) {
    TDirectRig rig(std::make_unique<FXEqualizer1::TFXEqualizer1>(), 48000, 4);
    rig.A->Fn = [](int64_t n) { return 0.25 * std::sin(2 * M_PI * static_cast<double>(n) / 48.0); };
    rig.Set(FXEqualizer1::TFXEqualizer1::kWet, 100);
    rig.Set(FXEqualizer1::TFXEqualizer1::kDry, 0);
    rig.Set(FXEqualizer1::TFXEqualizer1::kMid, mid);
    std::vector<double> out;
    rig.Run(100, out);
    EXPECT_NEAR(EqualizerCardsDb(SineAmplitude(out, 9600, 48.0) / 0.25), EqualizerCardsDb(std::pow(2.0, mid / 408.0)), 0.05) << mid;
  }
}

// A constant input leaves with the Low gain, an alternating one (Nyquist)
// with the High gain.
TEST(ThreeBandEq, DcFollowsLowAndNyquistFollowsHigh) {
  struct TCase {
    int32_t Low, High;
  };
  for (const TCase c : {TCase{600, -500}, TCase{-1024, 1024}, TCase{0, 300}}) {
    for (bool nyquist : {false, true}) {
      TDirectRig rig(std::make_unique<FXEqualizer1::TFXEqualizer1>(), 44100, 1);
      rig.A->Fn = [nyquist](int64_t n) { return nyquist && (n & 1) ? -0.3 : 0.3; };
      rig.Set(FXEqualizer1::TFXEqualizer1::kWet, 100);
      rig.Set(FXEqualizer1::TFXEqualizer1::kDry, 0);
      rig.Set(FXEqualizer1::TFXEqualizer1::kLow, c.Low);
      rig.Set(FXEqualizer1::TFXEqualizer1::kHigh, c.High);
      std::vector<double> out;
      rig.Run(200, out);
      const double want = 0.3 * std::pow(2.0, (nyquist ? c.High : c.Low) / 408.0);
      EXPECT_NEAR(std::fabs(out.back()), want, want * 1e-6) << c.Low << " " << c.High << " " << nyquist;
    }
  }
}

// At defaults (levels 0, wet 65 + dry 35) the input passes unchanged.
TEST(ThreeBandEq, TransparentAtDefaults) {
  TDirectRig rig(std::make_unique<FXEqualizer1::TFXEqualizer1>(), 48000, 4);
  rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(0.031 * n) + 0.2 * std::sin(1.7 * n); };
  std::vector<double> out, in;
  rig.Run(50, out, &in);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6) << i;
}

// Q 1000 would make the damping 0 and the design divide by it.
TEST(ThreeBandEq, TopQStaysFiniteAndBounded) {
  TDirectRig rig(std::make_unique<FXEqualizer1::TFXEqualizer1>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return std::sin(0.37 * n) * std::sin(0.0013 * n); };
  rig.Set(FXEqualizer1::TFXEqualizer1::kQ, 1000);
  rig.Set(FXEqualizer1::TFXEqualizer1::kMid, 1024);
  std::vector<double> out;
  rig.Run(500, out);
  for (double x : out) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LT(std::fabs(x), 100.0);
  }
}

// A block no source reported output in gives zeros and keeps the histories.
TEST(ThreeBandEq, SourcelessBlockIsSilentAndKeepsHistory) {
  TFxRig rig(EffectInfo("FXEqualizer1"), 44100, 4);
  rig.Set(0, 127);
  rig.RunMs(40);
  auto& card = dynamic_cast<FXEqualizer1::TFXEqualizer1&>(*rig.Card);
  const double y1 = card.Hist[0].Y1;
  ASSERT_NE(y1, 0.0);
  rig.Src->Mode = TFxTestSource::TMode::Off;
  std::vector<double> out;
  rig.RunMs(20, nullptr, &out);
  for (double x : out) ASSERT_EQ(x, 0.0);
  EXPECT_EQ(card.Hist[0].Y1, y1);
}

using TFX5BandGraphicEQ1Card = FX5BandGraphicEQ1::TFX5BandGraphicEQ1;

// Band 3 alone, dry 0: a 1 kHz sine leaves at its peak gain 12 times a fifth
// of the wet level; at 48 and 96 kHz (the bands follow a rate change).
TEST(FiveBandEq, BandThreeAlonePassesOneKilohertzAtTwelveTimesAFifthOfWet) {
  for (int32_t wet : {100, 65}) {
    TDirectRig rig(std::make_unique<TFX5BandGraphicEQ1Card>(), 48000, 4);
    rig.A->Fn = [](int64_t n) { return 0.1 * std::sin(2 * M_PI * static_cast<double>(n) / 48.0); };
    for (int32_t b : {0, 1, 3, 4}) rig.Set(TFX5BandGraphicEQ1Card::kBand1 + b, 0);
    rig.Set(TFX5BandGraphicEQ1Card::kDry, 0);
    rig.Set(TFX5BandGraphicEQ1Card::kWet, wet);
    std::vector<double> out;
    rig.Run(100, out);
    const double want = 12 * wet * 0.01 * 0.2;
    EXPECT_NEAR(EqualizerCardsDb(SineAmplitude(out, 9600, 48.0) / 0.1), EqualizerCardsDb(want), 0.1) << wet;
    // A new rate redesigns the bands: 1 kHz is now 96 samples long.
    UpdateRateContext(rig.Context, 96000, 4 * 96);
    {
      TAudioLockGuard lock;
      for (auto* s : {&rig.A, &rig.B}) (*s)->SetRateContext(&rig.Context);
      rig.Card->SetRateContext(&rig.Context);
    }
    rig.A->Fn = [](int64_t n) { return 0.1 * std::sin(2 * M_PI * static_cast<double>(n) / 96.0); };
    rig.A->Frame = 0;
    out.clear();
    rig.Run(100, out);
    EXPECT_NEAR(EqualizerCardsDb(SineAmplitude(out, 19200, 96.0) / 0.1), EqualizerCardsDb(want), 0.1) << wet << " at 96 kHz";
  }
}

// A band turned to 0 takes no input; what it held must not ring on at its
// centre frequency for ever.
TEST(FiveBandEq, BandSetToZeroStopsRinging) {
  TDirectRig rig(std::make_unique<TFX5BandGraphicEQ1Card>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(2 * M_PI * static_cast<double>(n) / 44.1); };
  rig.Set(TFX5BandGraphicEQ1Card::kDry, 0);
  std::vector<double> out;
  rig.Run(50, out);
  ASSERT_GT(std::fabs(out.back()) + std::fabs(out[out.size() - 10]), 0.01);
  for (int32_t b = 0; b < 5; ++b) rig.Set(TFX5BandGraphicEQ1Card::kBand1 + b, 0);
  rig.A->Fn = [](int64_t) { return 0.0; };
  out.clear();
  rig.Run(250, out);
  for (double x : out) ASSERT_EQ(x, 0.0);
}

}  // namespace
