// The one-unit mono, noise, drum and four-voice FM cards: identity and
// defaults, value texts, pitch by zero crossings, levels, the shaper, legato
// and glide, the own-record cards' note handling and sleep, the delay line of
// the four-generator noise card, the drum envelopes, and random walks over
// every parameter that must stay finite and bounded without allocating.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "base/Streams.h"
#include "cards/support/CardTestSupport.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/Instr1OscHiHat1.h"
#include "cards/instruments/InstrDrumTamdor1.h"
#include "cards/instruments/InstrFMTobrinSuper.h"
#include "cards/instruments/MonoFMSynth1Osc.h"
#include "cards/instruments/MonoKick1Osc.h"
#include "cards/instruments/MonoNoise2.h"
#include "cards/instruments/MonoPerc1Osc.h"
#include "cards/instruments/MonoSynth1Osc.h"
#include "cards/registry/CardRegistry.h"
#include "plugin/ParamValueText.h"
#include "support/RealTimeBlock.h"

namespace {

constexpr int16_t kNoteOn = 144, kNoteOff = 128, kController = 176, kBend = 224;

using ownvoice::TRig;

// Times (in samples, interpolated) of the rising zero crossings of x.
std::vector<double> RisingCrossings(const std::vector<double>& x, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<double> t;
  to = std::min(to, x.size());
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
    if (x[i - 1] < 0 && x[i] >= 0) t.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  return t;
}
double MeanFrequency(const std::vector<double>& x, double rate, size_t from = 0, size_t to = SIZE_MAX) {
  const std::vector<double> t = RisingCrossings(x, from, to);
  if (t.size() < 2) return 0;
  return (t.size() - 1) * rate / (t.back() - t.front());
}
double Semitones(double f) { return 69.0 + 12.0 * std::log2(f / 440.0); }
double MonoDrumNoiseCardsRms(const std::vector<double>& x, size_t from = 0) {
  double s = 0;
  for (size_t i = from; i < x.size(); ++i) s += x[i] * x[i];
  return std::sqrt(s / static_cast<double>(x.size() - from));
}

// ---- identity, defaults and texts -------------------------------------------------------------------

struct TMonoDrumNoiseCardsCardRow {
  const char* Unit;
  const char* Name;
  const char* Id;
  int32_t ParamCount, HelpContext;
  std::vector<std::pair<int32_t, int32_t>> Defaults;
};

const std::vector<TMonoDrumNoiseCardsCardRow>& CardRows() {
  static const std::vector<TMonoDrumNoiseCardsCardRow> rows = {
      {"MonoSynth1Osc", "MonoSynth", "mNoS", 28, 1211, {{10, 1000}, {13, 100}, {17, 110}, {20, 2048}, {23, 500}, {27, 1}}},
      {"MonoFMSynth1Osc", "MonoFM", "mnFM", 36, 1324, {{13, -3986}, {15, -11959}, {18, -1159}, {26, 0}, {33, 123}, {35, 1}}},
      {"MonoKick1Osc", "MonoKick", "mnoK", 23, 1210, {{17, 12}, {18, -12}, {19, -4373}, {20, 500}, {21, 1000}, {22, 1000}}},
      {"MonoPerc1Osc", "MonoNoise", "MnoP", 27, 1326, {{13, -3986}, {19, 0}, {20, 500}, {21, 100}, {25, 123}}},
      {"MonoNoise2", "MonoNoise2", "mnoN", 35, 1327, {{13, -7657}, {17, 10}, {19, 1}, {30, 40}, {31, 90}, {32, 64}, {33, 1000}}},
      {"Instr1OscHiHat1", "Hi-Hat", "HiHt", 18, 1325, {{10, -13160}, {11, -4484}, {13, 64}, {15, 8192}, {17, 7042}}},
      {"InstrDrumTamdor1", "VUravIzavu", "DrMs", 345, 1226, {{10, 200}, {11, 44}, {15, 110}, {22, 55}, {25, 187}, {27, 350}}},
      {"InstrFMTobrinSuper", "FMSynth", "FmTb", 30, 1262, {{10, 3}, {12, 76}, {15, 6}, {22, 64}, {28, 0}, {29, 0}}},
  };
  return rows;
}

class MonoCardRow : public ::testing::TestWithParam<size_t> {
 protected:
  const TMonoDrumNoiseCardsCardRow& Row() const { return CardRows()[GetParam()]; }
};

TEST_P(MonoCardRow, HasItsIdentityParametersAndDefaults) {
  const TMonoDrumNoiseCardsCardRow& r = Row();
  const TCardEntry* e = FindRegisteredCard(r.Unit);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ModuleId, CardModuleIdOf(r.Unit));
  TRig rig(r.Unit);
  TDSPPLuginX& c = *rig.Card;
  EXPECT_EQ(c.GetDisplayName(), r.Name);
  EXPECT_EQ(std::string(c.IdChars.begin(), c.IdChars.end()), r.Id);
  EXPECT_EQ(c.ParamCount(), r.ParamCount);
  EXPECT_EQ(c.HelpContext, r.HelpContext);
  EXPECT_EQ(c.GetCategory(), kCategoryInstrument);
  for (int32_t i = 10; i < c.ParamCount(); ++i) EXPECT_FALSE(c.Descriptor(i).ShortName.empty()) << i;
  for (const auto& [index, value] : r.Defaults) EXPECT_EQ(c.GetParamInt(index), value) << r.Unit << " " << index;
}

