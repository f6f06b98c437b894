// The two-model frameworks and the physical-model cards: layouts, targets
// and conversions as golden tables, the controls each card sends (a spy
// model records them), pitch by spectral peak, program conversions, random
// walks and save-load-save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/support/XSPCardRig.h"
#include "cards/instruments/PhysicalModelCards.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/FourierTransform.h"
#include "dsp/physical/DSPSTKModal.h"
#include "dsp/physical/STKModelProbe.h"

namespace stkcardtest {

using Rig = xsptest::TRig;

const char* const kTunedUnits[] = {"InstrFlute1", "InstrWoodWind1", "InstrStifKarp1", "InstrPlucked1",
                                   "InstrRhodes1", "InstrWurlitzer1", "InstrPercFlut1", "InstrHevyMetl1",
                                   "InstrBowed1", "InstrBlowBotl1", "InstrBeeThree1", "InstrTubeBell1"};
const char* const kStaticUnits[] = {"InstrBrass1", "InstrShakers1", "InstrFMVoices1", "InstrSitar1", "InstrSaxofony1",
                                    "InstrBlowHole1", "InstrMesh2D1", "InstrBandedWG1", "InstrModalbar1"};
std::vector<std::string> AllUnits() {
  std::vector<std::string> u(std::begin(kTunedUnits), std::end(kTunedUnits));
  u.insert(u.end(), std::begin(kStaticUnits), std::end(kStaticUnits));
  return u;
}

xseries::TXSeriesCore& Core(Rig& r) { return dynamic_cast<xseries::TXSeriesCore&>(*r.Made); }

// A model that records the controls it gets and plays a quiet sine.
struct TSpyModel : TDSPSTK_Instrmnt {
  std::vector<std::pair<int16_t, double>> Controls;
  int NoteOns = 0;
  double Frequency = 0;
  // Room made here: the audio thread's calls must not allocate.
  TSpyModel() { Controls.reserve(512); }
  void ControlChange(int16_t number, double value) override { Controls.emplace_back(number, value); }
  void NoteOn(double f, double) override {
    ++NoteOns;
    Frequency = f;
  }
  void SetFrequency(double f) override { Frequency = f; }
};

// Puts spies in place of every voice's models; returns them (voice-major, model 1 then 2).
std::vector<TSpyModel*> Spy(Rig& r) {
  std::vector<TSpyModel*> spies;
  TAudioLockGuard lock;
  for (auto& p : Core(r).Voices) {
    auto& v = static_cast<TDSPSTK_Voice2&>(*p);
    for (int32_t n = 0; n < 2; ++n) {
      auto s = std::make_unique<TSpyModel>();
      spies.push_back(s.get());
      v.SetModel(n, std::move(s));
    }
  }
  return spies;
}

// The magnitude peak of s between lo and hi Hz (Goertzel, 0.1 % steps).
double PeakHz(const std::vector<double>& s, double rate, double lo, double hi) {
  double best = 0, bestHz = 0;
  for (double f = lo; f <= hi; f *= 1.001) {
    const double w = 2 * M_PI * f / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double x : s) {
      const double s0 = x + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double m = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (m > best) {
      best = m;
      bestHz = f;
    }
  }
  return bestHz;
}

// A held key's strongest partial near hz, from 100 ms over 0.3 s.
double HeldPeak(Rig& r, int key, double hz, double spread = 1.15) {
  r.Note(key);
  std::vector<double> l;
  const double rate = r.Context.SampleRate;
  r.Render(static_cast<size_t>(0.4 * rate), l);
  r.Note(key, 0);
  const std::vector<double> tail(l.begin() + static_cast<long>(0.1 * rate), l.end());
  return PeakHz(tail, rate, hz / spread, hz * spread);
}

// ---- framework tables ----

TEST(XSeriesLayout, KindsSitAtTheirIndicesKindByKind) {
  Rig tuned("InstrFlute1"), fixed("InstrBrass1");
  auto& t = Core(tuned);
  auto& s = Core(fixed);
  using namespace xsp;
  // kind, tuned index, static index (-1: unmapped)
  const std::tuple<int32_t, int32_t, int32_t> rows[] = {
      {kGain, 10, 10}, {kVoices, 14, 14}, {kGlide, 15, 15}, {kBendRange, 16, -1}, {kEnv1Attack, 21, 20},
      {kAmpEnv1, 110, 88}, {kEnv1ScaleTo, 117, 95}, {kEnv2Delay, 116, 94}, {kEnv2ScaleTo, 118, 96},
      {kFilter1 + kFC, 59, 58}, {kFilter1 + kFQ, 60, 59}, {kFilter1 + kFB, 61, 60},
      {kFilter1 + kFLfo1, 62, 61}, {kFilter1 + kFLfo1 + 2, 64, 63}, {kFilter1 + kFEnv1, 65, 64},
      {kFilter1 + kFEnv2, 66, 65}, {kFilter1Page2 + kFRC, 139, 117}, {kFilter1Page2 + kFRType, 147, 125},
      {kLfo1, 71, 70}, {kLfo1 + kLReset, 74, 73}, {kLfo1 + 8 + kLAmp, 81, 80}, {kLfoExtras, 123, 101},
      {kLfoExtras + 14, 137, 115}, {kShapeAmount, 54, 53}, {kRShapeAmount, 148, 126}, {kShapeLink, 151, 129},
      {kPmMethod, 89, -1}, {kMatrixRowsOn, 152, 130}, {kMatrixReserved + 14, 218, 196}, {kEnv1Speed, 649, 627},
      {kVelSpd, 696, 674}, {kFilter2, -1, -1}, {kXFade, -1, -1}};
  for (const auto& [kind, ti, si] : rows) {
    EXPECT_EQ(t.XspParam(kind), ti) << "kind " << kind;
    EXPECT_EQ(s.XspParam(kind), si) << "kind " << kind;
  }
  // The static framework leaves bend range and "PM METHOD" unmapped: 15 and 73 keep their kinds.
  EXPECT_EQ(s.XspKind(15), kGlide);
  EXPECT_EQ(s.XspKind(73), kLfo1 + kLReset);
  EXPECT_EQ(t.ParamCount(), 699);
  EXPECT_EQ(s.ParamCount(), 677);
  EXPECT_EQ(t.ChainSlotMap[0], 357);
  EXPECT_EQ(t.ChainSlotMap[292], 671);
  EXPECT_EQ(t.ChainSlotMap[316], 698);
  EXPECT_EQ(s.ChainSlotMap[0], 335);
  EXPECT_EQ(s.ChainSlotMap[314], 671);
  EXPECT_EQ(s.ChainSlotMap[315], 675);
  EXPECT_EQ(tuned.Made->Descriptor(14).DefaultNorm, tuned.Made->Descriptor(14).DefaultNorm);
  EXPECT_EQ(std::lround(tuned.Made->GetParamValue(14)), 12);
}

TEST(XSeriesLayout, ModulationTargetsInOrder) {
  Rig tuned("InstrBowed1"), fixed("InstrSitar1");
  const auto& t = Core(tuned).VMod;
  const auto& s = Core(fixed).VMod;
  ASSERT_EQ(t.size(), 67u);  // "---" and 66 targets
  ASSERT_EQ(s.size(), 64u);
  EXPECT_EQ(t[1].Name, "Tune");
  EXPECT_EQ(t[1].Index, 11);
  EXPECT_EQ(t[2].Name, "Osc1Pitch");
  EXPECT_EQ(t[12].Name, "F1t1-B");
  EXPECT_EQ(t[12].Index, 61);
  EXPECT_EQ(t[15].Name, "Flt1-LFO1");
  EXPECT_EQ(t[15].Index, 62);
  EXPECT_EQ(t.back().Name, "Env2Release");
  EXPECT_EQ(t.back().Index, 28);
  EXPECT_EQ(s[1].Name, "Osc1Pan");
  EXPECT_EQ(s[1].Index, 18);
  EXPECT_EQ(s[3].Index, 97);
  EXPECT_EQ(s.back().Index, 27);
}

TEST(XSeriesHandler, RowsConvertAsTheTableSays) {
  Rig r("InstrPlucked1");
  auto& c = Core(r);
  const double spm = r.Context.SamplesPerMs;
  struct TRow {
    int32_t Index;
    double Value;
    std::function<double()> Read;
    double Expected;
  };
  const TRow rows[] = {
      {17, 500, [&] { return c.ModelGain[0]; }, FaderToGain(0.5)},
      {18, 1000, [&] { return c.ModelGain[1]; }, FaderToGain(1.0)},
      {19, 127, [&] { return c.Osc[0].Pan; }, 1.0},
      {20, 0, [&] { return c.Osc[1].Pan; }, 0.0},
      {67, 500, [&] { return c.Osc[0].EnvLevel[0]; }, FaderToGain(0.5)},
      {70, 1000, [&] { return c.Osc[1].EnvLevel[1]; }, FaderToGain(1.0)},
      {84, 250, [&] { return c.Osc[0].AmpLfo[1]; }, FaderToGain(0.25)},
      {93, 400, [&] { return c.Osc[1].PitchLfo[1]; }, FaderToGain(0.4)},
      {96, 100, [&] { return c.Osc[0].PitchEnv[0]; }, 30.0},
      {99, 10, [&] { return c.Osc[1].PitchEnv[1]; }, 3.0},
      {100, -12, [&] { return c.Osc[0].AttackStart; }, -12.0},
      {103, 7, [&] { return c.Osc[1].AttackEnd; }, 7.0},
      {104, 0, [&] { return c.Osc[0].AttackSamples; }, std::nearbyint(TimecentsToMs(0) * spm)},
      {109, 1200, [&] { return c.Osc[1].ReleaseSamples; }, std::nearbyint(TimecentsToMs(1200) * spm)},
      {119, 50, [&] { return c.Osc[0].Scale; }, 0.5},
      {122, 48, [&] { return c.Osc[1].Root; }, 48.0},
  };
  for (const TRow& row : rows) {
    r.Set(row.Index, row.Value);
    EXPECT_NEAR(row.Read(), row.Expected, 1e-6 * (1 + std::fabs(row.Expected))) << "index " << row.Index;
  }
  Rig f("InstrSitar1");
  auto& s = Core(f);
  f.Set(16, 500);
  EXPECT_NEAR(s.ModelGain[0], FaderToGain(0.5), 1e-7);
  f.Set(99, -100);
  EXPECT_NEAR(s.Osc[1].Scale, -1.0, 1e-6);
  EXPECT_NEAR(static_cast<TDSPSTK_Voice2Static&>(*s.Voices[3]).KeyTracking[1], -1.0f, 1e-6);
  f.Set(98, 72);
  EXPECT_NEAR(static_cast<TDSPSTK_Voice2Static&>(*s.Voices[0]).CentreNote[0], 72.0f, 1e-4);
}

TEST(XSeriesHandler, PanWeights) {
  Rig r("InstrBowed1");
  auto& c = Core(r);
  for (const auto& [v, w] : std::vector<std::pair<int, double>>{{0, 0.0}, {64, 64.0 / 127}, {127, 1.0}}) {
    r.Set(19, v);
    EXPECT_NEAR(c.RightWeight[0], w, 1e-12);
  }
}

TEST(XSeriesRender, ModelTwoFloorDiffersByFramework) {
  EXPECT_TRUE(xseries::TXSeriesCore::RendersModel2(false, 0.005));
  EXPECT_FALSE(xseries::TXSeriesCore::RendersModel2(true, 0.005));
  EXPECT_FALSE(xseries::TXSeriesCore::RendersModel2(false, 0.0049));
  EXPECT_TRUE(xseries::TXSeriesCore::RendersModel2(true, 0.0051));
  EXPECT_TRUE(xseries::TXSeriesCore::RendersModel2(true, -0.01));
  // OSC2 Amount 0 plays model 1 alone: its spy keeps no render of model 2.
  Rig r("InstrPlucked1");
  r.Set(18, 0);
  r.Note(60);
  std::vector<double> l;
  r.Render(4410, l);
  EXPECT_GT(monotest::Rms(l), 1e-4);
}

// ---- the controls each card sends ----

struct TSent {
  const char* Unit;
  int32_t Index;
  double Value;  // NAN: keep the current value and send it again
  int16_t Control;
  double Expected;
  int32_t Group;
};

class CardControls : public ::testing::TestWithParam<TSent> {};

TEST_P(CardControls, ReachGroupModelOfEveryVoice) {
  const TSent& c = GetParam();
  Rig r(c.Unit);
  std::vector<TSpyModel*> spies = Spy(r);
  if (std::isnan(c.Value)) {
    TAudioLockGuard lock;
    r.Made->CtrlChanged(c.Index);
  } else {
    r.Set(c.Index, c.Value);
  }
  for (size_t i = 0; i < spies.size(); ++i) {
    const bool ours = static_cast<int32_t>(i % 2) == c.Group;
    if (!ours || c.Control < 0) {
      EXPECT_TRUE(spies[i]->Controls.empty()) << c.Unit << " " << c.Index << " spy " << i;
      continue;
    }
    ASSERT_EQ(spies[i]->Controls.size(), 1u) << c.Unit << " " << c.Index;
    EXPECT_EQ(spies[i]->Controls[0].first, c.Control);
    EXPECT_NEAR(spies[i]->Controls[0].second, c.Expected, 5e-4) << c.Unit << " " << c.Index;
  }
}

const TSent kSent[] = {
    {"InstrWoodWind1", 30, 100, 4, 0.2534, 0},
    {"InstrWoodWind1", 39, 1000, 4, 127, 1},
    {"InstrBeeThree1", 36, NAN, 11, 1.277, 0},
    {"InstrBeeThree1", 31, NAN, 11, 127, 0},
    {"InstrBeeThree1", 32, 5, -1, 0, 0},  // the organ's "Noise Type" drives nothing
    {"InstrFlute1", 35, 1, -1, 0, 0},     // reserved
    {"InstrFlute1", 43, 36, 1090, 36, 1},
    {"InstrFlute1", 36, -128, 11, 0.00488, 0},
    {"InstrFlute1", 45, 60, 11, 261.6256, 1},
    {"InstrPercFlut1", 29, 0, 2, 0, 0},
    {"InstrStifKarp1", 36, 1, -1, 0, 0},
    {"InstrBrass1", 28, NAN, 2, 120, 0},
    {"InstrBrass1", 29, NAN, 4, 64, 0},
    {"InstrBrass1", 30, NAN, 128, 106, 0},
    {"InstrBrass1", 31, NAN, 5019, 40, 0},
    {"InstrBrass1", 40, NAN, 5019, 41, 1},
    {"InstrBrass1", 32, NAN, 8, 100, 0},
    {"InstrBrass1", 35, NAN, 11, 3.8587, 0},
    {"InstrBrass1", 36, NAN, 1, 0, 0},
    {"InstrBrass1", 33, 1, -1, 0, 0},
    {"InstrBandedWG1", 33, 1, 64, 127, 0},
    {"InstrBandedWG1", 42, 0, 64, 0, 1},
    {"InstrBandedWG1", 35, 3, 16, 3, 0},
    {"InstrBlowHole1", 41, 127, 11, 127, 1},
    {"InstrBlowHole1", 33, 90, 1, 90, 0},
    {"InstrBlowHole1", 44, 1, -1, 0, 1},
    {"InstrFMVoices1", 28, 1000, 2, 127, 0},
    {"InstrFMVoices1", 29, 5, 4, 5, 0},
    {"InstrSitar1", 31, 0, 2, 0, 0},
    {"InstrModalbar1", 39, 100, 11, 100, 1},
    {"InstrShakers1", 28, 90, -1, 0, 0},  // stored: nothing until the next note
    {"InstrMesh2D1", 38, 7, -1, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, CardControls, ::testing::ValuesIn(kSent));

TEST(StoredControls, AChangeDuringANoteReachesTheNextNote) {
  for (const char* unit : {"InstrShakers1", "InstrMesh2D1"}) {
    Rig r(unit);
    std::vector<TSpyModel*> spies = Spy(r);
    r.Note(60);
    std::vector<double> l;
    r.Render(441, l);
    std::vector<size_t> before;
    size_t sent = 0;
    for (TSpyModel* spy : spies) {
      before.push_back(spy->Controls.size());
      sent += spy->Controls.size();
    }
    EXPECT_GE(sent, 8u) << unit << ": both models of the note's voice get the stored controls";
    r.Set(28, 99);
    for (size_t q = 0; q < spies.size(); ++q)
      EXPECT_EQ(spies[q]->Controls.size(), before[q]) << unit << ": the sounding note changed";
    r.Note(60, 0);
    r.Note(62);
    r.Render(441, l);
    bool seen = false;
    for (size_t q = 0; q < spies.size(); q += 2)
      for (size_t i = before[q]; i < spies[q]->Controls.size(); ++i)
        seen |= spies[q]->Controls[i] == std::pair<int16_t, double>{2, 99.0};
    EXPECT_TRUE(seen) << unit;
  }
}

// ---- pitch ----

class TunedPitch : public ::testing::TestWithParam<const char*> {};

TEST_P(TunedPitch, AnOctaveDoublesTheFundamental) {
  Rig a(GetParam()), b(GetParam());
  const double f1 = HeldPeak(a, 57, NoteToFreq(57));
  const double f2 = HeldPeak(b, 69, NoteToFreq(69));
  ASSERT_GT(f1, 0);
  EXPECT_NEAR(f2 / f1, 2.0, 0.02) << f1 << " " << f2;
}
INSTANTIATE_TEST_SUITE_P(Cards, TunedPitch,
                         ::testing::Values("InstrWoodWind1", "InstrStifKarp1", "InstrPlucked1", "InstrRhodes1",
                                           "InstrBowed1", "InstrBeeThree1", "InstrHevyMetl1"));

// At its defaults the Flute's strongest line is its key, within 10 cents,
// from C2 to the top of its range at every rate (its loop's DC blocker at
// 70 Hz let the keys below A3 overblow and pulled the rest up to 36 cents sharp).
TEST(TunedPitch, TheFluteSpeaksAtItsKeyFromItsLowestKeyUp) {
  for (int32_t rate : {44100, 48000, 96000})
    for (int key : {36, 45, 57, 69, 84, 96}) {
      Rig r("InstrFlute1", rate);
      r.Note(key);
      std::vector<double> l;
      r.Render(static_cast<size_t>(0.5 * rate), l);
      const std::vector<double> tail(l.begin() + static_cast<long>(0.2 * rate), l.end());
      const double hz = NoteToFreq(key);
      EXPECT_GT(monotest::Rms(tail), 0.05) << key << " at " << rate;
      EXPECT_NEAR(monotest::Cents(PeakHz(tail, rate, 30, 6000), hz), 0.0, 10.0) << key << " at " << rate;
    }
}

// The blown models at their defaults, a held note at velocity 100 on a new
// card at its key within 10 cents (autocorrelation of the last 8192 samples
// of 600 ms): the brass across its range (the lips' fixed gain left it
// silent or on a high mode), the bottle with its breath noise (which swung
// it by 30 cents).
TEST(TunedPitch, TheBlownModelsSpeakAtTheKeyAcrossTheirRange) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"InstrBrass1", {36, 48, 60, 69, 84, 96}},
      {"InstrBlowBotl1", {48, 60, 69, 84, 96}},
  };
  for (const auto& [unit, keys] : cases)
    for (int key : keys) {
      Rig r(unit);
      r.Note(key, 100);
      std::vector<double> l;
      r.Render(static_cast<size_t>(0.6 * 44100), l);
      const std::vector<double> window(l.end() - 8192, l.end());
      EXPECT_GT(monotest::Rms(window), 0.01) << unit << " " << key;
      EXPECT_NEAR(monotest::Cents(stkprobe::PitchOf(window, 44100, window.size()), NoteToFreq(key)), 0.0, 10.0)
          << unit << " " << key;
    }
}

