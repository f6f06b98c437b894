// The four-operator FM card: where its blocks sit, the routes against a
// hand-written loop, the carrier phase, pans, banks, random patches, old
// programs, the program round trip, block lengths and random walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/support/XSPCardRig.h"
#include "cards/instruments/Brunox.h"
#include "cards/registry/CardAudition.h"
#include "dsp/ValueNames.h"
#include "plugin/ParamRandomizers.h"

namespace {

using namespace xsp;
using TBx = Brunox::TBrunox;

constexpr const char* kBrunoxUnit = "Brunox";

// The cast is unchecked, so it holds only for a rig built with kBrunoxUnit.
TBx& Bx(xsptest::TRig& r) { return static_cast<TBx&>(*r.Made); }

// Pins parameter numbers, because other tests here use several of them bare, such as 711 and 719.
// The chain block is not contiguous: entry 292 sits at 685, 22 past 371 + 292, and entry 315 at
// 715, 29 past, since the block from 708 to 714 lies between them. Code must therefore go through
// ChainParam instead of adding an offset to the first index.
TEST(Brunox, BlocksSitWhereTheLayoutSays) {
  xsptest::TRig r(kBrunoxUnit);
  auto& k = Bx(r);
  EXPECT_EQ(k.ParamCount(), 1692);
  EXPECT_EQ(k.XspParam(kPmMethod), 73);
  EXPECT_EQ(k.XspParam(kShapeOn), 69);
  EXPECT_EQ(k.XspParam(kAmpEnv1), 114);
  EXPECT_EQ(k.XspParam(kEnv2Delay), 120);
  EXPECT_EQ(k.XspParam(kEnv1ScaleTo), 121);
  EXPECT_EQ(k.XspParam(kLfoExtras), 127);
  EXPECT_EQ(k.XspParam(kRShapeAmount), 162);
  EXPECT_EQ(k.XspParam(kMatrixRowsOn), 166);
  EXPECT_EQ(k.ChainParam(0), 371);
  EXPECT_EQ(k.ChainParam(292), 685);
  EXPECT_EQ(k.ChainParam(315), 715);
  EXPECT_EQ(k.XspParam(kEnv1Speed), 663);
  EXPECT_EQ(k.XspParam(kKeyVol), 708);
  EXPECT_EQ(k.XspParam(kXFade), 711);
  EXPECT_EQ(k.XspParam(kSoftPedal), 714);
  EXPECT_EQ(k.XspParam(kHold2), 719);
  EXPECT_EQ(k.OscEnvParam(2), 759);
  EXPECT_EQ(k.VModParam(1, 0), 761);
  EXPECT_EQ(k.VModParam(5, 0), 821);
  EXPECT_EQ(k.KindParam(0), 836);
  EXPECT_EQ(k.KindParam(487), 1323);
  EXPECT_EQ(k.Descriptor(TBx::kRoute).ShortName, "FM Route");
  EXPECT_EQ(k.Descriptor(TBx::kModEnv2 + 2).ShortName, "Mod3->Env2");
  EXPECT_EQ(k.Descriptor(25).ShortName, "OSC1 Amount");
  EXPECT_EQ(k.Descriptor(93).ShortName, "OSC2.PREL TIME");
  EXPECT_EQ(k.GetParamInt(TBx::kKeyToFM), -250);
  EXPECT_EQ(k.VMod.size(), 94u);
  EXPECT_EQ(k.VMod.back().Name, "FM-Amt");
  EXPECT_EQ(k.VMod.back().Index, 718);
}

// ---- routes ---------------------------------------------------------------------------------

TEST(BrunoxRoutes, RouteTwoWithEqualIndicesIsOneModulatorOfThreeTimesTheIndex) {
  // Phases here are in cycles, so a wave repeats every 1.0 and not every 2 pi.
  const auto sine = [](double p) { return std::sin(2.0 * std::numbers::pi * p); };
  for (double x : {0.05, 0.4, 1.3}) {
    double phi = 0.0;
    const double step = 440.0 / 44100.0;
    for (int i = 0; i < 20000; ++i) {
      // The hand-written loop: one modulator of index 3x on the carrier's phase.
      const double hand = sine(phi + 3.0 * x * sine(phi));
      // CarrierPhase returns the bent phase, not a sample, so the test applies the carrier's sine
      // itself. On route 2 the three modulators read the same phi, and x + x + x gives the
      // hand-written 3x.
      EXPECT_NEAR(sine(TBx::CarrierPhase(2, phi, x, x, x, sine)), hand, 1e-9);
      phi = TBx::AdvancePhase(phi, step);
    }
  }
}

TEST(BrunoxRoutes, EachRouteChainsItsModulators) {
  // A wave that is its phase makes each route's chain visible in the result.
  const auto w = [](double p) { return p; };
  const double phi = 0.25, x1 = 0.5, x2 = 0.25, x3 = 2.0;
  struct TCase {
    int32_t Route;
    double Want;
  };
  // With these numbers q3 = 0.25 + 2 * 0.25 = 0.75 and q2 = 0.25 + 0.25 * 0.75 = 0.4375, so route
  // 0 wants 0.46875. Routes 1, 2 and 3 want 0.65625, 0.9375 and 0.5625. The unequal indices keep
  // these results apart, so a swapped route or modulator shows. Route 17 checks that a number past
  // the known routes leaves the phase plain, as route 4 does.
  const double q3 = phi + x3 * phi, q2 = phi + x2 * q3;
  const TCase cases[] = {{0, phi + x1 * q2},
                         {1, phi + x1 * (phi + x3 * phi + x2 * phi)},
                         {2, phi + (x1 + x2 + x3) * phi},
                         {3, phi + x2 * (phi + x3 * phi) + x1 * phi},
                         {4, phi},
                         {17, phi}};
  for (const TCase& c : cases) EXPECT_NEAR(TBx::CarrierPhase(c.Route, phi, x1, x2, x3, w), c.Want, 1e-12) << c.Route;
}

TEST(BrunoxRoutes, CarrierPhaseStaysInZeroToOne) {
  // The steps cover what a single subtraction cannot wrap: several whole cycles at once, a million
  // of them, and negative steps. From 0.9, a step of -3.75 reaches -2.85 and must come back as
  // 0.15. A result of exactly 1.0 is also refused, since the range is half open.
  for (double step : {0.999999, 1.0, 1.5, 2.999, 1e6 + 0.3, -0.2, -3.75}) {
    double p = 0.9;
    for (int i = 0; i < 100; ++i) {
      p = TBx::AdvancePhase(p, step);
      ASSERT_GE(p, 0.0) << step;
      ASSERT_LT(p, 1.0) << step;
    }
  }
  EXPECT_DOUBLE_EQ(TBx::AdvancePhase(0.75, 0.5), 0.25);  // one subtraction where one suffices
}

// Holds one key for n samples and returns the left channel followed by the right, 2n values in
// all, so one distance between two results covers both channels.
std::vector<double> Played(xsptest::TRig& r, size_t n, int key = 69) {
  r.Note(key);
  std::vector<double> l, right;
  r.Render(n, l, &right);
  l.insert(l.end(), right.begin(), right.end());
  return l;
}

TEST(BrunoxRoutes, TheCardPlaysRouteTwoAsOneModulatorOfThreeTimesTheIndex) {
  // Static depths only; once the index ramps have settled (100 ms) the sums match.
  const auto render = [](std::array<double, 3> depths) {
    xsptest::TRig r(kBrunoxUnit);
    r.Set(TBx::kRoute, 2);
    auto& k = Bx(r);
    r.Note(69);
    std::vector<double> l;
    r.Render(44, l);  // (the note's start applies the program)
    // The depths are written straight into the card after the first 44 samples, because applying
    // the program at the note's start would overwrite them. Zeroing both envelope amounts keeps
    // the index still, which the exact comparison needs.
    k.Depth = depths;
    k.EnvAmt1 = {};
    k.EnvAmt2 = {};
    r.Render(13230 - 44, l);
    // The first 4410 samples, 100 ms at this rate, are dropped so that the index ramps do not
    // count as a difference.
    return std::vector<double>(l.begin() + 4410, l.end());
  };
  const double d = 0.3;
  const std::vector<double> three = render({d, d, d}), one = render({3 * d, 0, 0});
  EXPECT_LT(xsptest::Distance(three, one), 1e-9);
  // Without this check, modulators that never reached the sound would also pass the comparison
  // above.
  EXPECT_GT(xsptest::Distance(three, render({0, 0, 0})), 0.01);
}

TEST(BrunoxRoutes, RouteFourIsThePlainCarrier) {
  for (int32_t rate : {44100, 96000}) {
    xsptest::TRig r(kBrunoxUnit, rate);
    r.Set(TBx::kRoute, 4);
    r.Set(TBx::kModDepth, 1400);
    // A large modulator depth must leave the pitch alone on route 4; 0.2 percent allows 0.88 Hz
    // either way.
    EXPECT_NEAR(r.HeldHz(), 440.0, 440.0 * 0.002) << rate;
  }
  xsptest::TRig a(kBrunoxUnit), b(kBrunoxUnit);
  a.Set(TBx::kRoute, 4);
  // Silences the modulators of the second card through their parameters, from the first depth up
  // to the third kModEnv2 entry. Route 0 with nothing to add must then equal route 4 with its
  // default depths still set.
  for (int32_t i = TBx::kModDepth; i < TBx::kModEnv2 + 3; ++i) b.Set(i, 0);
  b.Set(TBx::kRoute, 0);
  EXPECT_LT(xsptest::Distance(Played(a, 4410), Played(b, 4410)), 1e-12);
}

TEST(Brunox, OscillatorTwoPansTheVoiceAndItsPitchDoesNothing) {
  const auto render = [](int32_t index, int32_t value) {
    xsptest::TRig r(kBrunoxUnit);
    r.Set(TBx::kRoute, 0);
    // A negative index leaves the program as it is, which gives the reference sound.
    if (index >= 0) r.Set(index, value);
    r.Note(69);
    std::vector<double> l, right;
    r.Render(4410, l, &right);
    return std::pair{l, right};
  };
  const auto plain = render(-1, 0);
  EXPECT_LT(xsptest::Distance(render(32, 7).first, plain.first), 1e-12);    // "OSC2 Tune"
  EXPECT_LT(xsptest::Distance(render(27, 127).first, plain.first), 1e-12);  // "OSC1 Pan"
  const auto right = render(28, 127);                               // "OSC2 Pan"
  // Full right on parameter 28 must empty the left channel, while the right one still has to
  // sound; a silent card would otherwise pass.
  EXPECT_LT(monotest::Rms(right.first), 1e-9);
  EXPECT_GT(monotest::Rms(right.second), 0.01);
}

TEST(Brunox, ModulationEnvelopesThreeToFiveEachOpenTheirOwnModulator) {
  // Only modulator `mod` has depths; envelope `env` (3..5) with depth and
  // scale 1 and a slow attack scales its index from nothing. Envelope k + 2
  // changes modulator k's sound and leaves the other modulators' alone.
  const auto render = [](int32_t mod, int32_t env) {
    xsptest::TRig r(kBrunoxUnit);
    auto& k = Bx(r);
    r.Set(TBx::kRoute, 2);
    for (int32_t other = 0; other < 3; ++other) {
      if (other == mod) continue;
      // A modulator's index has three sources, the static depth and two envelope amounts, so all
      // three must be zero before it is out of the sound.
      for (int32_t first : {TBx::kModDepth, TBx::kModEnv1, TBx::kModEnv2}) r.Set(first + other, 0);
    }
    // Envelope 0 stands for none, the plain sound the others are compared with.
    if (env > 0) {
      r.Set(k.VModParam(env, kVOeAmp), 1000);
      r.Set(k.VModParam(env, kVOeScale), 1000);
      r.Set(k.VModParam(env, kVOeAttack), 1000);
    }
    return Played(r, 4410);
  };
  for (int32_t mod = 0; mod < 3; ++mod) {
    const std::vector<double> plain = render(mod, 0);
    for (int32_t env = 3; env <= 5; ++env) {
      const double d = xsptest::Distance(render(mod, env), plain);
      // mod counts from 0, so modulator 1 belongs to envelope 3. Of the nine pairs, three must
      // change the sound and six must leave it the same to 1e-12, which also catches an envelope
      // that reaches a second modulator.
      if (env == mod + 3) EXPECT_GT(d, 0.01) << "modulator " << mod + 1 << ", envelope " << env;
      else EXPECT_LT(d, 1e-12) << "modulator " << mod + 1 << ", envelope " << env;
    }
  }
}

TEST(Brunox, WaveNamesFollowTheBank) {
  xsptest::TRig r(kBrunoxUnit);
  auto& k = Bx(r);
  r.Set(TBx::kBank2, 2);
  // Pending posts are delivered before the wave names are read, so the texts are checked after the
  // bank change has gone through.
  DeliverPostsToGui();
  // Parameter 30 follows the bank just set, while 29 still names its waves from bank 0. Names are
  // cut to 20 characters, so the expected text is cut as well.
  EXPECT_EQ(k.WaveformText(30, 3), valuenames::WaveformName(2, 3).substr(0, 20));
  EXPECT_EQ(k.WaveformText(29, 3), valuenames::WaveformName(0, 3).substr(0, 20));
  EXPECT_EQ(k.WaveformText(31, 3), "Undefined!");
}

std::vector<double> BrunoxBusyChord(int32_t blockMs) {
  xsptest::TRig r(kBrunoxUnit, 44100, blockMs);
  r.Set(TBx::kRoute, 1);
  r.Set(TBx::kModDepth + 1, 1200);
  r.Set(28, 20);
  for (int key : {48, 60, 67}) r.Note(key);
  std::vector<double> l, right;
  // 200 * 44 samples make 200 blocks of 1 ms or 50 blocks of 4 ms. The release below therefore
  // falls on a block boundary at both lengths; at an uneven time the two renders could differ
  // merely by when the note ends.
  r.Render(200 * 44, l, &right);
  r.Note(60, 0);
  r.Render(100 * 44, l, &right);
  l.insert(l.end(), right.begin(), right.end());
  return l;
}

TEST(Brunox, FourMillisecondBlocksEqualOneMillisecondBlocks) {
  const std::vector<double> one = BrunoxBusyChord(1), four = BrunoxBusyChord(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_LT(xsptest::Distance(one, four), 1e-9);
  EXPECT_GT(*std::max_element(one.begin(), one.end()), 0.01);
}

// ---- random patches -------------------------------------------------------------------------

std::vector<double> Patch(uint32_t seed, int32_t caller) {
  xsptest::TRig r(kBrunoxUnit);
  auto& k = Bx(r);
  // Starts from values the test knows, route 3 and 345 for each modulator amount, so a kept value
  // can be told from a newly drawn one.
  for (int32_t i = TBx::kRoute; i < TBx::kModEnv2 + 3; ++i) r.Set(i, i == TBx::kRoute ? 3 : 345);
  k.PatchRandom.Seed(seed);
  TRandomizerSettings s;
  s.CallerValue = caller;
  k.GeneratePreset(s);
  std::vector<double> v;
  // The list starts at parameter 10, so parameter i is found at position i - 10.
  for (int32_t i = 10; i < k.ParamCount(); ++i) v.push_back(k.GetParamValue(i));
  return v;
}

TEST(BrunoxRandom, FixedSeedsRepeatAndMinusOneKeepsTheModulators) {
  EXPECT_EQ(Patch(5, 0), Patch(5, 0));
  const std::vector<double> kept = Patch(5, -1);
  EXPECT_EQ(kept[static_cast<size_t>(TBx::kRoute - 10)], 3.0);
  for (int32_t i = TBx::kModDepth; i < TBx::kModEnv2 + 3; ++i)
    EXPECT_NEAR(kept[static_cast<size_t>(i - 10)], 345.0, 1e-3) << i;
  // Random amounts may reach a gain of 1.5 in either direction. The limit is in fader steps, so
  // the values are compared as rounded magnitudes.
  const int32_t limit = GainToFader(1.5);
  bool moved = false;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const std::vector<double> p = Patch(seed, 0);
    for (int32_t i = TBx::kModDepth; i < TBx::kModEnv2 + 3; ++i) {
      const double v = p[static_cast<size_t>(i - 10)];
      EXPECT_LE(std::lround(std::fabs(v)), limit) << seed;
      moved = moved || std::fabs(v - 345.0) > 1e-3;
    }
  }
  // At least one of the twenty seeds must move an amount; otherwise the limit would hold simply
  // because nothing was drawn.
  EXPECT_TRUE(moved);
}

// ---- programs -------------------------------------------------------------------------------

TEST(BrunoxPrograms, SaveLoadSaveIsByteIdentical) {
  const auto [first, second] = xsptest::RoundTrip(kBrunoxUnit);
  EXPECT_EQ(first, second);
}

TEST(BrunoxPrograms, GroupZeroResetsTheOscillators) {
  xsptest::TRig r(kBrunoxUnit), fresh(kBrunoxUnit);
  auto& k = Bx(r);
  const std::vector<int32_t> touched = {26, 31, 80, 99, TBx::kRoot2, TBx::kBank1, 711};
  // One step above the minimum is a legal value for each parameter; the fresh card supplies the
  // defaults that the reset is compared with.
  for (int32_t i : touched) r.Set(i, k.Descriptor(i).MinValue + 1);
  r.Set(TBx::kRoute, 3);
  k.ResetParamGroup(0);
  for (int32_t i : touched) EXPECT_EQ(k.GetParamInt(i), fresh.Made->GetParamInt(i)) << i;
  // The route lies outside group 0, so resetting the oscillators must not undo it.
  EXPECT_EQ(k.GetParamInt(TBx::kRoute), 3);
}

class BrunoxConversions : public ::testing::TestWithParam<int32_t> {};

TEST_P(BrunoxConversions, OlderProgramsConvert) {
  const int32_t v = GetParam();
  xsptest::TRig r(kBrunoxUnit);
  auto& k = Bx(r);
  const int32_t p = k.GetCurrentProgram();
  // The program is filled with values that a conversion would replace, so what was reset and what
  // was kept can be told apart afterwards.
  r.Set(719, 5);
  r.Set(TBx::kRoot1, 2);
  r.Set(TBx::kRoot2, 70);
  r.Set(TBx::kBank2, 3);
  r.Set(TBx::kVModX1, 40);
  r.Set(TBx::kKeyToFM, 500);
  r.Set(TBx::kRoute, 2);
  r.Set(1651, 1);
  // Treats the current program as one saved at version v and converts it in place. The steps
  // depend on the version: below 5 the roots are replaced, below 12 the bank and the key-to-FM
  // amount, below 19 parameter 719, and below 26 kVModX1. A version 18 program thus keeps roots 2
  // and 70 and bank 3, but gets the default for 719 and 100 for kVModX1.
  k.UpdateDependentParams(p, v);
  // The value set at 1651 is looked for at 1691 only for versions 12 to 18; of the versions
  // tested, that is 18.
  if (v < 19 && v >= 12) {
    EXPECT_EQ(k.GetProgramParamInt(p, 1691), 1);  // moved up by 40
  }
  EXPECT_EQ(k.GetProgramParamInt(p, 719), v < 19 ? KindRow(kHold2).Default : 5);
  EXPECT_EQ(k.GetProgramParamInt(p, TBx::kRoot1), v < 5 ? 0 : 2);
  EXPECT_EQ(k.GetProgramParamInt(p, TBx::kRoot2), v < 5 ? 66 : 70);
  EXPECT_EQ(k.GetProgramParamInt(p, TBx::kBank2), v < 12 ? 0 : 3);
  EXPECT_EQ(k.GetProgramParamInt(p, TBx::kKeyToFM), v < 12 ? 0 : 500);
  EXPECT_EQ(k.GetProgramParamInt(p, TBx::kVModX1), v < 26 ? 100 : 40);
  // No conversion touches the route, whatever the version.
  EXPECT_EQ(k.GetProgramParamInt(p, TBx::kRoute), 2);
}

// 4, 11, 18 and 25 are the last versions before each threshold, where one more conversion would be
// lost if a comparison were off by one; 26 and 27 must pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Versions, BrunoxConversions, ::testing::Values(4, 11, 18, 25, 26, 27));

// ---- real time and robustness ---------------------------------------------------------------

TEST(BrunoxRealTime, EveryParameterAsAutomationAllocatesNothing) {
  for (double x : xsptest::AutomateEveryParameter(kBrunoxUnit, 13)) ASSERT_TRUE(std::isfinite(x));
}

TEST(BrunoxRobustness, RandomParameterWalksStayFiniteAndBelow24dBFS) {
  for (int32_t rate : {44100, 48000, 96000}) {
    xsptest::TRig r(kBrunoxUnit, rate);
    auto& k = Bx(r);
    std::vector<int32_t> params;
    // The walk leaves out the voice count here, and chain entries 315 and 316 in the second range.
    for (int32_t i = 11; i < 233; ++i)
      if (i != k.XspParam(kVoices)) params.push_back(i);
    for (int32_t i = 708; i < TBx::kMarp; ++i)
      if (k.ChainParam(315) != i && k.ChainParam(316) != i) params.push_back(i);
    // The seed depends on the rate, so each rate takes its own walk, and a failure can be
    // repeated.
    const double peak = xsptest::RandomWalkPeak(r, params, static_cast<uint32_t>(rate) + 29u, 100);
    EXPECT_TRUE(std::isfinite(peak)) << rate;
    // 15.85 is the factor for 24 dB, since 20 * log10(15.85) is about 24.
    EXPECT_LT(peak, 15.85) << rate;
  }
}

}  // namespace

