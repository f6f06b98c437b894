#include "views/NotationModel.h"

#include <gtest/gtest.h>

#include "arrangement/EditGuard.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "sequencer/SeqTestSupport.h"

namespace {

TEST(NotationRows, RowsPitchesAndEdges) {
  struct Row {
    double rowHeight;
    int32_t topRow, height;
    int32_t topNote, bottomNote;
    double y;
    int32_t pitchAtY;
  } rows[] = {
      {10, 0, 100, 127, 117, 0, 127},      // scrolled to the top: row 0 is note 127
      {10, 0, 100, 127, 117, 9.99, 127},   // the whole row
      {10, 0, 100, 127, 117, 10, 126},     // the next row starts on its top pixel
      {10, 151, 100, -24, -24, 50, -24},   // the lowest row is note -24, never below
      {8, 140, 96, -13, -24, 95, -24},     // bottom note held at -24
      {12.5, 27, 250, 100, 80, 24.9, 99},  // fractional rows
      {0.0, 0, 10, 127, 117, 3.5, 124},    // a bad row height counts as 1 pixel
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "height " << r.rowHeight << " top row " << r.topRow << " y " << r.y);
    TNotationRows g;
    g.RowHeight = r.rowHeight;
    g.TopRow = r.topRow;
    g.Height = r.height;
    g.Recompute();
    EXPECT_EQ(g.TopNote, r.topNote);
    EXPECT_EQ(g.BottomNote, r.bottomNote);
    EXPECT_EQ(g.PitchAtY(r.y), r.pitchAtY);
    // What is drawn is what is hit: the row of a pitch maps back to that pitch.
    const int32_t p = r.pitchAtY;
    EXPECT_EQ(g.PitchAtY(g.NoteTop(p)), p);
    EXPECT_EQ(g.PitchAtY(g.NoteBottom(p) - 0.01), p);
  }
}

TEST(NotationRows, NoteRectangleClipsItsEdges) {
  TBarGeometry g;
  g.Width = 400;
  g.ViewStart = 480;
  g.ZoomX = g.PixelsPerTick = 0.5;
  TNotationRows rows;
  rows.RowHeight = 10;
  rows.TopRow = 67;  // top note 60
  rows.Height = 200;
  rows.Recompute();
  struct Row {
    int64_t start;
    int32_t length, pitch;
    TNoteRect want;
  } table[] = {
      {480, 120, 60, {0, 0, 60, 10}},
      {600, 60, 58, {60, 20, 90, 30}},
      {400, 120, 60, {-10, 0, 20, 10}},      // partly left of the view
      {1200, 400, 60, {360, 0, 410, 10}},    // reaches past the right edge
      {0, 2000000000, 60, {-10, 0, 410, 10}}, // huge: clipped, no overflow
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.start);
    TNoteRect got = NoteRectangle(g, rows, r.start, r.length, r.pitch);
    EXPECT_EQ(got.Left, r.want.Left);
    EXPECT_EQ(got.Right, r.want.Right);
    EXPECT_EQ(got.Top, r.want.Top);
    EXPECT_EQ(got.Bottom, r.want.Bottom);
  }
}

TEST(NotationRows, ZonesUseThirdsOfPoint333) {
  struct Row {
    double offset;
    int32_t length;
    TNoteZone zone;
  } rows[] = {
      {0, 3, nzStart}, {1, 3, nzMiddle}, {2, 3, nzEnd},  // 0.999 <= 1, 1.998 < 2
      {39, 120, nzStart}, {40, 120, nzMiddle}, {79.92, 120, nzMiddle}, {80, 120, nzEnd}, {120, 120, nzEnd},
  };
  for (const Row& r : rows) EXPECT_EQ(NoteZoneAt(r.offset, r.length), r.zone) << r.offset << "/" << r.length;
}

// A list of notes (note-offs rebuilt, as the song keeps them).
struct TNoteList {
  TEventList List;
  TEventRecord* Add(int32_t t, int32_t pitch, int32_t len) {
    TEventRecord* e = NewEvent();
    e->EventType = 0x90, e->Time = t, e->Data1 = pitch, e->Data2 = 100, e->Length = len;
    List.Add(e);
    return e;
  }
  void Done() { List.NotesChanged(); }
};

TEST(NotationHitTest, EndInclusiveLaterWinsAndLongNotesReachForward) {
  TNoteList n;
  TEventRecord* longNote = n.Add(0, 50, 5000);  // long: must be found far later
  TEventRecord* a = n.Add(100, 60, 50);
  TEventRecord* b = n.Add(120, 60, 50);  // overlaps a, later in the list
  TEventRecord* c = n.Add(400, 62, 0);
  for (int i = 0; i < 50; ++i) n.Add(1000 + i * 10, 70, 5);
  n.Done();
  TLongestNote longest;
  const int32_t l = longest.Of(n.List);
  EXPECT_EQ(l, 5000);
  struct Row {
    int32_t tick, pitch;
    TEventRecord* want;
  } rows[] = {
      {100, 60, a}, {119, 60, a}, {120, 60, b}, {150, 60, b},  // later in the list wins
      {170, 60, b},                                             // the last tick still hits
      {171, 60, nullptr},                                       // one tick later does not
      {99, 60, nullptr},   {150, 61, nullptr},                  // other pitch
      {400, 62, c},        {401, 62, nullptr},                  // a zero-length note holds one tick
      {4999, 50, longNote}, {5000, 50, longNote}, {5001, 50, nullptr},
  };
  for (const Row& r : rows) EXPECT_EQ(HitTestNote(n.List, l, r.tick, r.pitch), r.want) << r.tick << " " << r.pitch;
}

