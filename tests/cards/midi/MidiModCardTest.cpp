// The MIDI Mod card at 120 BPM with a sink on its output: the pass-through
// with the sequencer off, strums and their patterns, step modulators as
// controllers and parameters, smart modulation, and strummed note offs that
// wait for the next note end.
#include <gtest/gtest.h>

#include "cards/midi/InstrMidiArpeggiator.h"
#include "cards/midi/MidiCardTestSupport.h"
#include "ui/xsMusic.h"

using namespace miditest;

namespace {

using TMod = InstrMidiArpeggiator::TInstrMidiArpeggiator;

struct MidiModTest : ::testing::Test {
  void SetUp() override {
    // The table outlives a single test, so it is built only when no earlier test has filled it.
    if (ChordTable.empty()) BuildChordTable();
  }
  TCardRate Rate{44100};
  TMidiRig Rig{"InstrMidiArpeggiator", &Rate.Context};
  TMod& Card() { return static_cast<TMod&>(*Rig.Card); }
  double Ms(int32_t blocks) const { return blocks * 44.0 / 44.1; }
};

// Velocity 100 at gain 50 leaves as 50, and key 60 at tune -5 leaves as 55. Of the five events
// sent, three come out: controller 118 is held back, and the second controller 74 is dropped by
// the notes-only switch, so its value 21 must not appear. The note off passes that switch and
// carries the tuned key.
TEST_F(MidiModTest, SequencerOffPassesNotesAndControllersUnlessRoutingOnlyNotes) {
  Rig.Set(TMod::kSeqOn, 0);
  Rig.Set(TMod::kGain, 50);
  Rig.Set(TMod::kTune, -5);
  Rig.Send(Ev(kOn, 60, 100, 1));
  Rig.Send(Ev(kCC, 74, 20, 1));
  Rig.Send(Ev(kCC, 118, 3, 1));
  Rig.Run();
  Rig.Set(TMod::kRouteNotesOnly, 1);
  Rig.Send(Ev(kCC, 74, 21, 1));
  Rig.Send(Ev(kOff, 60, 0, 1));
  Rig.Run();
  const auto& got = Rig.Out().Received;
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Event.Data1, 55);
  EXPECT_EQ(got[0].Event.Data2, 50);
  EXPECT_EQ(got[1].Event.Data1, 74);
  EXPECT_EQ(got[1].Event.Data2, 20);
  EXPECT_EQ(got[2].Event.Status, kOff);
  EXPECT_EQ(got[2].Event.Data1, 55);
}

TEST_F(MidiModTest, AStrumPlaysTheChordTenTicksApartUpThenDown) {
  Rig.Set(TMod::kStrumChord, 1);  // major: 0, 4, 7
  Rig.Set(TMod::kStrumSpacing, 100);
  Rig.Set(TMod::kStrumMode, 2);  // "UpDown"
  Rig.Send(Ev(kOn, 60, 100));
  // 300 blocks are about 299 ms. The second step starts at 125 ms and plays its last note near 208
  // ms, so both directions of the strum are in.
  Rig.Run(300);
  const auto ons = Rig.Out().NoteOns();
  ASSERT_GE(ons.size(), 6u);
  const std::vector<int> keys = {ons[0].Event.Data1, ons[1].Event.Data1, ons[2].Event.Data1,
                                 ons[3].Event.Data1, ons[4].Event.Data1, ons[5].Event.Data1};
  EXPECT_EQ(keys, (std::vector<int>{60, 64, 67, 67, 64, 60}));
  const double tick = 500.0 / 120.0;  // ms at 120 BPM
  // Events are timed by the block they came out in, so the tolerance is a block and a half: 10
  // ticks are 41.7 ms, 20 ticks 83.3 ms.
  EXPECT_NEAR(Ms(ons[1].Block - ons[0].Block), 10 * tick, 1.5);
  EXPECT_NEAR(Ms(ons[2].Block - ons[0].Block), 20 * tick, 1.5);
  // The first note ends with the step's note; the later ones wait for the next note end, once each.
  int offs60 = 0;
  for (const auto& r : Rig.Out().Received) offs60 += r.Event.Status == kOff && r.Event.Data1 == 60;
  EXPECT_GE(offs60, 1);
  Rig.Send(Ev(kOff, 60, 0));
  Rig.Run(400);
  EXPECT_TRUE(Rig.Out().Hanging().empty());
  std::map<int, int> on, off;
  for (const auto& r : Rig.Out().Received) {
    if (r.Event.Status == kOn && r.Event.Data2 > 0) ++on[r.Event.Data1];
    if (r.Event.Status == kOff) ++off[r.Event.Data1];
  }
  EXPECT_EQ(on, off);  // every strummed note ends exactly once
}

