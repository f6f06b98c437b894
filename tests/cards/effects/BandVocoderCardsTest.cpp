// The band vocoders: modulator (port 0) and carrier (port 1) each through a
// three-band equaliser, multiplied, times Gain.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FX16BandVocoder1.h"
#include "cards/effects/FXEQVocoder1.h"

namespace {

double Chord(int64_t n) {
  return 0.2 * std::sin(2 * M_PI * 220.0 * n / 44100.0) + 0.15 * std::sin(2 * M_PI * 1337.0 * n / 44100.0 + 1.0) +
         0.1 * std::sin(2 * M_PI * 5150.0 * n / 44100.0 + 2.0);
}
double Voice(int64_t n) { return 0.4 * std::sin(2 * M_PI * 150.0 * n / 44100.0) * std::sin(0.0007 * n); }

struct TVocoder {
  const char* Name;
  std::function<std::unique_ptr<TSynthcardFX>()> Make;
};
const TVocoder kVocoders[] = {
    {"Vocoder16", [] { return std::make_unique<FX16BandVocoder1::TFX16BandVocoder1>(); }},
    {"Vocoder", [] { return std::make_unique<FXEQVocoder1::TFXEQVocoder1>(); }},
};

// Equalisers at +6 dB in every band: 10^(12/20) × carrier × modulator × Gain
// (the equaliser's law makes 6 dB a factor of exactly 2, so 4: within 0.5 %).
TEST(BandVocoders, Vocoder16OutputsTheScaledProduct) {
  for (int32_t gain : {100, -250, 37}) {
    TDirectRig rig(std::make_unique<FX16BandVocoder1::TFX16BandVocoder1>(), 44100, 4);
    rig.A->Fn = Voice;
    rig.B->Fn = Chord;
    rig.Set(FX16BandVocoder1::TFX16BandVocoder1::kGain, gain);
    std::vector<double> out;
    rig.Run(50, out);
    const double g = gain * 0.01, factor = std::pow(10.0, 12.0 / 20.0);
    for (size_t t = 0; t < out.size(); ++t) {
      const double base = Chord(static_cast<int64_t>(t)) * Voice(static_cast<int64_t>(t)) * g;
      ASSERT_NEAR(out[t], base * 4.0, 1e-9) << gain << " at " << t;
      ASSERT_NEAR(out[t], base * factor, std::abs(base * factor) * 0.005 + 1e-15) << gain << " at " << t;
    }
  }
}

// "Vocoder": the equalised modulator times the magnitude of the equalised
// carrier; band 1's gains set the factor, the carrier's sign does not count.
TEST(BandVocoders, EqVocoderMultipliesByTheCarriersMagnitude) {
  using E = FXEQVocoder1::TFXEQVocoder1;
  struct TCase {
    double Carrier;
    int32_t BandGain;  // hundredths of a dB, all three bands of band 1
  };
  for (const TCase c : {TCase{0.5, 124}, TCase{-0.5, 124}, TCase{-0.25, 600}, TCase{0.3, -900}}) {
    TDirectRig rig(std::make_unique<E>(), 48000, 4);
    rig.A->Fn = Voice;
    rig.B->Fn = [c](int64_t) { return c.Carrier; };
    for (int32_t i : {E::kLow1, E::kMid1, E::kHigh1}) rig.Set(i, c.BandGain);
    rig.Set(E::kGain, 150);
    std::vector<double> out;
    rig.Run(40, out);
    const double eq = std::pow(2.0, c.BandGain * 0.01 / 6.0);
    for (size_t t = 0; t < out.size(); ++t)
      ASSERT_NEAR(out[t], eq * std::abs(c.Carrier) * eq * Voice(static_cast<int64_t>(t)) * 1.5, 1e-9)
          << c.Carrier << " " << c.BandGain << " at " << t;
  }
}

// Either input without a wire: silence.
TEST(BandVocoders, SilentWithEitherInputUnwired) {
  for (const TVocoder& v : kVocoders) {
    for (int32_t port : {0, 1}) {
      TDirectRig rig(v.Make(), 44100, 4);
      rig.A->Fn = Voice;
      rig.B->Fn = Chord;
      {
        TAudioLockGuard lock;
        TFnSource& src = port == 0 ? *rig.A : *rig.B;
        rig.Card->DisconnectInput(port, 0, false, src.RackId);
        src.DisconnectOutput(0, port, false, rig.Card->RackId);
      }
      std::vector<double> out;
      rig.Run(30, out);
      for (double x : out) ASSERT_EQ(x, 0.0) << v.Name << " port " << port;
    }
  }
}

// A modulator gated on and off every 4096 samples: the output's energy
// follows it with more than 40 dB between open and closed stretches.
TEST(BandVocoders, OutputFollowsAGatedModulator) {
  for (const TVocoder& v : kVocoders) {
    TDirectRig rig(v.Make(), 44100, 4);
    rig.A->Fn = [](int64_t n) { return (n / 4096) % 2 == 0 ? Chord(n + 91) : 0.0; };
    rig.B->Fn = Chord;
    std::vector<double> out;
    rig.Run(4 * 4096 / rig.Context.BlockSize, out);
    double open = 0, closed = 0;
    for (int64_t gate = 0; gate < 4; ++gate)
      for (size_t t = static_cast<size_t>(gate * 4096 + 256); t < static_cast<size_t>((gate + 1) * 4096); ++t)
        (gate % 2 == 0 ? open : closed) += out[t] * out[t];
    EXPECT_GT(open, 1e-3) << v.Name;
    EXPECT_LT(closed, open * 1e-4) << v.Name;
  }
}

}  // namespace
