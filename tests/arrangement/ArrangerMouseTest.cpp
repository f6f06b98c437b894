// Mouse operations of the arrangement view, driven through the window double on a real sequencer.
#include <algorithm>

#include "ArrangerTestWindow.h"
#include "base/NumberHelpers.h"
#include "base/UiServices.h"
#include "song/TrackClip.h"

namespace {

// Adds a settable clock and small lookups to the shared arranger fixture. Rows and boxes are found
// in Tm->Lay, so a test has to call Relayout after a change before it takes new points from there.
class ArrangerMouse : public ArrangerFixture {
 protected:
  void SetUp() override {
    ArrangerFixture::SetUp();
    // Reads Now at every call, so a test moves time by assigning the field and auto-scroll results
    // do not depend on real time.
    Tm->TickCount = [this] { return Now; };
  }
  // A clip of two short notes, at its start and 10 ticks before its end.
  TTrackClip* ClipAt(TSequencerTrack* t, int64_t tick, int32_t length = 480) {
    TTrackClip* c = Song.AddClip(t, tick, {{0, 60, 100, 10}, {length - 10, 62, 100, 10}});
    Relayout();
    return c;
  }
  // Returns a reference into the current layout; take what is needed from it before the next
  // Relayout.
  const TArrClipBox& Box(const TTrackClip* c) {
    for (const TArrClipBox& b : Tm->Lay.Clips)
      if (b.Clip == c) return b;
    // ADD_FAILURE records the failure without stopping, so a reference must still be returned; the
    // static box stays valid after the call.
    ADD_FAILURE() << "clip not drawn";
    static TArrClipBox none;
    return none;
  }
  const TUndoRedo* LastStep() {
    auto& m = *Song.Seq->UndoManager;
    return m.CurrentIndex >= 0 ? m.GetStep(m.CurrentIndex) : nullptr;
  }
  uint32_t Now = 0;
};

TEST_F(ArrangerMouse, HoverShowsTheTextAndCursorOfEachPoint) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  t->SetName("Bass");
  TTrackClip* clip = ClipAt(t, 480);
  const TArrRow& row = Row(t);
  const TArrRow& root = Tm->Lay.Rows.front();
  const TArrClipBox& box = Box(clip);
  struct Case {
    const char* What;
    bool AdjustOffsets;
    TArrPoint At;
    std::string Text;
    TArrCursor Cursor;
  } cases[] = {
      {"mute", false, Centre(row.Mute), "Mute", TArrCursor::Hand},
      {"record", false, Centre(row.Record), "Record - not necessary when MIDI input mode is AUTO.", TArrCursor::Hand},
      {"volume", false, Centre(row.Volume), "Volume level for the tracks output channel", TArrCursor::Hand},
      {"pan", false, Centre(row.Pan), " Pan position for tracks output channel", TArrCursor::Hand},
      {"in channel", false, Centre(row.InChannel), "Track MIDI input channel", TArrCursor::Hand},
      {"free header", false, {row.Header.Left + 3, row.Header.Bottom - 2},
       "Drag track - hold mouse down and drag the track onto another track or folder to move it.", TArrCursor::Drag},
      {"lane", false, {box.Full.Right + 40, Centre(row.Lane).Y}, "Track : Bass", TArrCursor::Default},
      {"clip", false, Centre(box.Full),
       "Track Clip: Untitled (SHIFT+MOUSE = Drags Multiple; CTRL+MOUSE = Drags Copies)", TArrCursor::Drag},
      {"clip start strip", true, {box.Full.Left + 1, Centre(box.Full).Y}, "Adjust start offset of clip",
       TArrCursor::HSize},
      {"clip end strip", true, {box.Full.Right - 2, Centre(box.Full).Y}, "Adjust duration of clip", TArrCursor::HSize},
      {"timeline", false, Centre(Tm->Lay.TimelineRow),
       "Timeline - drag to select loop and all clips in new loop. Drag with SHIFT key down to select only clips "
       "starting after new loop start.",
       TArrCursor::Default},
      {"root header", false, {root.Header.Left + 3, root.Header.Bottom - 2}, "Track Master", TArrCursor::Default},
      {"vertical zoom in", false, Centre(Tm->Lay.VZoomIn), "Vertical zoom in - Left button fine, right button coarse",
       TArrCursor::Hand},
      {"undo button", false, Centre(Tm->Lay.Areas[arUndo]), "Undo", TArrCursor::Hand},
      {"nothing", false, {1150, 15}, "Sequencer : Current Selection Mode Is 'Select And Drag Clips'",
       TArrCursor::Default},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The mode is set for each case, so it does not carry over from the one before. With it on,
    // the pixels just inside a clip's edges become offset and duration handles.
    Tm->SetAdjustOffsetsMode(c.AdjustOffsets ? 1 : 0);
    Relayout();
    Tm->MouseMove(0, c.At.X, c.At.Y);
    EXPECT_EQ(Win.Text(), c.Text);
    EXPECT_EQ(Win.Cursor(), c.Cursor);
  }
}