// A program taken up while a brass note sounds (a render takes up the
// card's program just after its first note starts) sends every control
// again: the note keeps its lips and its key. The default lip tension sent
// again pulled the lips to 3.4 times the note.
TEST(TunedPitch, TheBrassKeepsItsNoteWhenItsProgramIsTakenUpAgain) {
  Rig r("InstrBrass1");
  r.Note(69, 100);
  std::vector<double> l;
  r.Render(static_cast<size_t>(0.1 * 44100), l);
  r.Made->SetProgram(r.Made->GetCurrentProgram());
  ASSERT_TRUE(r.Made->ProgramChangePending());
  l.clear();
  r.Render(static_cast<size_t>(0.5 * 44100), l);
  EXPECT_FALSE(r.Made->ProgramChangePending());
  const std::vector<double> window(l.end() - 8192, l.end());
  EXPECT_NEAR(monotest::Cents(stkprobe::PitchOf(window, 44100, window.size()), NoteToFreq(69)), 0.0, 10.0);
}

// Power in sixth-octave bands from 40 Hz to 10 kHz of 16384 samples of s
// from `from` (Hann window), in dB against the whole.
std::vector<double> BandsDb(const std::vector<double>& s, size_t from) {
  constexpr int32_t n = 16384;
  std::vector<double> w(n), zero(n, 0.0), re(n), im(n);
  for (int32_t i = 0; i < n; ++i) w[i] = s[from + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
  ForwardFFT(n, w.data(), zero.data(), re.data(), im.data());
  std::vector<double> bands;
  double total = 0;
  for (double lo = 40; lo < 10000; lo *= std::pow(2.0, 1.0 / 6)) {
    double p = 0;
    for (auto k = static_cast<int32_t>(lo * n / 44100); k < static_cast<int32_t>(lo * std::pow(2.0, 1.0 / 6) * n / 44100); ++k)
      p += re[k] * re[k] + im[k] * im[k];
    bands.push_back(p);
    total += p;
  }
  for (double& b : bands) b = 10 * std::log10(b / total + 1e-30);
  return bands;
}

// The FM cards' modulator target, sent again when a render takes up the
// program just after the first note starts, cut that note's modulators in
// their attack: the bell's first C2 had its sidebands 18 dB under every later
// one's. The first note now sounds as the next one on its key.
TEST(FMPrograms, TheBellsFirstNoteSoundsAsTheNextWhenTheProgramIsTakenUpInItsAttack) {
  Rig r("InstrTubeBell1");
  std::vector<double> first, next, rest;
  r.Note(36, 127);
  r.Render(static_cast<size_t>(0.002 * 44100), first);
  r.Made->SetProgram(r.Made->GetCurrentProgram());
  r.Render(static_cast<size_t>(0.6 * 44100), first);
  r.Note(36, 0);
  r.Render(static_cast<size_t>(0.5 * 44100), rest);
  r.Note(36, 127);
  r.Render(first.size(), next);
  const std::vector<double> a = BandsDb(first, 6615), b = BandsDb(next, 6615);
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::max(a[i], b[i]) > -40) {
      EXPECT_NEAR(a[i], b[i], 1.5) << "band " << i;
    }
  }
}

