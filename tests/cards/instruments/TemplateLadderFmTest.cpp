// The routable six-oscillator FM card on the template ladder: without routing
// it is the six-oscillator rung's first oscillator, one cell gives
// two-operator FM with Bessel sidebands, feedback at full scale stays finite,
// and the random button reaches only the routing chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/TemplateLadderCore.h"
#include "cards/registry/CardAudition.h"
#include "cards/registry/CardRegistry.h"
#include "synthesis/FMIndexLimit.h"

namespace {

using templateladder::TTemplateSynthCore;

std::unique_ptr<TTemplateSynthCore> TemplateLadderFmMakeCard(const std::string& unit) {
  static TCardRate rate(44100);
  InitCardTestServices();
  std::unique_ptr<TDSPPLuginX> made = FindRegisteredCard(unit)->Make(&rate.Context);
  return std::unique_ptr<TTemplateSynthCore>(static_cast<TTemplateSynthCore*>(made.release()));
}

void TemplateLadderFmSet(TDSPPLuginX& card, int32_t index, double value) {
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
  auto routed = TemplateLadderFmMakeCard("InstrRUVEZorud6");
  auto thin = TemplateLadderFmMakeCard("InstrVAZOzevo6");  // the same output stage, all six oscillators heard
  for (int n = 2; n <= 6; ++n) TemplateLadderFmSet(*thin, 24 + n, 0);
  // Each card's own trim and knee aside.
  for (TDSPPLuginX* c : {routed.get(), thin.get()}) {
    c->OutputTrim = 1.0;
    dynamic_cast<templateladder::TTemplateSynthCore&>(*c).OutputKnee = false;
  }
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
  auto card = TemplateLadderFmMakeCard("InstrRUVEZorud6");
  TemplateLadderFmSet(*card, 17, 0);    // envelope 1 opens at once and holds at full level
  TemplateLadderFmSet(*card, 19, 127);
  TemplateLadderFmSet(*card, 25, 100);  // carrier and modulator at level 1
  TemplateLadderFmSet(*card, 26, 100);
  TemplateLadderFmSet(*card, 44, -24);  // modulator two octaves below: 110 Hz under a 440 Hz carrier
  TemplateLadderFmSet(*card, kCell21, 200);  // 0.2 cycles of phase per unit: index 2 pi 0.2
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
    auto card = TemplateLadderFmMakeCard("InstrRUVEZorud6");
    for (int i = 190; i <= 225; ++i) TemplateLadderFmSet(*card, i, sign * 10000);
    for (int key : {36, 60, 84}) monotest::Note(*card, key);
    std::vector<double> s;
    monotest::Run(*card, 2000, &s);
    for (double x : s) ASSERT_TRUE(std::isfinite(x));
  }
}

TEST(RoutedFm, RandomButtonReachesOnlyTheRoutingChain) {
  auto card = TemplateLadderFmMakeCard("InstrRUVEZorud6");
  for (int32_t i = 0; i < card->ParamCount(); ++i) {
    const bool chain = i == 196 || i == 203 || i == 210 || i == 217 || i == 224;
    EXPECT_EQ(card->Descriptor(i).Flags, chain ? 1 : 0) << i << " " << card->Descriptor(i).ShortName;
  }
  EXPECT_EQ(card->Descriptor(kCell21).ShortName, "OSC2->OSC1");
  EXPECT_EQ(card->Descriptor(225).ShortName, "OSC6->OSC6");
  EXPECT_EQ(card->Descriptor(227).ShortName, "Env2DB");
}

}  // namespace

