// What the mono-synth family's cards sound like: pitch at the played key,
// the organ's stock tuning in the spectrum, the organ sums, FM at zero depth,
// every FM mode at its extremes finite, no allocation on the audio thread
// also while banks change from automation, and noise seeded by the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/MonoFM.h"
#include "cards/instruments/MonoOrgan.h"
#include "cards/registry/CardAudition.h"
#include "cards/registry/CardRegistry.h"
#include "support/RealTimeBlock.h"

namespace {

std::unique_ptr<TMonoSynthModBase> MakeUnit(const char* unit, TCardRate& rate) {
  InitCardTestServices();
  const TCardEntry* e = FindRegisteredCard(unit);
  if (!e) return nullptr;
  std::unique_ptr<TDSPPLuginX> made = e->Make(&rate.Context);
  auto* mono = dynamic_cast<TMonoSynthModBase*>(made.get());
  if (!mono) return nullptr;
  made.release();
  ::SetParam(*mono, 0, 127);
  return std::unique_ptr<TMonoSynthModBase>(mono);
}

// The lag of the strongest autocorrelation between the periods of lo and hi Hz, as a frequency.
double AutocorrelationHz(const std::vector<double>& s, double rate, double lo, double hi) {
  const size_t minLag = static_cast<size_t>(rate / hi), maxLag = static_cast<size_t>(rate / lo) + 1;
  double best = -1e300;
  size_t bestLag = minLag;
  std::vector<double> r(maxLag + 2, 0.0);
  for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    double sum = 0;
    for (size_t i = 0; i + lag < s.size(); ++i) sum += s[i] * s[i + lag];
    r[lag] = sum;
  }
  for (size_t lag = minLag; lag <= maxLag; ++lag)
    if (r[lag] > best) {
      best = r[lag];
      bestLag = lag;
    }
  // Parabolic refinement around the peak.
  const double a = r[bestLag - 1], b = r[bestLag], c = r[bestLag + 1];
  const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
  return rate / (static_cast<double>(bestLag) + shift);
}

// The power of s at hz (a single-bin DFT with a Hann window).
double PowerAt(const std::vector<double>& s, double hz, double rate) {
  double re = 0, im = 0;
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
    re += s[i] * w * std::cos(2 * M_PI * hz * i / rate);
    im += s[i] * w * std::sin(2 * M_PI * hz * i / rate);
  }
  return re * re + im * im;
}

struct TMonoCardsSoundPitchCase {
  const char* Name;
  const char* Unit;
  int Key;
  std::vector<std::pair<int32_t, int32_t>> Settings;
  double Tolerance;  // cents
};

void PrintTo(const TMonoCardsSoundPitchCase& c, std::ostream* os) { *os << c.Name; }

class MonoCardPitch : public ::testing::TestWithParam<TMonoCardsSoundPitchCase> {};

TEST_P(MonoCardPitch, SoundsTheKey) {
  TCardRate rate(44100);
  auto card = MakeUnit(GetParam().Unit, rate);
  ASSERT_NE(card, nullptr);
  for (const auto& [i, v] : GetParam().Settings) ::SetParam(*card, i, v);
  monotest::Note(*card, GetParam().Key);
  std::vector<double> out;
  monotest::Run(*card, 300, &out);
  const std::vector<double> tail(out.begin() + 100 * 44, out.end());
  const double expected = NoteToFreq(GetParam().Key);
  const bool pluck = std::string(GetParam().Unit).rfind("Trevanik", 0) == 0;
  const double hz = pluck ? AutocorrelationHz(tail, 44100, expected / 1.5, expected * 1.5)
                          : monotest::ZeroCrossingHz(tail, 44100);
  EXPECT_NEAR(monotest::Cents(hz, expected), 0.0, GetParam().Tolerance) << hz;
}

// FM cards at zero depth: modulator levels, envelope depths and the master amount 0.
const std::vector<std::pair<int32_t, int32_t>> kFM1Flat = {{72, 0}, {81, 0}, {64, 0}};
const std::vector<std::pair<int32_t, int32_t>> kFM2Flat = {{72, 0}, {76, 0}, {85, 0}, {95, 0}, {64, 0}};