TEST(NotationHitTest, WalkVisitsNothingAfterTheViewAndStopsAtTheLongestNote) {
  TNoteList n;
  for (int i = 0; i < 1000; ++i) n.Add(i * 100, 60, 90);
  n.Done();
  TLongestNote longest;
  int visited = 0;
  int32_t first = -1, last = -1;
  ForNotesBackFrom(n.List, longest.Of(n.List), 50000, 50950, [&](TEventRecord* e) {
    ++visited;
    if (first < 0) first = e->Time;
    last = e->Time;
    return true;
  });
  EXPECT_EQ(visited, 10);  // 50000 .. 50900; 49900+90 < 50000 stays out
  EXPECT_EQ(first, 50900);
  EXPECT_EQ(last, 50000);
  // The cache follows the list: a longer note is seen once the list changes.
  n.Add(100, 61, 60000);
  n.Done();
  EXPECT_EQ(longest.Of(n.List), 60000);
}

// ---- edits over a real song ---------------------------------------------------------------

class NoteEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    Song.Seq->Snap = 30;
    Song.Seq->LoopStart = 0;
    Song.Seq->LoopEnd = 1920;
    Track = Song.AddTrack(TTrackType{}, 1, 0);
    Clip = Song.AddClip(Track, 480, {{0, 60, 100, 60}, {120, 64, 90, 120}, {240, 67, 80, 30}});
    Ed.Seq = Song.Seq.get();
    Ed.ClipId = Clip->ClipId;
  }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  TEventRecord* Note(int32_t clipTime, int32_t pitch) {
    for (int i = 0; i < Clip->Pattern->Count(); ++i) {
      TEventRecord* e = Clip->Pattern->GetEvent(i);
      if (e->EventType == 0x90 && e->Time == clipTime && e->Data1 == pitch) return e;
    }
    return nullptr;
  }
  std::string LastCaption() {
    TUndoManager& u = *Song.Seq->UndoManager;
    return u.CurrentIndex >= 0 ? u.GetStep(u.CurrentIndex)->Caption : "";
  }
  TSongHarness Song;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  TNoteEditor Ed;
};

TEST_F(NoteEditing, ResizeSnapsToOneTickBeforeTheGridAndScalesTheOthers) {
  TTrackMaster& m = *Song.Seq->TrackMaster;
  m.AdjustDrawNoteLen = 0;
  TEventRecord* a = Note(0, 60);
  TEventRecord* b = Note(120, 64);
  ASSERT_TRUE(Ed.BeginDrag(a, nzEnd, true, false));  // shift: the loop range's notes join
  ASSERT_EQ(Ed.DragList().size(), 3u);
  struct Row {
    double mouse;
    int32_t first, second;
  } rows[] = {
      {480 + 95, 89, 179},  // 95 snaps to 90; the others scale by 95/60 and snap too
      {480 + 5, 30, 29},    // never below the snap for the grabbed note, snap - 1 for the others
      {480 - 100, 30, 29},  // before the note's start
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(Ed.ResizeTo(r.mouse));
    EXPECT_EQ(a->Length, r.first) << r.mouse;
    EXPECT_EQ(b->Length, r.second) << r.mouse;
  }
  Ed.Finish(true);
  EXPECT_EQ(LastCaption(), "Change Note Duration");
}

TEST_F(NoteEditing, AdjustedResizeBecomesTheDrawLength) {
  TTrackMaster& m = *Song.Seq->TrackMaster;
  m.AdjustDrawNoteLen = 1;
  m.AdjustDrawNoteLenSnap = 0;
  TEventRecord* a = Note(0, 60);
  ASSERT_TRUE(Ed.BeginDrag(a, nzEnd, false, false));
  ASSERT_TRUE(Ed.ResizeTo(480 + 77));
  EXPECT_EQ(a->Length, 77);
  EXPECT_EQ(m.DrawNoteLength, 77);
  Ed.Finish(true);
}

