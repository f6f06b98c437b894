// The waveguide string card: its program upgrade, the voice it takes for a
// note when all are busy, legato on the held string, the clip and the glide,
// its pitch, and extreme keys, tunings, bends and lengths at three rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/NumberHelpers.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/InstrBasicKPS1.h"

namespace {

using ownvoice::TRig;
using S = InstrBasicKPS1::TInstrBasicKPS1;
constexpr const char* kUnit = "InstrBasicKPS1";

TEST(WaveguideStringCard, ProgramsBeforeVersion12GetTheLastTwoDefaults) {
  for (int32_t version : {11, 12}) {
    TRig rig(kUnit);
    TDSPPLuginX& c = *rig.Card;
    const int32_t a = 356, b = 357;
    const float da = c.GetProgramParamNormalized(0, a), db = c.GetProgramParamNormalized(0, b);
    c.SetProgramParamValue(0, a, c.Descriptor(a).MaxValue);
    c.SetProgramParamValue(0, b, c.Descriptor(b).MaxValue);
    c.UpdateDependentParams(0, version);
    EXPECT_EQ(c.GetProgramParamNormalized(0, a) == da, version < 12) << version;
    EXPECT_EQ(c.GetProgramParamNormalized(0, b) == db, version < 12) << version;
  }
}

TEST(WaveguideStringCard, DerivedValuesFollowTheRate) {
  const struct {
    int32_t Rate;
    double Length;
  } kCases[] = {{44100, 256.0}, {48000, 256.0 * 48000 / 44100}};
  for (const auto& c : kCases) {
    TRig rig(kUnit, c.Rate);
    S& s = rig.As<S>();
    EXPECT_NEAR(s.StringLength, c.Length, 1e-9) << c.Rate;
    EXPECT_GT(s.Probability, 1.0);
    EXPECT_DOUBLE_EQ(s.ForPanRight, 64.0 / 127);
    EXPECT_DOUBLE_EQ(s.ForPanLeft, 63.0 / 127);
  }
}

// Three voices busy with these states and ages; the fourth note goes to `Taken`.
TEST(WaveguideStringCard, AFourthNoteTakesTheVoiceTheScanChooses) {
  const struct {
    int32_t States[3], Ages[3];
    int32_t Taken;
  } kCases[] = {
      {{kVoiceSounding, kVoiceReleasing, kVoiceSounding}, {100, 50, 30}, 0},
      {{kVoiceReleasing, kVoiceSounding, kVoiceSounding}, {50, 100, 30}, 0},
      {{kVoiceSounding, kVoiceSounding, kVoiceSounding}, {40, 90, 90}, 2},
      {{kVoiceSounding, kVoiceReleasing, kVoiceReleasing}, {10, 20, 20}, 2},
  };
  for (const auto& c : kCases) {
    TRig rig(kUnit);
    S& s = rig.As<S>();
    rig.Set(S::kVoices, 3);
    for (int k = 0; k < 3; ++k) {
      rig.On(40 + k);
      rig.Run(1);
    }
    for (int k = 0; k < 3; ++k) {
      s.StringVoices[k].State = c.States[k];
      s.StringVoices[k].Age = c.Ages[k];
    }
    rig.On(80);
    rig.Run(1);
    EXPECT_EQ(s.StringVoices[c.Taken].Key, 80) << c.Taken;
    EXPECT_EQ(s.StringVoices[c.Taken].State, kVoiceSounding);
  }
}

// One voice in first-note mode: the second key continues the sounding string
// (no new excitation, no envelope restart) and glides from the first key.
TEST(WaveguideStringCard, FirstNoteLegatoContinuesTheString) {
  TRig rig(kUnit);
  S& s = rig.As<S>();
  rig.Set(S::kVoices, 1);
  rig.Set(S::kFirstNote, 1);
  rig.Set(S::kGlide, 100);
  rig.On(60);
  rig.Run(50);
  auto& v = s.StringVoices[0];
  const double level = v.Envelope.Level;
  const int32_t counter = v.Envelope.Counter;
  const double filterAt = v.FilterPos;
  rig.On(72);
  rig.Run(1);
  EXPECT_EQ(v.Key, 72);
  EXPECT_EQ(v.GlideStart, 60.0);
  // The filter point walks on from where it was (a new excitation would put it at N x position).
  EXPECT_DOUBLE_EQ(v.FilterPos, std::fmod(filterAt + 44, v.N));
  EXPECT_EQ(v.Envelope.Counter, counter + 44);
  EXPECT_NEAR(v.Envelope.Level, level, 0.05);
  // Without first-note mode the same key press excites the string again.
  rig.Set(S::kFirstNote, 0);
  rig.On(74);
  rig.Run(1);
  EXPECT_EQ(v.Key, 74);
  EXPECT_EQ(v.Envelope.Counter, rig.Rate.Context.BlockSize);
}

// 100 ms glide from 60 to 72 at 44.1 kHz: at age 2200 the note used is 66.
TEST(WaveguideStringCard, GlideReachesTheMidpointAtHalfTheTime) {
  TRig rig(kUnit);
  S& s = rig.As<S>();
  rig.Set(S::kGlide, 100);
  rig.On(60);
  rig.Run(5);
  rig.On(72);
  rig.Run(51);
  const auto& v = s.StringVoices[1];
  ASSERT_EQ(v.Key, 72);
  EXPECT_EQ(v.Age, 2200);
  EXPECT_NEAR(v.ForwardStep, NoteRatioForFreq(44100, 66.0, 256.0), 1e-12);
}

// A filtered sample beyond the clip becomes exactly twice the clip.
TEST(WaveguideStringCard, ClipSetsExactlyTwiceTheThreshold) {
  for (double clipParam : {10.0, 40.0}) {
    TRig rig(kUnit);
    S& s = rig.As<S>();
    rig.Set(S::kClip, clipParam);
    rig.Set(S::kFilterAmt, 0);
    rig.Set(S::kExciteWave, 5);  // square: every sample at full level
    rig.On(60);
    rig.Run(20);
    const double clip = clipParam * 0.01;
    const auto& v = s.StringVoices[0];
    int atTwice = 0;
    for (int32_t i = 0; i < v.N; ++i) {
      const double x = std::fabs(v.String[i]);
      EXPECT_TRUE(x <= clip || x == 2 * clip) << i << " " << x;
      atTwice += x == 2 * clip;
    }
    EXPECT_GT(atTwice, v.N / 2);
  }
}

// Key 57 at the default length sounds 220 Hz.
TEST(WaveguideStringCard, Key57Sounds220Hz) {
  TRig rig(kUnit);
  rig.On(57);
  const std::vector<double> x = rig.Run(400);
  EXPECT_NEAR(ownvoice::AutocorrelationHz(x, 4410, 44100, 150, 440), 220.0, 2.2);
}

// At its defaults a plucked A4 at velocity 100 sounds between -40 and -6
// dBFS over its first 800 ms without an offset, louder at 127 than at 40,
// and four notes at 127 stay below full scale (it sounded near -45 dBFS with
// a -50 dBFS offset, and a louder string would have sent the chord past it).
TEST(WaveguideStringCard, ItsDefaultsSoundAtASaneLevel) {
  const auto play = [](std::initializer_list<int> keys, int velocity, std::vector<double>& left, std::vector<double>& right) {
    TRig rig(kUnit);
    for (int key : keys) rig.On(key, velocity);
    left = rig.Run(800, &right);
  };
  std::vector<double> l, r;
  play({69}, 100, l, r);
  double e = 0, sum = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    e += l[i] * l[i] + r[i] * r[i];
    sum += l[i] + r[i];
  }
  const double db = 10 * std::log10(e / (2.0 * l.size()));
  EXPECT_GT(db, -40.0);
  EXPECT_LT(db, -6.0);
  EXPECT_LT(std::fabs(sum / (2.0 * l.size())), 0.00316) << "-50 dBFS of offset";
  std::vector<double> soft, loud, ignored;
  play({69}, 40, soft, ignored);
  play({69}, 127, loud, ignored);
  const auto energy = [](const std::vector<double>& x) {
    double s = 0;
    for (double v : x) s += v * v;
    return s;
  };
  EXPECT_GT(energy(loud), 2 * energy(soft));
  play({60, 64, 67, 72}, 127, l, r);
  double peak = 0;
  for (size_t i = 0; i < l.size(); ++i) peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
  EXPECT_LT(peak, 1.0);
}

