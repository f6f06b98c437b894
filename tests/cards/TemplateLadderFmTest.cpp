// The routable six-oscillator FM card on the template ladder: without routing
// it is the six-oscillator rung's first oscillator, one cell gives
// two-operator FM with Bessel sidebands, feedback at full scale stays finite,
// and the random button reaches only the routing chain.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "cards/MonoCardSupport.h"
#include "cards/instruments/TemplateLadderCore.h"
#include "cards/registry/CardRegistry.h"

namespace {

using templateladder::TTemplateSynthCore;

std::unique_ptr<TTemplateSynthCore> MakeCard(const std::string& unit) {
  static TCardRate rate(44100);
  InitCardTestServices();
  std::unique_ptr<TDSPPLuginX> made = FindRegisteredCard(unit)->Make(&rate.Context);
  return std::unique_ptr<TTemplateSynthCore>(static_cast<TTemplateSynthCore*>(made.release()));
}

void Set(TDSPPLuginX& card, int32_t index, double value) {
  TAudioLockGuard lock;
  card.SetParamValue(index, value);
}

std::vector<double> Play(TDSPPLuginX& card, int key, int blocks) {
  monotest::Note(card, key);
  std::vector<double> out;
  monotest::Run(card, blocks, &out);
  return out;
}

constexpr int kCell21 = 190 + 6 * 1 + 0;  // "OSC2->OSC1"

TEST(RoutedFm, WithoutRoutingItIsTheSixOscillatorRungsFirstOscillator) {
  auto routed = MakeCard("InstrRUVEZorud6");
  auto thin = MakeCard("InstrVAZOzevo6");  // the same output stage, all six oscillators heard
  for (int n = 2; n <= 6; ++n) Set(*thin, 24 + n, 0);
  const std::vector<double> a = Play(*routed, 64, 200), b = Play(*thin, 64, 200);
  ASSERT_EQ(a.size(), b.size());
  double peak = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_NEAR(a[i], b[i], 1e-12) << i;
    peak = std::max(peak, std::fabs(a[i]));
  }
  EXPECT_GT(peak, 0.001);
}

// Amplitude of the component at hz (Hann window, whole cycles of 1 Hz).
double Component(const std::vector<double>& s, double hz) {
  std::complex<double> sum;
  const double n = static_cast<double>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
    sum += w * s[i] * std::polar(1.0, -2 * M_PI * hz * i / 44100.0);
  }
  return std::abs(sum);
}

TEST(RoutedFm, OneCellGivesBesselSidebands) {
  auto card = MakeCard("InstrRUVEZorud6");
  Set(*card, 17, 0);    // envelope 1 opens at once and holds at full level
  Set(*card, 19, 127);
  Set(*card, 25, 100);  // carrier and modulator at level 1
  Set(*card, 26, 100);
  Set(*card, 44, -24);  // modulator two octaves below: 110 Hz under a 440 Hz carrier
  Set(*card, kCell21, 200);  // 0.2 cycles of phase per unit: index 2 pi 0.2
  const double beta = 2 * M_PI * 0.2;
  monotest::Note(*card, 69, 127);
  std::vector<double> s;
  monotest::Run(*card, 100, nullptr);
  monotest::Run(*card, 1000, &s);
  const double carrier = Component(s, 440.0);
  ASSERT_GT(carrier, 0.0);
  for (int k : {1, 2})
    for (int side : {-1, 1}) {
      const double db = 20 * std::log10(Component(s, 440.0 + side * 110.0 * k) / carrier);
      const double expected = 20 * std::log10(std::fabs(std::cyl_bessel_j(k, beta) / std::cyl_bessel_j(0, beta)));
      EXPECT_NEAR(db, expected, 0.5) << "sideband " << side * k;
    }
}

TEST(RoutedFm, EveryCellAtFullScaleStaysFinite) {
  for (int sign : {1, -1}) {
    auto card = MakeCard("InstrRUVEZorud6");
    for (int i = 190; i <= 225; ++i) Set(*card, i, sign * 10000);
    for (int key : {36, 60, 84}) monotest::Note(*card, key);
    std::vector<double> s;
    monotest::Run(*card, 2000, &s);
    for (double x : s) ASSERT_TRUE(std::isfinite(x));
  }
}

TEST(RoutedFm, RandomButtonReachesOnlyTheRoutingChain) {
  auto card = MakeCard("InstrRUVEZorud6");
  for (int32_t i = 0; i < card->ParamCount(); ++i) {
    const bool chain = i == 196 || i == 203 || i == 210 || i == 217 || i == 224;
    EXPECT_EQ(card->Descriptor(i).Flags, chain ? 1 : 0) << i << " " << card->Descriptor(i).ShortName;
  }
  EXPECT_EQ(card->Descriptor(kCell21).ShortName, "OSC2->OSC1");
  EXPECT_EQ(card->Descriptor(225).ShortName, "OSC6->OSC6");
  EXPECT_EQ(card->Descriptor(227).ShortName, "Env2DB");
}

}  // namespace
