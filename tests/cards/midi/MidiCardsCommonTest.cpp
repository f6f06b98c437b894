// What every MIDI card must do, over all eight: register and save->load->save
// byte for byte; no note on that reached a sink is left without its off after
// a minute of random playing, setting changes, mutes, kills and steals; no
// allocation or lock wait in the blocks and event paths; and 4-ms blocks keep
// the times of 1-ms blocks.
#include <gtest/gtest.h>

#include <random>

#include "cards/midi/InstrMidiArpeggiator.h"
#include "cards/midi/MidiCardTestSupport.h"
#include "support/RealTimeBlock.h"
#include "ui/xsMusic.h"

using namespace miditest;

namespace {

constexpr const char* kMidiCardUnits[] = {"InstrMidiChanSplit", "InstrMIDIKeySplit", "InstrMidiRouter",
                                  "InstrMidiIn",        "InstrArpeggiator",  "instrMidiArpGen",
                                  "InstrMidiArpeggiator", "instrMidiArpX"};

class EveryMidiCard : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (ChordTable.empty()) BuildChordTable();
  }
};

TEST_P(EveryMidiCard, IsRegisteredAsAMidiCardWithItsId) {
  const TCardEntry* e = FindRegisteredCard(GetParam());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Identity->Kind, TCardKind::Midi);
  EXPECT_EQ(std::string(e->Identity->UniqueId).size(), 4u);
  TMidiRig rig(GetParam());
  EXPECT_EQ(rig.Card->ParamCount(), e->Identity->ParamCount);
}

TEST_P(EveryMidiCard, SavesLoadsAndSavesTheSameBytes) {
  TMidiRig a(GetParam());
  std::mt19937 random(3);
  for (int32_t i = 10; i < a.Card->ParamCount(); ++i)
    a.Card->SetParamNormalized(i, std::uniform_real_distribution<double>(0, 1)(random));
  TMemoryStream first, second;
  a.Card->SavePluginChunk(first);
  TMidiRig b(GetParam());
  first.SetPosition(0);
  b.Card->LoadPluginChunk(first);
  b.Card->SavePluginChunk(second);
  EXPECT_EQ(first.Bytes(), second.Bytes());
  for (int32_t i = 10; i < a.Card->ParamCount(); ++i)
    ASSERT_EQ(a.Card->GetParamNormalized(i), b.Card->GetParamNormalized(i)) << i;
}

TEST_P(EveryMidiCard, NoNoteHangsAfterAMinuteOfRandomPlaying) {
  TCardRate rate(44100);
  TMidiRig rig(GetParam(), &rate.Context);
  TDSPPLuginX& card = *rig.Card;
  std::mt19937 random(11);
  auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
  // The settings the churn turns: tune, split key, switches, voices, sequencer, strum.
  std::vector<int32_t> churn;
  for (int32_t i = 10; i < std::min(card.ParamCount(), 72); ++i) {
    const TParamDescriptor& d = card.Descriptor(i);
    if (d.MaxValue > d.MinValue && d.ShortName.find("Compose") == std::string::npos) churn.push_back(i);
  }
  std::vector<std::pair<int, int>> held;
  for (int ms = 0; ms < 60000; ms += 5) {
    const int what = pick(0, 19);
    if (what < 6) {
      const int ch = pick(0, 2), key = pick(40, 80);
      rig.Send(Ev(midi::kNoteOn, key, pick(1, 127), ch));
      held.emplace_back(ch, key);
    } else if (what < 11 && !held.empty()) {
      const size_t i = static_cast<size_t>(pick(0, static_cast<int>(held.size()) - 1));
      rig.Send(Ev(midi::kNoteOff, held[i].second, 0, held[i].first));
      held.erase(held.begin() + static_cast<long>(i));
    } else if (what < 14 && !churn.empty()) {
      const int32_t p = churn[static_cast<size_t>(pick(0, static_cast<int>(churn.size()) - 1))];
      TAudioLockGuard lock;
      card.SetParamNormalized(p, std::uniform_real_distribution<double>(0, 1)(random));
    } else if (what == 14) {
      rig.Set(2, pick(0, 1));  // mute
    } else if (what == 15 && pick(0, 9) == 0) {
      rig.Send(Ev(midi::kControlChange, 123, 0, pick(0, 2)));  // all notes off
    } else if (what == 16 && pick(0, 9) == 0) {
      TAudioLockGuard lock;
      card.SoloElsewhere = !card.SoloElsewhere;
      card.UpdateActive();
    }
    rig.Run(5);
    if (ms % 500 == 0) DeliverPostsToGui();  // pool rebuilds after a change of Voices
  }
  for (const auto& [ch, key] : held) rig.Send(Ev(midi::kNoteOff, key, 0, ch));
  {
    TAudioLockGuard lock;
    card.SoloElsewhere = false;
    card.SetParamValue(2, 0);
    for (int32_t p : churn) card.ResetParam(p);  // every release time back to its default
  }
  DeliverPostsToGui();
  rig.Run(3000);
  size_t ons = 0;
  for (size_t o = 0; o < rig.Sinks.size(); ++o) {
    SCOPED_TRACE(o);
    ons += rig.Out(o).NoteOns().size();
    EXPECT_TRUE(rig.Out(o).Hanging().empty()) << rig.Out(o).Hanging().size() << " notes hang";
  }
  EXPECT_GT(ons, 100u);
}

INSTANTIATE_TEST_SUITE_P(Cards, EveryMidiCard, ::testing::ValuesIn(kMidiCardUnits));

