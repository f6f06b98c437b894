// Cards whose default setting once turned ordinary noise into a blast: at
// their defaults each must stay within 12 dB of its input, at the peak and
// in RMS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cards/support/EffectCardHarness.h"

namespace {

struct TLevel {
  double Peak = 0, Rms = 0;
};

TLevel Measure(const std::vector<double>& v) {
  TLevel l;
  for (double x : v) l.Peak = std::max(l.Peak, std::fabs(x));
  l.Rms = std::sqrt(Energy(v, 0, v.size()) / static_cast<double>(v.size()));
  return l;
}

double Db(double a, double b) { return 20.0 * std::log10(a / b); }

TEST(EffectCardLevels, DefaultsKeepNoiseWithinTwelveDecibels) {
  for (const char* unit : {"FXXScreamer1", "FXFreeverb1", "FXVuskFilter2"}) {
    SCOPED_TRACE(unit);
    TFxRig rig(EffectInfo(unit), 44100, 4);
    // The source's default: seeded uniform noise of ±0.5, −10.8 dB RMS.
    std::vector<double> in, out;
    rig.RunMs(3000, &in, &out);
    ASSERT_TRUE(AllFinite(out));
    const TLevel i = Measure(in), o = Measure(out);
    ASSERT_NEAR(Db(i.Rms, 1.0), -10.8, 0.1);
    EXPECT_LE(std::fabs(Db(o.Peak, i.Peak)), 12.0) << "peak " << o.Peak;
    EXPECT_LE(std::fabs(Db(o.Rms, i.Rms)), 12.0) << "rms " << o.Rms;
  }
}

// A tone (in the band a filter lifts most) through a card at its defaults
// comes out near its input level.
struct TToneLevel {
  const char* Unit;
  double Hz;
  double LimitDb;
};
class EffectToneLevel : public ::testing::TestWithParam<TToneLevel> {};

TEST_P(EffectToneLevel, ATuneAtTheDefaultsKeepsItsLevel) {
  const TToneLevel& c = GetParam();
  TFxRig rig(EffectInfo(c.Unit), 44100, 4);
  rig.Set(0, 127);  // the card's volume at unity: the effect alone
  rig.Src->Mode = TFxTestSource::TMode::Tone;
  rig.Src->ToneHz = c.Hz;
  rig.Src->Level = 0.25;
  std::vector<double> in, out;
  rig.RunMs(2000, &in, &out);
  ASSERT_TRUE(AllFinite(out));
  const TLevel i = Measure(in), o = Measure(out);
  EXPECT_LE(std::fabs(Db(o.Rms, i.Rms)), c.LimitDb) << "rms " << o.Rms << " against " << i.Rms;
}
INSTANTIATE_TEST_SUITE_P(Cards, EffectToneLevel, ::testing::Values(TToneLevel{"FXVuskFilter2", 262.0, 6.0},
                                                                   TToneLevel{"FXPan1", 262.0, 1.0}),
                         [](const auto& p) {
                           return std::string(p.param.Unit) + "_" + std::to_string(static_cast<int>(p.param.Hz));
                         });

// Delays, reverbs and choruses at their defaults keep the input whole beside
// their echoes: noise through one (its volume at unity) comes out no more
// than 3 dB down and no more than 6 dB up.
class EffectNoiseLevel : public ::testing::TestWithParam<const char*> {};

TEST_P(EffectNoiseLevel, TheInputIsNotLostAtTheDefaultMix) {
  TFxRig rig(EffectInfo(GetParam()), 44100, 4);
  rig.Set(0, 127);
  std::vector<double> in, out;
  rig.RunMs(3000, &in, &out);
  ASSERT_TRUE(AllFinite(out));
  const double db = Db(Measure(out).Rms, Measure(in).Rms);
  EXPECT_GT(db, -3.0);
  EXPECT_LT(db, 6.0);
}
INSTANTIATE_TEST_SUITE_P(Cards, EffectNoiseLevel,
                         ::testing::Values("FXEchoDelay1", "FXDelay1", "FXFreeverb1", "FXReverb", "FXXSReverb1",
                                           "FXFlanger2", "FXChlanger1", "FXChorus1", "FXSTKChorus", "FXSTKPRCRev",
                                           "FXChorusX", "FXPhaserX", "FXConvolver1", "FXEQVocoder1", "FXChorus3",
                                           "FXDelay4Tap1", "FXReverb3", "FXReverb4"));

// A reverb at its defaults fades: 25 s after three seconds of noise stop,
// its output is below -90 dBFS.
class EffectTail : public ::testing::TestWithParam<const char*> {};

TEST_P(EffectTail, FadesBelowMinus90WithinTwentyFiveSeconds) {
  TFxRig rig(EffectInfo(GetParam()), 44100, 4);
  rig.RunMs(3000);
  rig.Src->Mode = TFxTestSource::TMode::Silence;
  rig.RunMs(24900);
  std::vector<double> out;
  rig.RunMs(100, nullptr, &out);
  ASSERT_TRUE(AllFinite(out));
  EXPECT_LT(Measure(out).Peak, std::pow(10.0, -90.0 / 20.0));
}
INSTANTIATE_TEST_SUITE_P(Cards, EffectTail, ::testing::Values("FXReverb2", "FXReverb3", "FXReverb4"));

// A card whose source stops lets what it holds ring out: where its output
// falls silent for good, the 10 ms before were already below -80 dBFS.
class EffectTailEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(EffectTailEnd, TheOutputIsNotCutWhileItSounds) {
  TFxRig rig(EffectInfo(GetParam()), 44100, 4);
  rig.RunMs(2000);
  rig.Src->Mode = TFxTestSource::TMode::Off;
  std::vector<double> out;
  rig.RunMs(5000, nullptr, &out);
  ASSERT_TRUE(AllFinite(out));
  size_t last = out.size();
  while (last > 0 && out[last - 1] == 0.0) --last;
  ASSERT_LT(last, out.size()) << "still sounding after 5 s";
  const size_t window = 2 * 441;
  const std::vector<double> end(out.begin() + static_cast<long>(last > window ? last - window : 0),
                                out.begin() + static_cast<long>(last));
  EXPECT_LT(Measure(end).Peak, std::pow(10.0, -80.0 / 20.0)) << "cut at frame " << last / 2;
}
INSTANTIATE_TEST_SUITE_P(Cards, EffectTailEnd, ::testing::Values("FXChorus1"));

// The scream follows its input: noise 80 dB down after loud noise comes out
// quiet, not held at full scale by the runaway loop.
TEST(EffectCardLevels, TheScreamFadesWithItsInput) {
  TFxRig rig(EffectInfo("FXXScreamer1"), 44100, 4);
  rig.RunMs(500);
  rig.Src->Level = 0.5e-4;
  rig.RunMs(400);
  std::vector<double> in, out;
  rig.RunMs(100, &in, &out);
  ASSERT_TRUE(AllFinite(out));
  EXPECT_LT(Measure(out).Peak, 4 * Measure(in).Peak);
}

}  // namespace