TEST_F(NoteEditing, PitchDragKeepsPitchesInRangeAndAuditionsOnlyMidiNotes) {
  TEventRecord* a = Note(0, 60);
  TEventRecord* c = Note(240, 67);
  Song.Engine.Sent.clear();
  ASSERT_TRUE(Ed.BeginDrag(a, nzMiddle, true, false));
  for (int32_t p : {2, -3, -24, -40}) ASSERT_TRUE(Ed.PitchTo(p));
  EXPECT_EQ(a->Data1, -24);
  EXPECT_EQ(c->Data1, -24 - 60 + 67);
  ASSERT_TRUE(Ed.PitchTo(127));
  EXPECT_EQ(c->Data1, 127);  // held at the top
  Ed.Finish(true);
  EXPECT_EQ(Ed.Auditioned(), kNoAudition);
  std::vector<int> ons, offs;
  for (const TSentMidi& s : Song.Engine.Sent) {
    if ((s.Status() & 0xF0) == 0x90) (s.Data2() ? ons : offs).push_back(s.Data1());
    if ((s.Status() & 0xF0) == 0x80) offs.push_back(s.Data1());
  }
  // Press, 2 and 127 sound; -3 and -24 are no MIDI notes and stay silent.
  EXPECT_EQ(ons, (std::vector<int>{60, 2, 127}));
  EXPECT_EQ(offs, (std::vector<int>{60, 2, 127}));
  EXPECT_EQ(LastCaption(), "Change Note Pitch");
}

TEST_F(NoteEditing, ClickEraseIsOneUndoStepThatGivesTheBytesBack) {
  const std::vector<uint8_t> before = Bytes();
  ASSERT_TRUE(Ed.BeginErase(Note(120, 64)));
  Ed.Finish(false);  // released without moving
  EXPECT_EQ(Note(120, 64), nullptr);
  EXPECT_EQ(LastCaption(), "Erase Notes");
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Song.Seq->EditNesting + Song.Seq->EditGuard->NestCount(), 0);
}

TEST_F(NoteEditing, ControlDragReleasedInPlaceAddsNothing) {
  const std::vector<uint8_t> before = Bytes();
  const int steps = Song.Seq->UndoManager->Count();
  const int count = Clip->Pattern->Count();
  ASSERT_TRUE(Ed.BeginDrag(Note(0, 60), nzStart, false, true));
  EXPECT_TRUE(Ed.DragList()[0].Copy);
  Ed.Finish(false);
  EXPECT_EQ(Clip->Pattern->Count(), count);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(NoteEditing, ControlDragCopiesTheNote) {
  ASSERT_TRUE(Ed.BeginDrag(Note(0, 60), nzStart, false, true));
  ASSERT_TRUE(Ed.MoveTo(480 + 487));  // snaps to 480 + 480
  EXPECT_NE(Ed.HitTest(Clip, 480 + 480, 60), nullptr);  // the uncommitted copy is hit
  Ed.Finish(true);
  ASSERT_NE(Note(0, 60), nullptr);
  ASSERT_NE(Note(480, 60), nullptr);
  EXPECT_TRUE(Note(480, 60)->Selected);
  EXPECT_EQ(LastCaption(), "Note Time Change");
}

TEST_F(NoteEditing, UndoDuringADragDropsTheGestureWithoutTouchingFreedNotes) {
  // One step to undo under the drag.
  ASSERT_TRUE(Ed.BeginErase(Note(240, 67)));
  Ed.Finish(false);
  const std::vector<uint8_t> beforeErase = [&] {
    Song.Seq->Undo();
    auto b = Bytes();
    Song.Seq->Redo();
    return b;
  }();
  ASSERT_TRUE(Ed.BeginDrag(Note(0, 60), nzStart, true, false));
  ASSERT_TRUE(Ed.MoveTo(480 + 240));
  ASSERT_TRUE(Song.Seq->Undo());  // frees and rereads the clip's notes
  EXPECT_FALSE(Ed.MoveTo(480 + 480));  // noticed: dropped
  EXPECT_FALSE(Ed.Active());
  EXPECT_EQ(Song.Seq->EditGuard->NestCount(), 0);
  EXPECT_EQ(Clip->Pattern->UpdateCount, 0);
  EXPECT_EQ(Bytes(), beforeErase);
}

TEST_F(NoteEditing, CancelPutsDraggedNotesBackAndRecordsNothing) {
  const std::vector<uint8_t> before = Bytes();
  const int steps = Song.Seq->UndoManager->Count();
  ASSERT_TRUE(Ed.BeginDrag(Note(120, 64), nzStart, false, false));
  ASSERT_TRUE(Ed.MoveTo(480 + 900));
  Ed.Cancel();
  EXPECT_EQ(Song.Seq->EditGuard->NestCount(), 0);
  EXPECT_EQ(Clip->Pattern->UpdateCount, 0);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(NoteEditing, InsertRefusedWhileRecordingAndOutsideAClip) {
  Song.Seq->Playing = 1;
  Song.Seq->Recording = 1;
  const std::vector<uint8_t> before = Bytes();
  EXPECT_EQ(Ed.InsertNote(480 + 300, 72), nullptr);
  EXPECT_FALSE(Ed.BeginDrag(Note(0, 60), nzStart, false, false));
  Song.Seq->Playing = 0;
  Song.Seq->Recording = 0;
  EXPECT_EQ(Bytes(), before);
  TNoteEditor none;
  none.Seq = Song.Seq.get();
  none.ClipId = 999;
  EXPECT_EQ(none.InsertNote(0, 60), nullptr);
  EXPECT_EQ(none.HitTest(nullptr, 0, 60), nullptr);
}

}  // namespace
