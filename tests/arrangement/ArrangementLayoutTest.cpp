// Layout of the arrangement view: areas, rows, header controls, grid and clip rectangles.
#include "ArrangerTestWindow.h"
#include "song/TrackClip.h"

namespace {

using ArrangementLayout = ArrangerFixture;

// Rectangles are half-open: Right and Bottom are the first pixel outside. Neighbours that share an
// edge therefore compare equal, while a + 1 or - 1 in a check stands for a one-pixel gap between
// two areas.
TEST_F(ArrangementLayout, AreasTileTheWindowAndTheTableNamesThem) {
  const TArrLayout& L = Tm->Lay;
  EXPECT_EQ(L.Inner, (TArrRect{1, 1, 1199, 699}));
  EXPECT_EQ(L.TitleStrip, (TArrRect{1, 1, 1199, 32}));
  EXPECT_EQ(L.ClipArea.Left, L.TrackListArea.Right + 1);
  EXPECT_EQ(L.ClipArea.Right, L.RightStrip.Left - 1);
  EXPECT_EQ(L.ClipArea.Bottom, L.BottomStrip.Top - 1);
  // The fixed minimum wins while buttons are small: a button size of 10 gives 126 + 50 = 176, so
  // the list stays 180 wide; from 11 on (181) the buttons decide.
  EXPECT_EQ(L.ListWidth, std::max(180, 21 * 6 + 5 * L.ButtonSize));
  // Horizontal scroll counts ticks, not pixels, so the scrolled-to tick lands exactly on the left
  // edge of the clip area.
  EXPECT_EQ(Tm->TickToX(Tm->HScroll), L.ClipArea.Left);
  // Buttons: the boxes follow each other without gaps, and every area the
  // mouse tests is one of the drawn rectangles.
  EXPECT_EQ(L.VDown.Top, L.VTrack.Bottom);
  EXPECT_EQ(L.VMenu.Bottom, L.VTrack.Bottom + 80);
  EXPECT_EQ(L.HLeft.Right, L.HTrack.Left);
  EXPECT_EQ(L.ZoomMenu.Left, L.HTrack.Right + 80);
  EXPECT_EQ(L.Areas[arVZoomIn], L.VZoomIn);
  EXPECT_EQ(L.Areas[arHMenu], L.HMenu);
  EXPECT_EQ(L.Areas[arSelectMode], L.ToolButtons[1]);
  EXPECT_EQ(L.Areas[arHelp], L.ToolButtons[11]);
  EXPECT_TRUE(L.Areas[arNever].IsEmpty());
  // An area with an empty rectangle could never be hit by the mouse, and one starting inside the
  // clip area would compete with the clips. arNever is the one entry that must stay empty.
  for (int a = 0; a < kArrAreaCount; ++a) {
    if (a == arNever) continue;
    const TArrRect& r = L.Areas[static_cast<size_t>(a)];
    EXPECT_FALSE(r.IsEmpty()) << a;
    EXPECT_TRUE(L.Inner.Contains(r.Left, r.Top)) << a;
    EXPECT_FALSE(L.ClipArea.Contains(r.Left, r.Top)) << a;
  }
}

// Rows come out in tree order, a folder directly before its children, with the arrangement object
// itself as row 0 for the timeline. One pixel separates the timeline from the first track; after
// that each row starts where the last one ended.
TEST_F(ArrangementLayout, RowsStackBelowTheTimelineIndentedByFolder) {
  TTrackFolder* folder = Tm->InsertFolderAt(Tm);
  TSequencerTrack* inner = Song.AddTrack(ttMidi, 0, 0, folder);
  TSequencerTrack* top = Song.AddTrack(ttMidi, 0, 1);  // inserted at the top of the root
  Relayout();
  const auto& rows = Tm->Lay.Rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Obj, Tm);
  EXPECT_EQ(rows[1].Obj, top);
  EXPECT_EQ(rows[2].Obj, folder);
  EXPECT_EQ(rows[3].Obj, inner);
  EXPECT_EQ(rows[0].Row.Bottom - rows[0].Row.Top, 42);
  EXPECT_EQ(rows[1].Row.Top, Tm->Lay.TimelineRow.Bottom + 1);
  EXPECT_EQ(rows[1].Row.Bottom - rows[1].Row.Top, 76);  // 38 x vertical zoom 2
  EXPECT_EQ(rows[2].Row.Bottom - rows[2].Row.Top, 22);  // folders keep their height
  EXPECT_EQ(rows[2].Row.Top, rows[1].Row.Bottom);
  EXPECT_EQ(rows[3].Row.Left, rows[2].Row.Left + 5);
  EXPECT_EQ(rows[2].Mute.Left >= 0, true);
  EXPECT_EQ(rows[2].Volume, kNoRect);  // folders have no mixer controls
  for (const TArrRow& r : rows) {
    // Folder indentation moves the header only. The lanes of all rows start at the same x,
    // otherwise equal ticks would not line up between tracks.
    EXPECT_EQ(r.Lane.Left, Tm->Lay.ClipArea.Left);
    EXPECT_TRUE(r.Header.Contains(r.Record.Left, r.Record.Top));
    EXPECT_EQ(r.Solo.Right, r.Record.Left - 1);
    EXPECT_EQ(r.Mute.Right, r.Solo.Left - 1);
  }
}