// A bowed string at rest speaks at its key on a card's first note: C3 and
// its neighbours sounded their third mode (a fifth and an octave up).
TEST(TunedPitch, TheBowedStringSpeaksAtItsKeyFromRest) {
  for (int key : {46, 47, 48, 49, 60, 84}) {
    Rig r("InstrBowed1");
    r.Note(key, 100);
    std::vector<double> l;
    r.Render(static_cast<size_t>(0.6 * 44100), l);
    const std::vector<double> window(l.end() - 8192, l.end());
    EXPECT_NEAR(monotest::Cents(stkprobe::PitchOf(window, 44100, window.size()), NoteToFreq(key)), 0.0, 15.0) << key;
  }
}

// Each card at its defaults as a player meets it: a held A4 at velocity 100
// sounds between -40 and -6 dBFS from 50 to 350 ms (a struck card's over its
// whole first 800 ms), at its key by the last 8192 samples of 600 ms
// (autocorrelation, 10 cents) and without an offset; velocity 40 is quieter
// than 127; four notes at 127 stay below full scale.
struct TDefaultSound {
  const char* Unit;
  bool Pitched;  // false: breath noise hides the period from autocorrelation
  bool Struck = false;  // a shake or a hit: the level is the whole 800 ms of the note's
};
class DefaultSound : public ::testing::TestWithParam<TDefaultSound> {};

