// The spectral pitch-scale card: in tune at defaults, Tune reaching both
// scalers, and at factor 1 each channel returned one 64-point frame late.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXPitchscale3.h"

namespace {

using TFXPitchscale3Card = FXPitchscale3::TFXPitchscale3;

// Strongest frequency between lo and hi: the tone's correlation with sines
// under a Hann window (a lobe wider than the scan's step).
double FXPitchscale3PeakHz(const std::vector<double>& v, size_t from, double rate, double lo, double hi, double step) {
  double best = 0, bestHz = lo;
  const double n = static_cast<double>(v.size() - from);
  for (double hz = lo; hz <= hi; hz += step) {
    double c = 0, s = 0;
    for (size_t t = from; t < v.size(); ++t) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(t - from) / n);
      c += w * v[t] * std::cos(2 * M_PI * hz * t / rate);
      s += w * v[t] * std::sin(2 * M_PI * hz * t / rate);
    }
    if (c * c + s * s > best) best = c * c + s * s, bestHz = hz;
  }
  return bestHz;
}

TFXPitchscale3Card& FXPitchscale3Card(TDirectRig& rig) { return static_cast<TFXPitchscale3Card&>(*rig.Card); }

// A sine at 4 × FreqPerBin comes out at its own frequency at defaults
// (Tune 1.00) and at twice it at Tune 2.00, within 2 %, at 44.1 and 48 kHz,
// in 1- and 4-ms blocks.
TEST(Pitchscale3, DefaultsKeepThePitchAndTuneTwoDoublesIt) {
  for (const double factor : {1.0, 2.0})
    for (int32_t rate : {44100, 48000})
      for (int32_t blockMs : {1, 4}) {
        TDirectRig rig(std::make_unique<TFXPitchscale3Card>(), rate, blockMs);
        if (factor != 1.0) rig.Set(TFXPitchscale3Card::kTune, 100 * factor);
        const double hz = 4.0 * rate / 64;
        ASSERT_DOUBLE_EQ(FXPitchscale3Card(rig).Left.FreqPerBin, rate / 64.0);
        rig.A->Fn = [hz, rate](int64_t n) { return 0.4 * std::sin(2 * M_PI * hz * n / rate); };
        std::vector<double> out;
        rig.Run(120 / blockMs, out);
        ASSERT_TRUE(AllFinite(out));
        const double coarse = FXPitchscale3PeakHz(out, 1000, rate, 1000.0, 15000.0, 10.0);
        EXPECT_NEAR(FXPitchscale3PeakHz(out, 1000, rate, coarse - 10, coarse + 10, 0.5), factor * hz, factor * hz * 0.02)
            << factor << " " << rate << " " << blockMs;
      }
}

// Tune sets both scalers' factor (hundredths); at 1.00 each channel is its
// input 64 samples late at 3/2, the first hop exactly 0 and the rest of the
// first frame silent up to rounding.
TEST(Pitchscale3, TuneOneReturnsEachChannelOneFrameLate) {
  TDirectRig rig(std::make_unique<TFXPitchscale3Card>(), 44100, 4);
  rig.Set(TFXPitchscale3Card::kTune, 100);
  EXPECT_EQ(FXPitchscale3Card(rig).Left.PitchShift, 1.0);
  EXPECT_EQ(FXPitchscale3Card(rig).Right.PitchShift, 1.0);
  rig.A->Fn = [](int64_t n) {
    uint64_t s = static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull + 99;
    s ^= s >> 31;
    s *= 0xBF58476D1CE4E5B9ull;
    s ^= s >> 29;
    return 0.05 + 0.4 * (static_cast<double>(s >> 11) * (2.0 / 9007199254740992.0) - 1.0);
  };
  std::vector<double> out, in;
  rig.Run(20, out, &in);
  const double* right = rig.Card->AudioOutputs[0]->OutputSum->OutputBlock();
  for (size_t t = 0; t < 16; ++t) ASSERT_EQ(out[t], 0.0) << t;
  for (size_t t = 16; t < 64; ++t) ASSERT_LT(std::abs(out[t]), 1e-6) << t;
  for (size_t t = 64; t < out.size(); ++t) ASSERT_NEAR(out[t], 1.5 * in[t - 64], 1e-5) << t;
  // The last block's right channel equals its left.
  for (int32_t i = 0; i < rig.Context.BlockSize; ++i) ASSERT_EQ(right[2 * i + 1], right[2 * i]) << i;
  rig.Set(TFXPitchscale3Card::kTune, 350);
  EXPECT_DOUBLE_EQ(FXPitchscale3Card(rig).Left.PitchShift, 3.5);
  EXPECT_DOUBLE_EQ(FXPitchscale3Card(rig).Right.PitchShift, 3.5);
}

}  // namespace
