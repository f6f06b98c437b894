// The channel state a song started mid-way sends each track.
#include <gtest/gtest.h>

#include <vector>

#include "SeqTestSupport.h"

namespace {

// One event of a clip: the clip's start and the event's time in it (ticks).
struct TChaseEvent {
  int64_t ClipStart;
  int32_t Time;
  uint8_t Kind;
  int32_t Data1, Data2;
};

struct TChaseCase {
  const char* Name;
  std::vector<TChaseEvent> Events;
  int32_t Position;
  // Project settings changed for the case: (offset, byte value).
  std::vector<std::pair<int, uint8_t>> Settings;
  int16_t Patch;
  // Every message the MIDI-port track (port 1, channel 0) receives, in order.
  std::vector<uint32_t> Sent;
};

constexpr int32_t kBar = 480;  // 4/4 at TPQN 120
constexpr uint32_t Msg(int status, int d1, int d2) {
  return static_cast<uint32_t>(status) | static_cast<uint32_t>(d1) << 8 | static_cast<uint32_t>(d2) << 16;
}
// The track's own volume (100) and pan (64), sent when the song sets neither.
constexpr uint32_t kVolume = Msg(0xB0, 7, 100), kPan = Msg(0xB0, 10, 64);
// The bank select the track's form sends before a program (controller 0).
constexpr uint32_t kBank0 = Msg(0xB0, 0, 0);
// Nothing found, nothing sent: the fallbacks switched off.
const std::vector<std::pair<int, uint8_t>> kNoFallbacks = {{10, 0}, {11, 0}, {12, 0}};

const TChaseCase kCases[] = {
    {"LatestControllerBeforeThePositionWins",
     {{0, 0, 0xB0, 7, 100}, {0, 2 * kBar, 0xB0, 7, 64}},
     3 * kBar,
     {},
     -1,
     {Msg(0xB0, 7, 64), kPan}},
    {"ProgramOfBarFiveFromBarSix",
     {{0, 0, 0xC0, 0, 10}, {0, 4 * kBar, 0xC0, 0, 20}},
     5 * kBar,
     kNoFallbacks,
     -1,
     {kBank0, Msg(0xC0, 20, 0)}},
    {"ProgramOfBarOneFromBarTwo",
     {{0, 0, 0xC0, 0, 10}, {0, 4 * kBar, 0xC0, 0, 20}},
     kBar,
     kNoFallbacks,
     -1,
     {kBank0, Msg(0xC0, 10, 0)}},
    {"NoProgramSendsTheTracksOwn", {}, kBar, {{10, 0}, {11, 0}}, 5, {kBank0, Msg(0xC0, 5, 0)}},
    {"MidiTracksNotChasedReceiveNothing", {{0, 0, 0xB0, 1, 30}}, kBar, {{9, 0}}, 5, {}},
    {"EventExactlyAtThePositionCounts", {{0, kBar, 0xE0, 0, 1000}}, kBar, kNoFallbacks, -1, {Msg(0xE0, 0x68, 0x47)}},
    {"ClipAfterThePositionContributesNothing",
     {{2 * kBar, 0, 0xB0, 7, 10}, {0, 0, 0xB0, 1, 5}},
     kBar,
     kNoFallbacks,
     -1,
     {Msg(0xB0, 1, 5)}},
    {"OrderIsProgramBendControllersAsFirstMetThenParameters",
     {{0, 0, 0xB0, 10, 0},
      {0, 1, kEventRpn, 0, 200},
      {0, 3, 0xB0, 1, 9},
      {0, 4, 0xE0, 0, 0},
      {0, 5, 0xC0, 0, 2}},
     kBar,
     {{11, 0}},
     -1,
     // Events are met from the last back: controller 1 before controller 10.
     {kBank0, Msg(0xC0, 2, 0), Msg(0xE0, 0, 0x40), Msg(0xB0, 1, 9), Msg(0xB0, 10, 0), kVolume, Msg(0xB0, 101, 0),
      Msg(0xB0, 100, 0), Msg(0xB0, 6, 1), Msg(0xB0, 38, 72)}},
    {"NumbersOutsideTheTablesAreSkipped",
     {{0, 0, 0xB0, 200, 5},
      {0, 1, 0xB0, -3, 5},
      {0, 2, kEventRpn, 20000, 5},
      {0, 3, kEventNrpn, -1, 5},
      {0, 4, kEventNrpn, 1 << 30, 5}},
     kBar,
     kNoFallbacks,
     -1,
     {}},
};

class EventChase : public ::testing::TestWithParam<TChaseCase> {};

TEST_P(EventChase, SendsTheStateAtThePosition) {
  const TChaseCase& c = GetParam();
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  t->SetPatch(c.Patch);
  t->SetBank(0);
  for (const TChaseEvent& ev : c.Events) {
    TTrackClip* clip = nullptr;
    for (int i = 0; i < t->ClipList.Count(); ++i)
      if (t->ClipList.GetClip(i)->PatternStart == ev.ClipStart) clip = t->ClipList.GetClip(i);
    if (!clip) clip = h.AddClip(t, ev.ClipStart, {});
    TEventRecord* e = NewEvent();
    e->Time = ev.Time;
    e->EventType = ev.Kind;
    e->Data1 = ev.Data1;
    e->Data2 = ev.Data2;
    clip->Pattern->AddSorted(e);
  }
  for (const auto& [offset, value] : c.Settings) h.Seq->ProjectSettings.SetByte(offset, value);
  h.Seq->SetPosition(false, c.Position);
  h.Engine.Sent.clear();
  h.Seq->ChaseState();
  std::vector<uint32_t> sent;
  for (const TSentMidi& m : h.Engine.Sent) {
    EXPECT_EQ(m.Port, 1);
    sent.push_back(m.Message);
  }
  EXPECT_EQ(sent, c.Sent);
}

INSTANTIATE_TEST_SUITE_P(Listed, EventChase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TChaseCase>& info) { return info.param.Name; });

