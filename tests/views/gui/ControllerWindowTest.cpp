/*
 * Drives the controller lane with scripted mouse gestures and checks the events it writes, its
 * undo steps and what it paints. Each test starts from a clip with four notes at song tick 240 and
 * fixed zooms, so a pixel maps to a known tick and value. A gesture opens an edit on press,
 * changes events while moving or on release, and must close both the edit and its undo step
 * however it ends. Most editing tests therefore compare the song's bytes before and after, along
 * with the open edit count.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>

#include "LaneTestSupport.h"
#include "song/Pattern.h"
#include "ui/gui/GraphicsX.h"
#include "views/ViewColors.h"
#include "views/gui/ControllerWindow.h"

namespace {

using TRows = std::vector<std::vector<int32_t>>;  // type, clip tick, data1, data2

// Lane 256 pixels high (row height 2), one pixel per tick; the clip starts at song tick 240.
class ControllerLane : public ::testing::Test {
 public:
  // The window is declared after the song and is therefore destroyed first, while the song it
  // points to still exists.
  TLaneSong S;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  TControllerWindow W;
  // The draw precision is shared outside the window. It is read as the fixture is built and put
  // back in TearDown, because one gesture row changes it.
  int32_t SavedPrecision = ControllerDrawPrecision();

  void SetUp() override {
    Track = S.Song.AddTrack(TTrackType{}, 1, 2);
    // Event times count from the clip's start while the lane's x counts song ticks, so x 300 is
    // clip tick 300 - 240 = 60.
    Clip = S.Song.AddClip(Track, 240, {{0, 60, 90, 30}, {100, 62, 90, 30}, {200, 64, 90, 30}, {300, 65, 90, 30}});
    W.resize(800, 256);
    W.SetSequencer(S.Song.Seq.get());
    W.SetClipNumber(Clip->ClipId);
    W.SetZoomY(2.0);
    W.SetTopRow(0);
    W.SetZoomX(1.0);
    W.SetViewStart(0);
  }
  void TearDown() override { SetControllerDrawPrecision(SavedPrecision); }
  // Puts an event straight into the pattern, without an undo step, so set-up data doesn't count as
  // an edit.
  void Add(uint8_t type, int32_t time, int32_t d1, int32_t d2) {
    TEventRecord* e = NewEvent();
    e->EventType = type, e->Time = time, e->Data1 = d1, e->Data2 = d2;
    Clip->Pattern->AddSorted(e);
  }
  // The clip's events of one type (all types when 0).
  TRows Events(int32_t type) {
    TRows out;
    for (int i = 0; i < Clip->Pattern->Count(); ++i) {
      const TEventRecord* e = Clip->Pattern->GetEvent(i);
      if (!type || e->EventType == type) out.push_back({e->EventType, e->Time, e->Data1, e->Data2});
    }
    std::sort(out.begin(), out.end());  // events at one tick may stand in any order
    return out;
  }
  // Row 0 is at the top and stands for 127. A value of 64 gives y 126, and 0 gives y 254.
  static int Y7(int value) { return (127 - value) * 2; }  // y of a 7-bit value
};

// One gesture with its set-up and expected result. Before may be null and runs after the four
// notes are in place. Check runs before the undo, so it sees the edited clip.
struct GestureRow {
  const char* Name;
  int32_t Type, Number, Mode;
  double ZoomX;
  std::function<void(ControllerLane&)> Before;
  std::vector<TMouseStep> Steps;
  const char* Caption;
  std::function<void(ControllerLane&)> Check;
};

TEST_F(ControllerLane, EachGestureIsOneUndoStepThatUndoesToTheByte) {
  using M = TMouseStep;
  const std::vector<GestureRow> rows = {
      {"a click replaces the controller at its tick", 0xB0, 7, emDraw, 1.0,
       [](ControllerLane& t) {
         t.Add(0xB0, 60, 7, 10);
         t.Add(0xB0, 60, 10, 10);
       },
       {{M::Press, 300, Y7(64)}, {M::Release, 300, Y7(64)}}, "Draw Controller Events",
       [](ControllerLane& t) {
         // The event of controller 10 at the same tick stays: a replacement has to match the
         // number as well as the time.
         EXPECT_EQ(t.Events(0xB0), (TRows{{0xB0, 60, 7, 64}, {0xB0, 60, 10, 10}}));
         const TEventRecord* e = nullptr;
         for (int i = 0; i < t.Clip->Pattern->Count(); ++i)
           if (t.Clip->Pattern->GetEvent(i)->Data1 == 7) e = t.Clip->Pattern->GetEvent(i);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->Channel, 2);
       }},
      {"a freehand stroke writes one event per move", 0xB0, 7, emDraw, 1.0,
       [](ControllerLane& t) { t.Add(0xB0, 70, 7, 5); },
       {{M::Press, 300, Y7(10)}, {M::Move, 320, Y7(20)}, {M::Move, 340, Y7(30)}, {M::Release, 340, Y7(30)}},
       "Draw Controller Events",
       [](ControllerLane& t) {
         // The three points fall on clip ticks 60, 80 and 100. The old event at 70 was passed over
         // by the stroke, so it is gone.
         EXPECT_EQ(t.Events(0xB0), (TRows{{0xB0, 60, 7, 10}, {0xB0, 80, 7, 20}, {0xB0, 100, 7, 30}}));
       }},
      {"erasing sweeps the range from the press", 0xB0, 7, emErase, 1.0,
       [](ControllerLane& t) {
         for (int at : {60, 80, 120}) t.Add(0xB0, at, 7, 50);
         t.Add(0xB0, 80, 10, 50);
       },
       {{M::Press, 300, 10}, {M::Move, 310, 10}, {M::Move, 330, 10}, {M::Release, 330, 10}}, "Erase Controllers",
       [](ControllerLane& t) {
         // The sweep runs from clip tick 60 to 90. It takes controller 7 at 60 and 80, but leaves
         // the one at 120 and controller 10.
         EXPECT_EQ(t.Events(0xB0), (TRows{{0xB0, 80, 10, 50}, {0xB0, 120, 7, 50}}));
       }},
      {"a line from 0 to 127 over 1270 ticks", 0xB0, 7, emLine, 0.5,
       [](ControllerLane& t) {
         // Half a pixel per tick makes x 120 song tick 240 and x 755 song tick 1510, which are
         // clip ticks 0 and 1270. The precision set here stays in force for the rows that follow.
         SetControllerDrawPrecision(1);
         t.Add(0xB0, 500, 7, 3);
       },
       {{M::Press, 120, Y7(0)}, {M::Move, 400, 100}, {M::Move, 755, Y7(127)}, {M::Release, 755, Y7(127)}},
       "Draw Controller Lines",
       [](ControllerLane& t) {
         TRows want;
         // The line climbs 127 values in 1270 ticks, giving one event per value every 10 ticks.
         // The old event at 500 gives way to the line's 50.
         for (int i = 0; i <= 127; ++i) want.push_back({0xB0, i * 10, 7, i});
         EXPECT_EQ(t.Events(0xB0), want);
       }},
      {"a bend drawn at the centre stores 0", 0xE0, 0, emDraw, 1.0, nullptr,
       {{M::Press, 300, 127}, {M::Release, 300, 127}}, "Draw Controller Events",
       [](ControllerLane& t) { EXPECT_EQ(t.Events(0xE0), (TRows{{0xE0, 60, 0, 0}})); }},
      {"a bend at the top stores the largest bend", 0xE0, 0, emDraw, 1.0, nullptr,
       {{M::Press, 300, 0}, {M::Release, 300, 0}}, "Draw Controller Events",
       [](ControllerLane& t) { EXPECT_EQ(t.Events(0xE0), (TRows{{0xE0, 60, 0, 8191}})); }},
      {"velocities drawn freehand over the swept notes", 0x90, 0, emDraw, 1.0, nullptr,
       {{M::Press, 240, Y7(100)}, {M::Move, 390, Y7(100)}, {M::Release, 390, Y7(100)}}, "Draw Note Velocity",
       [](ControllerLane& t) {
         // The stroke covers clip ticks 0 to 150, so the notes at 0 and 100 take velocity 100 and
         // the later two keep 90.
         EXPECT_EQ(t.Events(0x90), (TRows{{0x90, 0, 60, 100}, {0x90, 100, 62, 100}, {0x90, 200, 64, 90},
                                         {0x90, 300, 65, 90}}));
       }},
      {"a velocity line leaves the note at the release tick", 0x90, 0, emLine, 1.0, nullptr,
       {{M::Press, 240, 256}, {M::Move, 400, 100}, {M::Release, 540, Y7(120)}}, "Draw Velocity Line",
       [](ControllerLane& t) {
         // The line rises from 0 to 120 over 300 ticks, or 0.4 a tick, which gives 40 at tick 100
         // and 80 at 200. The range's end is exclusive, so the note at 300 keeps 90.
         EXPECT_EQ(t.Events(0x90), (TRows{{0x90, 0, 60, 0}, {0x90, 100, 62, 40}, {0x90, 200, 64, 80},
                                         {0x90, 300, 65, 90}}));
       }},
  };
  for (const GestureRow& r : rows) {
    SCOPED_TRACE(r.Name);
    // Every row starts again from the same four notes and an empty undo list, so rows don't depend
    // on each other's events.
    Clip->Pattern->Clear();
    S.Song.Seq->UndoManager->Clear();
    for (auto [t, k] : {std::pair{0, 60}, {100, 62}, {200, 64}, {300, 65}}) Add(0x90, t, k, 90);
    if (r.Before) r.Before(*this);
    W.SetZoomX(r.ZoomX);
    W.SetEventType(r.Type);
    W.SetEventNumber(r.Number);
    W.SetEditMode(r.Mode);
    // The snapshot follows the row's set-up, since undo has to return to this state and not to the
    // bare notes.
    const auto before = S.Bytes();
    RunGesture(W, r.Steps);
    EXPECT_EQ(S.Steps(), 1);
    EXPECT_EQ(S.LastCaption(), r.Caption);
    // An edit left open would swallow later changes into the same step, so both the song's nesting
    // and the pattern's update count must be back at 0.
    EXPECT_EQ(S.EditNest(), 0);
    EXPECT_EQ(Clip->Pattern->UpdateCount, 0);
    r.Check(*this);
    // Later rows go on using Clip, so the undo has to restore the events without replacing the
    // clip object.
    ASSERT_TRUE(S.Song.Seq->Undo());
    EXPECT_EQ(S.Bytes(), before);
  }
}

TEST_F(ControllerLane, ShiftDragSelectsTheLoopWithoutAnEdit) {
  W.SetEventNumber(7);
  RunGesture(W, {{TMouseStep::Press, 300, 50}, {TMouseStep::Move, 500, 50}, {TMouseStep::Release, 500, 50}},
             Qt::RightButton, Qt::ShiftModifier);
  // The loop is kept in song ticks, so it equals the x positions with no clip offset taken off.
  EXPECT_EQ(S.Song.Seq->LoopStart, 300);
  EXPECT_EQ(S.Song.Seq->LoopEnd, 500);
  EXPECT_EQ(S.Steps(), 0);
  EXPECT_EQ(Events(0xB0), TRows{});
}

TEST_F(ControllerLane, AGestureCutShortClosesItsEditAndUndoStep) {
  struct Row {
    const char* Name;
    int32_t Mode;
    // Ends the gesture in some way other than a mouse release.
    std::function<void(ControllerLane&)> Cut;
    int Steps;  // a line writes nothing before its release
  };
  const std::vector<Row> rows = {
      {"window hidden", emDraw, [](ControllerLane& t) { t.W.hide(); }, 1},
      {"cancelled for an undo", emErase, [](ControllerLane& t) { t.W.CancelGesture(); }, 1},
      {"song changed", emDraw, [](ControllerLane& t) { t.W.SetSequencer(nullptr); }, 1},
      {"line cut short", emLine, [](ControllerLane& t) { t.W.hide(); }, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Earlier rows hide the window or take its song away, so both are set again first.
    W.SetSequencer(S.Song.Seq.get());
    W.show();
    S.Song.Seq->UndoManager->Clear();
    Add(0xB0, 60, 7, 10);
    Add(0xB0, 70, 7, 10);
    W.SetEventNumber(7);
    W.SetEditMode(r.Mode);
    const auto before = S.Bytes();
    // There is no release, so the stroke is still open when the cut comes.
    RunGesture(W, {{TMouseStep::Press, 300, 40}, {TMouseStep::Move, 320, 40}});
    EXPECT_TRUE(W.GestureOpen());
    EXPECT_EQ(S.EditNest(), 1);
    r.Cut(*this);
    EXPECT_FALSE(W.GestureOpen());
    EXPECT_EQ(S.EditNest(), 0);
    EXPECT_EQ(Clip->Pattern->UpdateCount, 0);
    // A cut stroke keeps what it has drawn or erased as one step that can be undone. A cut line
    // has written nothing yet and must leave no empty step.
    EXPECT_EQ(S.Steps(), r.Steps);
    EXPECT_EQ(W.DragState, 2);
    if (r.Steps) {
      ASSERT_TRUE(S.Song.Seq->Undo());
    }
    EXPECT_EQ(S.Bytes(), before);
    // The late release of the cut gesture changes nothing.
    RunGesture(W, {{TMouseStep::Release, 320, 40}});
    EXPECT_EQ(S.EditNest(), 0);
    EXPECT_EQ(S.Bytes(), before);
    // This removes the notes too, so the rows after the first work on a clip that holds just the
    // two controllers.
    Clip->Pattern->Clear();
  }
}

TEST_F(ControllerLane, AnUndoInsideAGestureLeavesNothingDangling) {
  W.SetEventNumber(7);
  // A finished stroke gives the undo below a step to take back while the second stroke is still
  // open.
  RunGesture(W, {{TMouseStep::Press, 300, 40}, {TMouseStep::Release, 300, 40}});
  ASSERT_EQ(S.Steps(), 1);
  RunGesture(W, {{TMouseStep::Press, 400, 40}, {TMouseStep::Move, 420, 60}});
  ASSERT_TRUE(S.Song.Seq->Undo());  // restores the clip under the running stroke
  // The mouse knows nothing of the undo, so its remaining events still arrive and must not bring
  // the old edit back to life or leave one open.
  RunGesture(W, {{TMouseStep::Move, 440, 60}, {TMouseStep::Release, 440, 60}});
  EXPECT_FALSE(W.GestureOpen());
  EXPECT_EQ(S.EditNest(), 0);
  EXPECT_EQ(Clip->Pattern->UpdateCount, 0);
}

TEST_F(ControllerLane, NothingIsEditedWhileRecording) {
  W.SetEventNumber(7);
  S.Song.Seq->Playing = 1;
  S.Song.Seq->Recording = 1;
  const auto before = S.Bytes();
  // The three modes are tried in turn, since each has its own way of writing and each must respect
  // the recording state.
  for (int32_t mode : {emDraw, emErase, emLine}) {
    W.SetEditMode(mode);
    RunGesture(W, {{TMouseStep::Press, 300, 40}, {TMouseStep::Move, 330, 60}, {TMouseStep::Release, 330, 60}});
    EXPECT_EQ(S.Steps(), 0) << mode;
    EXPECT_EQ(S.EditNest(), 0) << mode;
  }
  S.Song.Seq->Recording = 0;
  S.Song.Seq->Playing = 0;
  EXPECT_EQ(S.Bytes(), before);
}

TEST_F(ControllerLane, WithoutAClipTheMouseEditsNothing) {
  // An id that no clip in this small song has, so the lane has nothing to edit.
  W.SetClipNumber(Clip->ClipId + 1000);
  const auto before = S.Bytes();
  RunGesture(W, {{TMouseStep::Press, 300, 40}, {TMouseStep::Move, 320, 40}, {TMouseStep::Release, 320, 40}});
  EXPECT_EQ(S.Steps(), 0);
  EXPECT_EQ(S.EditNest(), 0);
  EXPECT_EQ(S.Bytes(), before);
}

TEST_F(ControllerLane, HoverShowsTheValueUnderTheMouse) {
  TControllerInfoBar info;
  TControllerTimeBar time;
  W.SetInfoBar(&info);
  W.TimeBar = &time;
  W.SetEventNumber(7);
  // The event's value of 1 differs from the hovered 33, so the readout must come from the mouse's
  // height and not from the clip.
  Add(0xB0, 10, 7, 1);
  RunGesture(W, {{TMouseStep::Move, 300, Y7(33)}});
  EXPECT_EQ(info.ValueText(), "33");
  EXPECT_EQ(time.Caption(), "7,33");
  W.SetEventType(0xE0);
  RunGesture(W, {{TMouseStep::Move, 300, 0}});
  EXPECT_EQ(info.ValueText(), "8191");
  // A bend has no controller number, so the caption is the value alone, where controller 7 showed
  // "7,33".
  EXPECT_EQ(time.Caption(), "8191");
  // Both bars are locals and the window outlives them, so it has to drop its pointers before they
  // are destroyed.
  W.SetInfoBar(nullptr);
  W.TimeBar = nullptr;
}

TEST_F(ControllerLane, PaintsBarsAtTheirHeights) {
  Clip->Pattern->Clear();
  Add(0xB0, 60, 7, 64);   // x 300, from y 256 up to 128
  Add(0xB0, 160, 7, 127); // x 400, up to 2
  Add(0xB0, 260, 7, 10);  // x 500, up to 236
  Add(0xB0, 100, 10, 127);  // another controller: not drawn
  W.SetEventNumber(7);
  QImage img(W.size(), QImage::Format_RGB32);
  W.render(&img);
  const QColor note = ToQColor(static_cast<TColor>(CurrentViewColors().Note));
  struct Probe {
    int X, Y;
    bool Bar;
  };
  // The pairs sit on either side of a bar's top: for value 64 the top is (128 - 64) * 2 = 128, so
  // y 130 is inside and 126 above. x 301 shows that a bar is one pixel wide, and x 340 is where
  // controller 10's bar would stand.
  const std::vector<Probe> probes = {{300, 250, true}, {300, 130, true},  {300, 126, false}, {400, 10, true},
                                     {400, 3, true},   {500, 240, true},  {500, 232, false}, {340, 200, false},
                                     {301, 200, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(img.pixelColor(p.X, p.Y) == note, p.Bar) << p.X << "," << p.Y;
  SaveShot(img, "controller-lane.png");
}

TEST_F(ControllerLane, LegendLabelsFollowTheType) {
  TControllerLegend legend;
  legend.resize(40, 256);
  legend.SetZoomY(2.0);
  legend.SetTopRow(0);
  legend.SetEventType(0xE0);
  // The bend axis runs over 14 bits, from 0 to 16383, although events store bends around 0.
  EXPECT_EQ(legend.Axis().MaxValue, 16383);
  QImage img(legend.size(), QImage::Format_RGB32);
  legend.render(&img);
  // Some label ink near the right edge at the top and the centre line.
  auto inkIn = [&](int y0, int y1) {
    // The background is sampled at x 5, left of the columns searched for ink, in the middle of the
    // same band.
    const QColor bg = img.pixelColor(5, (y0 + y1) / 2);
    for (int y = y0; y < y1; ++y)
      for (int x = 10; x < 37; ++x)
        if (img.pixelColor(x, y) != bg) return true;
    return false;
  };
  EXPECT_TRUE(inkIn(0, 12));
  // The centre line of a legend 256 pixels high is at y 128, so this band reaches 6 pixels to
  // either side of it.
  EXPECT_TRUE(inkIn(122, 134));
}

}  // namespace