TEST_F(ArrangementLayout, HiddenTrackListHasNoHeaderBoxes) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  Tm->SetShowTrackList(0);
  Relayout();
  EXPECT_EQ(Tm->Lay.ListWidth, 0);
  // With the list gone the clip area moves left until only the one-pixel gap to the inner edge
  // remains, here x = 2.
  EXPECT_EQ(Tm->Lay.ClipArea.Left, Tm->Lay.Inner.Left + 1);
  for (const TArrRow& r : Tm->Lay.Rows)
    for (const TArrRect* box : {&r.Header, &r.Mute, &r.Solo, &r.Record, &r.Selector, &r.Name, &r.Volume, &r.Pan,
                                &r.Amp, &r.OutPort, &r.OutEditor, &r.OutChannel, &r.RecSource, &r.InPort,
                                &r.InChannel})
      EXPECT_EQ(*box, kNoRect);
  // The mouse finds no header control: the row's left edge is lane.
  const TArrRow& row = Row(t);
  EXPECT_EQ(Tm->TrackSubArea(t, {row.Row.Left + 2, row.Row.Top + 3}), saNone);
  Tm->MouseMove(0, row.Row.Left + 2, row.Row.Top + 3);
  EXPECT_EQ(Win.Text(), "Track : " + t->Name);
}

// Row heights are stored before vertical zoom, so at zoom 2 the four cases are 28, 36, 46 and 76
// pixels high. The same track grows from case to case, which also checks that a control dropped at
// one height comes back at a larger one.
TEST_F(ArrangementLayout, LowHeadersDropTheControlsThatDoNotFit) {
  struct Case {
    int16_t RowHeight;
    bool Volume, Pan, Amp, Editor, OutPort, RecSource;
  } cases[] = {
      {14, true, false, false, false, false, false},  // 28 pixels: the volume bar only
      {18, true, true, false, true, false, false},
      {23, true, true, true, true, false, false},
      {38, true, true, true, true, true, true},
  };
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  for (const Case& c : cases) {
    t->RowHeight = c.RowHeight;
    Relayout();
    // Fetched again after each Relayout, because the row describes the layout just computed. A
    // negative Left marks a control that was left out.
    const TArrRow& r = Row(t);
    SCOPED_TRACE(c.RowHeight);
    EXPECT_EQ(r.Volume.Left >= 0, c.Volume);
    EXPECT_EQ(r.Pan.Left >= 0, c.Pan);
    EXPECT_EQ(r.Amp.Left >= 0, c.Amp);
    EXPECT_EQ(r.OutEditor.Left >= 0, c.Editor);
    EXPECT_EQ(r.OutChannel.Left >= 0, c.Editor);
    EXPECT_EQ(r.OutPort.Left >= 0, c.OutPort);
    EXPECT_EQ(r.RecSource.Left >= 0, c.RecSource);
    for (const TArrRect* box : {&r.Volume, &r.Pan, &r.Amp, &r.OutEditor, &r.OutPort, &r.RecSource})
      if (box->Left >= 0) {
        EXPECT_LE(box->Bottom, r.Header.Bottom);
      }
  }
}

TEST_F(ArrangementLayout, VerticalScrollIsLoweredAfterRowsGo) {
  std::vector<TSequencerTrack*> tracks;
  for (int i = 0; i < 20; ++i) tracks.push_back(Song.AddTrack(ttMidi, 0, 0));
  Relayout();
  const int32_t range = Tm->Lay.VScrollRange;
  ASSERT_GT(range, 0);
  // The range is the part of the rows that does not fit below the timeline. The timeline stays in
  // place, so its height is taken off the visible part.
  EXPECT_EQ(range, Tm->Lay.TotalHeight - (Tm->Lay.ClipArea.Bottom - Tm->Lay.TimelineRow.Bottom));
  Tm->SetVScroll(range + 500);
  Relayout();
  EXPECT_EQ(Tm->VScroll, range);
  EXPECT_EQ(Tm->Lay.VThumb.Bottom, Tm->Lay.VDown.Top);  // thumb at the end of its track
  // Scrolled to the end, the last row is in full view and the first ones are not drawn.
  EXPECT_LE(Tm->Lay.Rows.back().Row.Bottom, Tm->Lay.ClipArea.Bottom);
  EXPECT_TRUE(Tm->Lay.Rows.back().Shown);
  EXPECT_FALSE(Tm->Lay.Rows[1].Shown);
  // Three tracks remain, about 3 x 76 = 228 pixels, which fit without scrolling. Nobody calls
  // SetVScroll here: Relayout itself has to pull the old position back to 0, or the remaining rows
  // would stay above the view.
  for (int i = 0; i < 17; ++i) Tm->FreeTrackObject(tracks[static_cast<size_t>(i)]);
  Relayout();
  EXPECT_EQ(Tm->Lay.VScrollRange, 0);
  EXPECT_EQ(Tm->VScroll, 0);
  EXPECT_EQ(Tm->Lay.Rows[1].Row.Top, Tm->Lay.TimelineRow.Bottom + 1);
}

