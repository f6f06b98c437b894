// The four routing cards with a recording sink on each output: where each
// note, controller and program change goes, the edge cases of gain, tune and
// split, the volume re-send, and that a held note's off follows its on.
#include <gtest/gtest.h>

#include <random>

#include "cards/midi/InstrMIDIKeySplit.h"
#include "cards/midi/InstrMidiChanSplit.h"
#include "cards/midi/InstrMidiIn.h"
#include "cards/midi/InstrMidiRouter.h"
#include "cards/midi/MidiCardTestSupport.h"

using namespace miditest;

namespace {


// Checks that the routing cards send each event to the right output with the right key, velocity
// and channel, and that no held note is left sounding. Table rows go through RouteTable, which
// applies the settings, clears the sinks, sends one event and compares everything that came out.
// HeldNotes drives the same cards with a long random sequence, and the separate tests cover ports,
// volume, muting and all-notes-off. Every test builds its own rig, so no card state passes from
// one to the next.
struct TRouteCase {
  const char* Name;
  const char* Unit;
  std::vector<std::pair<int32_t, double>> Params;
  TSynthCardEventData In;
  // (output, status, data1, data2, channel) expected, in order over all outputs
  std::vector<std::array<int, 5>> Out;
};

// GoogleTest finds this by argument lookup and prints the row's name; without it a failing row
// would show as raw bytes.
void PrintTo(const TRouteCase& c, std::ostream* os) { *os << c.Name; }

class RouteTable : public ::testing::TestWithParam<TRouteCase> {};

TEST_P(RouteTable, EachEventLeavesWhereTheSettingsSay) {
  const TRouteCase& c = GetParam();
  TMidiRig rig(c.Unit);
  for (const auto& [i, v] : c.Params) rig.Set(i, v);
  // Settings can send by themselves, as the volume switch does, so whatever they caused is dropped
  // before the event under test.
  for (auto& s : rig.Sinks) s->Clear();
  rig.Send(c.In);
  rig.Run();
  // Events are collected output by output, so a row lists output 0 before output 1 whatever their
  // timing. The whole list is compared: an extra event fails as a missing one does, and an empty
  // list means silence on every output.
  std::vector<std::array<int, 5>> got;
  for (size_t o = 0; o < rig.Sinks.size(); ++o)
    for (const auto& r : rig.Out(o).Received)
      got.push_back({static_cast<int>(o), r.Event.Status, r.Event.Data1, r.Event.Data2, r.Event.Channel});
  EXPECT_EQ(got, c.Out);
}

// Keys and velocities are clamped: 100 + 36 leaves as 127, and velocity 100 at the highest gain as
// 127. The key split's sides move notes towards each other: 59 goes left as 59 + 24 = 83, 60 goes
// right as 60 - 24 = 36. With parameter 23 at 0 the side shifts vanish and both outputs get 59 + 2
// = 61. Its side gain counts in thousandths, so 500 halves the velocity, while the router's 50 is
// a percentage that acts only with parameter 14 on.
INSTANTIATE_TEST_SUITE_P(
    Cards, RouteTable,
    ::testing::Values(
        TRouteCase{"ChanSplitGainMax", "InstrMidiChanSplit", {{10, 1000}}, Ev(kOn, 60, 100, 2), {{2, kOn, 60, 127, 2}}},
        TRouteCase{"ChanSplitGainZero", "InstrMidiChanSplit", {{10, 0}}, Ev(kOn, 60, 100, 5), {{5, kOn, 60, 0, 5}}},
        TRouteCase{"ChanSplitTuneClamps", "InstrMidiChanSplit", {{11, 36}}, Ev(kOn, 100, 90, 0), {{0, kOn, 127, 90, 0}}},
        TRouteCase{"ChanSplitOffKeepsVelocity", "InstrMidiChanSplit", {{10, 0}}, Ev(kOff, 60, 40, 1), {{1, kOff, 60, 40, 1}}},
        TRouteCase{"ChanSplitProgramToItsChannel", "InstrMidiChanSplit", {}, Ev(kPC, 0, 5, 3), {{3, kPC, 0, 5, 3}}},
        TRouteCase{"ChanSplitVolumePasses", "InstrMidiChanSplit", {}, Ev(kCC, 7, 33, 9), {{9, kCC, 7, 33, 9}}},
        TRouteCase{"ChanSplitChannelAbove15GoesNowhere", "InstrMidiChanSplit", {}, Ev(kOn, 60, 100, 16), {}},
        TRouteCase{"ChanSplitProgramControllerStays", "InstrMidiChanSplit", {}, Ev(kCC, 118, 1, 0), {}},
        TRouteCase{"KeySplitBelowGoesLeft", "InstrMIDIKeySplit", {}, Ev(kOn, 59, 100), {{0, kOn, 83, 100, 0}}},
        TRouteCase{"KeySplitAtGoesRight", "InstrMIDIKeySplit", {}, Ev(kOn, 60, 100), {{1, kOn, 36, 100, 0}}},
        TRouteCase{"KeySplitOffGoesBoth", "InstrMIDIKeySplit", {{23, 0}, {11, 2}}, Ev(kOn, 59, 100),
                   {{0, kOn, 61, 100, 0}, {1, kOn, 61, 100, 0}}},
        TRouteCase{"KeySplitLeftNotesOffNoFallThrough", "InstrMIDIKeySplit", {{15, 0}}, Ev(kOn, 50, 100), {}},
        TRouteCase{"KeySplitSideGain", "InstrMIDIKeySplit", {{14, 500}}, Ev(kOn, 40, 100), {{0, kOn, 64, 50, 0}}},
        TRouteCase{"KeySplitCCBoth", "InstrMIDIKeySplit", {}, Ev(kCC, 1, 64), {{0, kCC, 1, 64, 0}, {1, kCC, 1, 64, 0}}},
        TRouteCase{"KeySplitCCRightOff", "InstrMIDIKeySplit", {{20, 0}, {23, 0}}, Ev(kCC, 1, 64), {{0, kCC, 1, 64, 0}}},
        TRouteCase{"KeySplitCCLeftOff", "InstrMIDIKeySplit", {{16, 0}}, Ev(kCC, 74, 5), {{1, kCC, 74, 5, 0}}},
        TRouteCase{"KeySplitProgramControllerStays", "InstrMIDIKeySplit", {}, Ev(kCC, 118, 1, 0), {}},
        TRouteCase{"RouterDefaultsTuneNoGain", "InstrMidiRouter", {{10, 50}, {11, -12}}, Ev(kOn, 60, 100),
                   {{0, kOn, 48, 100, 0}}},
        TRouteCase{"RouterUseGain", "InstrMidiRouter", {{10, 50}, {14, 1}}, Ev(kOn, 60, 100), {{0, kOn, 60, 50, 0}}},
        TRouteCase{"RouterNoProgramChange", "InstrMidiRouter", {}, Ev(kPC, 0, 3), {}},
        TRouteCase{"RouterPassesBend", "InstrMidiRouter", {}, Ev(midi::kPitchBend, 0, 1234, 4),
                   {{0, midi::kPitchBend, 0, 1234, 4}}},
        TRouteCase{"RouterProgramControllerStays", "InstrMidiRouter", {}, Ev(kCC, 118, 1, 0), {}},
        TRouteCase{"InputChannel15ToOutput16", "InstrMidiIn", {}, Ev(kOn, 60, 100, 15), {{15, kOn, 60, 100, 15}}},
        TRouteCase{"InputOnlyNotesDropsController", "InstrMidiIn", {}, Ev(kCC, 1, 64, 2), {}},
        TRouteCase{"InputControllerPassesWithoutOnlyNotes", "InstrMidiIn", {{12, 0}}, Ev(kCC, 1, 64, 2),
                   {{2, kCC, 1, 64, 2}}},
        TRouteCase{"InputGainAndTune", "InstrMidiIn", {{10, 50}, {11, 5}}, Ev(kOn, 60, 100, 0), {{0, kOn, 65, 50, 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MidiRoutingCards, PortsAndIdentities) {
  struct TPorts {
    const char* Unit;
    std::vector<std::string> Names;
  };
  for (const TPorts& p : {TPorts{"InstrMidiChanSplit", {"1", "16"}}, TPorts{"InstrMIDIKeySplit", {"L", "R"}},
                          TPorts{"InstrMidiRouter", {"MIDI", "MIDI"}}, TPorts{"InstrMidiIn", {"1", "16"}}}) {
    SCOPED_TRACE(p.Unit);
    TMidiRig rig(p.Unit);
    // front() and back() are undefined on an empty list, so the test stops here if there are no
    // ports.
    ASSERT_FALSE(rig.Card->MidiOutputs.empty());
    EXPECT_EQ(rig.Card->MidiOutputs.front()->Name, p.Names[0]);
    EXPECT_EQ(rig.Card->MidiOutputs.back()->Name, p.Names[1]);
    for (const auto& o : rig.Card->MidiOutputs) EXPECT_TRUE(o->Valid);
    ASSERT_FALSE(rig.Card->AudioOutputs.empty());
    // The audio output exists but is marked not valid, as these cards send only MIDI.
    EXPECT_FALSE(rig.Card->AudioOutputs[0]->Valid);
    EXPECT_EQ(rig.Card->GetCategory(), kCategoryInstrument);
  }
}

TEST(MidiRoutingCards, ProgramChangeDoesNotChangeTheChannelSplitsOwnProgram) {
  TMidiRig rig("InstrMidiChanSplit");
  rig.Send(Ev(kPC, 0, 5, 3));
  rig.Run(2);
  EXPECT_EQ(rig.Card->GetCurrentProgram(), 0);
  EXPECT_EQ(rig.Out(3).Of(kPC).size(), 1u);
}

TEST(MidiRoutingCards, UseVolumeSendsTheVolumeAtOnceAndOnEachChange) {
  for (const char* unit : {"InstrMidiRouter", "InstrMIDIKeySplit"}) {
    SCOPED_TRACE(unit);
    TMidiRig rig(unit);
    // The volume switch sits at a different index on each card.
    const int32_t useVol = std::string(unit) == "InstrMidiRouter" ? 15 : 21;
    rig.Set(0, 0.5);  // the framework's volume: normalised 0..1
    EXPECT_TRUE(rig.Out(0).Of(kCC).empty());
    {
      TAudioLockGuard lock;
      rig.Card->SetParamNormalized(0, 0.5);
      rig.Card->SetParamValue(useVol, 1);
    }
    // No block has run since the switch was set, so the controller must have left within the
    // parameter call itself.
    auto cc = rig.Out(0).Of(kCC);
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc[0].Data1, 7);
    EXPECT_EQ(cc[0].Data2, 64);  // round(0.5 x 127) = 63.5 -> 64
    {
      TAudioLockGuard lock;
      rig.Card->SetParamNormalized(0, 1.0);
    }
    cc = rig.Out(0).Of(kCC);
    ASSERT_EQ(cc.size(), 2u);
    EXPECT_EQ(cc[1].Data2, 127);
  }
}

// Changing Tune, the split key or a send switch, muting or soloing away, or an
// all-notes-off while keys are held never leaves a note on without its off.
class HeldNotes : public ::testing::TestWithParam<const char*> {};

TEST_P(HeldNotes, NoNoteHangsUnderRandomChanges) {
  TMidiRig rig(GetParam());
  // A fixed seed repeats the same sequence on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(7);
  auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
  std::vector<std::pair<int, int>> held;
  const int32_t params = rig.Card->ParamCount();
  for (int block = 0; block < 60000; block += 10) {
    const int what = pick(0, 9);
    if (what <= 3) {
      const int ch = pick(0, 3), key = pick(30, 90);
      rig.Send(Ev(kOn, key, pick(1, 127), ch));
      // The list may hold the same channel and key twice; each press then gets its own release.
      held.emplace_back(ch, key);
    } else if (what <= 5 && !held.empty()) {
      const size_t i = static_cast<size_t>(pick(0, static_cast<int>(held.size()) - 1));
      // Half of the releases are note ons with velocity 0, which MIDI treats as note offs.
      rig.Send(Ev(pick(0, 1) ? kOff : kOn, held[i].second, 0, held[i].first));
      held.erase(held.begin() + static_cast<long>(i));
    } else if (what == 6) {
      rig.Set(11, pick(-36, 36));
      // Parameter 12 is the split key on the key split card, 0..127, and gets only 0 or 1 on the
      // others.
      if (params > 12) rig.Set(12, pick(0, std::string(GetParam()) == "InstrMIDIKeySplit" ? 127 : 1));
    } else if (what == 7 && params > 12) {
      rig.Set(pick(12, params - 1), pick(-60, 60));
    } else if (what == 8) {
      rig.Set(2, pick(0, 1));  // mute
    } else if (pick(0, 5) == 0) {
      // The held list is left as it is, so offs for notes already ended still arrive later and
      // must do no harm.
      rig.Send(Ev(kCC, 123, 0, pick(0, 3)));
    }
    rig.Run(10);
  }
  // Keys still down are released under whatever tune, split and mute the last rounds left behind.
  for (const auto& [ch, key] : held) rig.Send(Ev(kOff, key, 0, ch));
  rig.Run(2);
  for (size_t o = 0; o < rig.Sinks.size(); ++o) {
    SCOPED_TRACE(o);
    EXPECT_TRUE(rig.Out(o).Hanging().empty()) << rig.Out(o).Hanging().size() << " notes hang";
  }
  // Guards against an empty pass: a card that sent nothing would have no hanging notes either.
  EXPECT_GT(rig.TotalReceived(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Cards, HeldNotes,
                         ::testing::Values("InstrMidiChanSplit", "InstrMIDIKeySplit", "InstrMidiRouter", "InstrMidiIn"));

TEST(MidiRoutingCards, AMutedCardStillSendsTheOffOfAHeldNote) {
  TMidiRig rig("InstrMidiRouter");
  rig.Send(Ev(kOn, 60, 100));
  rig.Run();
  rig.Set(11, 12);  // Tune changes while the key is held
  rig.Set(2, 1);    // and the card is muted
  rig.Send(Ev(kOff, 60, 0));
  rig.Run();
  const auto offs = rig.Out(0).Of(kOff);
  ASSERT_EQ(offs.size(), 1u);
  // The off leaves with key 60, the one its on left with, and not 60 + 12 = 72.
  EXPECT_EQ(offs[0].Data1, 60);
  rig.Send(Ev(kOn, 61, 100));  // nothing new leaves a muted card
  rig.Run();
  EXPECT_EQ(rig.Out(0).Of(kOn).size(), 1u);
}

TEST(MidiRoutingCards, AllNotesOffEndsTheRememberedNotesOfItsChannel) {
  TMidiRig rig("InstrMIDIKeySplit");
  // With the split at 60, key 40 leaves on output 0 and both 70s on output 1, so the controller on
  // channel 1 has to end one note on each side.
  rig.Send(Ev(kOn, 40, 100, 1));
  rig.Send(Ev(kOn, 70, 100, 1));
  rig.Send(Ev(kOn, 70, 100, 2));
  rig.Run();
  rig.Send(Ev(kCC, 123, 0, 1));
  rig.Run();
  EXPECT_EQ(rig.Out(0).Hanging().size(), 0u);
  EXPECT_EQ(rig.Out(1).Hanging().size(), 1u);  // channel 2's note still sounds
  EXPECT_TRUE(rig.Out(1).Of(kCC).empty());     // 123 itself does not leave
}

}  // namespace
