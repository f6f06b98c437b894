// The tube card: its working values, the voice a note takes when all are
// busy, legato continuing the tube, the first note without glide, the clip of
// the feedback path, a low note that sounds after its silent start, its
// pitch with and without its stages, its fundamental leading from C2 to C7,
// and extreme keys, tunings, bends and lengths at three rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberHelpers.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/InstrBasicTube1.h"

namespace {

using ownvoice::TRig;
using TInstrBasicTube1 = InstrBasicTube1::TInstrBasicTube1;
constexpr const char* kInstrBasicTube1Unit = "InstrBasicTube1";

TEST(TubeCard, WorkingValuesFollowTheirParameters) {
  TRig rig(kInstrBasicTube1Unit);
  TInstrBasicTube1& t = rig.As<TInstrBasicTube1>();
  EXPECT_EQ(t.NoiseRange, 12000);
  EXPECT_NEAR(t.TubeVoices[0].Oscillator.GetFrequency(), 163.516, 1e-3);
  rig.Set(TInstrBasicTube1::kOscPhase, 100);
  EXPECT_EQ(t.TubeVoices[11].Noise.Range, 100000);
  rig.Set(TInstrBasicTube1::kGlide, 100);
  EXPECT_EQ(t.GlideSamples, 4400.0);
  rig.Set(TInstrBasicTube1::kClip, 600);
  EXPECT_EQ(t.TubeVoices[0].Saturator.Level, 4.0);
  // The shaper changes in the next render, not before.
  rig.Set(TInstrBasicTube1::kShapeType, 7);
  EXPECT_TRUE(t.ShapePending);
  rig.Run(1);
  EXPECT_FALSE(t.ShapePending);
  EXPECT_EQ(t.TubeVoices[5].Shaper.TypeNumber, 7);
}

TEST(TubeCard, AFourthNoteTakesTheVoiceTheScanChooses) {
  const struct {
    int32_t States[3], Ages[3];
    int32_t Taken;
  } kCases[] = {
      {{kVoiceSounding, kVoiceReleasing, kVoiceSounding}, {100, 50, 30}, 0},
      {{kVoiceReleasing, kVoiceSounding, kVoiceSounding}, {50, 100, 30}, 0},
      {{kVoiceSounding, kVoiceSounding, kVoiceSounding}, {40, 90, 90}, 2},
      {{kVoiceSounding, kVoiceReleasing, kVoiceSounding}, {10, 20, 20}, 1},
  };
  for (const auto& c : kCases) {
    TRig rig(kInstrBasicTube1Unit);
    TInstrBasicTube1& t = rig.As<TInstrBasicTube1>();
    for (int k = 0; k < 3; ++k) rig.On(40 + k);
    rig.Run(1);
    for (int k = 0; k < 3; ++k) {
      t.TubeVoices[k].State = c.States[k];
      t.TubeVoices[k].Age = c.Ages[k];
    }
    rig.On(80);
    rig.Run(1);
    EXPECT_EQ(t.TubeVoices[c.Taken].Note, 80) << c.Taken;
    EXPECT_TRUE(t.TubeVoices[c.Taken].State == kVoiceSounding);
  }
}

// One voice in first-note mode: the second key keeps the tube running (its
// write position goes on) and the envelope too; without the mode it starts afresh.
TEST(TubeCard, FirstNoteLegatoContinuesTheTube) {
  TRig rig(kInstrBasicTube1Unit);
  TInstrBasicTube1& t = rig.As<TInstrBasicTube1>();
  const int32_t block = rig.Rate.Context.BlockSize;
  rig.Set(TInstrBasicTube1::kVoices, 1);
  rig.Set(TInstrBasicTube1::kFirstNote, 1);
  rig.On(48);
  rig.Run(100);
  auto& v = t.TubeVoices[0];
  const int32_t counter = v.Envelope.Counter, written = v.WriteIndex;
  rig.On(55);
  rig.Run(1);
  EXPECT_EQ(v.Note, 55);
  EXPECT_EQ(v.WriteIndex, (written + block) % v.TubeSize);
  EXPECT_EQ(v.Envelope.Counter, counter + block);
  rig.Set(TInstrBasicTube1::kFirstNote, 0);
  rig.On(60);
  rig.Run(1);
  EXPECT_EQ(v.Note, 60);
  EXPECT_EQ(v.WriteIndex, block);
  EXPECT_EQ(v.Envelope.Counter, block);
}

// The first note after construction does not glide; the next one starts from it.
TEST(TubeCard, OnlyTheSecondNoteGlides) {
  TRig rig(kInstrBasicTube1Unit);
  TInstrBasicTube1& t = rig.As<TInstrBasicTube1>();
  rig.Set(TInstrBasicTube1::kGlide, 100);
  rig.On(60);
  rig.Run(1);
  EXPECT_EQ(t.TubeVoices[0].GlideStart, 60.0);
  rig.On(72);
  rig.Run(1);
  EXPECT_EQ(t.TubeVoices[1].GlideStart, 60.0);
}

// Clip 0.1 with a soft knee of 0 and no asymmetry: the feedback sample never leaves +-0.1.
TEST(TubeCard, TheSaturatorBoundsTheFeedback) {
  TRig rig(kInstrBasicTube1Unit);
  TInstrBasicTube1& t = rig.As<TInstrBasicTube1>();
  rig.Set(TInstrBasicTube1::kClip, 10);
  rig.Set(TInstrBasicTube1::kFbkScale, 150);
  rig.Set(TInstrBasicTube1::kTubeIn, 1);
  rig.On(60);
  double peak = 0;
  for (int ms = 0; ms < 300; ++ms) {
    rig.Run(1);
    peak = std::max(peak, std::fabs(t.TubeVoices[0].FeedbackSample));
  }
  EXPECT_LE(peak, 0.1 + 1e-12);
  EXPECT_GT(peak, 0.05);
}

// A low note is silent until its excitation has crossed the tube; the card
// must not sleep in that time.
TEST(TubeCard, ALowNoteSoundsAfterItsSilentStart) {
  TRig rig(kInstrBasicTube1Unit);
  rig.Set(TInstrBasicTube1::kTubeLength, 10000);
  rig.On(24);
  const std::vector<double> x = rig.Run(600);
  double late = 0;
  for (size_t i = x.size() / 2; i < x.size(); ++i) late = std::max(late, std::fabs(x[i]));
  EXPECT_GT(late, 0.01);
}

// The tube's loop is the pitch delay and the sample the feedback waits; the
// allpass stage (off by default) adds a period of its own inside the loop, so
// the tube then sounds an octave lower; the comb stage rings at the key and
// leaves the pitch alone. Within 10 cents: the loop took a whole number of
// samples and one more (-17 cents at 220 Hz); with the comb stage A3 read an
// octave down, and a loop that ignored the stages' phase put it 20 cents flat.
TEST(TubeCard, PitchFollowsTheKey) {
  const struct {
    int AllpassOn, CombOn, Key;
    double Hz;
  } kCases[] = {{0, 0, 33, 55},  {0, 0, 45, 110},   {0, 0, 57, 220}, {1, 0, 45, 55},
                {1, 0, 57, 110}, {1, 0, 84, 523.25}, {0, 1, 45, 110}, {0, 1, 57, 220}};
  for (const auto& c : kCases) {
    TRig rig(kInstrBasicTube1Unit);
    rig.Set(TInstrBasicTube1::kAllpassOn, c.AllpassOn);
    rig.Set(TInstrBasicTube1::kCombOn, c.CombOn);
    rig.On(c.Key);
    const std::vector<double> x = rig.Run(1000);
    EXPECT_NEAR(ownvoice::AutocorrelationHz(x, 22050, 44100, c.Hz / 3, c.Hz * 3), c.Hz, c.Hz * 0.0058)
        << c.AllpassOn << c.CombOn << " " << c.Key;
  }
}

// The amplitude of the partial at hz in x (Hann window), in dB.
double PartialDb(const std::vector<double>& x, double rate, double hz) {
  double re = 0, im = 0;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n));
    re += w * x[i] * std::cos(2 * M_PI * hz * static_cast<double>(i) / rate);
    im += w * x[i] * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
  }
  return 20 * std::log10(std::max(std::hypot(re, im) * 4 / static_cast<double>(n), 1e-12));
}

