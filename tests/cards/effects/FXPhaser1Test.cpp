// "Phaser": the input plus its inverted copy read a few samples back, a comb
// whose notches sit at multiples of rate / offset; extra taps, modes, and
// what the lines hold across a block without a source.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXPhaser1.h"

namespace {

using TFXPhaser1Card = FXPhaser1::TFXPhaser1;

// Peak of the output's left channel after the comb has filled.
double SteadyPeak(const std::vector<double>& out, size_t from) {
  double peak = 0;
  for (size_t t = from; t < out.size(); ++t) peak = std::max(peak, std::abs(out[t]));
  return peak;
}

// Defaults: a fixed offset of 64 samples, inverted, both levels 0.65: notches
// at k × rate / 64, a peak of 1.3 at rate / 128.
TEST(Phaser, DefaultsNotchAtMultiplesOfRateOver64) {
  for (int32_t rate : {44100, 48000, 96000}) {
    struct TCase {
      double Cycles;  // per 64 samples
      double Gain;
    };
    for (const TCase c : {TCase{1, 0}, TCase{2, 0}, TCase{5, 0}, TCase{0.5, 1.3}, TCase{1.5, 1.3}}) {
      TDirectRig rig(std::make_unique<TFXPhaser1Card>(), rate, 4);
      rig.A->Fn = [c](int64_t n) { return 0.5 * std::sin(2 * M_PI * c.Cycles * n / 64.0); };
      std::vector<double> out;
      rig.Run(20, out);
      EXPECT_NEAR(SteadyPeak(out, 200), 0.5 * c.Gain, 0.5 * c.Gain * 0.002 + 1e-12) << rate << " " << c.Cycles;
    }
  }
}

// An impulse comes back at the offset and at each extra tap behind it,
// scaled by the polarity times Wet, beside Dry times the impulse itself.
TEST(Phaser, ImpulseReturnsAtTheOffsetAndTheExtraTaps) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int32_t, int32_t>> Settings;
    std::vector<int32_t> Delays;
    double Polarity;
  };
  using E = TFXPhaser1Card;
  const TCase cases[] = {
      {"defaults", {}, {64}, -1},
      {"manual odd min reads one further", {{E::kMode, 1}, {E::kMin, 63}}, {64}, -1},
      {"auto equal odd limits read as set", {{E::kMin, 63}, {E::kMax, 63}}, {63}, -1},
      {"two extra taps", {{E::kRepeat, 2}}, {64, 64 + 166, 64 + 332}, -1},
      {"four extra taps, odd offset made even", {{E::kRepeat, 4}, {E::kPos1 + 3, 87}}, {64, 230, 396, 728, 152}, -1},
      {"invert off", {{E::kInvert, 0}}, {64}, 1},
  };
  for (const TCase& c : cases) {
    TDirectRig rig(std::make_unique<TFXPhaser1Card>(), 44100, 4);
    rig.A->Fn = [](int64_t n) { return n == 10 ? 1.0 : 0.0; };
    for (const auto& [i, v] : c.Settings) rig.Set(i, v);
    std::vector<double> out;
    rig.Run(10, out);
    std::vector<double> want(out.size(), 0.0);
    want[10] += 0.65;
    for (int32_t d : c.Delays) want[static_cast<size_t>(10 + d)] += c.Polarity * 0.65;
    for (size_t t = 0; t < out.size(); ++t) ASSERT_NEAR(out[t], want[t], 1e-12) << c.Name << " at " << t;
  }
}

// Blocks without any source write silence into the lines and move on, so
// when a source returns (silent here) the taps read that silence, not the
// sound from before the gap.
TEST(Phaser, ABlockWithoutSourceLeavesSilenceInTheLines) {
  TFxRig rig(EffectInfo("FXPhaser1"), 44100, 4);
  rig.Set(0, 127);
  rig.Set(TFXPhaser1Card::kRepeat, 4);
  rig.Run(25);
  rig.Src->Mode = TFxTestSource::TMode::Off;
  std::vector<double> out;
  rig.Run(6, nullptr, &out);  // 1056 frames: more than the furthest tap
  rig.Src->Mode = TFxTestSource::TMode::Silence;
  rig.Run(5, nullptr, &out);
  for (size_t t = 0; t < out.size(); ++t) ASSERT_EQ(out[t], 0.0) << t;
}

// A fast sweep across the widest limits with every tap and the filter on
// stays within what the taps can add up to.
TEST(Phaser, FastWideSweepStaysBounded) {
  using E = TFXPhaser1Card;
  for (int32_t rate : {44100, 96000}) {
    TDirectRig rig(std::make_unique<E>(), rate, 4);
    rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(0.37 * n); };
    for (const auto& [i, v] : std::vector<std::pair<int32_t, int32_t>>{
             {E::kUnit, 0}, {E::kLength, 1}, {E::kMin, 1}, {E::kMax, 1024}, {E::kRepeat, 4}, {E::kWet, 200}})
      rig.Set(i, v);
    std::vector<double> out;
    rig.Run(500, out);
    for (double x : out) ASSERT_TRUE(std::isfinite(x));
    EXPECT_LE(SteadyPeak(out, 0), 0.5 * (0.65 + 2.0 * 5) + 1e-9);
  }
}

}  // namespace