// Extreme keys, tunings, bends and lengths for ten seconds at three rates:
// every sample finite (and, in the sanitizer build, every read inside the string).
TEST(WaveguideStringCard, ExtremeSettingsStayFinite) {
  const struct {
    int Key, Tune, Bend, Length, Detune;
  } kCases[] = {{127, 36, 8191, 4, 100}, {127, 36, 8191, 1500, -100}, {0, -36, -8192, 1500, -100},
                {0, -36, -8192, 4, 100}};
  for (int32_t rate : {44100, 48000, 192000}) {
    for (const auto& c : kCases) {
      TRig rig(kUnit, rate);
      rig.Set(S::kTune, c.Tune);
      rig.Set(S::kBendRange, 36);
      rig.Set(S::kLength, c.Length);
      rig.Set(S::kDetune, c.Detune);
      rig.Set(S::kFeedback, 1000);
      rig.Set(S::kUsePos, 1);
      rig.Set(S::kForShift, -128);
      rig.Bend(c.Bend);
      rig.On(c.Key);
      bool finite = true;
      for (int s = 0; s < 10; ++s)
        for (double v : rig.Run(1000)) finite = finite && std::isfinite(v);
      EXPECT_TRUE(finite) << rate << " key " << c.Key;
    }
  }
}

// The four pages of the container hold every own control inside their width.
TEST(WaveguideStringCard, EditorPagesHoldTheirControls) {
  TRig rig(kUnit);
  const TEffectEditorLayout layout = rig.As<S>().BuildEditorLayout();
  const char* kPages[] = {"Main", "Env1", "Excite", "String"};
  for (int32_t p = S::kMainPage; p <= S::kStringPage; ++p) EXPECT_EQ(layout.Panel(p).Caption, kPages[p - S::kMainPage]);
  for (int32_t i = S::kGain; i <= S::kEnvCurve; ++i) {
    const TParamDescriptor& d = rig.Card->Descriptor(i);
    ASSERT_GE(d.Page, S::kMainPage) << i;
    ASSERT_LE(d.Page, S::kStringPage) << i;
    EXPECT_LE(d.Left + 40, layout.Panel(d.Page).Width) << i;
  }
}

TEST(WaveguideStringCard, ProgramRoundTripIsByteIdentical) { ownvoice::ExpectProgramRoundTrip(kUnit); }

}  // namespace