// A song whose events carry numbers beyond the tables (as a damaged file can)
// plays from the middle: the valid state is sent, the rest skipped, nothing written astray.
TEST(EventChaseSong, OutOfRangeNumbersFromAProjectChaseCleanly) {
  TSongHarness h;
  TSequencerTrack* midiTrack = h.AddTrack(ttMidi, 2, 3);
  TRecordingCard* card = h.Synth.AddCard(9);
  TSequencerTrack* synthTrack = h.AddTrack(ttSynth, 9, 1);
  for (TSequencerTrack* t : {midiTrack, synthTrack}) {
    TTrackClip* clip = h.AddClip(t, 0, {{0, 60, 100, 10}});
    for (auto [kind, d1] : std::vector<std::pair<uint8_t, int32_t>>{
             {0xB0, 200}, {kEventRpn, 20000}, {kEventNrpn, 16384}, {0xB0, 74}, {kEventRpn, 0}}) {
      TEventRecord* e = NewEvent();
      e->Time = 10;
      e->EventType = kind;
      e->Data1 = d1;
      e->Data2 = 7;
      clip->Pattern->AddSorted(e);
    }
  }
  h.Seq->SetPosition(false, 240);
  ASSERT_TRUE(h.Play());
  // MIDI port: controller 74 and RPN 0 (four messages) arrived before the play started.
  h.Seq->Stop();
  h.Engine.Sent.clear();
  h.Seq->SetPosition(false, 240);
  h.Seq->ChaseState();
  int cc74 = 0, rpnSelects = 0;
  for (const TSentMidi& m : h.Engine.Sent) {
    EXPECT_EQ(m.Port, 2);
    cc74 += m.Message == Msg(0xB3, 74, 7);
    rpnSelects += m.Status() == 0xB3 && m.Data1() == 101;
  }
  EXPECT_EQ(cc74, 1);
  EXPECT_EQ(rpnSelects, 1);
  int cardCc74 = 0;
  for (const auto& e : card->Events) cardCc74 += e.Status == 0xB0 && e.Data1 == 74;
  EXPECT_GE(cardCc74, 1);
}

}  // namespace