// At its defaults the tube speaks at its key from C2 to C7 whatever its place
// in the rack (the breath noise's seed) and the rate: the period by
// autocorrelation within 10 cents, and the fundamental the strongest partial
// by 10 dB over half the key and the next four harmonics. The loop used to
// lock onto the harmonics nearest a fixed 1 kHz band (C3's fifth harmonic
// 30 dB over its fundamental, A4 read an octave up on some seeds) and to pull
// notes from C6 up flat.
TEST(TubeCard, TheFundamentalLeadsInTuneFromC2ToC7) {
  struct TCase {
    int32_t Rate;
    int Key;
    int16_t Rack;
  };
  std::vector<TCase> cases;
  for (int key : {36, 48, 60, 69, 84, 96})
    for (int16_t rack : {0, 1, 2}) cases.push_back({44100, key, rack});
  for (const TCase c : {TCase{48000, 36, 0}, TCase{48000, 96, 0}, TCase{96000, 69, 1}}) cases.push_back(c);
  for (const TCase& c : cases) {
    const double hz = 440.0 * std::pow(2.0, (c.Key - 69) / 12.0), rate = c.Rate;
    TRig rig(kInstrBasicTube1Unit, c.Rate);
    rig.Card->RackId = c.Rack;
    rig.On(c.Key, 100);
    const std::vector<double> all = rig.Run(700);
    const std::vector<double> x(all.begin() + c.Rate / 5, all.end());
    SCOPED_TRACE(::testing::Message() << "key " << c.Key << ", rack " << c.Rack << ", rate " << c.Rate);
    EXPECT_NEAR(ownvoice::AutocorrelationHz(x, 0, rate, hz / 3, hz * 3), hz, hz * 0.0058);
    const double fundamental = PartialDb(x, rate, hz);
    EXPECT_GT(fundamental - PartialDb(x, rate, hz / 2), 10.0);
    for (int h = 2; h <= 5; ++h) EXPECT_GT(fundamental - PartialDb(x, rate, hz * h), 10.0) << "harmonic " << h;
  }
}