// The pattern cards under real-time rules: strums at the widest spacing with
// eight voices, note ons and offs, controllers and kills.
class PatternCardsRealTime : public ::testing::TestWithParam<const char*> {};

TEST_P(PatternCardsRealTime, BlocksAndEventsNeitherAllocateNorWait) {
  if (ChordTable.empty()) BuildChordTable();
  TCardRate rate(44100);
  TMidiRig rig(GetParam(), &rate.Context);
  TDSPPLuginX& card = *rig.Card;
  if (const int32_t voices = card.PolyphonyParam; voices >= 0) {
    rig.Set(voices, card.Descriptor(voices).MaxValue);
    rig.Run();
    DeliverPostsToGui();
    ASSERT_EQ(static_cast<TVoicePoolCardBase&>(card).Voices.size(),
              static_cast<size_t>(card.Descriptor(voices).MaxValue));
  }
  if (std::string(GetParam()) == "InstrMidiArpeggiator") {
    using TMod = InstrMidiArpeggiator::TInstrMidiArpeggiator;
    rig.Set(TMod::kStrumChord, 1);
    rig.Set(TMod::kStrumSpacing, 8192);
    rig.Set(TMod::kMod1Type, 1);
    for (int s = 0; s < 32; ++s) rig.Set(TMod::Lane(TMod::kMod1, s), s * 30);
  }
  for (int block = 0; block < 4000; ++block) {
    if (block % 50 == 0) rig.Send(Ev(midi::kNoteOn, 40 + (block / 50) % 40, 100, block % 3));
    if (block % 50 == 25) rig.Send(Ev(midi::kNoteOff, 40 + (block / 50 + 30) % 40, 0, block % 3));
    if (block % 700 == 0) rig.Send(Ev(midi::kControlChange, 123, 0));
    if (block % 333 == 0) rig.Send(Ev(midi::kPitchBend, 0, block % 8000));
    TRealTimeBlock rt;
    ASSERT_TRUE(rt.Held());
    card.Process();
    ++rig.Blocks;
  }
  size_t ons = 0;
  for (const auto& sink : rig.Sinks) ons += sink->NoteOns().size();
  EXPECT_GT(ons, 50u);
}

INSTANTIATE_TEST_SUITE_P(Cards, PatternCardsRealTime,
                         ::testing::Values("InstrArpeggiator", "instrMidiArpGen", "InstrMidiArpeggiator",
                                           "instrMidiArpX", "InstrMIDIKeySplit"));

// The same notes with 4-ms blocks as with 1-ms blocks, within a millisecond.
class FourMsBlocks : public ::testing::TestWithParam<const char*> {};

TEST_P(FourMsBlocks, KeepTheEventTimesOfOneMsBlocks) {
  auto times = [&](int32_t blockFrames) {
    TDSPRateContext context;
    UpdateRateContext(context, 44100, blockFrames);
    TMidiRig rig(GetParam(), &context);
    const int32_t msPerBlock = blockFrames / 44;
    std::vector<std::pair<int32_t, int>> out;
    for (int ms = 0; ms < 3000; ms += msPerBlock) {
      if (ms == 100) rig.Send(Ev(midi::kNoteOn, 60, 100));
      if (ms == 1700) rig.Send(Ev(midi::kNoteOff, 60, 0));
      rig.Run();
    }
    for (const auto& r : rig.Out().Received)
      if (r.Event.Status == midi::kNoteOn || r.Event.Status == midi::kNoteOff)
        out.emplace_back(r.Block * msPerBlock, r.Event.Status * 1000 + r.Event.Data1);
    return out;
  };
  const auto one = times(44), four = times(176);
  ASSERT_EQ(one.size(), four.size());
  ASSERT_GT(one.size(), 10u);
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].second, four[i].second) << i;
    // A 4-ms block holds the events of its four milliseconds: its start is at most 3 ms early.
    EXPECT_LE(four[i].first, one[i].first + 1) << i;
    EXPECT_GE(four[i].first, one[i].first - 3 - 1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, FourMsBlocks,
                         ::testing::Values("InstrArpeggiator", "instrMidiArpGen", "InstrMidiArpeggiator",
                                           "instrMidiArpX"));

}  // namespace

namespace {

// Global settings keep one value outside the programs; the others follow the program.
TEST(MidiCardPrograms, GlobalSettingsStayOutsideThePrograms) {
  struct TCase {
    const char* Unit;
    int32_t Global, Local;
  };
  for (const TCase c : {TCase{"instrMidiArpGen", 16, 17}, TCase{"InstrMidiArpeggiator", 43, 18},
                        TCase{"instrMidiArpX", 39, 13}}) {
    SCOPED_TRACE(c.Unit);
    TMidiRig rig(c.Unit);
    TDSPPLuginX& card = *rig.Card;
    EXPECT_TRUE(card.Descriptor(c.Global).IsGlobal);
    EXPECT_FALSE(card.Descriptor(c.Local).IsGlobal);
    card.SetParamValue(c.Global, 0);
    card.SetParamValue(c.Local, 5);
    card.SetProgram(1);
    rig.Run();
    EXPECT_EQ(card.GetParamInt(c.Global), 0);
    EXPECT_EQ(card.GetParamInt(c.Local), 8);  // program 1's default
    card.SetProgram(0);
    rig.Run();
    EXPECT_EQ(card.GetParamInt(c.Local), 5);
  }
}

}  // namespace