// Every card's program survives save, load and save again byte for byte,
// with every own parameter away from its default.
TEST_P(MonoCardRow, ProgramRoundTripIsByteIdentical) {
  const TMonoDrumNoiseCardsCardRow& r = Row();
  TRig a(r.Unit), b(r.Unit);
  for (int32_t i = 10; i < a.Card->ParamCount(); ++i) {
    const TParamDescriptor& d = a.Card->Descriptor(i);
    a.Set(i, d.MinValue + (d.MaxValue - d.MinValue) * (0.25 + 0.5 * ((i * 7) % 10) / 10.0));
  }
  TMemoryStream first, second;
  a.Card->SavePluginChunk(first);
  first.SetPosition(0);
  b.Card->LoadPluginChunk(first);
  b.Card->SavePluginChunk(second);
  EXPECT_EQ(first.Bytes(), second.Bytes());
  for (int32_t i = 10; i < a.Card->ParamCount(); ++i) EXPECT_EQ(b.Card->GetParamInt(i), a.Card->GetParamInt(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Cards, MonoCardRow, ::testing::Range<size_t>(0, CardRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) { return std::string(CardRows()[p.param].Unit); });

TEST(MonoCards, ValueTexts) {
  TRig synth("MonoSynth1Osc");
  std::string text;
  const struct {
    double Wave;
    const char* Name;
  } kWaves[] = {{0, "Saw"}, {1, "Sine"}, {2, "Square"}, {3, "Triangle"}, {4, "Noise"}, {17, "Noise"}, {32, "Noise"}};
  for (const auto& w : kWaves) {
    ASSERT_TRUE(synth.Card->GetParamDisplay(2, MonoSynth1Osc::TMonoSynth1Osc::kWave, w.Wave, text));
    EXPECT_EQ(text, w.Name) << w.Wave;
  }
  // A controller that resolves to nothing: the value itself.
  ASSERT_TRUE(synth.Card->GetParamDisplay(0, 119, 2.5, text));
  EXPECT_EQ(text, "2.5");
  // Other parameters: the display kind's text (kind 26, cents).
  std::string fine;
  synth.Card->GetParamDisplay(2, MonoSynth1Osc::TMonoSynth1Osc::kFine, 12, fine);
  std::string expected;
  FormatParamValue(26, expected, 12, -100, 100);
  EXPECT_EQ(fine, expected);

  TRig fm("InstrFMTobrinSuper");
  ASSERT_TRUE(fm.Card->GetParamDisplay(2, InstrFMTobrinSuper::TInstrFMTobrinSuper::kRouting, 4, text));
  EXPECT_EQ(text, "None");
  fm.Card->GetParamDisplay(2, InstrFMTobrinSuper::TInstrFMTobrinSuper::kRouting, 0, text);
  EXPECT_EQ(text, "O(M(M(M)))");
}

// ---- pitch ----------------------------------------------------------------------------------------

TEST(MonoCards, MonoSynthSinePitchFollowsKeyTuneFineAndBend) {
  using S = MonoSynth1Osc::TMonoSynth1Osc;
  const struct {
    int Tune, Fine, Bend;  // bend -8192..8191
    double Semitones;
  } kCases[] = {{0, 0, 0, 69}, {5, 0, 0, 74}, {-12, 50, 0, 57.5}, {0, -30, 0, 68.7}, {0, 0, 8191, 71}, {3, 0, -8192, 70}};
  for (const auto& c : kCases) {
    TRig rig("MonoSynth1Osc");
    rig.Set(S::kWave, 1);
    rig.Set(S::kGlide, 0);
    rig.Set(S::kDistortion, 0);
    rig.Set(S::kCutoff, 22050);
    rig.Set(S::kTune, c.Tune);
    rig.Set(S::kFine, c.Fine);
    rig.Midi(kBend, 0, static_cast<int16_t>(c.Bend));
    rig.On(69);
    const std::vector<double> x = rig.Run(300);
    const double f = MeanFrequency(x, 44100, 4410);
    if (c.Tune == 0 && c.Fine == 0 && c.Bend == 0) {
      EXPECT_NEAR(f, 440.0, 440.0 * 0.003);
    }
    EXPECT_NEAR(Semitones(f), c.Semitones, 0.05) << c.Tune << " " << c.Fine << " " << c.Bend;
  }
}

TEST(MonoCards, GlideTakesExactlyTheGlideTime) {
  using S = MonoSynth1Osc::TMonoSynth1Osc;
  using F = MonoFMSynth1Osc::TMonoFMSynth1Osc;
  for (const char* unit : {"MonoSynth1Osc", "MonoFMSynth1Osc"}) {
    TRig rig(unit);
    const bool fm = std::string(unit) == "MonoFMSynth1Osc";
    if (fm) {
      rig.Set(F::kDistortion, 0);
      rig.Set(F::kCutoff, 22050);
      rig.Set(F::kGlide, 1200.0 * std::log2(0.1));  // 100 ms in timecents
    } else {
      rig.Set(S::kWave, 1);
      rig.Set(S::kDistortion, 0);
      rig.Set(S::kCutoff, 22050);
    }
    rig.On(48);
    rig.Run(50);
    rig.On(60);
    const std::vector<double> x = rig.Run(200);
    // The pitch between the crossings around 50 ms, and the new note after the glide.
    const std::vector<double> t = RisingCrossings(x);
    size_t k = 0;
    while (k + 1 < t.size() && t[k + 1] < 50 * 44.1) ++k;
    ASSERT_LT(k + 1, t.size());
    EXPECT_NEAR(Semitones(44100.0 / (t[k + 1] - t[k])), 54.0, 0.5) << unit;
    EXPECT_NEAR(Semitones(MeanFrequency(x, 44100, 110 * 44, 200 * 44)), 60.0, 0.05) << unit;
  }
}

TEST(MonoCards, PortamentoControllersClearTheGlide) {
  for (int controller : {5, 37, 65}) {
    TRig rig("MonoSynth1Osc");
    auto& card = rig.As<MonoSynth1Osc::TMonoSynth1Osc>();
    EXPECT_DOUBLE_EQ(card.GlideSamples, 100.0 * 44);
    rig.Midi(kController, static_cast<int16_t>(controller), 100);
    rig.Run(1);
    EXPECT_EQ(card.GlideSamples, 0.0) << controller;
    EXPECT_EQ(card.GlideTime, 0.0);
    rig.Set(MonoSynth1Osc::TMonoSynth1Osc::kGlide, 30);
    EXPECT_DOUBLE_EQ(card.GlideStep, 1.0 / (30.0 * 44));
  }
}

TEST(MonoCards, KickFallsFromPlusToMinusTwelveSemitonesIn80Ms) {
  using K = MonoKick1Osc::TMonoKick1Osc;
  TRig rig("MonoKick1Osc");
  // The default sweep; clip and modulators off, so the zero crossings give the pitch.
  rig.Set(K::kDistortion, 0);
  rig.Set(K::kMod1Amt, 0);
  rig.Set(K::kMod2Amt, 0);
  rig.On(60);
  const std::vector<double> x = rig.Run(200);
  const std::vector<double> t = RisingCrossings(x, 0, 5 * 44);
  ASSERT_GE(t.size(), 2u);
  for (size_t k = 0; k + 1 < t.size(); ++k) {
    const double mid = 0.5 * (t[k] + t[k + 1]) / 44.1;  // ms
    const double expected = NoteToFreq(72.0 - 24.0 * std::floor(mid) / 80.0);
    EXPECT_NEAR(44100.0 / (t[k + 1] - t[k]), expected, expected * 0.02) << k;
  }
  const double late = MeanFrequency(x, 44100, 90 * 44);
  EXPECT_NEAR(late, NoteToFreq(48), NoteToFreq(48) * 0.02);
}

// The number of draws a card's generator made while rendering.
int64_t DrawsBetween(fx::TEffectRandom before, fx::TEffectRandom after) {
  const double next = after.Next();
  for (int64_t k = 0; k < 10'000'000; ++k)
    if (before.Next() == next) return k;
  return -1;
}

TEST(MonoCards, MonoNoiseRedrawsTwicePerClockPeriod) {
  TRig rig("MonoPerc1Osc");
  rig.On(60);
  rig.Run(10);
  auto& card = rig.As<MonoPerc1Osc::TMonoPerc1Osc>();
  const fx::TEffectRandom before = card.Random;
  rig.Run(1000);
  EXPECT_NEAR(static_cast<double>(DrawsBetween(before, card.Random)), 16744.0, 167.0);
}

// At the top key with +36 and full bend the clocks run several cycles per
// frame; their phases are reduced by whole hundreds and stay small.
TEST(MonoCards, NoiseClockPhasesStayBoundedAtTheTopKey) {
  for (const char* unit : {"MonoPerc1Osc", "MonoNoise2"}) {
    TRig rig(unit);
    rig.Set(11, 36);  // Tune
    rig.Set(14, 36);  // bend range
    rig.Set(18, 12000);  // a long release
    rig.Midi(kBend, 0, 8191);
    rig.On(127);
    for (double v : rig.Run(3000)) ASSERT_TRUE(std::isfinite(v));
    auto* synth = dynamic_cast<TVoicePoolCardBase*>(rig.Card.get());
    ASSERT_EQ(synth->Voices[0]->State, kVoiceSounding) << unit;
    EXPECT_LT(synth->Voices[0]->LegatoValue, 100.0) << unit;
    if (auto* n2 = dynamic_cast<MonoNoise2::TMonoNoise2*>(rig.Card.get())) {
      for (double p : n2->Phase) EXPECT_LT(p, 100.0);
    }
  }
}

// An idle hi-hat clears its block: a reader that ignores the flag hears silence.
TEST(MonoCards, IdleHiHatClearsItsOutput) {
  TRig rig("Instr1OscHiHat1");
  double* out = rig.Card->AudioOutputs[0]->OutputSum->OutputBlock();
  for (int i = 0; i < 88; ++i) out[i] = 1.0;
  {
    TAudioLockGuard lock;
    rig.Card->ProcessAudio();
  }
  for (int i = 0; i < 88; ++i) EXPECT_EQ(out[i], 0.0);
}

TEST(MonoCards, FMSynthWithoutModulationIsAPureCarrier) {
  using F = InstrFMTobrinSuper::TInstrFMTobrinSuper;
  TRig rig("InstrFMTobrinSuper");
  for (int32_t i : {F::kMod1Depth, F::kMod2Depth, F::kMod3Depth}) rig.Set(i, 0);
  rig.Set(F::kOscWave, 127);  // a sine
  rig.Set(F::kModWave, 127);
  rig.On(69);
  const std::vector<double> x = rig.Run(200);
  EXPECT_NEAR(MeanFrequency(x, 44100, 0, 150 * 44), 440.0, 1.0);
  // A sine satisfies x[i+1] + x[i-1] = 2 cos(w) x[i]; the envelope moves slowly.
  const double c = 2.0 * std::cos(2.0 * M_PI * 440.0 / 44100.0);
  double worst = 0;
  for (size_t i = 200; i < 150 * 44; ++i) worst = std::max(worst, std::fabs(x[i + 1] + x[i - 1] - c * x[i]));
  EXPECT_LT(worst, 2e-3);
}

// ---- levels ---------------------------------------------------------------------------------------

TEST(MonoCards, GainOf1502IsThirtyDecibelsOver1000) {
  double level[2];
  for (int k = 0; k < 2; ++k) {
    TRig rig("MonoSynth1Osc");
    rig.Set(MonoSynth1Osc::TMonoSynth1Osc::kGain, k == 0 ? 1000 : 1502);
    rig.On(57);
    level[k] = MonoDrumNoiseCardsRms(rig.Run(200), 100 * 44);
  }
  EXPECT_NEAR(20 * std::log10(level[1] / level[0]), 30.0, 0.5);
}

TEST(MonoCards, HiHatPanIsLinear) {
  for (int pan : {0, 64, 127}) {
    TRig rig("Instr1OscHiHat1");
    rig.Set(Instr1OscHiHat1::TInstr1OscHiHat1::kPan, pan);
    rig.On(40);
    std::vector<double> right;
    const std::vector<double> left = rig.Run(60, &right);
    const double p = pan * static_cast<double>(0.007874015718698502f);
    double l = 0, r = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      l += std::fabs(left[i]);
      r += std::fabs(right[i]);
    }
    ASSERT_GT(l + r, 0.0);
    EXPECT_NEAR(r / (l + r), p, 1e-9) << pan;
  }
}

TEST(MonoCards, HiHatFollowsItsDecayAndEndsOnItsOwn) {
  TRig rig("Instr1OscHiHat1");
  rig.Set(Instr1OscHiHat1::TInstr1OscHiHat1::kDecay, 1200.0 * std::log2(0.04));  // 40 ms
  rig.On(40);
  const std::vector<double> x = rig.Run(80);
  auto energy = [&](int fromMs, int toMs) {
    double s = 0;
    for (int i = fromMs * 44; i < toMs * 44; ++i) s += x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
    return s;
  };
  EXPECT_GT(energy(0, 10), 4 * energy(25, 35));
  EXPECT_LT(energy(45, 80), 1e-6 * energy(0, 10));
  EXPECT_EQ(rig.As<Instr1OscHiHat1::TInstr1OscHiHat1>().State, 2);
}

TEST(MonoCards, KickClipHoldsPositivePeaksOnly) {
  using K = MonoKick1Osc::TMonoKick1Osc;
  TRig rig("MonoKick1Osc");
  rig.Set(K::kMod1Amt, 0);
  rig.Set(K::kMod2Amt, 0);
  rig.Set(K::kSustain, 127);
  rig.On(60);
  const std::vector<double> x = rig.Run(400);
  // The last 100 ms, the sweep long over: the card takes the offset the clip
  // leaves off its output, so the clip shows in the wave's shape.
  const std::vector<double> tail(x.end() - 100 * 44, x.end());
  double hi = -9, lo = 9, mean = 0;
  for (double v : tail) {
    hi = std::max(hi, v);
    lo = std::min(lo, v);
    mean += v / static_cast<double>(tail.size());
  }
  // Through the card's output gain g (the centre pan's law): the positive
  // half stops at +0.5 g and the negative reaches -g, a swing of 1.5 g (the
  // offset's blocker tilts the held top a little) ...
  EXPECT_NEAR(hi - lo, 1.5 / std::sqrt(2.0), 0.03);
  // ... with a top held flat over the third of a cycle a sine spends above
  // half its peak, and a pointed bottom.
  const auto near = [&](double edge) {
    return static_cast<double>(std::count_if(tail.begin(), tail.end(), [&](double v) { return std::fabs(v - edge) < 0.04; })) /
           static_cast<double>(tail.size());
  };
  EXPECT_NEAR(near(hi), 1.0 / 3.0, 0.08) << hi << " " << lo;
  EXPECT_LT(near(lo), 0.15) << hi << " " << lo;
  EXPECT_LT(std::fabs(mean), 0.005);
}

// ---- shaper ---------------------------------------------------------------------------------------

TEST(MonoCards, ShaperThresholdsPerWaveform) {
  using S = MonoSynth1Osc::TMonoSynth1Osc;
  TRig rig("MonoSynth1Osc");
  auto& card = rig.As<S>();
  const struct {
    int Wave, Distortion;
    double Phase, Value;
  } kCases[] = {
      {0, 0, 0.9, 0.8},  {0, 500, 0.7, 0.4},  {0, 500, 0.9, 2.0},  {0, 1000, 0.6, 2.0}, {0, 1000, 0.4, -2.0},
      {1, 0, 0.25, 1.0}, {1, 500, 0.05, std::sin(0.1 * M_PI)}, {1, 500, 0.25, 1.0}, {1, 1000, 0.01, 1.0},
      {1, 1000, 0.6, -1.0}, {2, 0, 0.7, 1.0}, {2, 0, 0.3, -1.0}, {2, 1000, 0.7, 1.0 + std::tan(0.71)},
      {2, 500, 0.7, 1.0 + 0.5 * std::tan(0.71)}, {3, 0, 0.25, 0.0}, {3, 500, 0.45, 1.0 - 0.5},
      {3, 500, 0.3, 0.2},   {3, 1000, 0.3, 1.0}, {3, 1000, 0.1, -1.0},
  };
  for (const auto& c : kCases) {
    rig.Set(S::kWave, c.Wave);
    rig.Set(S::kDistortion, c.Distortion);
    EXPECT_NEAR(card.WaveValue(c.Phase), c.Value, 1e-9) << c.Wave << " " << c.Distortion << " " << c.Phase;
  }
  // Noise: unchanged at 0, a signed uniform value beyond the threshold at 1000.
  rig.Set(S::kWave, 9);
  rig.Set(S::kDistortion, 0);
  for (int i = 0; i < 200; ++i) EXPECT_LE(std::fabs(card.WaveValue(i * 0.37)), 1.0);
  rig.Set(S::kDistortion, 1000);
  for (int i = 0; i < 200; ++i) EXPECT_LT(std::fabs(card.WaveValue(i * 0.37)), 1.0);
}

// ---- notes ----------------------------------------------------------------------------------------

TEST(MonoCards, LegatoRetriggerAndReleaseStarts) {
  TRig rig("MonoSynth1Osc");
  auto& card = rig.As<MonoSynth1Osc::TMonoSynth1Osc>();
  rig.Set(MonoSynth1Osc::TMonoSynth1Osc::kAttack, 50);
  rig.On(60);
  rig.Run(30);
  auto& env = static_cast<TDSPEnvVoice&>(*card.Voices[0]).Env1;
  const double during = env.Output;
  // Legato: the envelope runs on.
  rig.On(62);
  rig.Run(1);
  EXPECT_GT(env.Output, during);
  // The old note's note-off does nothing; the new one's releases.
  rig.Off(60);
  rig.Run(2);
  EXPECT_EQ(card.Voices[0]->State, kVoiceSounding);
  rig.Off(62);
  rig.Run(2);
  EXPECT_EQ(card.Voices[0]->State, kVoiceReleasing);
  // Released notes end.
  rig.Run(700);
  EXPECT_EQ(card.Voices[0]->State, kVoiceFree);
  EXPECT_TRUE(card.Asleep);
}

TEST(MonoCards, MonoFMNotesAndPedal) {
  using F = MonoFMSynth1Osc::TMonoFMSynth1Osc;
  TRig rig("MonoFMSynth1Osc");
  auto& card = rig.As<F>();
  rig.Set(F::kAttack, 1200.0 * std::log2(0.05));  // 50 ms
  rig.On(60);
  rig.Run(60);
  rig.Run(20);
  EXPECT_EQ(card.Record.State, kVoiceSounding);
  // Legato keeps the phase running; a start during the release restarts it.
  const double reached = card.Record.Envelope.Output;
  rig.On(64);
  rig.Run(1);
  EXPECT_EQ(card.Record.Note, 64);
  EXPECT_GT(card.Record.Envelope.Output, 0.9 * reached);
  // The sustain pedal does not hold this card's notes.
  rig.Midi(kController, 64, 127);
  rig.Off(64);
  rig.Run(1);
  EXPECT_EQ(card.Record.State, kVoiceReleasing);
  rig.On(65);
  rig.Run(1);
  EXPECT_LT(card.Record.Envelope.Output, 0.2);
  EXPECT_EQ(card.Record.State, kVoiceSounding);
  // After all notes off the next note starts without glide.
  {
    TAudioLockGuard lock;
    card.KillAllVoices();
  }
  rig.On(40);
  rig.Run(1);
  EXPECT_EQ(card.Record.GlideStart, 40.0);
}

TEST(MonoCards, FifthNoteIsDroppedWhileFourSound) {
  {
    TRig rig("InstrDrumTamdor1");
    auto& card = rig.As<InstrDrumTamdor1::TInstrDrumTamdor1>();
    for (int k = 0; k < 5; ++k) rig.On(40 + k);
    rig.Run(1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(card.Slots[static_cast<size_t>(k)].Key, 40 + k);
    // All notes off lets the drums ring.
    rig.Midi(kController, 123, 0);
    rig.Run(1);
    for (const auto& s : card.Slots) EXPECT_NE(s.Drum.State, TDrum::dsIdle);
  }
  {
    TRig rig("InstrFMTobrinSuper");
    auto& card = rig.As<InstrFMTobrinSuper::TInstrFMTobrinSuper>();
    for (int k = 0; k < 5; ++k) rig.On(50 + k);
    rig.Run(1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(card.Voice[static_cast<size_t>(k)].Key, 50 + k);
    // The same key twice takes two voices; one note-off releases the first.
    for (auto& v : card.Voice) v.State = kVoiceFree;
    rig.On(70);
    rig.On(70);
    rig.Off(70);
    rig.Run(1);
    EXPECT_EQ(card.Voice[0].State, kVoiceReleasing);
    EXPECT_EQ(card.Voice[1].State, kVoiceSounding);
  }
}

TEST(MonoCards, FMSynthNotesEndByThemselvesEvenWhenLong) {
  using F = InstrFMTobrinSuper::TInstrFMTobrinSuper;
  const struct {
    int Rate, SustainMs;
  } kCases[] = {{44100, 101}, {44100, 2000}, {192000, 1000}};
  for (const auto& c : kCases) {
    TRig rig("InstrFMTobrinSuper", c.Rate);
    auto& card = rig.As<F>();
    rig.Set(F::kOscSustainLength, c.SustainMs);
    rig.On(60);
    const int total = 3 + 101 + c.SustainMs + 100;
    rig.Run(total - 10);
    EXPECT_EQ(card.Voice[0].State, kVoiceSounding) << c.Rate << " " << c.SustainMs;
    rig.Run(20);
    EXPECT_EQ(card.Voice[0].State, kVoiceFree) << c.Rate << " " << c.SustainMs;
  }
}

// ---- the four-generator noise card's delay ---------------------------------------------------------

TEST(MonoCards, MonoNoise2DelayLine) {
  using N = MonoNoise2::TMonoNoise2;
  struct TCase {
    int Refeed, Fbk, Delay;
    bool Echo;
  };
  const TCase kCases[] = {{40, 64, 90, true}, {0, 64, 90, false}, {40, 0, 90, false}, {2500, -127, 1, true}};
  for (const auto& c : kCases) {
    TRig rig("MonoNoise2");
    rig.Set(N::kNoiseOut, 0);  // only the line is heard
    rig.Set(N::kRefeed, c.Refeed);
    rig.Set(N::kFbk, c.Fbk);
    rig.Set(N::kDelay, c.Delay);
    rig.On(60);
    const std::vector<double> x = rig.Run(40);
    EXPECT_EQ(MonoDrumNoiseCardsRms(x) > 1e-4, c.Echo) << c.Refeed << " " << c.Fbk;
    auto& card = rig.As<N>();
    EXPECT_EQ(card.Length, std::max(1, RoundToInt(c.Delay * static_cast<double>(0.1f) * 44)));
  }
  // A Delay change empties the line at the next block.
  TRig rig("MonoNoise2");
  auto& card = rig.As<N>();
  rig.On(60);
  rig.Run(10);
  rig.Off(60);
  rig.Run(200);
  rig.Set(N::kDelay, 50);
  rig.Run(1);
  for (int32_t i = 0; i < card.Length; ++i) EXPECT_EQ(card.Line[static_cast<size_t>(i)], 0.0);
  EXPECT_GE(card.Line.size(), 250u * 44);
}

// ---- drums ----------------------------------------------------------------------------------------

TEST(MonoCards, DrumEnvelopesOfBothSchemes) {
  using D = InstrDrumTamdor1::TInstrDrumTamdor1;
  // C = 0 with equal start and end amplitude: a constant level; C = 1: attack,
  // decay to the sustain level, then down to 0 at the end of the length.
  TRig flat("InstrDrumTamdor1");
  flat.Set(D::kCompatible, 0);
  flat.Set(D::kEndAmp, 10000);
  flat.Set(D::kMix, -100);
  flat.Set(D::kDecMode, 3);
  auto& f = flat.As<D>();
  EXPECT_EQ(f.Settings.Decay1Step, 0.0);
  EXPECT_EQ(f.Settings.InitialLevel, 10000.0);

  TRig shaped("InstrDrumTamdor1");
  shaped.Set(D::kCompatible, 1);
  auto& s = shaped.As<D>();
  const double L = std::round(110 * 44100 / 1000.0);
  EXPECT_EQ(s.Settings.AttackEnd, std::round(2 * L / 100));
  EXPECT_EQ(s.Settings.Decay1End, std::round(63 * L / 100));
  EXPECT_NEAR(s.Settings.AttackStep * s.Settings.AttackEnd, 32767, 1e-6);
  // An empty segment stores 0, never a NaN: decay up to 100 leaves no sustain segment.
  shaped.Set(D::kDecayUpTo, 100);
  shaped.Set(D::kSustainVolume, 0);
  EXPECT_EQ(s.Settings.Decay2Step, 0.0);
  EXPECT_TRUE(std::isfinite(s.Settings.Decay1Step));
  shaped.On(60);
  for (double v : shaped.Run(150)) ASSERT_TRUE(std::isfinite(v));
}

TEST(MonoCards, DrumProgramsBeforeVersion12GetTheLastTwoDefaults) {
  for (int32_t version : {11, 12}) {
    TRig rig("InstrDrumTamdor1");
    TDSPPLuginX& c = *rig.Card;
    const int32_t a = 343, b = 344;
    const float da = c.GetProgramParamNormalized(0, a), db = c.GetProgramParamNormalized(0, b);
    c.SetProgramParamValue(0, a, c.Descriptor(a).MaxValue);
    c.SetProgramParamValue(0, b, c.Descriptor(b).MaxValue);
    c.UpdateDependentParams(0, version);
    EXPECT_EQ(c.GetProgramParamNormalized(0, a) == da, version < 12) << version;
    EXPECT_EQ(c.GetProgramParamNormalized(0, b) == db, version < 12) << version;
  }
}

// ---- sleep ----------------------------------------------------------------------------------------

TEST(MonoCards, BusyCardsNeverSleepAndSilentFreeCardsDo) {
  for (const TMonoDrumNoiseCardsCardRow& r : CardRows()) {
    TRig rig(r.Unit);
    auto* synth = dynamic_cast<TVoicePoolCardBase*>(rig.Card.get());
    ASSERT_NE(synth, nullptr);
    rig.Run(3);
    EXPECT_TRUE(synth->Asleep) << r.Unit;
    // A note with velocity 1 is all but silent, and is still a busy note.
    rig.On(60, 1);
    rig.Run(3);
    EXPECT_FALSE(synth->Asleep) << r.Unit;
    rig.Off(60);
    rig.Run(3000);
    EXPECT_TRUE(synth->Asleep) << r.Unit;
  }
}

// ---- robustness -----------------------------------------------------------------------------------

// The card's own output gain parameter (-1: none).
int32_t GainParamOf(const std::string& unit) {
  if (unit == "Instr1OscHiHat1") return Instr1OscHiHat1::TInstr1OscHiHat1::kAmplify;
  if (unit == "InstrDrumTamdor1") return InstrDrumTamdor1::TInstrDrumTamdor1::kGain;
  if (unit == "InstrFMTobrinSuper") return -1;
  return MonoSynth1Osc::TMonoSynth1Osc::kGain;  // 10 on the five mono cards
}

// Random walks over every own parameter, with notes, bend and the portamento
// controller, entered as the audio thread enters a block (an allocation or a
// lock wait aborts the test build). Every sample stays finite, peaks stay
// below +24 dBFS (raised by the card's own gain where that is above 0 dB, a
// boost the user chose), and once all notes are off and released the card
// falls silent: nothing runs away on its own. overBound is the largest
// peak over that bound.
void RandomWalk(const TMonoDrumNoiseCardsCardRow& r, int32_t rate, double& tail, bool& finite, double& overBound) {
  TRig rig(r.Unit, rate);
  TDSPPLuginX& c = *rig.Card;
  std::mt19937 rng(static_cast<uint32_t>(rate + r.ParamCount));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int32_t last = r.ParamCount == 345 ? 28 : c.ParamCount();
  finite = true;
  overBound = 0;
  const int32_t gainParam = GainParamOf(r.Unit);
  const double ceiling = std::pow(10.0, 24.0 / 20.0);
  const int32_t n = rig.Rate.Context.SamplesPerMs;
  for (int ms = 0; ms < 10000; ++ms) {
    const TRealTimeBlock block("random walk");
    ASSERT_TRUE(block.Held());
    if (ms % 10 == 0) {
      const int32_t i = 10 + static_cast<int32_t>(unit(rng) * (last - 10));
      const TParamDescriptor& d = c.Descriptor(i);
      // Every third change goes to an end of the range.
      const double u = ms % 30 == 0 ? (unit(rng) < 0.5 ? 0.0 : 1.0) : unit(rng);
      c.SetParamValue(i, d.MinValue + u * (d.MaxValue - d.MinValue));
      c.CtrlChanged(i);
    }
    if (ms % 97 == 0) c.MidiIn(TSynthCardEventData{kNoteOn, static_cast<int16_t>(unit(rng) * 128), 127, 0});
    if (ms % 151 == 0) c.MidiIn(TSynthCardEventData{kNoteOff, static_cast<int16_t>(unit(rng) * 128), 0, 0});
    if (ms % 233 == 0)
      c.MidiIn(TSynthCardEventData{kBend, 0, static_cast<int16_t>(unit(rng) * 16383 - 8192), 0});
    if (ms % 701 == 0) c.MidiIn(TSynthCardEventData{kController, 65, static_cast<int16_t>(unit(rng) * 128), 0});
    c.Process();
    const double* out = c.AudioOutputs[0]->OutputSum->OutputBlock();
    const double gain = gainParam < 0 ? 1.0 : std::max(1.0, FaderToGain(c.GetParamValue(gainParam) * 0.001));
    for (int32_t k = 0; k < 2 * n; ++k) {
      finite = finite && std::isfinite(out[k]);
      overBound = std::max(overBound, std::fabs(out[k]) / (ceiling * gain));
    }
  }
  rig.Midi(kController, 123, 0);
  for (int k = 0; k < 128; ++k) rig.Off(k);
  tail = MonoDrumNoiseCardsRms(rig.Run(20000), 19000 * static_cast<size_t>(n));
}

TEST(MonoCards, RandomWalksStayFiniteAndBounded) {
  for (const TMonoDrumNoiseCardsCardRow& r : CardRows()) {
    for (int32_t rate : {44100, 48000, 96000}) {
      double tail = 0, overBound = 0;
      bool finite = true;
      RandomWalk(r, rate, tail, finite, overBound);
      EXPECT_TRUE(finite) << r.Unit << " " << rate;
      EXPECT_LT(overBound, 1.0) << r.Unit << " " << rate;
      EXPECT_LT(tail, 1e-4) << r.Unit << " " << rate;
    }
  }
}

// Q 1300 with the cutoff swept through 0 Hz and to the top: every sample is
// finite and the filter rings down once the note has ended.
TEST(MonoCards, ResonanceAtTheLimitWithTheCutoffThroughZeroStaysStable) {
  using S = MonoSynth1Osc::TMonoSynth1Osc;
  for (int32_t rate : {44100, 48000, 96000}) {
    TRig rig("MonoSynth1Osc", rate);
    rig.Set(S::kQ, 1300);
    rig.Set(S::kCutoff, 50);
    rig.Set(S::kModAmt, -1000);
    rig.Set(S::kModSpd, 212);
    rig.Set(S::kEnvAmt, 200);
    rig.Set(S::kRelease, 20);
    rig.On(127);
    for (double v : rig.Run(1000)) ASSERT_TRUE(std::isfinite(v));
    rig.Set(S::kCutoff, 22050);
    rig.Set(S::kModAmt, 1000);
    for (double v : rig.Run(1000)) ASSERT_TRUE(std::isfinite(v));
    rig.Off(127);
    rig.Run(100);
    EXPECT_TRUE(rig.As<S>().Asleep) << rate;
  }
}

}  // namespace

// Every sample of a block is written at every rate: two fresh cards playing the
// same note give the same samples, with no leftovers of unwritten memory.
TEST(MonoCards, MonoFMWritesEverySampleAtEveryRate) {
  for (const int32_t hz : {44100, 48000, 96000}) {
    SCOPED_TRACE(hz);
    std::vector<double> first;
    for (int take = 0; take < 2; ++take) {
      TRig rig("MonoFMSynth1Osc", hz);
      rig.On(60);
      std::vector<double> right;
      std::vector<double> left = rig.Run(40, &right);
      rig.Off(60);
      std::vector<double> tail = rig.Run(40);
      left.insert(left.end(), tail.begin(), tail.end());
      ASSERT_EQ(left.size(), static_cast<size_t>(80 * rig.Card->BlockFrames()));
      for (size_t i = 0; i < left.size(); ++i)
        ASSERT_FALSE(left[i] != 0.0 && std::fabs(left[i]) < 1e-200) << "sample " << i << " " << left[i];
      if (take == 0) first = left;
      else EXPECT_EQ(left, first);
    }
  }
}
