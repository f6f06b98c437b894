// The riff composer and the pattern commands of the MIDI Mod and MIDI Riff
// cards with a fixed seed, as tables: chance, ranges, chords, "Over",
// swap, alter, shift, transpose, range buttons, the "Reset" menu and the
// refusals while compose is off.
#include <gtest/gtest.h>

#include <set>

#include "base/UiServices.h"
#include "cards/midi/InstrMidiArpeggiator.h"
#include "cards/midi/MidiCardTestSupport.h"
#include "cards/midi/instrMidiArpX.h"
#include "ui/xsMusic.h"

using namespace miditest;

namespace {

using TMod = InstrMidiArpeggiator::TInstrMidiArpeggiator;
using TRiff = instrMidiArpX::TinstrMidiArpX;

// Tests the pattern commands of the MIDI Mod and MIDI Riff cards by pressing their buttons and
// menu entries and reading the step lanes back as parameters. No audio runs: a command rewrites
// the parameters at once. The composer is seeded where its random choices matter, so results
// repeat. Ui stands in for the program's dialogs and records their texts; it is installed
// globally, so TearDown removes it before the fixture destroys it.
struct ComposeTest : ::testing::Test {
  void SetUp() override {
    if (ChordTable.empty()) BuildChordTable();
    InstallUiServices(&Ui);
  }
  void TearDown() override { InstallUiServices(nullptr); }
  TMidiRig ModRig{"InstrMidiArpeggiator"};
  TMidiRig RiffRig{"instrMidiArpX"};
  TMod& Mod() { return static_cast<TMod&>(*ModRig.Card); }
  TRiff& Riff() { return static_cast<TRiff&>(*RiffRig.Card); }
  // A lane's 32 steps are consecutive parameters, so the index of step 0 is enough to read them
  // all.
  std::vector<int32_t> Lane(TDSPPLuginX& c, int32_t first) {
    std::vector<int32_t> v;
    for (int32_t i = first; i < first + 32; ++i) v.push_back(c.GetParamInt(i));
    return v;
  }
  HeadlessUiServices Ui;
};

TEST_F(ComposeTest, ChanceZeroChangesNothingAndHundredRewritesEveryStep) {
  Mod().Commands.Composer.Seed(1);
  Mod().SetParamValue(TMod::kComposeChance, 0);
  const auto before = Lane(Mod(), TMod::Lane(1, 0));
  // The button reports true although nothing changes: at chance 0 the command is accepted, it just
  // picks no step.
  EXPECT_TRUE(Mod().Commands.Button(1));
  EXPECT_EQ(Lane(Mod(), TMod::Lane(1, 0)), before);
  Mod().SetParamValue(TMod::kComposeChance, 100);
  Mod().SetParamValue(TMod::kPchMin, -100);
  Mod().SetParamValue(TMod::kPchMax, 100);
  Mod().Commands.Button(1);
  const auto after = Lane(Mod(), TMod::Lane(1, 0));
  // More than ten different values among 32 steps show that the lane was really rewritten. The
  // range asked for, -100..100, is wider than the lane, so the results must stay within -60..63.
  EXPECT_GT(std::set<int32_t>(after.begin(), after.end()).size(), 10u);
  for (int32_t v : after) {
    EXPECT_GE(v, -60);
    EXPECT_LE(v, 63);
  }
}

TEST_F(ComposeTest, AZeroRangePutsEveryLevelInTheMiddle) {
  for (auto* c : {static_cast<TDSPPLuginX*>(&Mod()), static_cast<TDSPPLuginX*>(&Riff())}) {
    const bool mod = c == &Mod();
    c->SetParamValue(mod ? int32_t{TMod::kLvlMin} : int32_t{TRiff::kComposeLvlMin}, 0);
    c->SetParamValue(mod ? int32_t{TMod::kLvlMax} : int32_t{TRiff::kComposeLvlMax}, 0);
    // The steps start at 40, so the zeros found afterwards can only come from the composer.
    for (int32_t i = 0; i < 32; ++i) c->SetParamValue((mod ? TMod::Lane(0, 0) : TRiff::Lane(0, 0)) + i, 40);
    if (mod) Mod().Commands.Button(1);
    else Riff().Commands.Button(1);
    EXPECT_EQ(Lane(*c, mod ? TMod::Lane(0, 0) : TRiff::Lane(0, 0)), std::vector<int32_t>(32, 0));
  }
}

TEST_F(ComposeTest, AChordForcesChordTonesSearchingEachCardsWay) {
  const int32_t major = 1;  // 0, 4, 7 over root 60
  Mod().SetParamValue(TMod::kComposeChord, major);
  Mod().SetParamValue(TMod::kPchMin, -50);
  Mod().SetParamValue(TMod::kPchMax, 50);
  Riff().SetParamValue(TRiff::kComposeChord, major);
  Riff().SetParamValue(TRiff::kComposePitchMin, -50);
  Riff().SetParamValue(TRiff::kComposePitchMax, 50);
  for (uint64_t seed : {1u, 2u, 3u}) {
    Mod().Commands.Composer.Seed(seed);
    Riff().Commands.Composer.Seed(seed);
    Mod().Commands.Button(1);
    Riff().Commands.Button(1);
    // A pitch step is an offset from key 60, and a result of 0 or more means the key belongs to
    // the chord: step 4 gives 64, a chord tone, while step 5 would give 65 and fail.
    for (int32_t v : Lane(Mod(), TMod::Lane(1, 0))) EXPECT_GE(PitchInScale(major, v + 60, 60), 0) << v;
    for (int32_t v : Lane(Riff(), TRiff::Lane(1, 0))) EXPECT_GE(PitchInScale(major, v + 60, 60), 0) << v;
  }
}

TEST_F(ComposeTest, MoreThanOneVoiceNeverGivesOver) {
  Mod().SetParamValue(TMod::kVoices, 4);
  Mod().SetParamValue(TMod::kComposeLevel + 2, 1);
  for (uint64_t seed = 1; seed < 40; ++seed) {
    Mod().Commands.Composer.Seed(seed);
    Mod().Commands.Composer.ComposeSteps();
    for (int32_t v : Lane(Mod(), TMod::Lane(2, 0))) ASSERT_NE(v, 99);
  }
  // The same seeds with one voice must reach 99 at least once; otherwise the loop above would pass
  // just because the value never turns up.
  Mod().SetParamValue(TMod::kVoices, 1);
  bool over = false;
  for (uint64_t seed = 1; seed < 40 && !over; ++seed) {
    Mod().Commands.Composer.Seed(seed);
    Mod().Commands.Composer.ComposeSteps();
    for (int32_t v : Lane(Mod(), TMod::Lane(2, 0))) over = over || v == 99;
  }
  EXPECT_TRUE(over);
}

TEST_F(ComposeTest, SwapAndAlter) {
  struct TCase {
    int32_t Steps;
    bool Changes;
  };
  for (const TCase c : {TCase{1, false}, TCase{2, false}}) {
    SCOPED_TRACE(c.Steps);
    Mod().SetParamValue(TMod::kSteps, c.Steps);
    Mod().SetParamValue(TMod::Lane(1, 0), 5);
    Mod().SetParamValue(TMod::Lane(1, 1), 9);
    Mod().Commands.Composer.Seed(4);
    // With one step there is nothing to swap with. With two, 5 and 9 become 9 and 5 and then 5 and
    // 9 again, so both cases end as they began.
    Mod().Commands.Button(21);
    // Two steps swap for i = 0 and back for i = 1.
    EXPECT_EQ(Mod().GetParamInt(TMod::Lane(1, 0)), 5);
    EXPECT_EQ(Mod().GetParamInt(TMod::Lane(1, 1)), 9);
  }
  // An alter amount of 0 must leave the lane exactly as it was.
  Mod().SetParamValue(TMod::kComposeAlter, 0);
  const auto before = Lane(Mod(), TMod::Lane(0, 0));
  Mod().Commands.Button(20);
  EXPECT_EQ(Lane(Mod(), TMod::Lane(0, 0)), before);
}

TEST_F(ComposeTest, ShiftTransposeRangesAndReset) {
  TMod& c = Mod();
  c.SetParamValue(TMod::kSteps, 8);
  // Ten steps are filled while only eight are active, so the ninth shows whether a shift reaches
  // too far. Shifting left turns 1..8 into 2..8, 1 in all eight lanes alike.
  for (int32_t lane = 0; lane < 8; ++lane)
    for (int32_t s = 0; s < 10; ++s) c.SetParamValue(TMod::Lane(lane, s), s + 1);
  c.Commands.Button(2);  // "<<"
  for (int32_t lane = 0; lane < 8; ++lane) {
    EXPECT_EQ(c.GetParamInt(TMod::Lane(lane, 0)), 2);
    EXPECT_EQ(c.GetParamInt(TMod::Lane(lane, 7)), 1);
    EXPECT_EQ(c.GetParamInt(TMod::Lane(lane, 8)), 9);  // beyond the steps: unmoved
  }
  c.Commands.Button(3);  // ">>" back
  EXPECT_EQ(c.GetParamInt(TMod::Lane(3, 0)), 1);
  // A single step rotates onto itself.
  c.SetParamValue(TMod::kSteps, 1);
  c.Commands.Button(3);
  EXPECT_EQ(c.GetParamInt(TMod::Lane(3, 0)), 1);
  c.SetParamValue(TMod::Lane(1, 0), 60);
  ASSERT_TRUE(c.Commands.FunctionMenu().Trigger({"Transpose Up 12"}));
  // 60 + 12 = 72 is beyond the lane, so the step stops at its top value 63.
  EXPECT_EQ(c.GetParamInt(TMod::Lane(1, 0)), 63);
  struct TRange {
    int32_t Tag, N;
  };
  // Each range button sets four pairs of limits at once, symmetric about zero: tag 40 gives
  // -12..12 for all of them.
  for (const TRange r : {TRange{43, 5}, TRange{40, 12}, TRange{41, 24}, TRange{42, 48}}) {
    c.Commands.Button(r.Tag);
    for (int32_t i : {TMod::kMin, TMod::kPchMin, TMod::kLvlMin, TMod::kBendMin}) EXPECT_EQ(c.GetParamInt(i), -r.N);
    for (int32_t i : {TMod::kMax, TMod::kPchMax, TMod::kLvlMax, TMod::kBendMax}) EXPECT_EQ(c.GetParamInt(i), r.N);
  }
  ASSERT_TRUE(c.Commands.ResetMenu().Trigger({"Pitch"}));
  EXPECT_EQ(c.GetParamInt(TMod::Lane(1, 0)), 0);
  // Resetting the pitch lane leaves lane 0 with the 1 it got from the ramp above.
  EXPECT_EQ(c.GetParamInt(TMod::Lane(0, 0)), 1);
  ASSERT_TRUE(c.Commands.ResetMenu().Trigger({"All steps"}));
  EXPECT_EQ(c.GetParamInt(TMod::Lane(0, 0)), 0);
  // Not every lane rests at 0: this one goes back to -1.
  EXPECT_EQ(c.GetParamInt(TMod::Lane(5, 0)), -1);
  ASSERT_TRUE(c.Commands.FunctionMenu().Trigger({"Beat", "Sixteenth"}));
  EXPECT_EQ(c.GetParamInt(TMod::kUnit), 1);
  // A sixteenth is a quarter of a beat's 120 ticks: 120 / 4 = 30.
  EXPECT_NEAR(c.GetParamValue(TMod::kLen), 30, 0.05);
}

TEST_F(ComposeTest, EveryCommandRefusesWhileComposeIsOff) {
  TMod& c = Mod();
  c.SetParamValue(TMod::kComposeEnabled, 0);
  c.SetParamValue(TMod::Lane(1, 0), 7);
  EXPECT_FALSE(c.Commands.Button(1));
  EXPECT_FALSE(c.Commands.Button(2));
  // Trigger is true even when the command refuses, because the entry was found; the refusal shows
  // only in the message and the unchanged step.
  ASSERT_TRUE(c.Commands.FunctionMenu().Trigger({"Transpose Up"}));
  ASSERT_TRUE(Riff().Commands.ResetMenu().Trigger({"Pan"}));  // the riff card's compose is on
  RiffRig.Set(TRiff::kComposeEnabled, 0);
  ASSERT_TRUE(Riff().Commands.FunctionMenu().Trigger({"Compose Pan"}));
  EXPECT_EQ(c.GetParamInt(TMod::Lane(1, 0)), 7);
  const auto texts = Ui.Texts(HeadlessUiServices::TCallKind::Info);
  // Four refusals are expected: two buttons, then one menu entry on each card. The riff card's
  // reset ran while its compose was on and adds no text. The menu entries word the message
  // slightly differently from the buttons, and both wordings are checked in full.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Composer is not enabled. Set composer enabled to use the composer.");
  EXPECT_EQ(texts[1], "Composer is not enabled. Set composer enabled to use the composer.");
  EXPECT_EQ(texts[2], "Composer is not enabled. Set composer enabled on to use the composer.");
  EXPECT_EQ(texts[3], "Composer is not enabled. Set composer enabled on to use the composer.");
  // The help entry is tried with compose back on, and its text must be the latest one recorded.
  c.SetParamValue(TMod::kComposeEnabled, 1);
  ASSERT_TRUE(c.Commands.FunctionMenu().Trigger({"Whats Compose?"}));
  EXPECT_EQ(Ui.Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Compose function creates sequences. Chance determines if the step gets composed. Chord composes to a "
            "chord. Use step mod to modulate controllers in other plugins.");
}

}  // namespace