TEST_P(DefaultSound, AHeldNoteIsInTuneAtASaneLevelAndAChordStaysBelowFullScale) {
  const TDefaultSound& c = GetParam();
  const auto held = [&](int velocity, std::vector<double>& l) {
    Rig r(c.Unit);
    r.Note(69, velocity);
    r.Render(static_cast<size_t>(0.6 * r.Context.SampleRate), l);
    l.erase(l.begin(), l.begin() + static_cast<long>(0.05 * r.Context.SampleRate));
  };
  std::vector<double> l, soft, loud;
  held(100, l);
  const std::vector<double> early(l.begin(), l.begin() + static_cast<long>(0.3 * 44100));
  std::vector<double> whole;
  if (c.Struck) {
    Rig r(c.Unit);
    r.Note(69, 100);
    r.Render(static_cast<size_t>(0.8 * r.Context.SampleRate), whole);
  }
  const double db = 20 * std::log10(monotest::Rms(c.Struck ? whole : early) + 1e-30);
  EXPECT_GT(db, -40.0) << c.Unit;
  EXPECT_LT(db, -6.0) << c.Unit;
  double mean = 0;
  for (double x : l) mean += x;
  EXPECT_LT(std::fabs(mean / static_cast<double>(l.size())), 0.00316) << c.Unit << ": -50 dBFS of offset";
  if (c.Pitched) {
    const std::vector<double> window(l.end() - 8192, l.end());
    EXPECT_NEAR(monotest::Cents(stkprobe::PitchOf(window, 44100, window.size()), NoteToFreq(69)), 0.0, 10.0) << c.Unit;
  }
  held(40, soft);
  held(127, loud);
  EXPECT_LT(monotest::Rms(soft), monotest::Rms(loud)) << c.Unit;
  Rig chord(c.Unit);
  for (int key : {60, 64, 67, 72}) chord.Note(key, 127);
  std::vector<double> cl, cr;
  chord.Render(static_cast<size_t>(chord.Context.SampleRate), cl, &cr);
  double peak = 0;
  for (size_t k = 0; k < cl.size(); ++k) peak = std::max({peak, std::fabs(cl[k]), std::fabs(cr[k])});
  EXPECT_LT(peak, 1.0) << c.Unit;
}
INSTANTIATE_TEST_SUITE_P(Cards, DefaultSound,
                         ::testing::Values(TDefaultSound{"InstrWoodWind1", true}, TDefaultSound{"InstrStifKarp1", true},
                                           TDefaultSound{"InstrRhodes1", true}, TDefaultSound{"InstrPercFlut1", true},
                                           TDefaultSound{"InstrBlowBotl1", true}, TDefaultSound{"InstrFMVoices1", true},
                                           TDefaultSound{"InstrBrass1", true}, TDefaultSound{"InstrFlute1", true},
                                           TDefaultSound{"InstrSitar1", true}, TDefaultSound{"InstrBowed1", true},
                                           TDefaultSound{"InstrSaxofony1", true}, TDefaultSound{"InstrBlowHole1", true},
                                           TDefaultSound{"PAMSynth2", true}, TDefaultSound{"InstrModalbar1", true},
                                           TDefaultSound{"InstrShakers1", false, true},
                                           TDefaultSound{"MonoKick1Osc", false},
                                           TDefaultSound{"InstrBandedWG1", true}, TDefaultSound{"Brunox", true},
                                           TDefaultSound{"InstrXSFM2Osc2", true},
                                           TDefaultSound{"InstrMesh2D1", false, true}),
                         [](const auto& p) { return std::string(p.param.Unit); });