TEST_F(ArrangerMouse, TimelineClickLocatesSnappedToBeatsWhenAsked) {
  // Tick 170 is 50 past beat 2 and 70 short of beat 3, so snapping gives 120. Without snapping the
  // expectation goes back through XToTick, because the whole pixel x need not map to exactly 170.
  const int32_t x = Tm->TickToX(170);  // beat 2 starts at 120, beat 3 at 240
  for (bool snap : {true, false}) {
    Tm->SnapPosToBeats = snap ? 1 : 0;
    Click({x, Centre(Tm->Lay.TimelineRow).Y});
    EXPECT_EQ(Song.Seq->SongPosition(), snap ? 120 : Tm->XToTick(x)) << snap;
  }
  EXPECT_EQ(Steps(), 0);
}

// The four clips lie differently to the band: 1200 to 1300 is inside, 480 to 2080 spans it, 480 to
// 1100 reaches into it from the left, and 2400 to 2500 comes after it.
TEST_F(ArrangerMouse, TimelineBandSelectsByShiftOrCtrl) {
  // The band runs over bars 3 and 4 (ticks 960..1920).
  struct Clip {
    int64_t Start;
    int32_t Length;
  } clips[] = {{1200, 100}, {480, 1600}, {480, 620}, {2400, 100}};
  struct Case {
    uint32_t Shift;
    std::vector<bool> Selected;
  } cases[] = {
      {0, {true, true, true, false}},                     // overlapping the range
      {TTrackMaster::ssShift, {true, false, false, false}},  // starting inside
      {TTrackMaster::ssCtrl, {true, true, false, false}},    // starting inside or spanning it all
  };
  std::vector<TTrackClip*> made;
  for (const Clip& c : clips) made.push_back(ClipAt(Song.AddTrack(ttMidi, 0, 0), c.Start, c.Length));
  for (const Case& c : cases) {
    // The drag starts and ends 3 pixels inside the range, yet the selection must come out as 960
    // to 1920, so both ends are widened to bar lines. Each drag also has to replace the selection
    // left by the previous case.
    Drag({Tm->TickToX(960) + 3, Centre(Tm->Lay.TimelineRow).Y}, {Tm->TickToX(1920) - 3, Centre(Tm->Lay.TimelineRow).Y},
         c.Shift);
    EXPECT_EQ(Tm->GetSelectionStart(), 960);
    EXPECT_EQ(Tm->GetSelectionEnd(), 1920);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->Selected != 0, c.Selected[i]) << c.Shift << " " << i;
    EXPECT_EQ(Tm->SelectedClips.Count(), std::count(c.Selected.begin(), c.Selected.end(), true));
  }
}