struct TStrumModeCase {
  int32_t Mode;
  std::vector<int> FirstKeys;  // the first key of each step
};

class StrumModes : public MidiModTest, public ::testing::WithParamInterface<TStrumModeCase> {};

TEST_P(StrumModes, StepsFollowThePattern) {
  Rig.Set(TMod::kStrumChord, 1);
  Rig.Set(TMod::kStrumMode, GetParam().Mode);
  Rig.Send(Ev(kOn, 60, 100));
  // A step lasts 125 ms but 125 blocks only 124.7 ms; the 5 extra blocks make up the lag. For six
  // steps, 755 blocks reach 753 ms, where a seventh step may have begun, so the loop below stops
  // at the expected count.
  Rig.Run(125 * static_cast<int>(GetParam().FirstKeys.size()) + 5);
  const auto ons = Rig.Out().NoteOns();
  std::vector<int> firsts;
  // The major chord gives three notes a step, so every third note on opens one: 60 is a strum up
  // from the root, 67 one down from the top. A chord cut short by the end of the run is left out.
  for (size_t i = 0; i + 2 < ons.size() && firsts.size() < GetParam().FirstKeys.size(); i += 3)
    firsts.push_back(ons[i].Event.Data1);
  EXPECT_EQ(firsts, GetParam().FirstKeys);
}

INSTANTIATE_TEST_SUITE_P(Modes, StrumModes,
                         ::testing::Values(TStrumModeCase{1, {60, 60, 60}}, TStrumModeCase{2, {60, 67, 60, 67}},
                                           TStrumModeCase{3, {67, 60, 67}}, TStrumModeCase{4, {60, 67, 60, 60}},
                                           TStrumModeCase{8, {60, 60, 67, 67, 60, 60}},
                                           TStrumModeCase{9, {67, 67, 60, 60, 67, 67}}));

TEST_F(MidiModTest, StepModulatorTwoDrivesItsControllerAloneAndSmartModSendsOnce) {
  Rig.Set(TMod::kMod2Type, 1);
  Rig.Set(TMod::kMod2Number, 74);
  Rig.Set(TMod::kMod1Type, 1);
  Rig.Set(TMod::kMod1Number, 75);
  // The first modulator has a type and a number but no lane values, so a controller 75 in the
  // output would mean that an unset lane sends.
  for (int s = 0; s < 32; ++s) Rig.Set(TMod::Lane(TMod::kMod2, s), 500);
  Rig.Send(Ev(kOn, 60, 100, 2));
  Rig.Run(400);
  auto cc = Rig.Out().Of(kCC);
  ASSERT_EQ(cc.size(), 1u);  // constant lane, smart modulation: once; SM1 all "Off": nothing
  EXPECT_EQ(cc[0].Data1, 74);
  EXPECT_EQ(cc[0].Data2, 64);  // 0.5 x 127
  EXPECT_EQ(cc[0].Channel, 2);
  Rig.Set(TMod::kSmartMod, 0);
  Rig.Out().Clear();
  Rig.Run(300);
  cc = Rig.Out().Of(kCC);
  EXPECT_NEAR(static_cast<double>(cc.size()), 10.0, 1.0);  // one every 30 ms
}