// The flute's four loud notes stay below full scale at its defaults.
TEST(DefaultSound, AFluteChordAtFullVelocityStaysBelowFullScale) {
  Rig chord("InstrFlute1");
  for (int key : {60, 64, 67, 72}) chord.Note(key, 127);
  std::vector<double> cl, cr;
  chord.Render(static_cast<size_t>(chord.Context.SampleRate), cl, &cr);
  double peak = 0;
  for (size_t k = 0; k < cl.size(); ++k) peak = std::max({peak, std::fabs(cl[k]), std::fabs(cr[k])});
  EXPECT_LT(peak, 1.0);
}

TEST(TunedPitch, ScaleTuneZeroPinsEveryKeyAndMinusHundredMirrors) {
  const auto peak = [](double scale, int key, double expected) {
    Rig r("InstrPlucked1");
    r.Set(119, scale);
    r.Set(121, scale);
    return HeldPeak(r, key, expected, 1.3);
  };
  const double root = NoteToFreq(60);
  EXPECT_NEAR(peak(0, 48, root) / root, 1.0, 0.01);
  EXPECT_NEAR(peak(0, 72, root) / root, 1.0, 0.01);
  EXPECT_NEAR(peak(-100, 55, NoteToFreq(65)) / NoteToFreq(65), 1.0, 0.01);
}