TEST_F(ArrangerMouse, ClipDragOneBarIsOneStepAndUndoRestoresTheBytes) {
  struct Case {
    uint32_t Shift;
    int32_t Dx;  // pixels; the bar grid rounds to one bar either way
    int Kind;
    bool Copies;
  } cases[] = {
      {0, 94, 34, false},
      {0, 60, 34, false},
      {TTrackMaster::ssCtrl, 94, 64, true},
      {TTrackMaster::ssCtrl | TTrackMaster::ssShift, 94, 34, false},
  };
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = ClipAt(t, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dx);
    SCOPED_TRACE(c.Shift);
    Relayout();
    const TArrPoint from = Centre(Box(clip).Full);
    Click(from);  // selected before the drag, so undo compares like with like
    ASSERT_TRUE(clip->Selected);
    const auto before = Bytes();
    // Drops earlier steps so that the count after the drag covers the drag alone.
    Song.Seq->UndoManager->Clear();
    Drag(from, {from.X + c.Dx, from.Y}, c.Shift);
    ASSERT_EQ(Steps(), 1);
    EXPECT_EQ(LastStep()->Caption, "Drag Clip/s");
    EXPECT_EQ(LastStep()->Kind, c.Kind);
    ASSERT_EQ(t->ClipList.Count(), c.Copies ? 2 : 1);
    // A bar is 480 ticks here: a move takes the clip from 480 to 960, while a copy leaves it at
    // 480, unselected, and puts the selected copy at 960. Ctrl with Shift moves instead of
    // copying.
    EXPECT_EQ(clip->GetStart(), c.Copies ? 480 : 960);
    EXPECT_EQ(clip->Selected != 0, !c.Copies);
    if (c.Copies) {
      auto* copy = static_cast<TTrackClip*>(t->ClipList.Raw()[0] == clip ? t->ClipList.Raw()[1] : t->ClipList.Raw()[0]);
      EXPECT_EQ(copy->GetStart(), 960);
      EXPECT_TRUE(copy->Selected);
      EXPECT_NE(copy->ClipId, clip->ClipId);
    }
    ASSERT_TRUE(Song.Seq->Undo());
    EXPECT_EQ(Bytes(), before);
    t = Song.Seq->Tracks->GetTrack(0);  // undo reloads the song
    // The clip is fetched again as well, since the pointer from before the undo no longer belongs
    // to the reloaded song.
    clip = static_cast<TTrackClip*>(t->ClipList.Raw()[0]);
  }
}

TEST_F(ArrangerMouse, ClipDragsToAnotherTrackAndBelowTheLastRowTargetsTheLast) {
  // New tracks go in above the existing ones, so the first one added ends up as the bottom row.
  TSequencerTrack* low = Song.AddTrack(ttMidi, 0, 0);
  TSequencerTrack* mid = Song.AddTrack(ttMidi, 0, 0);
  TSequencerTrack* top = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = ClipAt(top, 0);
  const TArrPoint from = Centre(Box(clip).Full);
  Drag(from, {from.X, Centre(Row(mid).Lane).Y});
  EXPECT_EQ(clip->Track, mid);
  Relayout();
  const TArrPoint again = Centre(Box(clip).Full);
  Drag(again, {again.X, Tm->Lay.ClipArea.Bottom - 1});
  EXPECT_EQ(clip->Track, low);
  EXPECT_EQ(clip->GetStart(), 0);
}

// Three bars left would take the first clip to 480 - 1440 = -960. The move is cut to -480 for the
// whole group, so the second goes from 1440 to 960 and the clips stay 960 apart.
TEST_F(ArrangerMouse, ClipsDraggedBeforeTheStartStopAtTickZero) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* first = ClipAt(t, 480);
  TTrackClip* second = ClipAt(t, 1440);
  first->SetSelected(true);
  second->SetSelected(true);
  // The flags were set directly and not by a click, so the list of selected clips is filled here
  // before the drag uses it.
  Tm->CollectSelectedClips(Tm->SelectedClips);
  Relayout();
  const TArrPoint from = Centre(Box(first).Full);
  Tm->MouseMove(0, from.X, from.Y);
  Tm->MouseDown(0, TTrackMaster::ssShift | TTrackMaster::ssLeft, from.X, from.Y);
  Tm->MouseMove(TTrackMaster::ssShift, from.X - 300, from.Y);  // three bars to the left
  // The preview already stops there, keeping the clips' distance.
  auto targets = Tm->DragTargets();
  ASSERT_EQ(targets.size(), 2u);
  // No order of the drag targets is assumed, so they are sorted before being compared by index.
  std::sort(targets.begin(), targets.end(), [](auto& a, auto& b) { return a.Start < b.Start; });
  EXPECT_EQ(targets[0].Start, 0);
  EXPECT_EQ(targets[1].Start, 960);
  Tm->MouseUp(0, TTrackMaster::ssShift, from.X - 300, from.Y);
  EXPECT_EQ(first->GetStart(), 0);
  EXPECT_EQ(second->GetStart(), 960);
}