// At its defaults: no offset from the excitation's constant part, a chord at
// full velocity below full scale, held notes at sane levels, louder with velocity.
TEST(TubeCard, DefaultsSoundAtSaneLevels) { ownvoice::ExpectSaneLevels(kInstrBasicTube1Unit); }

// Extreme keys, tunings, bends, lengths and stage tunes for ten seconds at three rates: every sample finite.
TEST(TubeCard, ExtremeSettingsStayFinite) {
  const struct {
    int Key, Tune, Bend, Length, StageTune;
  } kCases[] = {{127, 36, 8191, 4, 36}, {127, 36, 8191, 10000, -36}, {0, -36, -8192, 4, -36},
                {0, -36, -8192, 10000, 36}};
  for (int32_t rate : {44100, 48000, 192000}) {
    for (const auto& c : kCases) {
      TRig rig(kInstrBasicTube1Unit, rate);
      rig.Set(TInstrBasicTube1::kTune, c.Tune);
      rig.Set(TInstrBasicTube1::kBendRange, 36);
      rig.Set(TInstrBasicTube1::kTubeLength, c.Length);
      rig.Set(TInstrBasicTube1::kCombOn, 1);
      rig.Set(TInstrBasicTube1::kAllpassOn, 1);
      for (int i : {TInstrBasicTube1::kDelayTune, TInstrBasicTube1::kAllpassTune, TInstrBasicTube1::kCombTune}) rig.Set(i, c.StageTune);
      rig.Set(TInstrBasicTube1::kModAmt, 1000);
      rig.Set(TInstrBasicTube1::kPitchMod, 1000);
      rig.Set(TInstrBasicTube1::kModFrq, 127);
      rig.Bend(c.Bend);
      rig.On(c.Key);
      bool finite = true;
      for (int s = 0; s < 10; ++s)
        for (double v : rig.Run(1000)) finite = finite && std::isfinite(v);
      EXPECT_TRUE(finite) << rate << " key " << c.Key << " length " << c.Length;
    }
  }
}

TEST(TubeCard, ProgramRoundTripIsByteIdentical) { ownvoice::ExpectProgramRoundTrip(kInstrBasicTube1Unit); }

}  // namespace
