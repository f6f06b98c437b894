// "16BandEQ": transparent one frame late at defaults, band gains as their
// knobs say, any band count at any frame size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXFFT16BandEQ1.h"

namespace {

using TFXFFT16BandEQ1Card = FXFFT16BandEQ1::TFXFFT16BandEQ1;

double Rms(const std::vector<double>& v, size_t from) {
  double e = 0;
  for (size_t i = from; i < v.size(); ++i) e += v[i] * v[i];
  return std::sqrt(e / static_cast<double>(v.size() - from));
}

std::unique_ptr<TFX_FFTEffectBase> MakeEq() { return std::make_unique<TFXFFT16BandEQ1Card>(); }

// A 1-kHz sine: at defaults its level is kept within 0.1 dB and it comes out
// exactly one 8192-point frame late; band 1 at 1000 lifts it by 20 dB.
TEST(FFT16BandEQ, DefaultsAreTransparentOneFrameLateAndABandAt1000Adds20dB) {
  for (int32_t band1 : {100, 1000}) {
    TDirectRig rig(MakeEq(), 44100, 4);
    rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(2 * M_PI * 1000.0 * n / 44100.0); };
    rig.Set(TFXFFT16BandEQ1Card::kBand1, band1);
    std::vector<double> out, in;
    rig.Run(3 * 8192 / rig.Context.BlockSize + 50, out, &in);
    const size_t steady = 2 * 8192;
    const double db = 20 * std::log10(Rms(out, steady) / Rms(in, steady));
    EXPECT_NEAR(db, band1 == 100 ? 0.0 : 20.0, 0.1) << band1;
    if (band1 == 100) {
      double worst = 0;
      for (size_t t = steady; t < out.size(); ++t) worst = std::max(worst, std::abs(out[t] - in[t - 8192]));
      EXPECT_LT(worst, 2e-3);
    }
  }
}

// More bands than bins (8-point frames: 4 bins) still gives every bin a band,
// and the walk over the spectrum ends.
TEST(FFT16BandEQ, SixteenBandsOnTheSmallestFrameTerminateAndStayFinite) {
  TDirectRig rig(MakeEq(), 44100, 4);
  rig.Set(TFX_FFTEffectBase::kFFTSize, 3);
  rig.Set(TFXFFT16BandEQ1Card::kBands, 16);
  for (int32_t b = 0; b < 16; ++b) rig.Set(TFXFFT16BandEQ1Card::kBand1 + b, 300);
  std::vector<double> out, in;
  rig.Run(50, out, &in);
  ASSERT_TRUE(AllFinite(out));
  // Every bin at 3: the input three times as loud, 8 samples late.
  for (size_t t = 16; t < out.size(); ++t) ASSERT_NEAR(out[t], 3.0 * in[t - 8], 1e-9) << t;
}

// With modulation off its depths and speeds change nothing; on, they do.
TEST(FFT16BandEQ, ModulationActsOnlyWhenAllowed) {
  std::vector<double> outs[3];
  for (int32_t run = 0; run < 3; ++run) {
    TDirectRig rig(MakeEq(), 44100, 4);
    rig.Set(TFX_FFTEffectBase::kFFTSize, 9);
    if (run > 0)
      for (int32_t b = 0; b < 16; ++b) {
        rig.Set(TFXFFT16BandEQ1Card::kModAmt1 + b, 1000);
        rig.Set(TFXFFT16BandEQ1Card::kModFrq1 + b, 212);
      }
    if (run == 2) rig.Set(TFXFFT16BandEQ1Card::kAllowMod, 1);
    rig.Run(100, outs[run]);
    ASSERT_TRUE(AllFinite(outs[run]));
  }
  EXPECT_TRUE(outs[0] == outs[1]);
  EXPECT_FALSE(outs[0] == outs[2]);
}

}  // namespace
