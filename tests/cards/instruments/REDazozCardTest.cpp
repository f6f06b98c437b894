// The unit-circle card: where its own and the layer's blocks sit, pitch with
// the circle's depth at 0, blocks of several milliseconds in every mode,
// extreme levels, old programs and the program round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/support/XSPCardRig.h"
#include "cards/instruments/InstrXDegreeSynth3.h"

namespace {

using namespace xsp;
using InstrXDegreeSynth3::TInstrXDegreeSynth3;

// Checks the card through xsptest::TRig, with a new rig for each test or render that needs one, so
// settings never carry over from one case to the next. The layout and conversion tests read
// indices and program values and render nothing themselves. The sound tests set parameters, hold
// keys and measure samples, two of them through the shared REDazozChord. The angle test calls the
// static ReduceDegrees and needs no card.
constexpr const char* kREDazozUnit = "InstrXDegreeSynth3";

TEST(REDazoz, BlocksSitWhereTheLayoutSays) {
  xsptest::TRig r(kREDazozUnit);
  auto& k = *r.Card;
  EXPECT_EQ(k.ParamCount(), 1679);
  EXPECT_EQ(k.XspParam(kXFade), 729);
  EXPECT_EQ(k.BankParam(1), 730);
  EXPECT_EQ(k.XspParam(kSoftPedal), 733);
  EXPECT_EQ(k.ChainParam(315), 734);
  EXPECT_EQ(k.XspParam(kHold2), 736);
  EXPECT_EQ(k.VModXParam(1), 743);
  EXPECT_EQ(k.OscEnvParam(0), -1);
  EXPECT_EQ(k.OscEnvParam(2), 776);
  EXPECT_EQ(k.VModParam(1, 0), 778);
  EXPECT_EQ(k.KindParam(0), 823);
  // The kinds run without gaps between the two checked ends: 823 + 487 = 1310.
  EXPECT_EQ(k.KindParam(487), 1310);
  EXPECT_EQ(k.ScaleParam(1), 134);
  EXPECT_EQ(k.VMod.size(), 88u);
  EXPECT_EQ(k.VMod.back().Name, "XFade");
  EXPECT_EQ(k.VMod.back().Index, 729);
  EXPECT_EQ(k.Descriptor(TInstrXDegreeSynth3::kKeyToUC).ShortName, "KeyToUC");
  EXPECT_EQ(k.GetParamInt(TInstrXDegreeSynth3::kKeyToUC), -250);
}

TEST(REDazoz, ModeZeroWithoutDepthSoundsAt440) {
  for (int32_t rate : {44100, 96000}) {
    xsptest::TRig r(kREDazozUnit, rate);
    r.Set(TInstrXDegreeSynth3::kUCAmt, 0);
    // The tolerance is relative: 0.2 % of 440 Hz is 0.88 Hz, about 3.5 cents.
    EXPECT_NEAR(r.HeldHz(), 440.0, 440.0 * 0.002) << rate;
  }
}

// Returns the left channel followed by the right, so one pass over the vector covers both.
std::vector<double> REDazozChord(int32_t mode, int32_t blockMs, bool extreme) {
  xsptest::TRig r(kREDazozUnit, 44100, blockMs);
  r.Set(TInstrXDegreeSynth3::kUCMode, mode);
  r.Set(TInstrXDegreeSynth3::kUC2To3, 700);
  r.Set(TInstrXDegreeSynth3::kUC3To2, -500);
  if (extreme) {
    for (int32_t n = 1; n <= 3; ++n) {
      r.Set(r.Card->OscField(n, 0), 200);
      r.Set(r.Card->VModXParam(n), 200);
    }
    r.Set(TInstrXDegreeSynth3::kUCAmt, 1502);
    r.Set(TInstrXDegreeSynth3::kKeyToUC, -1000);
  }
  for (int key : {48, 69, 100}) r.Note(key, 110);
  std::vector<double> l, right;
  // 7040 frames are 160 blocks of 44 or 40 blocks of 176, so at 44 frames per millisecond both
  // block lengths end on the same frame.
  r.Render(160 * 44, l, &right);
  l.insert(l.end(), right.begin(), right.end());
  return l;
}

TEST(REDazoz, EveryModeRendersFourMillisecondBlocksAsOneMillisecondBlocks) {
  for (int32_t mode : {0, 1, 2, 3, 9}) {
    const std::vector<double> one = REDazozChord(mode, 1, false), four = REDazozChord(mode, 4, false);
    ASSERT_EQ(one.size(), four.size());
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < one.size(); ++i) {
      worst = std::max(worst, std::fabs(one[i] - four[i]));
      peak = std::max(peak, std::fabs(one[i]));
    }
    EXPECT_LT(worst, 1e-9) << mode;
    // Without a minimum peak, two silent renders would pass the comparison above.
    EXPECT_GT(peak, 0.01) << mode;
  }
}