namespace {

// ---- the experimental FM card ----------------------------------------------------------------

double Sine(double x) { return std::sin(2 * M_PI * x); }

// The bent phase of each routing, the modulators reading a sine.
double Bent(int route, double phi, const double M[3]) {
  const bool on[3] = {M[0] > 0, M[1] > 0, M[2] > 0};
  switch (route) {
    case 0: {
      const double a = on[2] ? phi + M[2] * Sine(phi) : phi;
      const double b = on[1] ? phi + M[1] * Sine(a) : phi;
      return on[0] ? phi + M[0] * Sine(b) : phi;
    }
    case 1: {
      double x = on[2] ? phi + M[2] * Sine(phi) : phi;
      if (on[1]) x += M[1] * Sine(phi);
      return on[0] ? phi + M[0] * Sine(x) : phi;
    }
    case 2:
      return (on[2] ? phi + M[2] * Sine(phi) : phi) + (on[1] ? M[1] * Sine(phi) : 0) + (on[0] ? M[0] * Sine(phi) : 0);
    case 3: {
      const double x = on[2] ? phi + M[2] * Sine(phi) : phi;
      return (on[1] ? phi + M[1] * Sine(x) : phi) + (on[0] ? M[0] * Sine(phi) : 0);
    }
    default: return phi;
  }
}

struct TFmCase {
  int Route;
  int Depth[3];
};

class ExperimentalFm : public ::testing::TestWithParam<TFmCase> {};

// With "Amp->Env1" 0 the output is the voice gain times the closed formula.
TEST_P(ExperimentalFm, RoutesFollowTheirFormulaSampleForSample) {
  const TFmCase& c = GetParam();
  auto card = TemplateLadderFmMakeCard("InstrXSFM2Osc2");
  card->OutputTrim = 1.0;  // the card's own trim comes after the formula
  TemplateLadderFmSet(*card, 0, 127);  // the card's volume at unity
  TemplateLadderFmSet(*card, 104, c.Route);
  for (int n = 0; n < 3; ++n) TemplateLadderFmSet(*card, 105 + n, c.Depth[n]);
  TemplateLadderFmSet(*card, 114, 0);
  monotest::Note(*card, 69, 127);
  std::vector<double> s, r;
  for (int b = 0; b < 40; ++b) {
    {
      TAudioLockGuard lock;
      card->Process();
    }
    const double* out = card->AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t f = 0; f < card->BlockFrames(); ++f) {
      s.push_back(out[2 * f]);
      r.push_back(out[2 * f + 1]);
    }
  }
  auto sounding = std::find_if(card->Voices.begin(), card->Voices.end(), [](auto& v) { return v->State != kVoiceFree; });
  ASSERT_NE(sounding, card->Voices.end());
  auto& v = static_cast<TTemplateVoice<2>&>(**sounding);
  const double g = v.TargetAmplitude, inc = v.FmPhaseInc1;
  ASSERT_NEAR(inc, 440.0 / 44100.0, 1e-9);
  double M[3];
  for (int n = 0; n < 3; ++n) M[n] = c.Depth[n] * static_cast<double>(1.0f / 127.0f);
  // The card holds the depths so the sidebands stay inside the band.
  // (A depth at or below zero is a modulator left off.)
  const auto on = [&](int n) { return M[n] > 0.0 ? M[n] : 0.0; };
  const double held = fmlimit::DepthScale(c.Route, on(0), on(1), on(2), inc);
  if (held < 1.0)
    for (double& m : M) m *= held;
  double phi = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    ASSERT_NEAR(s[k], g * Sine(Bent(c.Route, phi, M)), 1e-9) << k;
    ASSERT_EQ(s[k], r[k]);
    phi += inc;
    if (phi >= 1) phi -= 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, ExperimentalFm,
                         ::testing::Values(TFmCase{0, {64, 64, 64}}, TFmCase{1, {64, 64, 64}},
                                           TFmCase{2, {64, 64, 64}}, TFmCase{3, {64, 64, 64}},
                                           TFmCase{4, {64, 64, 64}}, TFmCase{0, {64, -20, 100}},
                                           TFmCase{1, {0, 64, 64}}, TFmCase{3, {127, 0, 30}}));

TEST(ExperimentalFmTables, TableWaveCarrierSoundsAtTheOscillatorsPitch) {
  auto card = TemplateLadderFmMakeCard("InstrXSFM2Osc2");
  TemplateLadderFmSet(*card, 104, 4);  // no modulation: the carrier alone
  // The first wave that counts its phase in table entries.
  int wave = -1;
  for (int w = 0; w < 128 && wave < 0; ++w) {
    TemplateLadderFmSet(*card, 29, w);
    TDSPBaseOscillator& inner = *static_cast<TTemplateVoice<2>&>(*card->Voices[0]).Osc(0).InnerOscillator();
    if (inner.GetPhaseScale(false) > 8 && w != kWaveNoise && w != kWaveGaussian && w != kWavePitchedNoise) wave = w;
  }
  ASSERT_GE(wave, 0);
  TemplateLadderFmSet(*card, 29, wave);
  // The same wave on the plain two-oscillator rung gives the pitch to expect.
  auto plain = TemplateLadderFmMakeCard("InstrTemplate2OSC");
  TemplateLadderFmSet(*plain, 29, wave);
  TemplateLadderFmSet(*plain, 26, 0);
  const std::vector<double> s = Play(*card, 69, 300), t = Play(*plain, 69, 300);
  const double expected = monotest::ZeroCrossingHz(std::vector<double>(t.begin() + 4400, t.end()), 44100);
  ASSERT_GT(expected, 400.0);
  EXPECT_NEAR(monotest::ZeroCrossingHz(std::vector<double>(s.begin() + 4400, s.end()), 44100), expected,
              expected * 0.005)
      << "wave " << wave;
}

}  // namespace

