// The clip editor's body: two view ports scrolled and zoomed as one, pane heights and kept layout.
#include "SongWindowsFixture.h"
#include <cstdlib>

#include "views/gui/BarView.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerViewPort.h"
#include "views/gui/TrackEditor.h"

// Builds a track editor on one clip of the fixture's song and checks that its note pane and
// controller lane move together. Scrolling and zooming are driven through one pane and read back
// from both. MakeEditor returns a hidden editor, and showing it can scroll the note pane to the
// clip's notes, so a test that needs a known top row leaves the editor hidden or sets the row
// after show().
class TrackEditors : public SongWindowsFixture {
 protected:
  // InitControl comes last because it works on the sequencer and clip number set above it: it
  // selects the clip's track and puts the clip into the note pane.
  std::unique_ptr<TTrackEditor> MakeEditor(int height = 500) {
    auto e = std::make_unique<TTrackEditor>();
    e->resize(700, height);
    e->SetSequencer(Song.Seq.get());
    e->ClipNumberToShow = ClipA->ClipId;
    e->InitControl();
    return e;
  }
};

TEST_F(TrackEditors, ControllerPaneHeightFollowsTheEditorHeight) {
  struct Case {
    int32_t Editor, Controller;
  };
  // The lane gets the editor's height less 84, held between 1 and 150: 234 - 84 = 150, 200 - 84 =
  // 116, 86 - 84 = 2, while 40 would go negative and gives 1.
  for (const Case& c : {Case{600, 150}, Case{235, 150}, Case{234, 150}, Case{200, 116}, Case{86, 2}, Case{85, 1},
                        Case{40, 1}, Case{0, 1}})
    EXPECT_EQ(TCustomTrackEditor::ControllerHeightFor(c.Editor), c.Controller) << c.Editor;
  auto e = MakeEditor(400);
  e->show();
  e->resize(700, 420);
  EXPECT_EQ(e->ControllerHeight(), 150);
}

TEST_F(TrackEditors, ControllerScrollMovesTheNotesOnceWithoutBouncing) {
  auto e = MakeEditor();
  TNotationView* notes = e->NotationView();
  TControllerView* lane = e->ControllerView();
  // One report from the lane's bar has to set four values, the position of both windows and both
  // bars. The scroll guard must be back at 0 afterwards, or it would still be held for the next
  // scroll.
  lane->HorzScrollBar()->ScrollReported(scTrack, 1200);
  EXPECT_EQ(notes->Window()->ViewStart(), 1200);
  EXPECT_EQ(notes->HorzScrollBar()->Position(), 1200);
  EXPECT_EQ(lane->Window()->ViewStart(), 1200);
  EXPECT_EQ(lane->HorzScrollBar()->Position(), 1200);
  EXPECT_EQ(e->ScrollGuard(), 0);
  // The note pane paging by itself carries the lane along.
  notes->Window()->SetViewStart(3000);
  EXPECT_EQ(lane->Window()->ViewStart(), 3000);
  EXPECT_EQ(lane->HorzScrollBar()->Position(), 3000);
}

TEST_F(TrackEditors, OnlyTheLaneZoomButtonsCopyTheZoom) {
  auto e = MakeEditor();
  TNotationView* notes = e->NotationView();
  TControllerView* lane = e->ControllerView();
  notes->SetHorzZoom(2.0);
  EXPECT_FLOAT_EQ(lane->HorzZoom(), 1.0f);
  // The step starts from the lane's own 1.0 and gives 1.05, which then replaces the 2.0 set on the
  // note pane.
  lane->HorzScrollBar()->OnZoomIn(lane->HorzScrollBar());
  EXPECT_NEAR(lane->HorzZoom(), 1.05, 1e-6);
  EXPECT_FLOAT_EQ(notes->HorzZoom(), lane->HorzZoom());
  lane->HorzScrollBar()->OnZoomOut(lane->HorzScrollBar());
  EXPECT_FLOAT_EQ(notes->HorzZoom(), lane->HorzZoom());
}

TEST_F(TrackEditors, ScrollToNoteKeepsAKeyInViewAndMovesOnlyTime) {
  auto e = MakeEditor();
  e->show();
  TBarViewWindow* w = e->NotationView()->Window();
  // Shown, the pane scrolled up to the clip's notes (60..67, above row 66); the steps below start from row 66.
  EXPECT_LE(w->TopRow(), 127 - 67);
  w->SetTopRow(66);
  // Rows count down from key 127, so row 70 is key 57 and key 120 lies on row 7.
  e->ScrollToNote(127 - 70, 100000, false);  // row 70: in view below the top row
  EXPECT_EQ(w->TopRow(), 66);
  EXPECT_EQ(w->ViewStart(), 100000);
  e->ScrollToNote(120, 100000, false);  // row 7: above the view
  EXPECT_EQ(w->TopRow(), 7);
  e->ScrollToTick(-50, true);
  EXPECT_EQ(w->ViewStart(), 0);
}