TEST_F(ArrangementLayout, GridLinesHaveOneEntryPerBarAcrossTheView) {
  struct Case {
    int32_t HZoom, HScroll;
  } cases[] = {{256, 0}, {256, 1000}, {40, 333}, {5000, 0}};
  for (const Case& c : cases) {
    Tm->SetHZoom(c.HZoom);
    Tm->SetHScroll(c.HScroll);
    Relayout();
    SCOPED_TRACE(c.HZoom);
    const auto& g = Tm->Lay.Grid;
    ASSERT_FALSE(g.empty());
    // The first line is the last bar start at or before the left edge, and the last line is the
    // final one before the right edge. With bars of 480 ticks and a left tick of 1000, the grid
    // starts at 960, since 1440 would leave the first bar without its line.
    EXPECT_LE(g.front().Tick, Tm->Lay.LeftTick);
    EXPECT_GT(g.front().Tick + BarTicks(), Tm->Lay.LeftTick);
    EXPECT_LT(g.back().Tick, Tm->Lay.RightTick);
    EXPECT_GE(g.back().Tick + BarTicks(), Tm->Lay.RightTick);
    for (size_t i = 0; i < g.size(); ++i) {
      EXPECT_EQ(g[i].X, Tm->TickToX(g[i].Tick));
      EXPECT_EQ(g[i].Right, g[i].X + g[i].Width);
      // No bar is skipped or doubled at any of the tested zooms, so ticks advance by exactly one
      // bar and numbers by one.
      if (i > 0) {
        EXPECT_EQ(g[i].Tick - g[i - 1].Tick, BarTicks());
        EXPECT_EQ(g[i].Bar, g[i - 1].Bar + 1);
      }
    }
  }
}

TEST_F(ArrangementLayout, ClipRectanglesFollowTimesAndAreCutToTheLane) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* whole = Song.AddClip(t, 960, {{0, 60, 100, 480}});
  TTrackClip* tiny = Song.AddClip(t, 4800, {{0, 60, 100, 1}});
  tiny->SetDuration(1);
  TTrackClip* early = Song.AddClip(t, 0, {{0, 60, 100, 960}});
  // Puts the view's left edge inside the early clip while the clip at 960 stays wholly visible, so
  // one layout shows both the cut and the uncut case.
  Tm->SetHScroll(480);
  Relayout();
  const TArrRow& row = Row(t);
  // Searches the current layout at each call, so it can be used again after a Relayout. A null
  // result means the clip got no rectangle.
  auto box = [&](TTrackClip* c) -> const TArrClipBox* {
    for (const TArrClipBox& b : Tm->Lay.Clips)
      if (b.Clip == c) return &b;
    return nullptr;
  };
  ASSERT_NE(box(whole), nullptr);
  EXPECT_EQ(box(whole)->Full, (TArrRect{Tm->TickToX(960), row.Row.Top + 1, Tm->TickToX(whole->GetEndTime()),
                                        row.Row.Bottom - 1}));
  EXPECT_EQ(box(whole)->Visible, box(whole)->Full);
  ASSERT_NE(box(tiny), nullptr);
  EXPECT_EQ(box(tiny)->Full.Width(), 4);  // a clip narrower than 4 pixels is drawn 4 wide
  ASSERT_NE(box(early), nullptr);
  // Full keeps the true position, even left of the lane; only Visible is cut.
  EXPECT_LT(box(early)->Full.Left, row.Lane.Left);
  EXPECT_EQ(box(early)->Visible.Left, row.Lane.Left);
  EXPECT_TRUE(early->PaintRectValid);
  // Scrolled past: not drawn, no rectangle.
  Tm->SetHScroll(20000);
  Relayout();
  EXPECT_EQ(box(early), nullptr);
  // The flag lives on the clip and outlasts the layout, so it has to be cleared when the clip
  // leaves the view, or the old rectangle would still count as current.
  EXPECT_FALSE(early->PaintRectValid);
}

TEST_F(ArrangementLayout, ViewSettersClampAndSelectModeDeselects) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 0, 0);
  TTrackClip* c = Song.AddClip(t, 0, {{0, 60, 100, 10}});
  c->SetSelected(true);
  // Fills the list first, so that the count of 0 below shows that leaving select mode emptied it.
  Tm->CollectSelectedClips(Tm->SelectedClips);
  Tm->SetSelectMode(0);
  EXPECT_EQ(Tm->SelectMode, 0);
  EXPECT_FALSE(c->Selected);
  EXPECT_EQ(Tm->SelectedClips.Count(), 0);
  Tm->SetSnapGrid(-2);
  EXPECT_EQ(Tm->SnapToGrid(130), 120);
  int64_t a = 50, b = 50;
  // The start is rounded down and the end up: on this grid of 120 ticks the empty range 50 to 50
  // grows to 0 to 120, one whole cell.
  Tm->SnapRangeToGrid(a, b, true);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 120);
  EXPECT_EQ(Tm->BarStartAtOrBefore(BarTicks() * 2 + 7), BarTicks() * 2);
}

}  // namespace
