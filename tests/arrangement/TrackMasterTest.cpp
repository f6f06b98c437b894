// The arrangement root: time selection, zoom, grid snapping, repaint holds,
// tree helpers, and dispatch details (start offsets, track time offsets).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "../sequencer/SeqTestSupport.h"
#include "base/GlobalSettings.h"

TEST(TrackMaster, TimeSelectionAndZoomClamps) {
  TSongHarness h;
  TTrackMaster& tm = *h.Seq->TrackMaster;
  EXPECT_EQ(tm.Name, "Master Track");
  // An empty selection is widened by one quarter: 300 + 120 ticks gives 420. Ends given in reverse
  // order are swapped.
  tm.SetTimeSelection(300, 300);
  EXPECT_EQ(tm.GetSelectionStart(), 300);
  EXPECT_EQ(tm.GetSelectionEnd(), 420);
  tm.SetTimeSelection(900, 300);
  EXPECT_EQ(tm.GetSelectionStart(), 300);
  EXPECT_EQ(tm.GetSelectionEnd(), 900);
  // Each row pairs a setter with the field it writes, through member pointers, so one loop can
  // check that values outside the range are stored as the nearest limit.
  struct {
    void (TTrackMaster::*set)(int32_t);
    int32_t TTrackMaster::*field;
    int32_t value, stored;
  } cases[] = {{&TTrackMaster::SetHZoom, &TTrackMaster::HZoom, 0, 1},
               {&TTrackMaster::SetHZoom, &TTrackMaster::HZoom, 200000, 100000},
               {&TTrackMaster::SetVZoom, &TTrackMaster::VZoom, 5, 10},
               {&TTrackMaster::SetHScroll, &TTrackMaster::HScroll, -5, 0}};
  for (auto c : cases) {
    (tm.*c.set)(c.value);
    EXPECT_EQ(tm.*c.field, c.stored);
  }
  tm.SetHZoom(256);
  EXPECT_EQ(tm.TickToX(tm.HScroll), tm.ClipAreaLeft);
  // Pixels are coarser than ticks at this zoom, so the way there and back may be off by up to one
  // pixel's worth of ticks.
  EXPECT_NEAR(tm.XToTick(tm.TickToX(1000)), 1000, tm.TicksPerPixel);
}

TEST(TrackMaster, GridSnapping) {
  TSongHarness h;
  TTrackMaster& tm = *h.Seq->TrackMaster;
  EXPECT_EQ(tm.SnapTime(77, 0), 77);
  EXPECT_EQ(tm.SnapTime(77, -5), 77);
  // Here the lines lie 120 ticks apart with the midpoint at 180, so 170 falls back to 120 and 181
  // goes on to 240.
  EXPECT_EQ(tm.SnapTime(170, -12), 120);
  EXPECT_EQ(tm.SnapTime(181, -12), 240);
  EXPECT_EQ(tm.SnapTime(240, -1), 480);  // the middle of a 4/4 bar goes to the next bar
  EXPECT_EQ(tm.SnapTime(239, -1), 0);
  EXPECT_EQ(tm.SnapTime(170, -2), 120);
  h.Seq->TPQN = 96;
  EXPECT_EQ(tm.SnapTime(40, -14), 32);
  EXPECT_EQ(tm.SnapTime(13, -18), 16);
  // The bar cases below need 120 ticks per quarter again: a 4/4 bar is then 480 ticks.
  h.Seq->TPQN = 120;
  int64_t a = 500, b = 500;
  // Both ends would snap to 480 and leave nothing between them, so the end moves on to the next
  // bar line at 960. With grid 0 the range may stay empty.
  tm.SnapRange(a, b, true, -1);
  EXPECT_EQ(a, 480);
  EXPECT_EQ(b, 960);
  a = b = 500;
  tm.SnapRange(a, b, true, 0);
  EXPECT_EQ(a, b);
}

TEST(TrackMaster, RepaintHoldsAreCounted) {
  TSongHarness h;
  TTrackMaster& tm = *h.Seq->TrackMaster;
  DeliverPostsToGui();
  int before = tm.RepaintCount;
  tm.BeginRepaintHold();
  tm.BeginRepaintHold();
  // One of the two holds is still open, so the refresh below must not repaint yet. It is kept and
  // paid out as a single repaint once the last hold ends and the posts are delivered.
  tm.EndRepaintHold();
  tm.Refresh(false);
  DeliverPostsToGui();
  EXPECT_EQ(tm.RepaintCount, before);
  tm.EndRepaintHold();
  DeliverPostsToGui();
  EXPECT_EQ(tm.RepaintCount, before + 1);
}

TEST(TrackMaster, TreeHelpers) {
  TSongHarness h;
  TTrackMaster& tm = *h.Seq->TrackMaster;
  EXPECT_EQ(tm.GetCurrentTrack(), nullptr);
  TTrackFolder* f = tm.InsertFolderAt(&tm);
  f->SetName("Drums");
  TSequencerTrack* a = h.AddTrack(ttMidi, 1, 0, f);
  TSequencerTrack* b = h.AddTrack(ttMidi, 1, 1);
  // No current track has been chosen yet, so the first track in the list stands in until
  // CurrentTrackId names one.
  EXPECT_EQ(tm.GetCurrentTrack(), h.Seq->Tracks->GetTrack(0));
  tm.CurrentTrackId = a->TrackIdValue;
  EXPECT_EQ(tm.GetCurrentTrack(), a);
  std::vector<std::string> names;
  tm.FolderNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"1:Master Track", "2:Drums"}));
  // The captions count from 1 but FolderByNumber counts from 0, so number 1 is the folder
  // captioned "2:Drums". A number past the end gives the master itself.
  EXPECT_EQ(tm.FolderByNumber(1), f);
  EXPECT_EQ(tm.FolderByNumber(9), &tm);
  tm.FreeTrackObject(b);
  EXPECT_EQ(h.Seq->Tracks->Count(), 1);
}