// Both drags go far beyond the limit, against a start offset of 240 and a duration of 960. The
// value must stop at the limit and the drag must still be recorded as a step that undo can take
// back.
TEST_F(ArrangerMouse, EdgeDragsStopAtOffsetZeroAndDurationOne) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = ClipAt(t, 960, 960);
  clip->SetStartOffset(240);
  Tm->SetSelectMode(0);
  Tm->SetAdjustOffsetsMode(1);
  struct Case {
    bool Start;
    const char* Caption;
    int Kind;
  } cases[] = {{true, "Adjust Start Offset", 54}, {false, "Adjust Clip Duration", 55}};
  for (const Case& c : cases) {
    Relayout();
    const TArrClipBox& b = Box(clip);
    const TArrPoint from{c.Start ? b.Full.Left + 1 : b.Full.Right - 2, Centre(b.Full).Y};
    const auto before = Bytes();
    Drag(from, {from.X + (c.Start ? -600 : -900), from.Y});
    EXPECT_EQ(LastStep()->Caption, c.Caption);
    EXPECT_EQ(LastStep()->Kind, c.Kind);
    if (c.Start)
      EXPECT_EQ(clip->StartOffset, 0);
    else
      EXPECT_EQ(clip->Duration, 1);
    // Also sets up the next case, which needs the offset of 240 and the duration of 960 back.
    ASSERT_TRUE(Song.Seq->Undo());
    EXPECT_EQ(Bytes(), before);
    t = Song.Seq->Tracks->GetTrack(0);
    clip = static_cast<TTrackClip*>(t->ClipList.Raw()[0]);
  }
}

TEST_F(ArrangerMouse, TrackDragMovesTheTrackAndADropOnItselfChangesNothing) {
  TSequencerTrack* second = Song.AddTrack(ttMidi, 0, 0);
  TSequencerTrack* first = Song.AddTrack(ttMidi, 0, 0);
  Relayout();
  // Grabs the free part of the header near its lower left corner, away from the controls, so that
  // the press starts a track drag.
  auto grip = [&](TTrackObject* o) { return TArrPoint{Row(o).Header.Left + 3, Row(o).Header.Bottom - 2}; };
  const auto before = Bytes();
  // The release is still on the track's own row, so neither the song nor the undo list may change.
  Drag(grip(second), {grip(second).X + 30, grip(second).Y - 5});
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Steps(), 0);
  Drag(grip(second), grip(first));
  EXPECT_EQ(Tm->GetChild(0), second);
  EXPECT_EQ(Tm->GetChild(1), first);
  EXPECT_EQ(LastStep()->Kind, 35);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ArrangerMouse, HeaderControlsActOnlyWhenPressedAndReleasedOnTheSameOne) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  Relayout();
  // Pressed on Mute and released on Solo: neither control may act, not even the one that was
  // pressed.
  Drag(Centre(Row(t).Mute), Centre(Row(t).Solo));
  EXPECT_FALSE(t->Mute);
  EXPECT_FALSE(t->Solo);
  Relayout();
  Click(Centre(Row(t).Mute));
  EXPECT_TRUE(t->Mute);
  Relayout();
  Click(Centre(Row(t).Solo));
  EXPECT_TRUE(t->Solo);
  EXPECT_EQ(Tm->CurrentTrackId, t->TrackId());
}

