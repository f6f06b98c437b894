// The spectral vocoder: the carrier's and modulator's parts multiplied in the
// chosen bins; silence without a carrier, output gated by the modulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXFFTFilter1.h"
#include "cards/effects/FXFFTVocoder1.h"

namespace {

using FXFFTFilter1::TFXFFTFilter1;
using FXFFTVocoder1::TFXFFTVocoder1;

double FXFFTVocoder1Chord(int64_t n) {
  return 0.2 * std::sin(2 * M_PI * 220.0 * n / 44100.0) + 0.15 * std::sin(2 * M_PI * 1337.0 * n / 44100.0 + 1.0) +
         0.1 * std::sin(2 * M_PI * 5150.0 * n / 44100.0 + 2.0);
}

// Every bin of the lower half multiplied, the rest cleared.
void SelectAll(TDirectRig& rig, int32_t bits) {
  rig.Set(TFX_FFTEffectBase::kFFTSize, bits);
  rig.Set(TFXFFTFilter1::kMode, TFXFFTFilter1::kLowPass);
  rig.Set(TFXFFTFilter1::kFrq, 1000);
  rig.Set(TFXFFTFilter1::kAmt, 100);
  rig.Set(TFXFFTFilter1::kZero, 1);
}

// No carrier: a silent one, or its input unwired.
TEST(FFTVocoder, SilentWithoutACarrierWhenZeroIsOn) {
  for (bool unwired : {false, true})
    for (int32_t mode : {0, 1, 3}) {
      TDirectRig rig(std::make_unique<TFXFFTVocoder1>(), 44100, 4);
      rig.A->Fn = FXFFTVocoder1Chord;
      if (unwired) rig.Unwire(1);
      else rig.B->Fn = [](int64_t) { return 0.0; };
      rig.Set(TFX_FFTEffectBase::kFFTSize, 9);
      rig.Set(TFXFFTFilter1::kMode, mode);
      rig.Set(TFXFFTFilter1::kZero, 1);
      std::vector<double> out;
      rig.Run(100, out);
      for (double x : out) ASSERT_EQ(x, 0.0) << mode << " " << unwired;
    }
}

// Both inputs A·sin at bin 4 of 64: the parts multiply one by one, so the
// bin holds i·(A·N/2)² and the output is A²·N/2·sin, one frame late (a
// complex product would give −A²·N/2·cos).
TEST(FFTVocoder, SameSignalOnBothInputsSquaresEachPart) {
  TDirectRig rig(std::make_unique<TFXFFTVocoder1>(), 44100, 4);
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
  TDirectRig rig(std::make_unique<TFXFFTVocoder1>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return (n / 8192) % 2 == 0 ? FXFFTVocoder1Chord(n + 77) : 0.0; };
  rig.B->Fn = FXFFTVocoder1Chord;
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

// Both spectral cards with their sines at the fastest speed and full depth,
// run past a phase of 100 radians: the phases stay within [0, 2π), each
// millisecond's step of the swung values is at most one step of the sine
// (no jump), and the output stays finite and bounded.
TEST(SpectralModulation, PhasesWrapAtTwoPiInBothCards) {
  for (bool vocoder : {false, true}) {
    std::unique_ptr<TSynthcardFX> card;
    if (vocoder) card = std::make_unique<TFXFFTVocoder1>();
    else card = std::make_unique<TFXFFTFilter1>();
    TDirectRig rig(std::move(card), 44100, 1);
    rig.A->Fn = FXFFTVocoder1Chord;
    rig.B->Fn = [](int64_t n) { return FXFFTVocoder1Chord(n + 321); };
    rig.Set(TFX_FFTEffectBase::kFFTSize, 6);
    for (int32_t i : {TFXFFTFilter1::kFrqModSpd, TFXFFTFilter1::kAmtModSpd, TFXFFTFilter1::kFrqModAmt,
                      TFXFFTFilter1::kAmtModAmt})
      rig.Set(i, rig.Card->Descriptor(i).MaxValue);
    TFX_FFTEffectBase& c = rig.Fft();
    ASSERT_GT(c.FrqModRate * 3000, 100.0);
    ASSERT_GT(c.AmtModRate * 3000, 100.0);
    std::vector<double> out;
    double frq = c.FrqModValue, amt = c.AmtModValue, peak = 0;
    for (int32_t ms = 0; ms < 3000; ++ms) {
      out.clear();
      rig.Run(1, out);
      for (double x : out) {
        ASSERT_TRUE(std::isfinite(x)) << vocoder << " " << ms;
        peak = std::max(peak, std::abs(x));
      }
      for (double phase : {c.FrqModPhase, c.AmtModPhase}) {
        ASSERT_GE(phase, 0.0) << vocoder << " " << ms;
        ASSERT_LT(phase, 2 * M_PI) << vocoder << " " << ms;
      }
      ASSERT_LE(std::abs(c.FrqModValue - frq), c.FrqModRate * c.FrqModAmt + 1e-12) << vocoder << " " << ms;
      ASSERT_LE(std::abs(c.AmtModValue - amt), c.AmtModRate * c.AmtModAmt + 1e-12) << vocoder << " " << ms;
      frq = c.FrqModValue;
      amt = c.AmtModValue;
    }
    EXPECT_LT(peak, 1e4) << vocoder;
  }
}

}  // namespace