TEST_F(MidiModTest, ParamModulationSetsTheWiredCardsParameterAndSkipsMissingOnes) {
  // This rig is a local and is destroyed when the test body ends, while the card lives on in the
  // fixture; the connection between them has to be undone before that.
  TMidiRig target("instrMidiArpGen", &Rate.Context);
  Card().ConnectOutput(0, 0, true, 1.0, target.Card->GetCardHandle());
  Rig.Set(TMod::kMod1Type, 4);
  Rig.Set(TMod::kMod1Number, 12);
  for (int s = 0; s < 32; ++s) Rig.Set(TMod::Lane(TMod::kMod1, s), 250);
  Rig.Set(TMod::kMod3Type, 4);
  Rig.Set(TMod::kMod3Number, 16000);  // beyond the wired card's parameters
  for (int s = 0; s < 32; ++s) Rig.Set(TMod::Lane(TMod::kMod3, s), 900);
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(100);
  EXPECT_NEAR(target.Card->GetParamNormalized(12), 0.25, 1e-6);
  Card().DisconnectAll();  // the target goes first
}

TEST_F(MidiModTest, BendFollowsTheLaneOnTheControllerClock) {
  for (int s = 0; s < 32; ++s) Rig.Set(TMod::Lane(TMod::kBend, s), 50);
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(100);
  const auto bends = Rig.Out().Of(midi::kPitchBend);
  ASSERT_GE(bends.size(), 3u);
  // Lane value 50 is half the bend range: 0.5 x 8192 = 4096, counted from a centre of 0.
  EXPECT_EQ(bends.back().Data2, 4096);
  Rig.Set(TMod::kSendBend, 0);
  Rig.Out().Clear();
  Rig.Run(100);
  const auto closing = Rig.Out().Of(midi::kPitchBend);
  ASSERT_EQ(closing.size(), 1u);  // one closing message with the card's own bend
  EXPECT_EQ(closing[0].Data2, 0);
}

TEST_F(MidiModTest, OldProgramsConvertTheirLanes) {
  TMod& c = Card();
  c.SetProgramParamValue(0, TMod::Lane(0, 0), 64);
  c.SetProgramParamValue(0, TMod::Lane(0, 1), -64);
  c.SetProgramParamValue(0, TMod::Lane(0, 2), 10);
  c.SetProgramParamValue(0, TMod::Lane(2, 2), 100);
  c.SetProgramParamValue(0, TMod::Lane(2, 3), -100);
  c.SetProgramParamValue(0, TMod::Lane(2, 4), 0);
  c.SetProgramParamValue(0, TMod::kEnvMix, 500);
  // The conversion rewrites the program in place, so the old values are stored first. Step 0 ends
  // at 100 while a stored 100 in step 2 becomes 98: the marks made from the levels are not
  // themselves scaled down.
  c.UpdateDependentParams(0, 11);
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(2, 0)), 100);   // +64 level: "Tie"
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(0, 0)), 0);
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(2, 1)), -100);  // -64 level: "Off"
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(0, 2)), 10);
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(2, 2)), 98);    // 100 -> 99, clamped to 98
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(2, 3)), -99);
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(2, 4)), 0);
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::kEnvMix), 0);
  c.SetProgramParamValue(0, TMod::Lane(2, 5), 50);
  // With 12 in place of 11 the lane keeps its 50, so a program already in the new form is not
  // converted again.
  c.UpdateDependentParams(0, 12);
  EXPECT_EQ(c.GetProgramParamInt(0, TMod::Lane(2, 5)), 50);
}

TEST_F(MidiModTest, TheShortNamesMinAndMaxOccurThreeTimes) {
  int mins = 0, maxs = 0;
  for (int32_t i = 0; i < Card().ParamCount(); ++i) {
    mins += Card().Descriptor(i).ShortName == "Min";
    maxs += Card().Descriptor(i).ShortName == "Max";
  }
  EXPECT_EQ(mins, 3);
  EXPECT_EQ(maxs, 3);
  EXPECT_EQ(Card().Descriptor(TMod::kPchMin).Caption, "PchMin");
}

}  // namespace