INSTANTIATE_TEST_SUITE_P(
    Cards, MonoCardPitch,
    ::testing::Values(TMonoCardsSoundPitchCase{"KT719Sine", "KT719", 69, {{57, 6}}, 5},
                      TMonoCardsSoundPitchCase{"KT719SineLow", "KT719", 45, {{57, 6}}, 5},
                      TMonoCardsSoundPitchCase{"PluckAt57", "Trevanik", 57, {}, 17},  // 1 % is about 17 cents
                      TMonoCardsSoundPitchCase{"Wuxen1Mode1Plus", "wuxen1", 69, kFM1Flat, 5},
                      TMonoCardsSoundPitchCase{"Wuxen2Mode1Plus", "Wuxen2", 64, kFM2Flat, 5},
                      TMonoCardsSoundPitchCase{"Wuxen3Fixed1Plus", "Wuxen3", 69, {{103, 0}, {113, 0}, {123, 0}, {64, 0}}, 5}),
    [](const ::testing::TestParamInfo<TMonoCardsSoundPitchCase>& p) { return std::string(p.param.Name); });

// The pluck cards draw their noise bursts from the card's place in the rack:
// at every place, note after note across the range, they sound the key as the
// audition reads it. The two fundamentals of the two-string card at one pitch
// summed at a random phase, and about one note in seven lost its fundamental
// to the octave above; the one-string card's fundamental could start near a
// fade (places 33 and 47 did at keys 96 and 72).
TEST(PluckCardPitch, SoundsTheKeyAcrossTheRangeAtEveryRackPlace) {
  const std::pair<const char*, std::vector<int16_t>> cases[] = {{"Trevanik", {1, 2, 3, 4, 33, 47}},
                                                                {"Trevanik2", {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const auto& [unit, racks] : cases) {
    for (int16_t rack : racks) {
      ownvoice::TRig rig(unit);
      rig.Card->RackId = rack;
      rig.Run(1);
      for (int key : {24, 36, 48, 60, 72, 84, 96}) {
        rig.On(key, 100);
        const std::vector<double> out = rig.Run(300);
        rig.Off(key);
        rig.Run(200);
        const std::vector<double> held(out.begin() + 150 * rig.Card->BlockFrames(), out.end());
        EXPECT_NEAR(monotest::Cents(audition::FundamentalHz(held), NoteToFreq(key)), 0.0, 10.0)
            << unit << " at rack place " << rack << ", key " << key;
      }
    }
  }
}

TEST(MonoOrganSound, Classic2TuningPeaksAtTheOctaves) {
  TCardRate rate(44100);
  auto card = MakeUnit("Pellomar", rate);
  auto* organ = dynamic_cast<TMonoOrganCard*>(card.get());
  ASSERT_NE(organ, nullptr);
  ASSERT_TRUE(organ->BuildCommandMenu().Trigger({"Classic2 Tuning"}));
  monotest::Note(*card, 48);
  std::vector<double> out;
  monotest::Run(*card, 500, &out);
  const std::vector<double> tail(out.begin() + 100 * 44, out.end());
  const double f0 = NoteToFreq(48);
  for (int semis : {0, 12, 24, 36}) {
    // The strongest frequency within half a semitone lies within 10 cents of the octave.
    double best = -1, bestCents = 0;
    for (int cents = -50; cents <= 50; cents += 2) {
      const double p = PowerAt(tail, f0 * std::pow(2.0, (semis * 100 + cents) / 1200.0), 44100);
      if (p > best) {
        best = p;
        bestCents = cents;
      }
    }
    EXPECT_LE(std::fabs(bestCents), 10) << semis;
    // And the octave stands far above the half-octave between.
    EXPECT_GT(best, 100 * PowerAt(tail, f0 * std::pow(2.0, (semis + 6) / 12.0), 44100)) << semis;
  }
}

// A new organ sums its oscillators at 0.2 each: 2.0 for ten, 4.0 for twenty, against one at 1.0.
TEST(MonoOrganSound, NewOrgansSumTheirOscillators) {
  for (const auto& [unit, sum] : {std::pair{"Pellomar", 2.0}, std::pair{"Pellomar20", 4.0}}) {
    std::vector<double> rms;
    for (bool single : {false, true}) {
      TCardRate rate(44100);
      auto card = MakeUnit(unit, rate);
      auto* organ = dynamic_cast<TMonoOrganCard*>(card.get());
      ASSERT_NE(organ, nullptr);
      if (single) {
        for (int32_t k = 1; k < organ->Oscillators(); ++k) ::SetParam(*card, organ->AmpParam(k), 0);
        ::SetParam(*card, organ->AmpParam(0), 1000);
      }
      monotest::Note(*card, 60, 30);  // a quiet note: four times a sine stays far below full scale
      std::vector<double> out;
      monotest::Run(*card, 200, &out);
      rms.push_back(monotest::Rms(out, out.size() / 2));
    }
    ASSERT_GT(rms[1], 0.001) << unit;
    EXPECT_NEAR(rms[0] / rms[1], sum, sum * 0.01) << unit;
  }
}

// Algo1 with every routing cell at 0: the modulators run but reach nothing, the carrier is a plain sine.
TEST(MonoFMSound, Wuxen3Algo1WithoutRoutingIsAPureSine) {
  TCardRate rate(44100);
  auto card = MakeUnit("Wuxen3", rate);
  ASSERT_NE(card, nullptr);
  ::SetParam(*card, 65, 6);
  for (int32_t i : {69, 70, 71, 72, 76, 77, 78, 79, 83, 84, 85, 86, 90, 91, 92, 93}) ::SetParam(*card, i, 0);
  for (int32_t i : {75, 82, 89}) ::SetParam(*card, i, 1000);
  monotest::Note(*card, 69);
  std::vector<double> out;
  monotest::Run(*card, 300, &out);
  const std::vector<double> tail(out.begin() + 100 * 44, out.end());
  EXPECT_NEAR(monotest::Cents(monotest::ZeroCrossingHz(tail, 44100), 440.0), 0.0, 5.0);
  const double fundamental = PowerAt(tail, 440.0, 44100);
  for (int h = 2; h <= 5; ++h) EXPECT_LT(PowerAt(tail, 440.0 * h, 44100), fundamental * 1e-6) << h;
}

// Every mode with every depth, level and envelope at its largest: finite throughout.
// A note's carrier starts with its modulator: at the one-modulator card's 1:1
// defaults the carrier's phase against the modulator's is the timbre, and a
// phase left over from the last note took the fundamental away (the note
// sounded an octave up).
TEST(MonoFMSound, Wuxen1SoundsANoteAlikeAfterAnother) {
  const auto ratio = [](bool after) {
    TCardRate rate(44100);
    auto card = MakeUnit("wuxen1", rate);
    if (after) {
      for (int key : {69, 48}) {
        monotest::Note(*card, key, 100);
        monotest::Run(*card, 337);
        monotest::Note(*card, key, 0);
        monotest::Run(*card, 301);
      }
    }
    monotest::Note(*card, 84, 100);
    std::vector<double> out;
    monotest::Run(*card, 300, &out);
    const std::vector<double> tail(out.begin() + 150 * 44, out.end());
    return 10 * std::log10(PowerAt(tail, NoteToFreq(84), 44100) / PowerAt(tail, 2 * NoteToFreq(84), 44100));
  };
  EXPECT_NEAR(ratio(true), ratio(false), 3.0) << "the fundamental against the second harmonic, in dB";
}

TEST(MonoFMSound, EveryModeAtItsExtremesStaysFinite) {
  for (const char* unit : {"wuxen1", "Wuxen2"}) {
    TCardRate rate(44100);
    auto card = MakeUnit(unit, rate);
    auto* fm = dynamic_cast<TMonoFMCard*>(card.get());
    ASSERT_NE(fm, nullptr);
    for (int32_t i : {61, 62, 63}) ::SetParam(*card, i, 1000);
    ::SetParam(*card, TMonoFMCard::kMasterModFM, 1502);
    ::SetParam(*card, TMonoFMCard::kCarrierAmp, 1502);
    const int32_t mods = std::string(unit) == "Wuxen2" ? 2 : 1;
    for (int32_t k = 0; k < mods; ++k) {
      ::SetParam(*card, fm->Mod(k).Amp, 1502);
      ::SetParam(*card, fm->Mod(k).Env + TMonoFMCard::kEnvToModFM, 1502);
      ::SetParam(*card, fm->Mod(k).Env + TMonoFMCard::kEnvToPitch, 1000);
      ::SetParam(*card, fm->Mod(k).Env + TMonoFMCard::kEnvSustain, 127);
      ::SetParam(*card, fm->Mod(k).Coarse, 60);
    }
    ::SetParam(*card, kMsLfoToPitch, 1000);
    ::SetParam(*card, kMsModEnvToPitch, 1000);
    for (int32_t mode = 0; mode <= 32; ++mode) {
      ::SetParam(*card, TMonoFMCard::kFMMode, mode);
      monotest::Note(*card, 127);
      monotest::Note(*card, 0);
      std::vector<double> out;
      monotest::Run(*card, 1000, &out);
      bool finite = true;
      for (double v : out) finite = finite && std::isfinite(v);
      EXPECT_TRUE(finite) << unit << " mode " << mode;
      monotest::Note(*card, 127, 0);
      monotest::Note(*card, 0, 0);
      monotest::Run(*card, 300);
    }
  }
}

// The four-operator card at every mode 0..48 with levels, routing cells and envelope depths at their largest.
TEST(MonoFMSound, Wuxen3EveryModeAtItsExtremesStaysFinite) {
  TCardRate rate(44100);
  auto card = MakeUnit("Wuxen3", rate);
  ASSERT_NE(card, nullptr);
  for (int32_t i = 61; i <= 124; ++i) {
    if (i == 94 || i == 65 || i == 66 || i == 67) continue;
    const TParamDescriptor& d = card->Descriptor(i);
    if (d.Kind == 75 || d.Kind == 59) ::SetParam(*card, i, d.MaxValue);
  }
  for (int32_t i : {73, 80, 87}) ::SetParam(*card, i, 60);
  for (int32_t mode = 0; mode <= 48; ++mode) {
    ::SetParam(*card, 65, mode);
    monotest::Note(*card, 127);
    monotest::Note(*card, 0);
    std::vector<double> out;
    monotest::Run(*card, 1000, &out);
    bool finite = true;
    for (double v : out) finite = finite && std::isfinite(v);
    EXPECT_TRUE(finite) << "mode " << mode;
    monotest::Note(*card, 127, 0);
    monotest::Note(*card, 0, 0);
    monotest::Run(*card, 300);
  }
}

// Blocks rendered while automation changes banks and waves on the audio
// thread, entered as that thread enters them: no allocation and no lock wait
// (either aborts the checking build), and nothing allocated in a lighter build.
TEST(MonoCardsRealTime, RenderAndBankChangesAllocateNothingAndNeverWait) {
  for (const char* unit : {"KT719", "Fenwald1", "Pellomar20", "Trevanik2", "wuxen1", "Wuxen2", "Wuxen3"}) {
    TCardRate rate(44100);
    auto card = MakeUnit(unit, rate);
    ASSERT_NE(card, nullptr);
    for (int key : {48, 55, 60, 67}) monotest::Note(*card, key);
    monotest::Run(*card, 5);
    uint64_t allocations = 0;
    for (int round = 0; round < 20; ++round) {
      const TRealTimeBlock block("bank automation");
      ASSERT_TRUE(block.Held());
      const uint64_t before = ThreadAllocationCount();
      for (const auto& [wave, bank] : card->WavePairs) {
        card->SetParamValue(bank, round % 5);
        card->CtrlChanged(bank);
        card->SetParamValue(wave, (round * 7) % 120);
        card->CtrlChanged(wave);
      }
      if (round % 4 == 0) card->MidiIn(TSynthCardEventData{0x90, static_cast<int16_t>(40 + round), 100, 0});
      if (round % 4 == 2) card->MidiIn(TSynthCardEventData{0x80, static_cast<int16_t>(40 + round - 2), 0, 0});
      card->Process();
      allocations += ThreadAllocationCount() - before;
    }
    EXPECT_EQ(allocations, 0u) << unit;
  }
}

// At their defaults: a held note at a sane level, louder with velocity, a
// note at full velocity below full scale, no DC.
TEST(MonoCardLevels, DefaultsSoundAtSaneLevels) {
  for (const char* unit : {"MonoSynth1Osc", "MonoFMSynth1Osc", "MonoNoise2"}) ownvoice::ExpectSaneLevels(unit);
}

// The pluck cards' noise bursts are levelled and seeded by the card, so one
// note measures them as the other cards are measured.
TEST(MonoCardLevels, PluckCardsSoundAtSaneLevels) {
  for (const char* unit : {"Trevanik", "Trevanik2"}) ownvoice::ExpectSaneLevels(unit);
}

// Cards that draw noise take its seed from their unit and their place in the
// rack: one song renders alike to the sample whatever the program made in
// between, and two cards of one kind in a rack draw apart.
struct TSeededCard {
  const char* Unit;
  std::vector<std::pair<int32_t, double>> Settings;  // what makes it draw noise, where its defaults do not
};
void PrintTo(const TSeededCard& c, std::ostream* os) { *os << c.Unit; }

// A short song on a new card with this rack number: both channels of 300 blocks.
std::vector<double> PlaySeededSong(const TSeededCard& c, int16_t rackId) {
  ownvoice::TRig rig(c.Unit);
  TDSPPLuginX* card = rig.Card.get();
  card->RackId = rackId;
  for (const auto& [index, value] : c.Settings) rig.Set(index, value);
  std::vector<double> out;
  for (int block = 0; block < 300; ++block) {
    if (block == 0) monotest::Note(*card, 60, 100);
    if (block == 40) monotest::Note(*card, 67, 90);
    if (block == 120) monotest::Note(*card, 60, 0);
    {
      TAudioLockGuard lock;
      card->Process();
    }
    const double* b = card->AudioOutputs[0]->OutputSum->OutputBlock();
    out.insert(out.end(), b, b + 2 * card->BlockFrames());
  }
  return out;
}

class CardNoiseSeed : public ::testing::TestWithParam<TSeededCard> {};

TEST_P(CardNoiseSeed, ASongRendersAlikeWhateverWasMadeBeforeAndTwoCardsDrawApart) {
  const std::vector<double> first = PlaySeededSong(GetParam(), 3);
  ASSERT_GT(monotest::Rms(first), 1e-4) << "the song sounds";
  // Other cards made meanwhile, of this kind and of the others here.
  {
    std::vector<std::unique_ptr<ownvoice::TRig>> others;
    for (const char* unit : {"InstrBasicKPS1", "Instr1OscHiHat1", "MonoNoise2", GetParam().Unit})
      others.push_back(std::make_unique<ownvoice::TRig>(unit));
  }
  EXPECT_TRUE(PlaySeededSong(GetParam(), 3) == first) << "the second render differs";
  EXPECT_FALSE(PlaySeededSong(GetParam(), 4) == first) << "a second card of this kind draws the same noise";
}

INSTANTIATE_TEST_SUITE_P(Cards, CardNoiseSeed,
                         ::testing::Values(TSeededCard{"InstrBasicKPS1", {}}, TSeededCard{"Instr1OscHiHat1", {}},
                                           TSeededCard{"MonoSynth1Osc", {{19, 4}}}, TSeededCard{"MonoPerc1Osc", {}},
                                           TSeededCard{"MonoNoise2", {}}, TSeededCard{"InstrBasicTube1", {}},
                                           TSeededCard{"InstrKPSSynthMulti1", {{21, 28}}}, TSeededCard{"Trevanik", {}},
                                           TSeededCard{"Trevanik2", {}}),
                         [](const auto& p) { return std::string(p.param.Unit); });


// A plucked string's noise burst is levelled: notes of one velocity, one
// after another on one card, sound alike from 100 to 500 ms (each burst set
// its own level before, 10 to 15 dB apart over a dozen notes).
struct TSteadyPluck {
  const char* Unit;
  double SpreadDb;
};
void PrintTo(const TSteadyPluck& c, std::ostream* os) { *os << c.Unit; }
class SteadyPluck : public ::testing::TestWithParam<TSteadyPluck> {};

TEST_P(SteadyPluck, NotesOfOneVelocitySoundAlike) {
  ownvoice::TRig rig(GetParam().Unit);
  TDSPPLuginX* card = rig.Card.get();
  double low = 1e300, high = 0;
  for (int note = 0; note < 12; ++note) {
    monotest::Note(*card, 69, 100);
    std::vector<double> out;
    monotest::Run(*card, 500, &out);
    monotest::Note(*card, 69, 0);
    monotest::Run(*card, 300);
    const double rms = monotest::Rms(out, static_cast<size_t>(100 * card->BlockFrames()));
    low = std::min(low, rms);
    high = std::max(high, rms);
  }
  ASSERT_GT(low, 0.0);
  EXPECT_LT(20 * std::log10(high / low), GetParam().SpreadDb);
}
INSTANTIATE_TEST_SUITE_P(Cards, SteadyPluck,
                         ::testing::Values(TSteadyPluck{"InstrStifKarp1", 3.0}, TSteadyPluck{"InstrBasicKPS1", 3.0},
                                           TSteadyPluck{"Trevanik", 6.0}),
                         [](const auto& p) { return std::string(p.param.Unit); });

// The mean of x over the whole periods of hz it holds, in dBFS.
double OffsetDb(const std::vector<double>& x, double hz) {
  const double period = 44100 / hz;
  const auto n = static_cast<size_t>(std::floor(std::floor(static_cast<double>(x.size()) / period) * period));
  double mean = 0;
  for (size_t i = 0; i < n; ++i) mean += x[i];
  return 20 * std::log10(std::fabs(mean / static_cast<double>(n)) + 1e-300);
}

// The two-modulator card at its defaults, note after note across the range:
// in tune and without an offset. Its carrier kept the phase the last note
// left, which at the 1:1 defaults could take the fundamental away (keys 67 to
// 83 read an octave up) and left an offset (-48 dBFS at velocity 127); at the
// top its sidebands folded back past half the rate (key 93 read four octaves down).
TEST(MonoFMSound, Wuxen2SoundsEveryKeyInTuneWithoutAnOffset) {
  ownvoice::TRig rig("Wuxen2");
  const size_t ms = static_cast<size_t>(rig.Card->BlockFrames());
  for (int velocity : {64, 127})
    for (int i = 0; i < 61; ++i) {
      const int key = 36 + (i * 19) % 61;  // every key 36..96, each 19 or 42 keys from the one before
      rig.On(key, velocity);
      const std::vector<double> out = rig.Run(600);
      rig.Off(key);
      rig.Run(400);
      const std::vector<double> from150(out.begin() + static_cast<std::ptrdiff_t>(150 * ms), out.end());
      const std::vector<double> from200(out.begin() + static_cast<std::ptrdiff_t>(200 * ms), out.end());
      EXPECT_NEAR(monotest::Cents(audition::FundamentalHz(from150), NoteToFreq(key)), 0.0, 10.0)
          << "key " << key << " velocity " << velocity;
      EXPECT_LT(OffsetDb(from200, NoteToFreq(key)), -50.0) << "key " << key << " velocity " << velocity;
    }
}

// In Mode2+ the modulators alone move the carrier's phase, and as their depth
// falls the phase leans to one side of the sine: each voice's offset is taken off.
TEST(MonoFMSound, Wuxen2ModulatorDrivenPhaseLeavesNoOffset) {
  ownvoice::TRig rig("Wuxen2");
  rig.Set(TMonoFMCard::kFMMode, 2);
  const size_t ms = static_cast<size_t>(rig.Card->BlockFrames());
  for (int key : {50, 62, 63, 75}) {
    rig.On(key, 127);
    const std::vector<double> out = rig.Run(600);
    rig.Off(key);
    rig.Run(400);
    const std::vector<double> held(out.begin() + static_cast<std::ptrdiff_t>(200 * ms), out.end());
    EXPECT_LT(OffsetDb(held, NoteToFreq(key)), -56.0) << "key " << key;
  }
}

}  // namespace