namespace {

// ---- the alternative FM card -----------------------------------------------------------------

struct TAltRow {
  int32_t Index;
  double Value;
  double (*Read)(TTemplateSynthCore&);
  double Expected;
};

TEST(AlternativeFm, HandlerRowsAndClamps) {
  const TAltRow rows[] = {
      {134, 320, [](TTemplateSynthCore& c) { return c.MaxPhase; }, static_cast<double>(static_cast<float>(M_PI))},
      {134, 150, [](TTemplateSynthCore& c) { return c.MaxPhase; }, 1.5},
      {135, 640, [](TTemplateSynthCore& c) { return c.PhaseDiff; }, static_cast<double>(static_cast<float>(2 * M_PI))},
      {109, -1000, [](TTemplateSynthCore& c) { return c.ModAmt[3 + 1]; }, -10.0},
      {115, 127, [](TTemplateSynthCore& c) { return c.ModEnv2[0]; }, 127 / 64.0},
      {122, -128, [](TTemplateSynthCore& c) { return c.ModEnv2[3 + 1]; }, -2.0},
      {126, 1000, [](TTemplateSynthCore& c) { return c.ModLfo[1]; }, 1.0},
      {127, -1000, [](TTemplateSynthCore& c) { return c.ModLfo[3 + 1]; }, -1.0},
      {133, 0, [](TTemplateSynthCore& c) { return c.ModLfoAbs[1] ? 1.0 : 0.0; }, 0.0},
      {74, -100, [](TTemplateSynthCore& c) { return c.Osc[0].PitchLfo[0]; }, -1.0},
      {75, -100, [](TTemplateSynthCore& c) { return c.Osc[1].PitchLfo[0]; }, 0.0},  // OSC2's stay 0..100
  };
  for (const TAltRow& r : rows) {
    auto card = TemplateLadderFmMakeCard("InstrFMXS2OSC");
    TemplateLadderFmSet(*card, r.Index, r.Value);
    EXPECT_NEAR(r.Read(*card), r.Expected, 1e-12) << r.Index << "=" << r.Value;
  }
  auto card = TemplateLadderFmMakeCard("InstrFMXS2OSC");
  for (int32_t i = 0; i < card->ParamCount(); ++i)
    EXPECT_EQ(card->Descriptor(i).Flags, i >= 25 && i <= 30 ? 1 : 0) << i;  // what "Random" may change
  // Unrounded oscillator shares: a stored value between two steps.
  card->SetParamNormalized(100, 100.5 / 200.0);
  EXPECT_NEAR(card->Osc[0].Env1Amount, 1.005, 1e-6);
}

// A table wave's increment (table entries) is larger than PhaseDiff: the
// phase must still come back below MaxPhase after every frame.
TEST(AlternativeFm, LongTableWaveNoteStaysClean) {
  auto card = TemplateLadderFmMakeCard("InstrFMXS2OSC");
  int wave = -1;
  for (int w = 0; w < 128 && wave < 0; ++w) {
    TemplateLadderFmSet(*card, 29, w);
    TDSPBaseOscillator& inner = *static_cast<TTemplateVoice<2>&>(*card->Voices[0]).Osc(0).InnerOscillator();
    if (inner.GetPhaseScale(false) > 8 && w != kWaveNoise && w != kWaveGaussian && w != kWavePitchedNoise) wave = w;
  }
  ASSERT_GE(wave, 0);
  TemplateLadderFmSet(*card, 29, wave);
  TemplateLadderFmSet(*card, 30, wave);
  TemplateLadderFmSet(*card, 19, 127);
  TemplateLadderFmSet(*card, 23, 127);
  monotest::Note(*card, 81, 127);
  std::vector<double> first, last;
  for (int second = 0; second < 10; ++second) {
    std::vector<double> s;
    monotest::Run(*card, 1000, &s);
    for (double x : s) ASSERT_TRUE(std::isfinite(x));
    for (auto& voice : card->Voices) {
      auto& tv = static_cast<TTemplateVoice<2>&>(*voice);
      if (tv.State == kVoiceFree) continue;
      ASSERT_GT(tv.FmPhaseInc1, card->PhaseDiff);
      ASSERT_LE(tv.FmPhase1, card->MaxPhase) << "second " << second;
      ASSERT_LE(tv.FmPhase2, card->MaxPhase) << "second " << second;
    }
    if (second == 1) first = s;
    if (second == 9) last = s;
  }
  const double a = monotest::Rms(first), b = monotest::Rms(last);
  ASSERT_GT(a, 0.0);
  EXPECT_NEAR(20 * std::log10(b / a), 0.0, 1.0);
  for (double hz : {1760.0, 3520.0})
    EXPECT_NEAR(20 * std::log10((Component(last, hz) + 1e-12) / (Component(first, hz) + 1e-12)), 0.0, 1.0) << hz;
}

}  // namespace

namespace {

// The top of the range at the default program, velocity 100: the bent phases'
// partials past half the rate folded back, and the second oscillator's
// partials past 16 kHz, 4 cents sharp, beat against the first one's as tones
// between the harmonics (-36 dB above 16 kHz at C7).
TEST(AlternativeFm, TopKeysLeaveNothingBetweenTheHarmonics) {
  for (int key : {84, 90, 93, 96}) {
    ownvoice::TRig r("InstrFMXS2OSC");
    r.On(key, 100);
    const std::vector<double> l = r.Run(400);
    const auto from = l.begin() + static_cast<std::ptrdiff_t>(0.15 * 44100);
    const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    EXPECT_LT(audition::NonHarmonicHfDb(std::vector<double>(from, from + 8192), f0), -50.0) << "key " << key;
  }
}

}  // namespace
