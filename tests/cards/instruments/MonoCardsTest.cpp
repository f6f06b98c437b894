// The mono-synth family's cards, one row per card: identity and defaults,
// program upgrades by version, wave texts, pitch clamps, the mix of the
// two-source cards, the organ command menu and the random patches, and
// save -> load -> save.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/Streams.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/instruments/Fenwald1.h"
#include "cards/instruments/KT719.h"
#include "cards/instruments/Pellomar.h"
#include "cards/instruments/Pellomar20.h"
#include "cards/instruments/Trevanik.h"
#include "cards/instruments/Trevanik2.h"
#include "cards/instruments/Wuxen2.h"
#include "cards/instruments/Wuxen3.h"
#include "cards/instruments/wuxen1.h"
#include "cards/registry/CardRegistry.h"
#include "dsp/ValueNames.h"

namespace {

// Looks the card up in the registry by its unit name and makes it with the context of the given
// rate. An unknown unit, or one whose card is not a TMonoSynthModBase, gives null, so callers test
// the result before using it. They also declare the rate ahead of the card, so it is destroyed
// after it.
std::unique_ptr<TMonoSynthModBase> MonoCardsMakeUnit(const char* unit, TCardRate& rate) {
  InitCardTestServices();
  const TCardEntry* e = FindRegisteredCard(unit);
  if (!e) return nullptr;
  std::unique_ptr<TDSPPLuginX> made = e->Make(&rate.Context);
  auto* mono = dynamic_cast<TMonoSynthModBase*>(made.get());
  if (!mono) return nullptr;
  // Ownership moves only once the cast has succeeded. Until then made still holds the card, so the
  // early return above destroys it. Without this release two unique_ptrs would delete the same
  // object.
  made.release();
  ::SetParam(*mono, 0, 127);
  return std::unique_ptr<TMonoSynthModBase>(mono);
}

// One card's expected values. The suite below runs each of its tests once per row, so covering
// another card of the family means adding a row here.
struct TCardRow {
  // The key for the registry lookup and also the suffix of the test name, so it must be unique
  // among the rows and contain only characters that gtest accepts in a name.
  const char* Unit;
  const char* Display;
  const char* Second;
  const char* Id;
  int32_t Params, Width, Height, Help;
  // Pairs of parameter index and expected integer value on a fresh card. This is a selection, not
  // the full parameter list.
  std::vector<std::pair<int32_t, int32_t>> Defaults;
  // Parameters a program upgrade resets: below 12, below 19, and from 19 up to the last old version.
  std::vector<int32_t> Below12, Below19, UpTo;
  int32_t LastOld;  // the newest version that still resets UpTo
};

// The table is a local static, built on the first call, so it is ready whenever the suite's
// instantiation asks for it.
const std::vector<TCardRow>& Rows() {
  static const std::vector<TCardRow> rows = {
      {"KT719", "KT719", "KT719", "K719", 69, 670, 325, 4125,
       {{57, 49}, {58, 1000}, {59, 0}, {64, 328}, {66, 1}, {68, -9559}, {54, 1000}},
       {59}, {60, 61, 62, 63, 64, 65, 66, 67, 68}, {64}, 26},
      {"Fenwald1", "KT852 V 1.02", "KT852", "K852", 82, 692, 325, 4118,
       {{61, 500}, {66, 49}, {70, 73}, {67, 1000}, {78, 328}, {80, 1}},
       {72, 73}, {74, 75, 76, 77, 78, 79, 80, 81}, {78}, 26},
      {"Pellomar", "Pellomar SynthV 1.01", "Pellomar", "PlmR", 119, 708, 505, 4124,
       {{63, 6}, {64, 200}, {99, 6}, {100, 200}, {101, 0}, {115, 328}, {117, 1}},
       {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}, {111, 112, 113, 114, 115, 116, 117, 118}, {115}, 26},
      {"Pellomar20", "Pellomar20", "Pellomar20", "Pl20", 169, 708, 700, 4124,
       {{139, 6}, {140, 200}, {160, 0}, {165, 328}, {167, 1}}, {}, {}, {165}, 26},
      {"Trevanik", "Trevanik V 1.02", "Trevanik", "TrvK", 80, 692, 325, 4126,
       {{65, 28}, {66, 1000}, {68, 990}, {69, 256}, {70, 120}, {76, 328}, {78, 1}},
       {71}, {72, 73, 74, 75, 76, 77, 78, 79}, {76}, 26},
      {"Trevanik2", "Trevanik2", "Trevanik2", "Trv2", 92, 670, 444, 4127,
       {{61, 500}, {68, 28}, {76, 28}, {71, 990}, {80, 256}, {81, 120}, {88, 328}},
       {82, 83}, {84, 85, 86, 87, 88, 89, 90, 91}, {88}, 26},
      {"wuxen1", "Wuxen1 V 1.02", "Wuxen1", "Wux1", 92, 670, 444, 4128,
       {{64, 1000}, {69, 6}, {74, -13160}, {75, -7159}, {76, -5959}, {77, 41}, {79, -2359}, {81, 1000}, {88, 328}},
       {83}, {84, 85, 86, 87, 88, 89, 90, 91}, {88}, 26},
      {"Wuxen2", "Wuxen2 V 1.02", "Wuxen2", "Wux2", 107, 670, 438, 4129,
       {{69, 6}, {73, 6}, {89, -7159}, {91, 41}, {93, -2359}, {95, 1000}, {103, 328}},
       {97, 98}, {99, 100, 101, 102, 103, 104, 105, 106}, {103}, 26},
      {"Wuxen3", "Wuxen3", "Wuxen3", "Wux3", 133, 670, 514, 4130,
       {{65, 0}, {68, 1000}, {69, 0}, {70, 1000}, {71, 1000}, {72, 1000}, {75, 0}, {97, -7159}, {103, 1000},
        {129, 328}},
       {}, {125, 126, 127, 128, 129, 130, 131, 132}, {129}, 26},
  };
  return rows;
}

// gtest constructs this fixture anew for each test and row, so no card or rate carries over from
// one test to the next.
class MonoCard : public ::testing::TestWithParam<TCardRow> {
 protected:
  // As a member it outlives the cards, which are locals of the test bodies and were made with a
  // pointer to its context.
  TCardRate Rate{44100};
};

std::string RowName(const ::testing::TestParamInfo<TCardRow>& p) { return p.param.Unit; }

// Reads a card straight after it is made, when nothing but parameter 0 has been set. The name
// check is an equality, so it works both ways: parameter 94 of Wuxen3 must have an empty name, and
// a name missing anywhere else from 10 upwards fails.
TEST_P(MonoCard, IdentityAndDefaults) {
  const TCardRow& r = GetParam();
  auto card = MonoCardsMakeUnit(r.Unit, Rate);
  ASSERT_NE(card, nullptr);
  // This second lookup cannot return null, because the card above was made through the same
  // lookup.
  EXPECT_EQ(FindRegisteredCard(r.Unit)->ModuleId, CardModuleIdOf(r.Unit));
  EXPECT_EQ(card->DisplayName, r.Display);
  EXPECT_EQ(card->SecondName, r.Second);
  EXPECT_EQ(card->Author, "Tallowmarsh");
  EXPECT_EQ(std::string(card->IdChars.begin(), card->IdChars.end()), r.Id);
  EXPECT_EQ(card->ParamCount(), r.Params);
  EXPECT_EQ(card->EditorWidth, r.Width);
  EXPECT_EQ(card->EditorHeight, r.Height);
  EXPECT_EQ(card->HelpContext, r.Help);
  for (const auto& [index, value] : r.Defaults) EXPECT_EQ(card->GetParamInt(index), value) << "parameter " << index;
  // Every declared parameter has a name; the editor has the base's five pages.
  for (int32_t i = 10; i < r.Params; ++i)
    EXPECT_EQ(card->Descriptor(i).ShortName.empty(), r.Unit == std::string("Wuxen3") && i == 94) << i;
  const TEffectEditorLayout layout = card->BuildEditorLayout();
  // Captions are gathered in a set and tested for membership, so a card may have further panels,
  // in any order and with repeated captions.
  std::set<std::string> captions;
  for (const TEditorPanel& p : layout.Panels) captions.insert(p.Caption);
  for (const char* c : {"Main", "Modulation Envelope", "Modulation LFO", "Overdrive", "Filter", "Volume Envelope"})
    EXPECT_TRUE(captions.count(c)) << c;
}

// Fills program 0 with values away from the defaults, runs the upgrade for one old version, and
// takes whatever is back at its default as reset.
TEST_P(MonoCard, ProgramUpgradesResetTheirListsByVersion) {
  const TCardRow& r = GetParam();
  auto card = MonoCardsMakeUnit(r.Unit, Rate);
  ASSERT_NE(card, nullptr);
  // The versions lie on both sides of each limit: 11 is below 12, 18 is below 19, 19 is the first
  // past that, 26 is LastOld in all the rows, and 27 must reset nothing.
  for (int32_t version : {11, 18, 19, 26, 27}) {
    for (int32_t i = kMsFirstCardParam; i < r.Params; ++i) {
      const TParamDescriptor& d = card->Descriptor(i);
      // Goes to the end of the range farther from the default: a normalized default of 0.2 gives
      // the maximum, one of 0.5 or more the minimum. All values are rewritten for each version, so
      // resets from the previous pass cannot be counted again.
      card->SetProgramParamValue(0, i, d.DefaultNorm < 0.5f ? d.MaxValue : d.MinValue);
    }
    card->UpdateDependentParams(0, version);
    // The lists add up. For KT719, version 11 expects 59 to 68, version 18 expects 60 to 68,
    // versions 19 and 26 expect 64 alone, and 27 expects an empty set. Being a set, it takes 64
    // once although two lists hold it.
    std::set<int32_t> expected;
    if (version < 12) expected.insert(r.Below12.begin(), r.Below12.end());
    if (version < 19) expected.insert(r.Below19.begin(), r.Below19.end());
    if (version <= r.LastOld) expected.insert(r.UpTo.begin(), r.UpTo.end());
    // Read from program 0, the one the upgrade was applied to. Parameters without a name are left
    // out, so a change to one of them would go unnoticed here.
    std::set<int32_t> reset;
    for (int32_t i = kMsFirstCardParam; i < r.Params; ++i)
      if (!card->Descriptor(i).ShortName.empty() &&
          card->GetProgramParamNormalized(0, i) == card->Descriptor(i).DefaultNorm)
        reset.insert(i);
    // Comparing whole sets catches a parameter that was not reset as well as one that was reset
    // without being listed.
    EXPECT_EQ(reset, expected) << "version " << version;
  }
}

// Gives the wave selectors differing banks and checks that each text comes from the bank parameter
// paired with it.
TEST_P(MonoCard, WaveTextsFollowTheirBank) {
  auto card = MonoCardsMakeUnit(GetParam().Unit, Rate);
  ASSERT_NE(card, nullptr);
  int32_t bank = 1;
  for (const auto& [wave, bankParam] : card->WavePairs) {
    EXPECT_EQ(card->Descriptor(wave).Kind, 108);
    ::SetParam(*card, bankParam, bank);
    std::string text;
    card->GetParamDisplay(2, wave, 5, text);
    // The display holds at most 20 characters, so the full wave name is cut to that length before
    // comparing.
    std::string expected = valuenames::WaveformName(bank, 5).substr(0, 20);
    EXPECT_EQ(text, expected) << wave;
    // Cycles 1, 2, 3, 4 and back to 1. Neighbouring selectors thus get different banks, and a text
    // looked up through the neighbour's bank would not match.
    bank = bank % 4 + 1;
  }
  // A parameter that is not a wave selector gets a fixed text. The check after this one shows that
  // a bank parameter counts as such too; it is skipped for cards without wave pairs, where front()
  // would have no element to return.
  EXPECT_EQ(card->WaveParamText(kMsGain, 5), "Undefined!");
  if (!card->WavePairs.empty()) {
    EXPECT_EQ(card->WaveParamText(card->WavePairs.front().second, 5), "Undefined!");
  }
}

// Saves a card with scattered values, loads the bytes into a second card and saves that one, then
// compares both the streams and the values.
TEST_P(MonoCard, SaveLoadSaveIsByteIdentical) {
  const TCardRow& r = GetParam();
  auto card = MonoCardsMakeUnit(r.Unit, Rate);
  ASSERT_NE(card, nullptr);
  for (int32_t i = kMsGain; i < r.Params; ++i) {
    // Spreads the values over their ranges by index: 54 gives 1998 % 100 = 98, so 98% of the
    // range, and 55 gives 35%. As 37 and 100 share no factor, no fraction repeats within 100
    // consecutive indices, so most swapped neighbours show up.
    const TParamDescriptor& d = card->Descriptor(i);
    ::SetParam(*card, i, d.MinValue + (d.MaxValue - d.MinValue) * ((i * 37) % 100) / 100.0);
  }
  card->SetProgramName(card->GetCurrentProgram(), "Mono");  // a program without a name keeps no values
  TMemoryStream first;
  card->SaveProgram(first, true);
  // A new card starts at its defaults, so the scattered values can reach it only through the
  // stream.
  auto again = MonoCardsMakeUnit(r.Unit, Rate);
  // Reading has to begin at the first saved byte, not where the save stopped.
  first.SetPosition(0);
  again->LoadProgram(first, true);
  TMemoryStream second;
  again->SaveProgram(second, true);
  EXPECT_EQ(first.Bytes(), second.Bytes());
  // Equal bytes alone would not reveal a parameter that both saves leave out, so the values are
  // compared as well.
  for (int32_t i = kMsGain; i < r.Params; ++i) EXPECT_EQ(again->GetParamInt(i), card->GetParamInt(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Cards, MonoCard, ::testing::ValuesIn(Rows()), RowName);

// ---- pitch clamps, one oscillator at a time ----------------------------------------------

struct TMonoCardsClampCase {
  const char* Unit;
  int32_t Coarse;                                                    // the oscillator's coarse parameter
  // Callables rather than parameter numbers, because the oscillators sit in voice classes that
  // differ from card to card.
  std::function<double(TMonoSynthModBase&)> Pitch, OtherPitch;       // the note each now plays
};

// gtest finds this overload through the type's namespace and uses it in failure messages instead
// of printing the raw bytes of the case.
void PrintTo(const TMonoCardsClampCase& c, std::ostream* os) { *os << c.Unit << " " << c.Coarse; }

// Inverts the equal-tempered formula to turn a frequency into a fractional note number: 440 Hz
// gives 69, 880 Hz gives 81 and 220 Hz gives 57.
double OscNote(const TDSPOscillator& o) { return 69.0 + 12.0 * std::log2(o.GetFrequency() / 440.0); }

class MonoClamp : public ::testing::TestWithParam<TMonoCardsClampCase> {};

// Pushes one oscillator past each end of the note range by its coarse parameter, and checks that
// the other pitch still follows the key unchanged.
TEST_P(MonoClamp, HoldsTheOscillatorWithin0To120Alone) {
  TCardRate rate(44100);
  auto card = MonoCardsMakeUnit(GetParam().Unit, rate);
  ASSERT_NE(card, nullptr);
  ::SetParam(*card, kMsNumVoices, 1);
  // The pool is rebuilt after the voice count changes. With a single voice the note has to land in
  // element 0, which is the one First reads.
  card->RebuildPool();
  // Key 100 with coarse 60 would be note 160 and must stop at 120; key 20 with coarse -60 would be
  // -40 and must stop at 0.
  for (const auto& [coarse, key, expected] : {std::tuple{60, 100, 120.0}, std::tuple{-60, 20, 0.0}}) {
    ::SetParam(*card, GetParam().Coarse, coarse);
    monotest::Note(*card, key);
    monotest::Run(*card, 3);
    EXPECT_NEAR(GetParam().Pitch(*card), expected, 1e-6) << coarse;
    EXPECT_NEAR(GetParam().OtherPitch(*card), key, 1e-6) << coarse;
    // Lets the key go and runs 400 blocks, so that the first note has ended before the next pair
    // is played on the same voice.
    monotest::Note(*card, key, 0);
    monotest::Run(*card, 400);
  }
}

// Gives the first voice as its concrete type. The static_cast is unchecked, so V must be the voice
// class the card really creates; at() throws if the pool is empty.
template <class V>
V& First(TMonoSynthModBase& c) {
  return static_cast<V&>(*c.Voices.at(0));
}

// Each unit appears once, so its name alone identifies a case; a second case for the same unit
// would need the coarse index in the name. Where a card gives no second oscillator to compare
// with, VoicePitch stands in for the other pitch.
INSTANTIATE_TEST_SUITE_P(
    Oscillators, MonoClamp,
    ::testing::Values(
        TMonoCardsClampCase{"KT719", 55, [](TMonoSynthModBase& c) { return OscNote(First<TDSPMonoSynthVoice1Osc>(c).Osc2); },
                   [](TMonoSynthModBase& c) { return c.VoicePitch; }},
        TMonoCardsClampCase{"Fenwald1", 68, [](TMonoSynthModBase& c) { return OscNote(First<TDSPMonoSynthVoice2Osc>(c).Osc3); },
                   [](TMonoSynthModBase& c) { return OscNote(First<TDSPMonoSynthVoice2Osc>(c).Osc2); }},
        TMonoCardsClampCase{"Pellomar", 97,
                   [](TMonoSynthModBase& c) { return OscNote(*First<TDSPMonoSynthVoiceXOsc>(c).Oscillators[9]); },
                   [](TMonoSynthModBase& c) { return OscNote(*First<TDSPMonoSynthVoiceXOsc>(c).Oscillators[0]); }},
        TMonoCardsClampCase{"Pellomar20", 137,
                   [](TMonoSynthModBase& c) { return OscNote(*First<TDSPMonoSynthVoiceXOsc>(c).Oscillators[19]); },
                   [](TMonoSynthModBase& c) { return OscNote(*First<TDSPMonoSynthVoiceXOsc>(c).Oscillators[3]); }},
        TMonoCardsClampCase{"Trevanik", 63, [](TMonoSynthModBase& c) { return First<TDSPMonoPluckVoice>(c).PluckString.Pitch; },
                   [](TMonoSynthModBase& c) { return c.VoicePitch; }},
        TMonoCardsClampCase{"Trevanik2", 74,
                   [](TMonoSynthModBase& c) { return First<TDSPMonoPluckVoice2>(c).PluckString2.Pitch; },
                   [](TMonoSynthModBase& c) { return First<TDSPMonoPluckVoice2>(c).PluckString.Pitch; }},
        TMonoCardsClampCase{"Wuxen2", 74,
                   [](TMonoSynthModBase& c) { return OscNote(First<TDSPMonoVoiceFM2>(c).FMEngine.Mod2Osc); },
                   [](TMonoSynthModBase& c) { return OscNote(First<TDSPMonoVoiceFM2>(c).FMEngine.Mod1Osc); }}),
    [](const ::testing::TestParamInfo<TMonoCardsClampCase>& p) { return std::string(p.param.Unit); });

// ---- the mix of the two-source cards -------------------------------------------------------

struct TMixCase {
  const char* Unit;
  // Amp2 is the parameter that is set to 0 to silence source 2, which leaves the level of source 1
  // as the thing measured.
  int32_t Mix, Amp2;
  std::vector<std::pair<int32_t, int32_t>> Settings;  // both sources alike and steady
};

class MonoMix : public ::testing::TestWithParam<TMixCase> {};

// Source 2 silent: mix 0 is source 1 alone, 500 half of it (-6 dB), 1000 nothing.
TEST_P(MonoMix, CrossFadesInDecibels) {
  std::vector<double> rms;
  // Each mix gets its own card, so no sound from the previous setting leaks into the next
  // measurement. The results land in rms[0], rms[1] and rms[2] in this order.
  for (int32_t mix : {0, 500, 1000}) {
    TCardRate rate(44100);
    auto card = MonoCardsMakeUnit(GetParam().Unit, rate);
    ASSERT_NE(card, nullptr);
    // The shared settings go in first, so Amp2 and Mix have the last word if a case lists them
    // too.
    for (const auto& [i, v] : GetParam().Settings) ::SetParam(*card, i, v);
    ::SetParam(*card, GetParam().Amp2, 0);
    ::SetParam(*card, GetParam().Mix, mix);
    monotest::Note(*card, 69);
    std::vector<double> out;
    monotest::Run(*card, 200, &out);
    rms.push_back(monotest::Rms(out, out.size() / 2));
  }
  // The later checks are relative to this level. With a silent source 1 the ratio would be
  // meaningless, so the test stops here.
  ASSERT_GT(rms[0], 0.01);
  // Half the amplitude is 20 * log10(0.5) = -6.02 dB. The tolerance of 0.2 dB accepts ratios from
  // about 0.489 to 0.512.
  EXPECT_NEAR(20 * std::log10(rms[1] / rms[0]), -6.02, 0.2);
  // A factor of 1e-3 is -60 dB, so a tiny residue is allowed where exact zero would be too strict.
  EXPECT_LT(rms[2], rms[0] * 1e-3);
}

// The settings overwrite unequal or unsteady defaults with matching values. Fenwald1, for
// instance, has 49 in parameter 66 and 73 in parameter 70, and both become 6.
INSTANTIATE_TEST_SUITE_P(Cards, MonoMix,
                         ::testing::Values(TMixCase{"Fenwald1", 61, 71, {{66, 6}, {70, 6}}},
                                           TMixCase{"Trevanik2", 61, 77, {{68, 6}, {76, 6}, {71, 0}, {79, 0}}}),
                         [](const ::testing::TestParamInfo<TMixCase>& p) { return std::string(p.param.Unit); });

// ---- the organ command menu ------------------------------------------------------------------

TEST(MonoOrganMenu, StockTuningsSetTheirTablesExactly) {
  TCardRate rate(44100);
  for (const char* unit : {"Pellomar", "Pellomar20"}) {
    auto card = MonoCardsMakeUnit(unit, rate);
    // A dynamic_cast of a null pointer is null, so the assert below covers both a card that could
    // not be made and one of the wrong class.
    auto* organ = dynamic_cast<TMonoOrganCard*>(card.get());
    ASSERT_NE(organ, nullptr);
    const TMenuModel menu = organ->BuildCommandMenu();
    struct TStock {
      const char* Caption;
      TMonoOrganCard::TTuning Tuning;
    };
    for (const TStock& s : {TStock{"Classic Tuning", TMonoOrganCard::kClassic},
                            TStock{"Classic2 Tuning", TMonoOrganCard::kClassic2},
                            TStock{"Alternative Tuning", TMonoOrganCard::kAlternative}}) {
      // Trigger takes the path of captions down to an item. A renamed or missing item makes it
      // return false, and the test stops instead of comparing stale values.
      ASSERT_TRUE(menu.Trigger({s.Caption})) << s.Caption;
      for (int32_t k = 0; k < organ->Oscillators(); ++k) {
        const auto [coarse, fine] = TMonoOrganCard::StockTuning(s.Tuning, k);
        EXPECT_EQ(card->GetParamInt(organ->CoarseParam(k)), coarse) << unit << " " << s.Caption << " " << k;
        EXPECT_EQ(card->GetParamInt(organ->FineParam(k)), fine) << unit << " " << s.Caption << " " << k;
      }
    }
    // Spot values straight from the tables.
    ASSERT_TRUE(menu.Trigger({"Classic2 Tuning"}));
    // The loop above takes its expectations from StockTuning, so it would accept an edited table.
    // These literals pin a few entries independently.
    EXPECT_EQ(card->GetParamInt(organ->CoarseParam(9)), 36);
    EXPECT_EQ(card->GetParamInt(organ->FineParam(4)), -7);
    // The entries of oscillators 10 to 19 can be checked on the larger card alone. Classic2 was
    // the last tuning applied, so Classic has to be triggered again first.
    if (organ->Oscillators() == 20) {
      ASSERT_TRUE(menu.Trigger({"Classic Tuning"}));
      EXPECT_EQ(card->GetParamInt(organ->CoarseParam(10)), 0);
      EXPECT_EQ(card->GetParamInt(organ->FineParam(10)), 1);
      EXPECT_EQ(card->GetParamInt(organ->CoarseParam(19)), 12);
      EXPECT_EQ(card->GetParamInt(organ->FineParam(19)), 22);
    }
    ASSERT_TRUE(menu.Trigger({"Reset Osc Amplitudes - 0.5"}));
    for (int32_t k = 0; k < organ->Oscillators(); ++k) EXPECT_EQ(card->GetParamInt(organ->AmpParam(k)), 500);
  }
}

// Runs random commands repeatedly and checks the limits of what they draw, not particular values.
TEST(MonoOrganMenu, RandomTuningsStayInTheirSetsAndLeaveTheRestAlone) {
  // A fixed seed makes each run draw the same values, so a failure can be repeated. The setting
  // outlives the test body, which is why it is switched off again at the end.
  FixProgramRandomSeed(true, 1234);
  TCardRate rate(44100);
  auto card = MonoCardsMakeUnit("Pellomar20", rate);
  auto* organ = dynamic_cast<TMonoOrganCard*>(card.get());
  ASSERT_NE(organ, nullptr);
  const TMenuModel menu = organ->BuildCommandMenu();
  // These are 0 and 7 shifted by whole octaves: 7 + 12 = 19, 7 - 12 = -5 and 7 - 24 = -17.
  const std::set<int32_t> logical = {0, 7, 12, 19, 24, -5, -12, -17, -24};
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(menu.Trigger({"Logical Random Tuning"}));
    for (int32_t k = 0; k < 20; ++k) {
      EXPECT_TRUE(logical.count(card->GetParamInt(organ->CoarseParam(k)))) << k;
      EXPECT_LE(std::abs(card->GetParamInt(organ->FineParam(k))), 25) << k;
      // 200 and 6 are also the values that Rows() lists for parameters 140 and 139 of this card,
      // so they show a tuning command leaving level and wave alone.
      EXPECT_EQ(card->GetParamInt(organ->AmpParam(k)), 200);
      EXPECT_EQ(card->GetParamInt(organ->WaveParam(k)), 6);
    }
  }
  // Fine-only commands keep the coarse values.
  std::vector<int32_t> coarse;
  // Taken after the last logical round, so the comparison runs against drawn coarse values and not
  // against defaults.
  for (int32_t k = 0; k < 20; ++k) coarse.push_back(card->GetParamInt(organ->CoarseParam(k)));
  ASSERT_TRUE(menu.Trigger({"Random Fine Tuning - Fine"}));
  for (int32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(card->GetParamInt(organ->CoarseParam(k)), coarse[static_cast<size_t>(k)]);
    EXPECT_LE(std::abs(card->GetParamInt(organ->FineParam(k))), 50);
  }
  FixProgramRandomSeed(false);
}

// One menu click must set the bank and the wave of all twenty oscillators.
TEST(MonoOrganMenu, AWaveOfABankSubmenuSetsEveryBankThenEveryWave) {
  TCardRate rate(44100);
  auto card = MonoCardsMakeUnit("Pellomar20", rate);
  auto* organ = dynamic_cast<TMonoOrganCard*>(card.get());
  ASSERT_NE(organ, nullptr);
  const TMenuModel menu = organ->BuildCommandMenu();
  // The caption is looked up by bank and index, so the test does not depend on the wording of the
  // name. An empty name could not identify a menu item, hence the assert.
  const std::string name = valuenames::WaveformName(3, 10);
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(menu.Trigger({"Perc", name}));
  for (int32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(card->GetParamInt(organ->BankParam(k)), 3);
    EXPECT_EQ(card->GetParamInt(organ->WaveParam(k)), 10);
  }
  std::string text;
  // The text depends on the bank as well as the wave, so the last oscillator's display shows that
  // both arrived.
  card->GetParamDisplay(2, organ->WaveParam(19), 10, text);
  EXPECT_EQ(text, name.substr(0, 20));
  // The refresh of the wave selectors is only posted by the next block.
  EXPECT_TRUE(organ->WaveRefresh);
  monotest::Run(*card, 1);
  EXPECT_FALSE(organ->WaveRefresh);
}

// ---- random patches ------------------------------------------------------------------------

TEST(MonoRandomPatch, FMCardsLeaveWhatTheirPatchDoesNotList) {
  FixProgramRandomSeed(true, 99);
  TCardRate rate(44100);
  for (const char* unit : {"wuxen1", "Wuxen2"}) {
    for (int32_t entry : {0, 1, 5}) {
      auto card = MonoCardsMakeUnit(unit, rate);
      auto* fm = dynamic_cast<TMonoFMCard*>(card.get());
      ASSERT_NE(fm, nullptr);
      const int32_t mods = std::string(unit) == "Wuxen2" ? 2 : 1;
      // Starts with the parameters both cards share, then adds each modulator's envelope fields as
      // offsets from that modulator's Env base.
      std::vector<int32_t> kept = {TMonoFMCard::kModEnvToModFM, TMonoFMCard::kModLfoToModFM,
                                   TMonoFMCard::kVolEnvToModFM};
      for (int32_t k = 0; k < mods; ++k)
        for (int32_t off : {TMonoFMCard::kEnvCurve, TMonoFMCard::kEnvDelay, TMonoFMCard::kEnvSpeed,
                            TMonoFMCard::kEnvToPitch})
          kept.push_back(fm->Mod(k).Env + off);
      if (mods == 2) {
        // The hold of the second modulator is in the list but the first one's is not, so this test
        // makes no claim about the latter.
        kept.push_back(fm->Mod(1).Env + TMonoFMCard::kEnvHold);
        for (int32_t i : {66, 67, 68}) kept.push_back(i);  // the carrier of the two-modulator card
      }
      // Runs parallel to kept: before[i] is the value of parameter kept[i], not of parameter i.
      std::vector<int32_t> before;
      for (int32_t i : kept) before.push_back(card->GetParamInt(i));
      TRandomProfile p;
      p.Entry = entry;
      p.FMStyle = 1;
      p.ModEnvKind = 1;
      p.VolEnvKind = 2;
      p.Settings.SectionKind = 0;
      p.Settings.PFrequency = p.Settings.PSelectors = p.Settings.POffset = p.Settings.PBalance = 1.0f;
      fm->ApplyRandomProfile(p);
      for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(card->GetParamInt(kept[i]), before[i]) << unit << " entry " << entry << " parameter " << kept[i];
      const int32_t mode = card->GetParamInt(TMonoFMCard::kFMMode);
      EXPECT_TRUE(mode >= 0 && mode <= 5) << mode;
    }
  }
  FixProgramRandomSeed(false);
}

// ---- the four-operator card's command menu and random patch --------------------------------

std::set<int32_t> Range(int32_t first, int32_t last, std::set<int32_t> without = {}) {
  std::set<int32_t> s;
  for (int32_t i = first; i <= last; ++i)
    if (!without.count(i)) s.insert(i);
  return s;
}
// Union of the parts. An index that occurs in several parts is kept once, so the groups below may
// overlap.
std::set<int32_t> Join(std::initializer_list<std::set<int32_t>> parts) {
  std::set<int32_t> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}

// Every declared parameter from 54 away from its default, so a reset shows.
void MoveOffDefaults(TMonoSynthModBase& card) {
  for (int32_t i = kMsFirstCardParam; i < card.ParamCount(); ++i) {
    const TParamDescriptor& d = card.Descriptor(i);
    // A parameter without a name, such as 94 of Wuxen3, keeps its value.
    if (d.ShortName.empty()) continue;
    ::SetParam(card, i, d.DefaultNorm < 0.5f ? d.MaxValue : d.MinValue);
  }
}

// Runs each command on a fresh card whose parameters are all off their defaults, then sorts every
// card parameter into one of two cases: outside the command's group it must be unchanged, inside a
// reset group it must be back at its default.
TEST(Wuxen3Menu, EachCommandChangesOnlyItsGroupAndResetsToDefaults) {
  using W = Wuxen3::TWuxen3;
  FixProgramRandomSeed(true, 7);
  // Three blocks of four, seven indices apart. The tuning pairs 73/74, 80/81 and 87/88 follow the
  // same step, while the envelope fields below repeat every ten.
  const std::set<int32_t> cells = Join({Range(76, 79), Range(83, 86), Range(90, 93)});
  const std::set<int32_t> fine = Join({cells, {73, 80, 87, 74, 81, 88, 75}});
  const std::set<int32_t> times = {97, 99, 101, 107, 109, 111, 117, 119, 121};
  const std::set<int32_t> sustains = {100, 110, 120};
  const std::set<int32_t> tuning = {73, 80, 87, 74, 81, 88};
  const struct {
    W::TCommand Command;
    // An upper bound on what the command may touch. For a random command nothing requires a member
    // to change, since a draw can give the old value again.
    std::set<int32_t> Group;
    bool Reset;
  } cases[] = {
      {W::kResetModulators, Range(66, 124, {94}), true}, {W::kResetEnvelopes, Range(95, 124), true},
      {W::kResetAlgorithm, cells, true},                 {W::kRandomAlgorithmCoarse, cells, false},
      {W::kRandomAlgorithmFine, cells, false},           {W::kAlterAlgorithm, cells, false},
      {W::kRandomModulatorsFine, fine, false},           {W::kFullRandom1, Join({fine, times}), false},
      {W::kFullRandom2, Join({fine, times, sustains}), false},
      {W::kRandomEnvelopes, Join({times, sustains}), false},
      {W::kFullRandomLogical, Join({fine, times, sustains}), false},
      {W::kRandomTuningLogical, tuning, false},
  };
  const std::set<int32_t> logical = {-36, -24, -17, -12, -5, 0, 7, 12, 19, 24, 36};
  TCardRate rate(44100);
  for (const auto& c : cases) {
    auto card = MonoCardsMakeUnit("Wuxen3", rate);
    auto* w = dynamic_cast<W*>(card.get());
    ASSERT_NE(w, nullptr);
    // Must come before the snapshot. On a card still at its defaults, a reset that reached outside
    // its group would change nothing and pass.
    MoveOffDefaults(*card);
    std::vector<float> before;
    for (int32_t i = 0; i < W::kParamCount; ++i) before.push_back(card->GetParamNormalized(i));
    const TMenuModel menu = w->BuildCommandMenu();
    // The count includes separators, which is why it is larger than the number of commands in the
    // table.
    ASSERT_EQ(menu.Items.size(), 14u);
    // Numbers the clickable items from 0 to match the TCommand values, so the menu must list them
    // in enum order. The && skips the increment for a separator, which therefore uses up no
    // number.
    int32_t tag = 0;
    for (const TMenuModelItem& item : menu.Items)
      if (!item.Separator && tag++ == c.Command) item.OnClick();
    for (int32_t i = kMsFirstCardParam; i < W::kParamCount; ++i) {
      const bool changed = card->GetParamNormalized(i) != before[static_cast<size_t>(i)];
      if (!c.Group.count(i)) {
        EXPECT_FALSE(changed) << "command " << c.Command << " changed " << i;
      } else if (c.Reset) {
        EXPECT_EQ(card->GetParamNormalized(i), card->Descriptor(i).DefaultNorm) << i;
      }
    }
    EXPECT_EQ(card->GetParamNormalized(94), before[94]);
    // Both logical commands must draw the coarse values of operators 1 to 3 from the set above,
    // which reaches three octaves either way.
    if (c.Command == W::kRandomTuningLogical || c.Command == W::kFullRandomLogical) {
      for (int32_t k = 1; k <= 3; ++k) EXPECT_TRUE(logical.count(card->GetParamInt(W::CoarseParam(k))));
    }
  }
  FixProgramRandomSeed(false);
}

// Applies random profiles with several entries and styles, and checks that a fixed set of
// parameters never moves whichever of them is used.
TEST(Wuxen3Menu, RandomPatchStylesLeaveRoutingCurvesAndHoldsAlone) {
  using W = Wuxen3::TWuxen3;
  FixProgramRandomSeed(true, 11);
  // Besides the blocks of four, this holds envelope fields that recur every ten indices, such as
  // 95, 105 and 115.
  const std::set<int32_t> untouched = Join({Range(69, 72), Range(76, 79), Range(83, 86), Range(90, 93),
                                            {95, 105, 115, 96, 106, 116, 102, 112, 122, 104, 114, 124, 108, 118}});
  TCardRate rate(44100);
  struct TEntry {
    int32_t Entry, Style;
  };
  // The seed is set once before the loops, so the four rounds continue one random sequence and
  // give twenty different draws, each on a fresh card.
  for (int round = 0; round < 4; ++round)
    for (const TEntry e : {TEntry{0, -1}, TEntry{1, -1}, TEntry{9, 0}, TEntry{9, 1}, TEntry{9, -1}}) {
      auto card = MonoCardsMakeUnit("Wuxen3", rate);
      auto* w = dynamic_cast<W*>(card.get());
      ASSERT_NE(w, nullptr);
      std::vector<int32_t> before;
      // Covers all parameters from 0, so here, unlike in the FM test above, the parameter number
      // is also the index into before.
      for (int32_t i = 0; i < W::kParamCount; ++i) before.push_back(card->GetParamInt(i));
      TRandomProfile p;
      p.Entry = e.Entry;
      p.FMStyle = e.Style;
      p.ModEnvKind = 1;
      p.VolEnvKind = 2;
      p.Settings.SectionKind = 0;
      // PSelectors is left at its initial value here, whereas the FM test sets it to 1.
      p.Settings.PFrequency = p.Settings.POffset = p.Settings.PBalance = 1.0f;
      w->ApplyRandomProfile(p);
      for (int32_t i : untouched) EXPECT_EQ(card->GetParamInt(i), before[static_cast<size_t>(i)]) << i;
      EXPECT_LE(card->GetParamInt(W::kFMMode), 5);  // never an Algo mode
      // The stricter check below holds just for entry 9 without a style; the other four
      // combinations end here.
      if (e.Entry != 9 || e.Style != -1) continue;
      // No style: only the envelopes and the operators' levels and tuning change.
      const std::set<int32_t> operators = {66, 67, 68, 73, 74, 75, 80, 81, 82, 87, 88, 89};
      // Starts at 61 because the envelopes this profile may change lie below it. From there on
      // just the twelve operator parameters may differ, three per operator in steps of seven.
      for (int32_t i = 61; i < W::kParamCount; ++i) {
        if (!operators.count(i)) {
          EXPECT_EQ(card->GetParamInt(i), before[static_cast<size_t>(i)]) << i;
        }
      }
    }
  FixProgramRandomSeed(false);
}

}  // namespace