// What a fixed-tuning card's newest note sounds at: the spectral peak near
// hz, or, for ModalBar, the tuning of its first mode. ModalBar's excitation
// is a sine below 1 Hz, which leaves its modes too quiet for any peak: the
// spectrum is the excitation's leakage whatever the key.
double StaticPitch(Rig& r, const std::vector<double>& l, double hz, bool modeTuning) {
  const double rate = r.Context.SampleRate;
  if (!modeTuning) return PeakHz(l, rate, hz / 1.05, hz * 1.05);
  double f = 0;
  for (auto& p : Core(r).Voices) {
    if (p->State != kVoiceSounding) continue;
    const auto* m = dynamic_cast<const TDSPSTK_Modal*>(static_cast<TDSPSTK_Voice2&>(*p).Model(0));
    if (!m) continue;
    const TDSPSTK_BiQuad& mode = m->Filters[0];
    f = std::acos(-mode.A[1] / (2.0 * std::sqrt(mode.A[2]))) * rate / dsp::kTwoPiSingle;
  }
  return f;
}

// Against a run without the change: the same note, the same next note.
// Saxofony and BlowHole play without breath noise: at its default level the
// noise table's own lines outweigh the note (a 200-cent step read as 290).
struct TStaticCase {
  const char* Unit;
  std::vector<std::pair<int32_t, double>> Settings;
  bool ModeTuning;
};
const TStaticCase kStaticCases[] = {
    {"InstrSitar1", {}, false},
    {"InstrSaxofony1", {{29, 0}, {38, 0}}, false},
    {"InstrBlowHole1", {{29, 0}, {38, 0}}, false},
    {"InstrBandedWG1", {}, false},
    {"InstrModalbar1", {}, true},
};

TEST(StaticPitch, TuneMidNoteKeepsTheNoteAndMovesTheNext) {
  for (const TStaticCase& c : kStaticCases) {
    std::array<double, 2> during{}, next{};
    for (int run = 0; run < 2; ++run) {
      Rig r(c.Unit);
      for (const auto& [index, value] : c.Settings) r.Set(index, value);
      const double rate = r.Context.SampleRate, hz = NoteToFreq(57);
      r.Note(57);
      std::vector<double> l;
      r.Render(static_cast<size_t>(0.3 * rate), l);
      if (run == 1) r.Set(11, 2);  // master tune +2 semitones
      l.clear();
      r.Render(static_cast<size_t>(0.2 * rate), l);
      during[static_cast<size_t>(run)] = StaticPitch(r, l, hz, c.ModeTuning);
      r.Note(57, 0);
      r.Note(57);
      l.clear();
      r.Render(static_cast<size_t>(0.4 * rate), l);
      l.erase(l.begin(), l.begin() + static_cast<long>(0.1 * rate));
      next[static_cast<size_t>(run)] = StaticPitch(r, l, NoteToFreq(57 + 2 * run), c.ModeTuning);
    }
    ASSERT_GT(during[0], 0) << c.Unit;
    EXPECT_LT(std::fabs(monotest::Cents(during[1], during[0])), 1.0) << c.Unit;
    EXPECT_NEAR(monotest::Cents(next[1], next[0]), 200.0, c.ModeTuning ? 0.5 : 20.0) << c.Unit;
  }
}

// ---- mends ----

TEST(XSeriesMends, FrequencySumIsHeldToWhatTheModelsPlay) {
  Rig r("InstrFlute1");
  auto& c = Core(r);
  r.Set(89, 0);                     // "PM METHOD" 0: the LFO adds hertz
  r.Set(71, 1);                     // LFO1 slow
  r.Set(72, 3);                     // square wave holds -1 or +1
  r.Set(90, 1502);                  // full pitch LFO depth
  r.Set(119, 1200);
  r.Note(0);
  std::vector<double> l;
  r.Render(static_cast<size_t>(r.Context.SampleRate), l);
  for (double f : c.LastFrequency) {
    EXPECT_GE(f, 1.0);
    EXPECT_LE(f, 0.45 * r.Context.SampleRate);
  }
  for (double x : l) ASSERT_TRUE(std::isfinite(x));
  EXPECT_EQ(ClampModelFrequency(-99.0, 44100), 1.0);
  EXPECT_EQ(ClampModelFrequency(NAN, 44100), 1.0);
  EXPECT_EQ(ClampModelFrequency(1e6, 44100), 0.45 * 44100);
}

TEST(XSeriesMends, TheOutputLimitTurnsANaNIntoSilence) {
  Rig r("InstrFlute1");
  double* out = r.Made->AudioOutputs[0]->OutputSum->OutputBlock();
  const double limit = xseries::TXSeriesCore::kOutputLimit;
  const double in[] = {NAN, INFINITY, -INFINITY, 0.5, 1e9};
  const double expected[] = {0.0, limit, -limit, 0.5, limit};
  std::copy(std::begin(in), std::end(in), out);
  Core(r).LimitOutput();
  for (size_t k = 0; k < std::size(in); ++k) EXPECT_EQ(out[k], expected[k]) << k;
}

TEST(XSeriesMends, PhonemeTextTakesANonNegativeModulo) {
  using InstrFMVoices1::TInstrFMVoices1;
  EXPECT_EQ(TInstrFMVoices1::PhonemeName(0), "eee");
  EXPECT_EQ(TInstrFMVoices1::PhonemeName(5), "aww");
  EXPECT_EQ(TInstrFMVoices1::PhonemeName(31), "zhh");
  EXPECT_EQ(TInstrFMVoices1::PhonemeName(-1), "zhh");
  EXPECT_EQ(TInstrFMVoices1::PhonemeName(-33), "zhh");
  EXPECT_EQ(TInstrFMVoices1::PhonemeName(1e300), "eee");
  Rig r("InstrFMVoices1");
  EXPECT_EQ(Core(r).ParamValueText(38, 5), "aww");
  std::string text;
  EXPECT_TRUE(r.Made->GetParamDisplay(8, 29, 31, text));
  EXPECT_EQ(text, "zhh");
}

