/*
 * Replays scripted mouse gestures on a tempo window and compares the song's tempo list, undo stack
 * and serialized bytes with what they should be. The fixture sets the scale so that x is a tick
 * and y follows from a tempo through Y(), which lets the steps be written in musical values. The
 * gesture tables set up a list, clear the undo stack, pick an edit mode and run the steps, then
 * undo and compare bytes. The other tests cover tempo timing during a drag, recording, beat
 * selection, the info bar, painting and the toolbar.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "LaneTestSupport.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "views/ViewColors.h"
#include "song/TempoList.h"
#include "views/gui/TempoWindow.h"

namespace {

using TTempos = std::vector<std::pair<int32_t, int32_t>>;  // tick, 1/100 BPM

// 256 pixels high (row height 2: 100 units of 1/100 BPM per pixel, 25500 at the top), one pixel per tick.
class TempoEditor : public ::testing::Test {
 public:
  // Declared before the window, so it is destroyed after it: the window points to this song.
  TLaneSong S;
  TTempoWindow W;

  void SetUp() override {
    W.resize(1100, 256);
    W.SetSequencer(S.Song.Seq.get());
    W.SetZoomY(2.0);
    W.SetTopRow(0);
    W.SetZoomX(1.0);
    W.SetViewStart(0);
  }
  TTempos Tempos() {
    TTempos out;
    for (int i = 0; i < S.Song.Seq->TempoList->Count(); ++i) {
      const TEventRecord* e = S.Song.Seq->TempoList->GetEvent(i);
      out.emplace_back(e->Time, e->Data1);
    }
    return out;
  }
  // For example, 12000 (120 BPM) gives y 135 and 6000 gives 195. The division drops remainders, so
  // only multiples of 100 survive the trip to a pixel and back.
  static int Y(int tempo) { return (25500 - tempo) / 100; }  // y of a tempo value
  void ResetTempos(const TTempos& tempos) {
    TTempoList& list = *S.Song.Seq->TempoList;
    list.Clear();
    // An emptied list gets its default first tempo back: that one takes the value at tick 0.
    for (auto [t, v] : tempos) {
      if (t == 0 && list.Count() > 0 && list.GetEvent(0)->Time == 0) {
        list.GetEvent(0)->Data1 = v;
        // The value was written straight into the event, so the list has to be told of the change.
        list.Changed();
      } else {
        S.Song.AddTempo(t, v);
      }
    }
    ASSERT_EQ(Tempos(), tempos);
  }
};

// Gives the tempos of a line with both ends included. The sign of step sets the direction and must
// not be zero, while perTick is the slope towards later ticks either way: from 960 at 12000 with
// slope 12.5, tick 930 gets 11625.
TTempos Ramp(int32_t from, int32_t to, int32_t step, double v0, double perTick) {
  TTempos out;
  for (int32_t t = from; step > 0 ? t <= to : t >= to; t += step)
    out.emplace_back(t, static_cast<int32_t>(std::nearbyint(v0 + perTick * (t - from))));
  return out;
}

// Pairs compare by tick first, which brings a ramp built from right to left into the order of the
// list.
TTempos Sorted(TTempos t) {
  std::sort(t.begin(), t.end());
  return t;
}

struct TempoRow {
  const char* Name;
  int32_t Mode;
  TTempos Before;
  std::vector<TMouseStep> Steps;
  const char* Caption;
  TTempos After;
};

TEST_F(TempoEditor, EachGestureIsOneUndoStepThatUndoesToTheByte) {
  using M = TMouseStep;
  // Runs one step past the release at 960, so the last tempo is 12375 at tick 990.
  TTempos ramp = Ramp(480, 990, 30, 6000, 12.5);
  ramp.insert(ramp.begin(), {0, 12000});
  // The tempo at 1200 lies beyond the line and survives; the one at 600 lies under it and is
  // replaced.
  ramp.emplace_back(1200, 7000);
  // Built backwards from the press at 960 down to 450, again one step past the release, where the
  // value is 5625.
  TTempos falling = Sorted(Ramp(960, 450, -30, 12000, 12.5));
  falling.insert(falling.begin(), {0, 12000});
  const std::vector<TempoRow> rows = {
      {"drawing replaces the tempo at its tick", emDraw, {{0, 12000}, {480, 9000}},
       {{M::Press, 480, Y(6000)}, {M::Release, 480, Y(6000)}}, "Draw Tempos", {{0, 12000}, {480, 6000}}},
      {"a freehand stroke", emDraw, {{0, 12000}, {510, 9000}},
       {{M::Press, 480, Y(6000)}, {M::Move, 500, Y(8000)}, {M::Move, 520, Y(10000)}, {M::Release, 520, Y(10000)}},
       "Draw Tempos", {{0, 12000}, {480, 6000}, {500, 8000}, {520, 10000}}},
      {"erasing sweeps from the press", emErase, {{0, 12000}, {100, 9000}, {200, 8000}, {300, 7000}, {400, 6000}},
       {{M::Press, 100, 50}, {M::Move, 200, 50}, {M::Move, 350, 50}, {M::Release, 350, 50}}, "Erase Tempos",
       {{0, 12000}, {400, 6000}}},
      {"erasing keeps the song's first tempo", emErase, {{0, 12000}},
       {{M::Press, 0, 50}, {M::Release, 0, 50}}, "Erase Tempos", {{0, 12000}}},
      {"a ramp from 60 to 120 BPM over four quarters", emLine, {{0, 12000}, {600, 9000}, {1200, 7000}},
       {{M::Press, 480, Y(6000)}, {M::Move, 700, 10}, {M::Release, 960, Y(12000)}}, "Draw Line Of Tempos", ramp},
      {"a ramp drawn right to left", emLine, {{0, 12000}},
       {{M::Press, 960, Y(12000)}, {M::Release, 480, Y(6000)}}, "Draw Line Of Tempos", falling},
      {"a line released at the press tick", emLine, {{0, 12000}},
       {{M::Press, 600, Y(6000)}, {M::Move, 700, 10}, {M::Release, 600, Y(12000)}}, "Draw Line Of Tempos",
       {{0, 12000}, {600, 12000}}},
      {"a constant line writes one tempo at the earlier tick", emLine, {{0, 12000}},
       {{M::Press, 900, Y(6000)}, {M::Release, 500, Y(6000)}}, "Draw Line Of Tempos", {{0, 12000}, {500, 6000}}},
      {"the bottom of the window is 1.00 BPM", emDraw, {{0, 12000}},
       {{M::Press, 300, 256}, {M::Release, 300, 256}}, "Draw Tempos", {{0, 12000}, {300, 100}}},
  };
  for (const TempoRow& r : rows) {
    SCOPED_TRACE(r.Name);
    ResetTempos(r.Before);
    // Clears whatever setting up the list left behind, so the step counted below belongs to the
    // gesture.
    S.Song.Seq->UndoManager->Clear();
    W.SetEditMode(r.Mode);
    const auto before = S.Bytes();
    RunGesture(W, r.Steps);
    // One step is expected even where the gesture changes nothing, as when erasing meets only the
    // first tempo.
    EXPECT_EQ(S.Steps(), 1);
    EXPECT_EQ(S.LastCaption(), r.Caption);
    EXPECT_EQ(S.EditNest(), 0);
    EXPECT_EQ(S.Song.Seq->TempoList->UpdateCount, 0);
    EXPECT_EQ(Tempos(), r.After);
    ASSERT_TRUE(S.Song.Seq->Undo());
    // Bytes catch differences that the tick and value pairs would not show.
    EXPECT_EQ(S.Bytes(), before);
  }
}

TEST_F(TempoEditor, TempoChangesTakeEffectDuringTheGesture) {
  W.SetEditMode(emDraw);
  // 120 BPM, TPQN 120: 480 ticks take 2000 ms.
  EXPECT_NEAR(S.Song.Seq->TicksToTempoTime(960), 4000.0, 1e-6);
  RunGesture(W, {{TMouseStep::Press, 480, Y(6000)}});
  // The first 480 ticks at 120 BPM take 2000 ms and the next 480 at 60 BPM take 4000 ms. The
  // button is still down: the press alone has changed the timing.
  EXPECT_NEAR(S.Song.Seq->TicksToTempoTime(960), 6000.0, 1e-6);
  RunGesture(W, {{TMouseStep::Move, 720, Y(12000)}});
  // The move adds 120 BPM from tick 720, so the sum is 2000 + 2000 + 1000 = 5000 ms.
  EXPECT_NEAR(S.Song.Seq->TicksToTempoTime(960), 2000.0 + 4000.0 * 240 / 480 + 2000.0 * 240 / 480, 1e-6);
  RunGesture(W, {{TMouseStep::Release, 720, Y(12000)}});
  W.SetEditMode(emLine);
  RunGesture(W, {{TMouseStep::Press, 0, Y(6000)}, {TMouseStep::Release, 0, Y(6000)}});
  EXPECT_NEAR(S.Song.Seq->TicksToTempoTime(480), 4000.0, 1e-6);
}

TEST_F(TempoEditor, AGestureCutShortClosesItsEditAndUndoStep) {
  struct Row {
    const char* Name;
    int32_t Mode;
    std::function<void(TempoEditor&)> Cut;
    int Steps;
  };
  // Drawing and erasing change the list as they go, so cutting them short leaves one undo step. A
  // line writes its tempos at the release, so cut short it leaves none.
  const std::vector<Row> rows = {
      {"window hidden while drawing", emDraw, [](TempoEditor& t) { t.W.hide(); }, 1},
      {"cancelled while erasing", emErase, [](TempoEditor& t) { t.W.CancelGesture(); }, 1},
      {"song changed while drawing", emDraw, [](TempoEditor& t) { t.W.SetSequencer(nullptr); }, 1},
      {"line cut short", emLine, [](TempoEditor& t) { t.W.hide(); }, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Earlier rows may have hidden the window or taken its song away, so both are put back.
    W.SetSequencer(S.Song.Seq.get());
    W.show();
    ResetTempos({{0, 12000}, {200, 9000}, {300, 8000}});
    S.Song.Seq->UndoManager->Clear();
    W.SetEditMode(r.Mode);
    const auto before = S.Bytes();
    RunGesture(W, {{TMouseStep::Press, 200, 100}, {TMouseStep::Move, 320, 120}});
    EXPECT_TRUE(W.GestureOpen());
    r.Cut(*this);
    EXPECT_FALSE(W.GestureOpen());
    EXPECT_EQ(S.EditNest(), 0);
    EXPECT_EQ(S.Steps(), r.Steps);
    EXPECT_EQ(W.DragState, 2);
    if (r.Steps) {
      ASSERT_TRUE(S.Song.Seq->Undo());
    }
    EXPECT_EQ(S.Bytes(), before);
    // The button comes up after the gesture has already been ended; this late release must neither
    // edit nor open anything.
    RunGesture(W, {{TMouseStep::Release, 320, 120}});
    EXPECT_EQ(S.EditNest(), 0);
    EXPECT_EQ(S.Bytes(), before);
  }
}

TEST_F(TempoEditor, NothingIsEditedWhileRecording) {
  S.Song.Seq->Playing = 1;
  S.Song.Seq->Recording = 1;
  const auto before = S.Bytes();
  for (int32_t mode : {emDraw, emErase, emLine}) {
    W.SetEditMode(mode);
    RunGesture(W, {{TMouseStep::Press, 0, 40}, {TMouseStep::Move, 330, 60}, {TMouseStep::Release, 330, 60}});
    EXPECT_EQ(S.Steps(), 0) << mode;
    EXPECT_EQ(S.EditNest(), 0) << mode;
  }
  S.Song.Seq->Recording = 0;
  S.Song.Seq->Playing = 0;
  // Compared with the flags back at their old values, so only an edit could make a difference.
  EXPECT_EQ(S.Bytes(), before);
}

TEST_F(TempoEditor, ShiftDragSelectsWholeBeatsWithTheLeftButton) {
  const TTempos before = Tempos();
  RunGesture(W, {{TMouseStep::Press, 130, 50}, {TMouseStep::Move, 500, 50}, {TMouseStep::Release, 500, 50}},
             Qt::LeftButton, Qt::ShiftModifier);
  // With 120 ticks to a beat, the press at 130 goes back to the beat line at 120. The release at
  // 500 goes back to 480, and the loop ends one tick before that line.
  EXPECT_EQ(S.Song.Seq->LoopStart, 120);
  EXPECT_EQ(S.Song.Seq->LoopEnd, 479);
  EXPECT_EQ(S.Steps(), 0);
  EXPECT_EQ(Tempos(), before);
}

TEST_F(TempoEditor, InfoBarShowsBpmUnderTheMouse) {
  TTempoInfoBar info;
  W.SetInfoBar(&info);
  RunGesture(W, {{TMouseStep::Move, 100, Y(12000)}});
  EXPECT_EQ(info.ValueText(), "120.00");
  // Far below the window the plain formula would give a negative tempo; the value is held at the
  // lowest, 1.00.
  RunGesture(W, {{TMouseStep::Move, 100, 5000}});
  EXPECT_EQ(info.ValueText(), "1.00");
  // The info bar is local and goes before the window does, so the window must drop its pointer
  // first.
  W.SetInfoBar(nullptr);
}

TEST_F(TempoEditor, PaintsTheStepCurve) {
  ResetTempos({{0, 12000}, {400, 6000}});
  QImage img(W.size(), QImage::Format_RGB32);
  W.render(&img);
  const QColor curve = ToQColor(static_cast<TColor>(CurrentViewColors().Feedback));
  struct Probe {
    int X, Y;
    bool OnCurve;
  };
  // 120 BPM at y 136 up to x 400, down to 60 BPM at y 196, then on to the right edge.
  const std::vector<Probe> probes = {{200, 136, true},  {390, 136, true},  {400, 166, true}, {620, 196, true},
                                     {1090, 196, true}, {200, 196, false}, {620, 136, false}, {200, 150, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(img.pixelColor(p.X, p.Y) == curve, p.OnCurve) << p.X << "," << p.Y;
  SaveShot(img, "tempo-editor.png");
}

TEST(TempoToolbar, OffersDrawEraseAndLineOnly) {
  TTempoToolbar bar;
  bar.resize(200, 30);
  // isVisible() is false for any child of a window that has not been shown, so without this the
  // checks would say nothing about the buttons.
  bar.show();
  ASSERT_NE(bar.SelectButton, nullptr);
  EXPECT_FALSE(bar.SelectButton->isVisible());
  EXPECT_TRUE(bar.DrawButton->isVisible());
  EXPECT_TRUE(bar.LineButton->isVisible());
  EXPECT_TRUE(bar.DeleteButton->isVisible());
}

}  // namespace