TEST(Dispatch, StartOffsetsAndTrackTimeOffsets) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = h.AddClip(t, 0, {{0, 60, 100, 10}, {120, 62, 100, 10}, {240, 64, 100, 10}});
  c->SetStartOffset(100);  // the note at 0 lies before the clip's start: never sent
  t->SetTimeAdd(480);      // everything later by a second
  ASSERT_TRUE(h.Play());
  h.Synth.Render(3100, h.Engine);
  auto ons = h.Engine.WithStatus(0x90);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[0].Data1(), 62);
  // The start offset hides notes without moving the others: tick 120 + 480 = 600, and 120 ticks
  // last 500 ms, which makes 2500 ms.
  EXPECT_DOUBLE_EQ(ons[0].AtMs, 2500.0);
  EXPECT_EQ(ons[1].Data1(), 64);
  EXPECT_DOUBLE_EQ(ons[1].AtMs, 3000.0);
}

TEST(Dispatch, LaterClipsJoinWhenTheyStart) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  h.AddClip(t, 0, {{0, 60, 100, 10}});
  // Tick 960 comes at 4000 ms and tick 961 about 4 ms later, so a single 25 ms step can cover both
  // notes. The 200 steps below run to 5000 ms, past them both.
  h.AddClip(t, 960, {{0, 61, 100, 10}, {1, 62, 100, 10}});
  TAudioLockGuard lock;  // as the engine's timer holds it for each tick
  h.Seq->TimerTick(0);
  ASSERT_TRUE(h.Play());
  // Long clock steps (a 25-ms timer) lose none of the new clip's first events.
  for (int i = 0; i < 200; ++i) h.Seq->TimerTick(25.0);
  auto ons = h.Engine.WithStatus(0x90);
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[1].Data1(), 61);
  EXPECT_EQ(ons[2].Data1(), 62);
}

TEST(TrackMaster, ChangeTpqnKeepsEveryTimeInMilliseconds) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = h.AddClip(t, 480, {{0, 60, 100, 30}, {120, 62, 100, 30}});
  h.AddTempo(960, 6000);
  // The second note sits at tick 480 + 120 = 600, ahead of the tempo change. After the change to
  // 480 it is at 1920 + 480 = 2400, four times the ticks for the same moment.
  double before = h.Seq->TicksToTempoTime(c->PatternStart + 120);
  h.Seq->TrackMaster->ChangeTPQN(120, 480);
  EXPECT_EQ(h.Seq->TPQN, 480);
  EXPECT_EQ(c->PatternStart, 1920);
  // The last event is the end of the second note, 120 + 30 = 150 ticks into the pattern, scaled by
  // 480 / 120 = 4.
  EXPECT_EQ(c->Pattern->GetEvent(c->Pattern->Count() - 1)->Time, 4 * 150);
  EXPECT_EQ(h.Seq->TempoList->GetEvent(1)->Time, 3840);
  EXPECT_DOUBLE_EQ(h.Seq->TicksToTempoTime(c->PatternStart + 480), before);
}

// The draw-note flags live in the global settings: a new song reads them, the setters write them.
TEST(TrackMaster, DrawNoteFlagsFollowTheGlobalSettings) {
  char tmpl[] = "/tmp/zarvo-drawflags-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  // The settings file must be open before the harness is built, because a new song reads the flags
  // then. Just one of the two keys is written, which leaves the other to its default.
  OpenGlobalIni(dir + "/Zarvo_L.ini");
  WriteGlobalBool("SEQ", "ADJUSTDRAWNOTELEN", false);
  {
    TSongHarness h;
    TTrackMaster& tm = *h.Seq->TrackMaster;
    EXPECT_EQ(tm.AdjustDrawNoteLen, 0);
    EXPECT_EQ(tm.AdjustDrawNoteLenSnap, 1);  // missing key: on
    tm.SetAdjustDrawNoteLen(true);
    tm.SetAdjustDrawNoteLenSnap(false);
    // The order matters: 77 is stored first, so that 0 and -5 can be seen to leave it alone, and 1
    // is still accepted.
    for (auto [ticks, expect] : {std::pair{77, 77}, std::pair{0, 77}, std::pair{-5, 77}, std::pair{1, 1}}) {
      tm.SetDrawLength(ticks);
      EXPECT_EQ(tm.DrawNoteLength, expect) << ticks;
    }
  }
  // Each default is the opposite of the expected value, so a key that was not written fails the
  // check.
  EXPECT_TRUE(ReadGlobalBool("SEQ", "ADJUSTDRAWNOTELEN", false));
  EXPECT_FALSE(ReadGlobalBool("SEQ", "ADJUSTDRAWNOTELENSNAP", true));
  CloseGlobalIni();
  std::filesystem::remove_all(dir);
}