TEST_F(ArrangerMouse, VolumeDragSendsControllerSeven) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 3);
  Relayout();
  const TArrRect v = Row(t).Volume;
  Song.Engine.Sent.clear();
  // Ends 40 pixels past the bar; the value must stop at 127, the highest a MIDI data byte can
  // hold.
  Drag({v.Left + 1, Centre(v).Y}, {v.Right + 40, Centre(v).Y});
  EXPECT_EQ(t->TrackVolume, 127);
  // 0xB3 is a control change on zero-based channel 3, the channel given to AddTrack. A drag may
  // send several, so the last one is checked for the final volume.
  const auto cc = Song.Engine.WithStatus(0xB3);
  ASSERT_FALSE(cc.empty());
  EXPECT_EQ(cc.back().Data1(), 7);
  EXPECT_EQ(cc.back().Data2(), 127);
  EXPECT_EQ(Steps(), 0);
  // Half way along the bar.
  Relayout();
  Drag({v.Left + 1, Centre(v).Y}, {v.Left + v.Width() / 2, Centre(v).Y});
  EXPECT_NEAR(t->TrackVolume, 64, 2);
}

TEST_F(ArrangerMouse, ButtonsZoomFineOrCoarseOnRelease) {
  struct Case {
    int32_t Area, Button;
    // A pointer to member lets one loop check either zoom field. HZoom runs the other way from
    // VZoom: zooming in lowers it and zooming out raises it.
    int32_t TTrackMaster::*Field;
    int32_t Delta;
  } cases[] = {
      {arVZoomIn, 0, &TTrackMaster::VZoom, 10},   {arVZoomIn, 1, &TTrackMaster::VZoom, 40},
      {arVZoomOut, 0, &TTrackMaster::VZoom, -10}, {arHZoomIn, 0, &TTrackMaster::HZoom, -40},
      {arHZoomOut, 1, &TTrackMaster::HZoom, 320},
  };
  for (const Case& c : cases) {
    Relayout();
    const int32_t before = Tm->*c.Field;
    const TArrPoint p = Centre(Tm->Lay.Areas[static_cast<size_t>(c.Area)]);
    Tm->MouseDown(c.Button, 0, p.X, p.Y);
    EXPECT_EQ(Tm->*c.Field, before) << c.Area;  // nothing until the release
    Tm->MouseUp(c.Button, 0, p.X, p.Y);
    EXPECT_EQ(Tm->*c.Field, before + c.Delta) << c.Area;
  }
  Click(Centre(Tm->Lay.Areas[arSelectMode]));
  EXPECT_EQ(Tm->SelectMode, 0);
}

TEST_F(ArrangerMouse, MenusAndCommandsGoToTheirLinks) {
  std::vector<int32_t> menus, commands;
  std::vector<TArrPoint> popups;
  // Menu buttons, command buttons and a right click in the lanes each have their own link.
  // Comparing whole lists below also catches a click that is reported twice or through the wrong
  // link.
  Tm->OnAreaMenu = [&](int32_t a) { menus.push_back(a); };
  Tm->OnAreaCommand = [&](int32_t a) { commands.push_back(a); };
  Tm->OnContextPopup = [&](int32_t x, int32_t y) { popups.push_back({x, y}); };
  for (int32_t a : {arSnap, arHMenu}) Click(Centre(Tm->Lay.Areas[static_cast<size_t>(a)]));
  for (int32_t a : {arUndo, arCopy}) Click(Centre(Tm->Lay.Areas[static_cast<size_t>(a)]));
  const TArrPoint lane = Centre(Tm->Lay.ClipsRect);
  Tm->MouseDown(1, TTrackMaster::ssRight, lane.X, lane.Y);
  Tm->MouseUp(1, 0, lane.X, lane.Y);
  EXPECT_EQ(menus, (std::vector<int32_t>{arSnap, arHMenu}));
  EXPECT_EQ(commands, (std::vector<int32_t>{arUndo, arCopy}));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], lane);
  EXPECT_EQ(Tm->MouseButton, 2);  // every one ended at once
  EXPECT_EQ(Tm->PressedArea, -1);
}