TEST(REDazoz, ExtremeLevelsStayFinite) {
  for (int32_t mode : {0, 1, 3}) {
    for (double x : REDazozChord(mode, 1, true)) {
      ASSERT_TRUE(std::isfinite(x)) << mode;
      ASSERT_LE(std::fabs(x), 15.8 + 1e-9) << mode;
    }
  }
}

TEST(REDazoz, AnglesLoseWholeTurnsAndNonNumbersCountAsZero) {
  using sorvane::TSorvaneCore;
  for (double a : {0.0, 12.5, -47.0, 179.4, 359.6, 1000.25, -7201.0, 1e9 + 0.5}) {
    const double x = TSorvaneCore::ReduceDegrees(a), y = TSorvaneCore::ReduceDegrees(a + 360.0);
    EXPECT_LT(std::fabs(x), 360.5) << a;
    // x and y may be a whole turn apart, so their directions are compared instead of the numbers.
    // The shortened degree factor is off by about 9e-7 radians over 360 degrees, just inside the
    // tolerance.
    EXPECT_NEAR(std::cos(x * 0.01745329), std::cos(y * 0.01745329), 1e-6) << a;
    EXPECT_NEAR(std::sin(x * 0.01745329), std::sin(y * 0.01745329), 1e-6) << a;
  }
  EXPECT_DOUBLE_EQ(TSorvaneCore::ReduceDegrees(359.6), 359.6 - 360.0);  // 360 whole degrees: one turn
  EXPECT_DOUBLE_EQ(TSorvaneCore::ReduceDegrees(-47.0), -47.0);
  EXPECT_EQ(TSorvaneCore::ReduceDegrees(std::nan("")), 0.0);
  EXPECT_EQ(TSorvaneCore::ReduceDegrees(INFINITY), 0.0);
  EXPECT_TRUE(std::isfinite(TSorvaneCore::ReduceDegrees(1e300)));
}

TEST(REDazoz, OldProgramsConvertAndRoundTrip) {
  xsptest::TRig r(kREDazozUnit);
  auto& k = *r.Card;
  const int32_t p = k.GetCurrentProgram();
  // The three values set here differ from those expected below, so the checks pass only if the
  // conversion rewrites them.
  r.Set(TInstrXDegreeSynth3::kKeyToUC, 300);
  r.Set(k.OscField(2, 1), 10);
  r.Set(k.RootParam(3), 2);
  k.UpdateDependentParams(p, 4);
  EXPECT_EQ(k.GetProgramParamInt(p, TInstrXDegreeSynth3::kKeyToUC), 0);
  EXPECT_EQ(k.GetProgramParamInt(p, k.OscField(2, 1)), 64);
  EXPECT_EQ(k.GetProgramParamInt(p, k.RootParam(3)), 0);
  const auto [first, second] = xsptest::RoundTrip(kREDazozUnit);
  EXPECT_EQ(first, second);
}

}  // namespace