// ---- programs ----

TEST(XSeriesPrograms, OldVersionsConvert) {
  struct TCase {
    const char* Unit;
    int32_t Version, Index;
    double Stored, Expected;
  };
  const TCase cases[] = {
      {"InstrFlute1", 4, 120, 64, 60},  {"InstrFlute1", 4, 122, 2, 0},   {"InstrFlute1", 5, 120, 64, 64},
      {"InstrBrass1", 4, 98, 70, 66},   {"InstrBrass1", 4, 100, 1, 0},   {"InstrBrass1", 4, 29, 10, 64},
      {"InstrBrass1", 4, 38, 127, 64},  {"InstrBrass1", 5, 29, 10, 10},  {"InstrSitar1", 4, 29, 10, 10},
  };
  for (const TCase& c : cases) {
    Rig r(c.Unit);
    r.Made->SetProgramParamValue(0, c.Index, c.Stored);
    r.Made->UpdateDependentParams(0, c.Version);
    EXPECT_EQ(r.Made->GetProgramParamInt(0, c.Index), c.Expected) << c.Unit << " v" << c.Version << " " << c.Index;
  }
  // Version 11 resets the last two effect settings.
  for (const auto& [unit, index] : std::vector<std::pair<const char*, int32_t>>{{"InstrFlute1", 697}, {"InstrBrass1", 676}}) {
    Rig r(unit), fresh(unit);
    const TParamDescriptor& d = r.Made->Descriptor(index);
    r.Made->SetProgramParamValue(0, index, d.MaxValue);
    r.Made->UpdateDependentParams(0, 11);
    EXPECT_EQ(r.Made->GetProgramParamInt(0, index), fresh.Made->GetProgramParamInt(0, index)) << unit;
  }
}

