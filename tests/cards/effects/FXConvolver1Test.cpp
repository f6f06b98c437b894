// "Convolution": the input times the sum of the last IRLen impulse-response
// samples, times the gain, mixed with the input by "Wet Out" and "Dry Out".
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXConvolver1.h"

namespace {

using TFXConvolver1Card = FXConvolver1::TFXConvolver1;

// The convolved signal alone.
void WetOnly(TDirectRig& rig) {
  rig.Set(TFXConvolver1Card::kDry, 0);
  rig.Set(TFXConvolver1Card::kWet, 100);
}

double Noise(int64_t n) {
  uint64_t s = static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull + 12345;
  s ^= s >> 29;
  s *= 0xBF58476D1CE4E5B9ull;
  s ^= s >> 32;
  return static_cast<double>(s >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// A constant IR v: the input times IRLen × v × Gain once the ring is full,
// for IRLen 1, 4 and 256 and gains of both signs.
TEST(Convolution, ConstantImpulseResponseScalesByLengthValueAndGain) {
  struct TCase {
    int32_t Len, Gain;
  };
  for (const TCase c : {TCase{1, 100}, TCase{4, 100}, TCase{256, -250}}) {
    TDirectRig rig(std::make_unique<TFXConvolver1Card>(), 44100, 4);
    WetOnly(rig);
    rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(0.01 * n); };
    rig.B->Fn = [](int64_t) { return 0.125; };
    rig.Set(TFXConvolver1Card::kIRLen, c.Len);
    rig.Set(TFXConvolver1Card::kGain, c.Gain);
    std::vector<double> out, in;
    rig.Run(30, out, &in);
    for (size_t t = 300; t < out.size(); ++t)
      ASSERT_NEAR(out[t], in[t] * c.Len * 0.125 * c.Gain * 0.01, 1e-12) << c.Len << " " << t;
  }
}

// IRLen 1: each input sample times the IR sample before it; the running sum
// matches the direct sum over many ring wraps and a length change.
TEST(Convolution, EachSampleTimesTheSumOfThePreviousIrSamples) {
  TDirectRig rig(std::make_unique<TFXConvolver1Card>(), 48000, 1);
  WetOnly(rig);
  rig.A->Fn = [](int64_t n) { return Noise(n + 1000000); };
  rig.B->Fn = Noise;
  rig.Set(TFXConvolver1Card::kGain, 100);
  std::vector<double> out;
  for (int32_t len : {1, 97, 256}) {
    rig.Set(TFXConvolver1Card::kIRLen, len);
    const size_t from = out.size();
    rig.Run(40, out);
    for (size_t t = from + 256; t < out.size(); ++t) {
      double sum = 0;
      for (int32_t j = 1; j <= len; ++j) sum += Noise(static_cast<int64_t>(t) - j);
      ASSERT_NEAR(out[t], Noise(static_cast<int64_t>(t) + 1000000) * sum, 1e-9) << len << " " << t;
    }
  }
}

// Nothing on the IR input: the convolved signal is silent.
TEST(Convolution, SilentWithTheImpulseResponseInputUnwired) {
  TDirectRig rig(std::make_unique<TFXConvolver1Card>(), 44100, 4);
  WetOnly(rig);
  rig.B->Fn = [](int64_t) { return 0.0; };
  std::vector<double> out;
  rig.Run(20, out);
  for (double x : out) ASSERT_EQ(x, 0.0);
}

// Noise on both inputs at the defaults: with the input unwired the output is
// silent, with the impulse response unwired it is the input at "Dry Out"
// alone, with both it sounds.
TEST(Convolution, UnwiredInputsLeaveTheDryInputOrSilence) {
  for (int32_t unwired : {-1, 0, 1}) {
    TDirectRig rig(std::make_unique<TFXConvolver1Card>(), 44100, 4);
    rig.A->Fn = [](int64_t n) { return Noise(n + 1000000); };
    rig.B->Fn = Noise;
    rig.Set(TFXConvolver1Card::kIRLen, 64);
    if (unwired >= 0) rig.Unwire(unwired);
    std::vector<double> out, in;
    rig.Run(30, out, &in);
    double energy = 0;
    for (double x : out) energy += x * x;
    if (unwired < 0) EXPECT_GT(energy, 1.0);
    else if (unwired == 0) EXPECT_EQ(energy, 0.0);
    else
      for (size_t t = 0; t < out.size(); ++t) ASSERT_NEAR(out[t], 0.35 * in[t], 1e-12) << t;
  }
}

// "Dry Out" and "Wet Out" (hundredths, either sign) mix the input and the
// convolved signal: with a constant IR v, the input times dry + wet x IRLen x v x Gain.
TEST(Convolution, DryAndWetOutMixTheInputAndTheConvolvedSignal) {
  struct TCase {
    int32_t Dry, Wet;
  };
  for (const TCase c : {TCase{35, 65}, TCase{100, 0}, TCase{-50, 200}, TCase{0, -100}}) {
    TDirectRig rig(std::make_unique<TFXConvolver1Card>(), 44100, 4);
    rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(0.01 * n); };
    rig.B->Fn = [](int64_t) { return 0.125; };
    rig.Set(TFXConvolver1Card::kDry, c.Dry);
    rig.Set(TFXConvolver1Card::kWet, c.Wet);
    std::vector<double> out, in;
    rig.Run(30, out, &in);
    const double gain = c.Dry * 0.01 + c.Wet * 0.01 * 4 * 0.125 * 2.0;  // IRLen 4, Gain 2 by default
    for (size_t t = 300; t < out.size(); ++t) ASSERT_NEAR(out[t], in[t] * gain, 1e-12) << c.Dry << " " << c.Wet << " " << t;
  }
}

// An IR of noise: the output's energy grows in proportion to IRLen (the sum
// of L independent samples has L times one's variance), within 10 % over
// eight seconds.
TEST(Convolution, NoiseImpulseResponseEnergyFollowsTheLength) {
  const int32_t lens[] = {16, 64, 256};
  double energy[3] = {};
  for (int i = 0; i < 3; ++i) {
    TDirectRig rig(std::make_unique<TFXConvolver1Card>(), 44100, 4);
    WetOnly(rig);
    rig.A->Fn = [](int64_t n) { return Noise(n + 5000000); };
    rig.B->Fn = Noise;
    rig.Set(TFXConvolver1Card::kIRLen, lens[i]);
    std::vector<double> out;
    rig.Run(2000, out);
    for (size_t t = 512; t < out.size(); ++t) energy[i] += out[t] * out[t];
  }
  for (int i = 1; i < 3; ++i) {
    const double want = static_cast<double>(lens[i]) / lens[0];
    EXPECT_NEAR(energy[i] / energy[0], want, 0.1 * want) << lens[i];
  }
}

}  // namespace
