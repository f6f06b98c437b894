// The spectral vocoder: the carrier's and modulator's parts multiplied in the
// chosen bins; silence without a carrier, output gated by the modulator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/FFTCardRig.h"
#include "cards/FXFFTFilter1.h"
#include "cards/FXFFTVocoder1.h"

namespace {

using FXFFTFilter1::TUniversalFFT;
using FXFFTVocoder1::TFX_FFTVocoder1;

double Chord(int64_t n) {
  return 0.2 * std::sin(2 * M_PI * 220.0 * n / 44100.0) + 0.15 * std::sin(2 * M_PI * 1337.0 * n / 44100.0 + 1.0) +
         0.1 * std::sin(2 * M_PI * 5150.0 * n / 44100.0 + 2.0);
}

// Every bin of the lower half multiplied, the rest cleared.
void SelectAll(TDirectRig& rig, int32_t bits) {
  rig.Set(TFX_FFTEffectBase::kFFTSize, bits);
  rig.Set(TUniversalFFT::kMode, TUniversalFFT::kLowPass);
  rig.Set(TUniversalFFT::kFrq, 1000);
  rig.Set(TUniversalFFT::kAmt, 100);
  rig.Set(TUniversalFFT::kZero, 1);
}

TEST(FFTVocoder, SilentWithoutACarrierWhenZeroIsOn) {
  for (int32_t mode : {0, 1, 3}) {
    TDirectRig rig(std::make_unique<TFX_FFTVocoder1>(), 44100, 4);
    rig.A->Fn = Chord;
    rig.B->Fn = [](int64_t) { return 0.0; };
    rig.Set(TFX_FFTEffectBase::kFFTSize, 9);
    rig.Set(TUniversalFFT::kMode, mode);
    rig.Set(TUniversalFFT::kZero, 1);
    std::vector<double> out;
    rig.Run(100, out);
    for (double x : out) ASSERT_EQ(x, 0.0) << mode;
  }
}

// Both inputs A·sin at bin 4 of 64: the parts multiply one by one, so the
// bin holds i·(A·N/2)² and the output is A²·N/2·sin, one frame late (a
// complex product would give −A²·N/2·cos).
TEST(FFTVocoder, SameSignalOnBothInputsSquaresEachPart) {
  TDirectRig rig(std::make_unique<TFX_FFTVocoder1>(), 44100, 4);
  const double amp = 0.1;
  const auto tone = [amp](int64_t n) { return amp * std::sin(2 * M_PI * 4.0 * n / 64.0); };
  rig.A->Fn = tone;
  rig.B->Fn = tone;
  SelectAll(rig, 6);
  std::vector<double> out;
  rig.Run(20, out);
  for (size_t t = 96; t < out.size(); ++t)
    ASSERT_NEAR(out[t], amp * 32.0 * tone(static_cast<int64_t>(t) - 64), 1e-9) << t;
}

// The modulator gated on and off every 8192 samples: the output's energy
// follows it with more than 40 dB between open and closed stretches.
TEST(FFTVocoder, OutputFollowsAGatedModulator) {
  TDirectRig rig(std::make_unique<TFX_FFTVocoder1>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return (n / 8192) % 2 == 0 ? Chord(n + 77) : 0.0; };
  rig.B->Fn = Chord;
  SelectAll(rig, 9);
  std::vector<double> out;
  rig.Run(4 * 8192 / rig.Context.BlockSize, out);
  double open = 0, closed = 0;
  for (int64_t gate = 0; gate < 3; ++gate) {
    const size_t from = static_cast<size_t>(gate * 8192 + 2 * 512), to = static_cast<size_t>((gate + 1) * 8192);
    for (size_t t = from; t < to; ++t) (gate % 2 == 0 ? open : closed) += out[t] * out[t];
  }
  EXPECT_GT(open, 0.0);
  EXPECT_LT(closed, open * 1e-4);
}

}  // namespace