TEST_F(ArrangerMouse, AutoScrollSpeedsUpWithTheTimeHeld) {
  struct Case {
    uint32_t Elapsed;
    double Speed;
  } cases[] = {{100, 0.0}, {1000, 0.25}, {3000, 1.5}, {10000, 2.0}};
  for (const Case& c : cases) {
    Tm->SetHScroll(0);
    Relayout();
    // Setting the clock before the press makes the time held equal to Elapsed at the moment the
    // timer is fired by hand.
    Now = 5000;
    const TArrPoint p = Centre(Tm->Lay.ClipsRect);
    Tm->MouseDown(0, TTrackMaster::ssLeft, p.X, p.Y);
    Tm->MouseMove(0, Tm->Lay.ClipArea.Right - 2, p.Y);
    Now += c.Elapsed;
    Tm->OnArrangerTimer(TArrTimer::AutoScroll);
    const int32_t width = Tm->Lay.ClipArea.Right - Tm->Lay.ClipArea.Left;
    // The step is a tenth of the visible width in ticks, times the speed. For a width of 1000
    // pixels at 5 ticks each and a speed of 1.5, that is 1000 * 5 * 0.1 * 1.5 = 750 ticks. At 100
    // ms held the speed is still 0.
    EXPECT_EQ(Tm->HScroll, RoundToInt(width * static_cast<double>(Tm->TicksPerPixel) * 0.1 * c.Speed))
        << c.Elapsed;
    Tm->MouseUp(0, 0, Tm->Lay.ClipArea.Right - 2, p.Y);
  }
  ASSERT_FALSE(Win.Timers.empty());
  // The last timer call recorded must be the stop, so auto-scroll is not left running after the
  // release.
  EXPECT_EQ(Win.Timers.back(), std::make_pair(TArrTimer::AutoScroll, false));
}

TEST_F(ArrangerMouse, ObjectsFreedDuringADragAreNotUsed) {
  TSequencerTrack* keep = Song.AddTrack(ttMidi, 0, 0);
  TSequencerTrack* gone = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = ClipAt(gone, 0);
  ClipAt(keep, 0);
  // A clip drag whose track goes before the release.
  const TArrPoint from = Centre(Box(clip).Full);
  Tm->MouseMove(0, from.X, from.Y);
  Tm->MouseDown(0, TTrackMaster::ssLeft, from.X, from.Y);
  Tm->MouseMove(0, from.X + 100, from.Y);
  // The track goes while the drag still refers to it and its clip. The move and release that
  // follow must cope, and the hover pointers must read null instead of keeping the old addresses.
  Tm->FreeTrackObject(gone);
  Tm->MouseMove(0, from.X + 120, from.Y);
  Tm->MouseUp(0, 0, from.X + 120, from.Y);
  EXPECT_EQ(Tm->HoverTrack(), nullptr);
  EXPECT_EQ(Tm->HoverClip(), nullptr);
  // A header click whose track goes before the release.
  Relayout();
  const TArrPoint mute = Centre(Row(keep).Mute);
  Tm->MouseMove(0, mute.X, mute.Y);
  Tm->MouseDown(0, TTrackMaster::ssLeft, mute.X, mute.Y);
  // Here the release would toggle Mute on a track that is gone; the click has to end without
  // touching it.
  Tm->FreeTrackObject(keep);
  Tm->MouseUp(0, 0, mute.X, mute.Y);
  EXPECT_EQ(Song.Seq->Tracks->Count(), 0);
}

TEST_F(ArrangerMouse, NothingChangesWhileRecording) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* clip = ClipAt(t, 480);
  const TArrPoint from = Centre(Box(clip).Full);
  Click(from);
  const auto before = Bytes();
  Song.Seq->Playing = 1;
  Song.Seq->Recording = 1;
  // The same 94 pixels move a clip by one bar in the drag test above, so an unmoved clip shows
  // that the drag was refused and not that it was too short.
  Drag(from, {from.X + 94, from.Y});
  // Recording is switched off before the comparison, so the song is saved in the same state as for
  // the snapshot.
  Song.Seq->Recording = 0;
  Song.Seq->Playing = 0;
  EXPECT_EQ(clip->GetStart(), 480);
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(Bytes(), before);
}

}  // namespace