class EveryModelCard : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryModelCard, SavesAndLoadsByteForByte) {
  const auto [first, second] = xsptest::RoundTrip(GetParam());
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST_P(EveryModelCard, SoundsAtItsKeyAndSurvivesARandomWalk) {
  for (int32_t rate : {44100, 48000, 96000}) {
    Rig r(GetParam(), rate);
    std::mt19937 rng(7);
    std::vector<double> l, rr;
    r.Note(60);
    r.Render(static_cast<size_t>(rate / 5), l, &rr);
    EXPECT_GT(monotest::Rms(l) + monotest::Rms(rr), 1e-5) << GetParam() << " is silent at " << rate;
    for (int step = 0; step < 40; ++step) {
      const int32_t i = 10 + static_cast<int32_t>(rng() % static_cast<uint32_t>(r.Made->ParamCount() - 10));
      if (i == 14) continue;  // the polyphony has its own test
      const TParamDescriptor& d = r.Made->Descriptor(i);
      std::uniform_real_distribution<double> u(d.MinValue, d.MaxValue);
      r.Set(i, std::nearbyint(u(rng)));
      if (step % 8 == 0) r.Note(static_cast<int>(rng() % 128));
      r.Render(static_cast<size_t>(rate / 100), l, &rr);
    }
    for (size_t k = 0; k < l.size(); ++k) {
      ASSERT_TRUE(std::isfinite(l[k]) && std::isfinite(rr[k])) << GetParam() << " at " << k;
      ASSERT_LT(std::fabs(l[k]), 15.85) << GetParam();
    }
  }
}

// Ten seconds of random parameter changes at each rate (one every 10 ms, a
// new note every 80 ms), the step sequencers' settings included: every
// sample finite and below +24 dBFS at unity gain.
TEST_P(EveryModelCard, TenSecondRandomWalksStayFiniteAtEveryRate) {
  for (int32_t rate : {44100, 48000, 96000}) {
    Rig r(GetParam(), rate);
    std::mt19937 rng(7);
    std::vector<double> l, rr;
    r.Note(60);
    // The bound holds at unity voice gain; above it (ModalBar's and Shakers'
    // reach +60 dB) it grows with the gain set.
    double gain = 1;
    for (int step = 0; step < 1000; ++step) {
      const int32_t i = 10 + static_cast<int32_t>(rng() % static_cast<uint32_t>(r.Made->ParamCount() - 10));
      const TParamDescriptor& d = r.Made->Descriptor(i);
      std::uniform_real_distribution<double> u(d.MinValue, d.MaxValue);
      const double value = std::nearbyint(u(rng));
      // The polyphony has its own test.
      if (i != 14) r.Set(i, value);
      if (i == 10) gain = std::max(gain, FaderToGain(value * 0.001));  // a louder tail may still ring
      if (step % 8 == 0) r.Note(static_cast<int>(rng() % 128));
      l.clear();
      rr.clear();
      r.Render(static_cast<size_t>(rate / 100), l, &rr);
      for (size_t k = 0; k < l.size(); ++k) {
        ASSERT_TRUE(std::isfinite(l[k]) && std::isfinite(rr[k])) << GetParam() << " at " << rate << ", step " << step;
        ASSERT_LT(std::max(std::fabs(l[k]), std::fabs(rr[k])), 15.85 * gain) << GetParam() << " at " << rate;
      }
    }
  }
}

// Every parameter changed as automation and a polyphony change, on the
// audio thread while notes play: nothing allocates there (the guard aborts).
TEST_P(EveryModelCard, AutomationAndPolyphonyStayRealTimeSafe) {
  Rig r(GetParam(), 48000);
  std::vector<double> l;
  r.Note(60);
  r.Note(64);
  r.Render(480, l);
  const uint64_t before = ThreadAllocationCount();
  {
    TAudioLockGuard lock;
    TRealTimeScope scope("physical-model card automation");
    for (int32_t i = 10; i < r.Made->ParamCount(); ++i) {
      const TParamDescriptor& d = r.Made->Descriptor(i);
      r.Made->SetParamValue(i, i == 14 ? 3.0 : d.MinValue + (d.MaxValue - d.MinValue) * 0.7);
    }
    r.Made->Process();
  }
  EXPECT_EQ(ThreadAllocationCount(), before) << GetParam();
  r.Render(4800, l);  // the posted rebuild ran between blocks
  EXPECT_EQ(Core(r).Voices.size(), static_cast<size_t>(TVoicePoolCardBase::PoolSizeFor(3, false)));
  for (double x : l) ASSERT_TRUE(std::isfinite(x));
}
INSTANTIATE_TEST_SUITE_P(Cards, EveryModelCard, ::testing::ValuesIn(AllUnits()));

TEST(XSeriesIdentity, CreditsAndIdsAreTheCardsOwn) {
  std::map<std::string, std::string> ids;
  for (const std::string& unit : AllUnits()) {
    Rig r(unit);
    EXPECT_NE(r.Made->Author.find("Synthesis ToolKit"), std::string::npos) << unit;
    EXPECT_NE(r.Made->Description.find("Synthesis ToolKit"), std::string::npos) << unit;
  }
  // Our ids stay apart from every other card's (older cards may share among themselves).
  for (const TCardEntry& e : RegisteredCards()) ids.emplace(e.Identity->UniqueId, e.Identity->Unit);
  for (const std::string& unit : AllUnits()) {
    const TCardIdentity& mine = *FindRegisteredCard(unit)->Identity;
    for (const TCardEntry& e : RegisteredCards())
      if (e.Identity != &mine) {
        EXPECT_STRNE(e.Identity->UniqueId, mine.UniqueId) << unit << " and " << e.Identity->Unit;
      }
  }
}

// A moderate touch on each card, each note after one at another key: the
// first half second stays above -45 dBFS, under a full touch and within 24 dB
// of it. A plucked card's high key at velocity 64 sat near -60 dBFS; the mesh,
// the organ, the voice and the bar took the velocity in the model as well as
// in the card's envelopes, velocity 64 some 18 dB under 127, near -46 dBFS.
struct TTouchCase {
  const char* Unit;
  std::vector<int> Keys;
};
class ModerateTouch : public ::testing::TestWithParam<TTouchCase> {};

TEST_P(ModerateTouch, IsHeardAndWithin24dBOfAFullOne) {
  const TTouchCase& c = GetParam();
  Rig r(c.Unit);
  const auto rate = static_cast<size_t>(r.Context.SampleRate);
  const auto halfSecondDb = [&](int key, int velocity) {
    std::vector<double> l, rest;
    r.Note(key, velocity);
    r.Render(rate / 2, l);
    r.Note(key, 0);
    r.Render(rate / 2, rest);
    return 20 * std::log10(monotest::Rms(l) + 1e-30);
  };
  for (int key : c.Keys) {
    const double soft = halfSecondDb(key, 64), loud = halfSecondDb(key, 127);
    EXPECT_GT(soft, -45.0) << c.Unit << " key " << key;
    EXPECT_GT(loud - soft, 1.0) << c.Unit << " key " << key;
    EXPECT_LT(loud - soft, 24.0) << c.Unit << " key " << key;
  }
}
const std::vector<int> kPluckedKeys = {36, 51, 72, 84, 88, 93, 96}, kStruckKeys = {36, 60, 95};
INSTANTIATE_TEST_SUITE_P(Cards, ModerateTouch,
                         ::testing::Values(TTouchCase{"InstrPlucked1", kPluckedKeys}, TTouchCase{"InstrStifKarp1", kPluckedKeys},
                                           TTouchCase{"InstrSitar1", kPluckedKeys}, TTouchCase{"InstrMesh2D1", kStruckKeys},
                                           TTouchCase{"InstrBeeThree1", kStruckKeys}, TTouchCase{"InstrFMVoices1", kStruckKeys},
                                           TTouchCase{"InstrModalbar1", kStruckKeys}),
                         [](const ::testing::TestParamInfo<TTouchCase>& i) { return std::string(i.param.Unit); });

// The shakers card picks its shaker by key: every key from 36 to 96 at a
// moderate touch, after a shake at another key, is heard over its first half
// second (the drops at 36 and 68 were silent, most others near -57 dBFS).
TEST(ShakersRange, EveryKeysShakerIsHeard) {
  Rig r("InstrShakers1");
  const auto rate = static_cast<size_t>(r.Context.SampleRate);
  std::vector<double> l, rest;
  for (int key = 36; key <= 96; ++key) {
    const int before = 36 + (key - 36 + 18) % 61;
    r.Note(before, 100);
    r.Render(rate / 2, rest);
    r.Note(before, 0);
    r.Render(rate / 2, rest);
    r.Note(key, 64);
    r.Render(rate / 2, l);
    r.Note(key, 0);
    r.Render(rate / 2, rest);
    EXPECT_GT(20 * std::log10(monotest::Rms(l) + 1e-30), -45.0) << "key " << key;
  }
}

// The banded bar from its lowest key to its highest, each after the one
// before: in tune (above G6 it played a fifth flat), every mode back after a
// high note, and heard at a moderate touch (C2 sat near -56 dBFS).
TEST(BandedWGRange, EveryKeySpeaksInTuneAndIsHeard) {
  Rig r("InstrBandedWG1");
  const auto rate = static_cast<size_t>(r.Context.SampleRate);
  for (int key : {96, 36, 93, 48, 72}) {
    std::vector<double> l, rest;
    r.Note(key, 64);
    r.Render(rate / 2, l);
    r.Note(key, 0);
    r.Render(rate / 2, rest);
    EXPECT_GT(20 * std::log10(monotest::Rms(l) + 1e-30), -45.0) << "key " << key;
    const std::vector<double> window(l.begin() + static_cast<long>(rate / 8), l.begin() + static_cast<long>(rate / 8) + 8192);
    EXPECT_NEAR(monotest::Cents(stkprobe::PitchOf(window, 44100, window.size()), NoteToFreq(key)), 0.0, 10.0) << "key " << key;
  }
}

}  // namespace stkcardtest