namespace {

// The three-modulator chains and the bent-phase cards at their defaults: a
// held A4 at velocity 100 leaves no more than -50 dB of its energy above
// 16 kHz off its harmonics (8192 samples from 200 ms, Hann window); their
// partials past half the rate folded back as tones between the harmonics
// (-6 to -29 dB, the bent phases -11 dB).
class FMChainAliasing : public ::testing::TestWithParam<const char*> {};

TEST_P(FMChainAliasing, AHeldNoteLeavesNoFoldedSidebands) {
  ownvoice::TRig r(GetParam());
  r.On(69, 100);
  const std::vector<double> l = r.Run(400);
  const auto from = static_cast<std::ptrdiff_t>(0.2 * 44100);
  // 400 ms give about 17,600 samples and the cut removes 8820, which leaves enough for the 8192
  // that are analysed. The assertion comes first because the iterator arithmetic below needs a
  // render longer than the cut.
  ASSERT_GE(l.size(), static_cast<size_t>(from) + 8192);
  EXPECT_LT(audition::NonHarmonicHfDb(std::vector<double>(l.begin() + from, l.end()), 440.0), -50.0) << GetParam();
}
INSTANTIATE_TEST_SUITE_P(Cards, FMChainAliasing,
                         ::testing::Values("Brunox", "InstrXSFM2Osc2", "InstrFMTobrinSuper", "KeltridA", "InstrFMXS2OSC"));

// Up the range the hold on a chain walked its index with the key through the
// place where a 1:1 chain's odd harmonics all but vanish (C5 to A5: the
// fundamental 20-36 dB under the octave, heard and measured an octave up), and
// a nested chain's slow sidebands still folded at the top (-46 dB at C7).
struct TChainKey {
  const char* Unit;
  int Key;
};
class FMChainRange : public ::testing::TestWithParam<TChainKey> {};

TEST_P(FMChainRange, AHeldNoteIsInTuneAndFoldsNothing) {
  const TChainKey c = GetParam();
  ownvoice::TRig r(c.Unit);
  r.On(c.Key, 100);
  const std::vector<double> l = r.Run(600);
  // Equal temperament from A4 = 440 Hz at key 69: key 81 gives 880 Hz and key 72 about 523.3 Hz.
  const double f0 = 440.0 * std::pow(2.0, (c.Key - 69) / 12.0);
  const size_t from = static_cast<size_t>(0.15 * 44100);
  ASSERT_GE(l.size(), from + 8192);
  const std::vector<double> held(l.begin() + static_cast<std::ptrdiff_t>(from), l.end());
  // A pitch found an octave up would be 1200 cents off, far outside the 10 allowed, so this
  // catches a vanished fundamental as well as plain detuning.
  EXPECT_NEAR(1200 * std::log2(audition::FundamentalHz(held) / f0), 0.0, 10.0) << c.Unit << " key " << c.Key;
  // Folded tones are judged against the nominal f0, so the pitch check above matters here too: a
  // detuned note would put its own harmonics between the expected ones.
  EXPECT_LT(audition::NonHarmonicHfDb(held, f0), -55.0) << c.Unit << " key " << c.Key;
}
INSTANTIATE_TEST_SUITE_P(Cards, FMChainRange,
                         ::testing::Values(TChainKey{"Brunox", 72}, TChainKey{"Brunox", 76}, TChainKey{"Brunox", 80},
                                           TChainKey{"Brunox", 90}, TChainKey{"Brunox", 96},
                                           TChainKey{"InstrXSFM2Osc2", 72}, TChainKey{"InstrXSFM2Osc2", 80},
                                           TChainKey{"InstrXSFM2Osc2", 96}, TChainKey{"InstrFMTobrinSuper", 74},
                                           TChainKey{"InstrFMTobrinSuper", 81}, TChainKey{"InstrFMTobrinSuper", 93}));

// The four-voice card's chord at full velocity ran past full scale into the
// output's peak limit.
TEST(FMChainLevels, AFullVelocityChordOfTheFourVoiceCardStaysBelowFullScale) {
  ownvoice::TRig r("InstrFMTobrinSuper");
  // Four keys, one for each voice of the card, at the highest velocity make the loudest plain
  // chord it can hold.
  for (int key : {60, 64, 67, 72}) r.On(key, 127);
  std::vector<double> right;
  const std::vector<double> left = r.Run(1000, &right);
  double peak = 0;
  for (size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  // The lower bound keeps a silent render from passing as one that stays below full scale.
  EXPECT_GT(peak, 0.1);
  EXPECT_LT(peak, 1.0);
}

}  // namespace