TEST_F(TrackEditors, LayoutKeysOnlyWithRememberLayout) {
  WriteGlobalInt("TRACKEDITOR", "NOTEVIEWY", 20);
  WriteGlobalString("TRACKEDITOR", "XZOOM", "2.5");
  WriteGlobalString("TRACKEDITOR", "CTRLYZOOM", "junk");
  {
    auto e = MakeEditor(400);
    EXPECT_EQ(e->NotationView()->Window()->TopRow(), 66);
    EXPECT_FLOAT_EQ(e->NotationView()->HorzZoom(), 1.0f);
    e->NotationView()->SetVertZoom(14.0);
  }
  EXPECT_EQ(ReadGlobalString("TRACKEDITOR", "YZOOM", "none"), "none");
  EXPECT_EQ(ReadGlobalInt("TRACKEDITOR", "NOTEVIEWY", 0), 20);

  SetRemember(true);
  {
    // The inner scope destroys the editor before the keys are read back, so the reads below show
    // what it has left in the settings. The single XZOOM value feeds both panes.
    auto e = MakeEditor(400);
    EXPECT_EQ(e->NotationView()->Window()->TopRow(), 20);
    EXPECT_FLOAT_EQ(e->NotationView()->HorzZoom(), 2.5f);
    EXPECT_FLOAT_EQ(e->ControllerView()->HorzZoom(), 2.5f);
    EXPECT_FLOAT_EQ(e->ControllerView()->VertZoom(), 1.0f) << "an unreadable zoom keeps the default";
    e->NotationView()->SetVertZoom(14.0);
    e->NotationView()->Window()->SetTopRow(33);
  }
  EXPECT_EQ(ReadGlobalString("TRACKEDITOR", "YZOOM", "none"), "14");
  EXPECT_EQ(ReadGlobalInt("TRACKEDITOR", "NOTEVIEWY", 0), 33);
  // The unreadable text has been replaced by the zoom that was in use.
  EXPECT_EQ(ReadGlobalString("TRACKEDITOR", "CTRLYZOOM", ""), "1");
}

TEST_F(TrackEditors, InitControlSelectsTheClipTrackAndShowsTheClip) {
  ClipA->Selected = 1;
  auto e = MakeEditor();
  EXPECT_EQ(e->GetClipNumber(), ClipA->ClipId);
  EXPECT_EQ(ClipA->Selected, 0);
  EXPECT_EQ(Song.Seq->TrackMaster->CurrentTrackId, Track->TrackId());
  EXPECT_EQ(e->NotationView()->Window()->ClipNumber(), ClipA->ClipId);
}

// Shown, the note pane keeps its top row when the clip's notes lie in its rows,
// else scrolls them into view: centred when they fit, else the highest on top.
TEST_F(TrackEditors, ShownPaneScrollsToTheClipsNotesOnlyWhenOutOfView) {
  struct Case {
    const char* Name;
    int32_t Low, High;  // keys of the clip's notes
    bool Stays, Centred;
  } cases[] = {{"in view", 50, 58, true, false},
               {"above", 96, 101, false, true},
               {"below, the lowest row at the bottom", -20, -12, false, false},
               {"wider than the pane", 10, 120, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTrackClip* clip = Song.AddClip(Track, 7680, {{0, c.Low, 100, 120}, {120, c.High, 100, 120}});
    auto e = std::make_unique<TTrackEditor>();
    e->resize(700, 500);
    e->SetSequencer(Song.Seq.get());
    e->ClipNumberToShow = clip->ClipId;
    e->InitControl();
    auto* notes = dynamic_cast<TCustomNotationWindow*>(e->NotationView()->Window());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->TopRow(), 66) << "not before it shows";
    e->show();
    notes->RecomputeRows();
    const int32_t whole = static_cast<int32_t>(notes->Rows().VisibleRows);
    ASSERT_GT(whole, 10);
    if (c.Stays) {
      EXPECT_EQ(notes->TopRow(), 66);
    } else if (c.High - c.Low < whole) {
      // TopNote is the key on the top row and TopNote - whole + 1 the lowest key fully in view, so
      // this pair of checks holds the clip's key range inside the pane.
      EXPECT_GE(notes->TopNote(), c.High);
      EXPECT_LE(notes->TopNote() - whole + 1, c.Low);
      // With 20 whole rows, keys 96 to 101 leave 14 spare, 7 above and 7 below: top note 108,
      // lowest key 89. An odd number of spare rows cannot split evenly, hence the tolerance of 1.
      if (c.Centred)
        EXPECT_LE(std::abs((notes->TopNote() - c.High) - (c.Low - (notes->TopNote() - whole + 1))), 1);
      else
        EXPECT_EQ(notes->TopRow(), kNotationRows - whole);
    } else {
      EXPECT_EQ(notes->TopNote(), c.High);
    }
  }
}
