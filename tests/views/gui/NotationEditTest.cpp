// Mouse editing of the piano roll's note area over a real sequencer with one clip.
#include "views/gui/NotationWindow.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "arrangement/EditGuard.h"
#include "arrangement/WholeSequence.h"
#include "base/UndoManager.h"
#include "sequencer/SeqTestSupport.h"
#include "ui/gui/GraphicsX.h"
#include "views/ViewColors.h"

namespace {

// 0.5 pixels per tick, rows of 10 pixels with note 70 on top.
constexpr double kZoomX = 0.5;
// Row tops follow from these: note 70 starts at y 0 and note 60 at (70 - 60) * 10 = 100.
constexpr int kRow = 10, kTopNote = 70;

// Drives a piano roll with synthetic mouse events over one clip, whose single note has pitch 60
// and covers ticks 480 to 600. The tests compare the note list, the undo steps and the saved bytes
// before and after a gesture. Zoom, top row and view start are fixed here because At() computes
// its pixels from the same constants.
class NotationEdit : public ::testing::Test {
 public:
  void SetUp() override {
    Song.Seq->Snap = 120;  // a beat
    Song.Seq->LoopStart = 0;
    Song.Seq->LoopEnd = 1920;
    Track = Song.AddTrack(TTrackType{}, 1, 0);
    Clip = Song.AddClip(Track, 0, {{480, 60, 100, 120}});
    Roll.resize(960, 400);
    Roll.SetSequencer(Song.Seq.get());
    Roll.SetClipNumber(Clip->ClipId);
    Roll.SetZoomX(kZoomX);
    Roll.SetZoomY(kRow);
    // Rows count down from note 127, so row 57 puts note 70 on top.
    Roll.SetTopRow(127 - kTopNote);
    Roll.SetViewStart(0);
    Roll.SequencerChanged();
  }
  // Gives the middle of a pitch's row: At(1000, 64) is x 500, y 65. A pitch above 70 gives a
  // negative y, over the top edge of the window.
  static QPointF At(double tick, int pitch) { return {tick * kZoomX, (kTopNote - pitch) * kRow + kRow / 2.0}; }
  // As in Qt, b is the button that changed and held is the state after the event: a press includes
  // its button, a release no longer does, and a move has no button of its own. sendEvent returns
  // after the handler has run, so results can be checked at once.
  void Send(QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers m = {}) {
    QMouseEvent e(type, p, Roll.mapToGlobal(p), b, held, m);
    QApplication::sendEvent(&Roll, &e);
  }
  void Press(QPointF p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Send(QEvent::MouseButtonPress, p, b, b, m);
  }
  void Move(QPointF p, Qt::MouseButtons held = Qt::LeftButton) { Send(QEvent::MouseMove, p, Qt::NoButton, held); }
  void Release(QPointF p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    Send(QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
  }
  // Saves the whole sequence, so a comparison also catches changes outside the clip's notes.
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  std::vector<std::tuple<int, int, int>> Notes() {  // time, pitch, length
    std::vector<std::tuple<int, int, int>> v;
    for (int i = 0; i < Clip->Pattern->Count(); ++i) {
      const TEventRecord* e = Clip->Pattern->GetEvent(i);
      if (e->EventType == 0x90) v.emplace_back(e->Time, e->Data1, e->Length);
    }
    return v;
  }
  // Reads the step at CurrentIndex, not the last one in the list, and gives an empty text when the
  // index is negative.
  std::string LastCaption() {
    TUndoManager& u = *Song.Seq->UndoManager;
    return u.CurrentIndex >= 0 ? u.GetStep(u.CurrentIndex)->Caption : "";
  }
  // Holds after every gesture, finished or cancelled: no nested edit is left open, no pattern
  // update is pending and the roll has let go of the mouse.
  void ExpectClosed() {
    EXPECT_EQ(Song.Seq->EditGuard->NestCount(), 0);
    EXPECT_EQ(Clip->Pattern->UpdateCount, 0);
    EXPECT_FALSE(Roll.GestureRunning());
  }

  TSongHarness Song;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
  TNotationWindow Roll;
};

// Each gesture: its notes afterwards, one undo step with its caption, and undo gives the bytes back.
TEST_F(NotationEdit, EachGestureIsOneUndoStepWithItsCaption) {
  struct Row {
    const char* name;
    int mode;
    std::function<void(NotationEdit&)> gesture;
    std::vector<std::tuple<int, int, int>> notes;
    const char* caption;
  } rows[] = {
      {"pencil: snapped tick, pitch under the mouse", emDraw,
       [](NotationEdit& t) {
         // With a snap of 120, tick 1000 falls back to 960.
         t.Press(At(1000, 64));
         t.Release(At(1000, 64));
       },
       {{480, 60, 120}, {960, 64, 120}}, "Insert Note Event"},
      {"start third dragged one beat moves one beat", emDraw,
       [](NotationEdit& t) {
         // The thirds of the note are 40 ticks wide, so 490 lies in the first. The drag ends 120
         // ticks further on, which takes the start from 480 to 600.
         t.Press(At(490, 60));
         t.Move(At(560, 60));
         t.Move(At(610, 60));
         t.Release(At(610, 60));
       },
       {{600, 60, 120}}, "Note Time Change"},
      {"end third resized ends one tick before the grid line", emDraw,
       [](NotationEdit& t) {
         // 590 lies in the last third. The end goes to the grid line at 720 less one tick, 719, so
         // the length is 719 - 480 = 239.
         t.Press(At(590, 60));
         t.Move(At(700, 60));
         t.Release(At(700, 60));
       },
       {{480, 60, 239}}, "Change Note Duration"},
      {"middle third dragged two rows transposes +2", emDraw,
       [](NotationEdit& t) {
         t.Press(At(540, 60));
         t.Move(At(540, 61));
         t.Move(At(540, 62));
         t.Release(At(540, 62));
       },
       {{480, 62, 120}}, "Change Note Pitch"},
      {"a click erases", emErase,
       [](NotationEdit& t) {
         t.Press(At(540, 60));
         t.Release(At(540, 60));
       },
       {}, "Erase Notes"},
  };
  // The rows share one song. Each undoes its own step, so the next begins with the original note
  // again.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Roll.SetEditMode(r.mode);
    const std::vector<uint8_t> before = Bytes();
    const auto notesBefore = Notes();
    const int steps = Song.Seq->UndoManager->CurrentIndex;
    r.gesture(*this);
    ExpectClosed();
    EXPECT_EQ(Notes(), r.notes);
    EXPECT_EQ(Song.Seq->UndoManager->CurrentIndex, steps + 1);
    EXPECT_EQ(LastCaption(), r.caption);
    ASSERT_TRUE(Song.Seq->Undo());
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Notes(), notesBefore);
  }
}

TEST_F(NotationEdit, UndoDuringADragCancelsIt) {
  Roll.SetEditMode(emDraw);
  Press(At(1000, 64));  // something to undo
  Release(At(1000, 64));
  // Undo and redo around the snapshot give the bytes without the inserted note, yet leave the
  // insertion in place as the step to undo during the drag.
  const std::vector<uint8_t> beforeInsert = [&] {
    Song.Seq->Undo();
    auto b = Bytes();
    Song.Seq->Redo();
    return b;
  }();
  Press(At(490, 60));
  Move(At(610, 60));
  ASSERT_TRUE(Song.Seq->Undo());  // rereads the clip's notes under the drag
  // The button is still held, but the drag is over: this move and the release below must change
  // nothing.
  Move(At(730, 60));
  QImage image(Roll.size(), QImage::Format_RGB32);
  Roll.render(&image);  // paints without the freed notes
  Release(At(730, 60));
  ExpectClosed();
  // The one Undo call took back both the unfinished drag and the insertion before it.
  EXPECT_EQ(Bytes(), beforeInsert);
  EXPECT_EQ(Notes(), (std::vector<std::tuple<int, int, int>>{{480, 60, 120}}));
  // The window edits normally afterwards.
  Press(At(1000, 65));
  Release(At(1000, 65));
  EXPECT_EQ(LastCaption(), "Insert Note Event");
}

TEST_F(NotationEdit, CancelledGestureClosesItsEditAndPutsTheNoteBack) {
  Roll.SetEditMode(emDraw);
  const std::vector<uint8_t> before = Bytes();
  const int steps = Song.Seq->UndoManager->Count();
  Press(At(490, 60));
  Move(At(850, 60));
  Roll.CancelGesture();  // the window lost the mouse
  Release(At(850, 60));  // a stray release changes nothing
  ExpectClosed();
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(NotationEdit, EraseDragTakesTheNotesItPassesInOneStep) {
  // The clip now has three notes of pitch 60, at 480 to 600, 720 to 840 and 960 to 1080, with gaps
  // between them.
  for (int t : {720, 960}) {
    TEventRecord* e = NewEvent();
    e->EventType = 0x90, e->Time = t, e->Data1 = 60, e->Data2 = 90, e->Length = 120;
    Clip->Pattern->AddSorted(e);
  }
  Clip->Pattern->NotesChanged();
  Roll.SetEditMode(emErase);
  const std::vector<uint8_t> before = Bytes();
  const int steps = Song.Seq->UndoManager->Count();
  // Starting off a note erases nothing, even over notes.
  Press(At(300, 60));
  // 540 and 780 both lie on notes, but the press at 300 did not, and that decides for the whole
  // drag.
  Move(At(540, 60));
  Move(At(780, 60));
  Release(At(780, 60));
  ExpectClosed();
  EXPECT_EQ(Notes().size(), 3u);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps);
  // Starting on one: it and every note passed with the button held.
  Press(At(540, 60));
  Move(At(780, 60));
  Move(At(1010, 61), Qt::NoButton);  // not held: kept
  Move(At(1010, 60), Qt::NoButton);
  // The release is over the third note too, and it must not erase it either.
  Release(At(1010, 60));
  ExpectClosed();
  EXPECT_EQ(Notes(), (std::vector<std::tuple<int, int, int>>{{960, 60, 120}}));
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps + 1);
  EXPECT_EQ(LastCaption(), "Erase Notes");
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(NotationEdit, ControlDragSelectsTheRectanglesNotesShiftDragOnlyTheTime) {
  for (auto [t, k] : {std::pair{720, 62}, std::pair{960, 70}}) {
    TEventRecord* e = NewEvent();
    e->EventType = 0x90, e->Time = t, e->Data1 = k, e->Data2 = 90, e->Length = 60;
    Clip->Pattern->AddSorted(e);
  }
  Clip->Pattern->NotesChanged();
  // Lists the pitches of the selected notes in pattern order, which is by time here.
  auto selected = [&] {
    std::vector<int> v;
    for (int i = 0; i < Clip->Pattern->Count(); ++i) {
      const TEventRecord* e = Clip->Pattern->GetEvent(i);
      if (e->EventType == 0x90 && e->Selected) v.push_back(e->Data1);
    }
    return v;
  };
  Roll.SetEditMode(emDraw);
  const int steps = Song.Seq->UndoManager->Count();
  // Only the press and the release carry the modifier; the moves are sent without it, so the
  // gesture must keep the kind it started with.
  Press(At(400, 59), Qt::LeftButton, Qt::ControlModifier);
  Move(At(600, 61));
  // The rectangle spans ticks 400 to 1080 and pitches 59 to 63. The note at 960 is inside it in
  // time but not in pitch.
  Move(At(1080, 63));
  Release(At(1080, 63), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(selected(), (std::vector<int>{60, 62}));  // 70 lies above the rectangle
  EXPECT_TRUE(Clip->HasSelectedEvents);
  // The selected time range is kept in the loop points. They are checked as bounds, not as exact
  // ticks.
  EXPECT_LE(Song.Seq->LoopStart, 480);
  EXPECT_GT(Song.Seq->LoopEnd, 960);  // the time range covers the rectangle
  // This drag runs from above the window, pitch 75 at y -45, down to pitch 40 and passes over all
  // three notes. The empty selection shows that it picks none and also drops the earlier ones.
  Press(At(100, 75), Qt::LeftButton, Qt::ShiftModifier);
  Move(At(1200, 40));
  Release(At(1200, 40), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(selected().empty());
  EXPECT_LE(Song.Seq->LoopStart, 120);
  EXPECT_GT(Song.Seq->LoopEnd, 1080);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), steps);  // selecting edits nothing
  EXPECT_EQ(Notes().size(), 3u);
  ExpectClosed();
}

TEST_F(NotationEdit, NoteIsPaintedInItsRectangle) {
  Song.Seq->LoopStart = 1600;  // the loop range is painted inverted: kept off the note
  Song.Seq->LoopEnd = 1800;
  QImage image(Roll.size(), QImage::Format_RGB32);
  // Magenta marks pixels that painting has not reached.
  image.fill(Qt::magenta);
  {
    // The block ends the painter before the pixels are read and before render() opens another one
    // on the same image.
    QPainter dc(&image);
    Roll.PaintView(dc);
  }
  const TViewColors c = CurrentViewColors();
  const QColor note = ToQColor(static_cast<TColor>(c.Note));
  // The note: ticks 480..600 at pitch 60 = x 240..300, y 100..110.
  const int top = (kTopNote - 60) * kRow;
  // Points near the left end, the middle and the right end, a few pixels inside the edges.
  for (QPoint p : {QPoint(242, top + 3), QPoint(270, top + 5), QPoint(297, top + 8)})
    EXPECT_EQ(image.pixelColor(p), note) << p.x() << "," << p.y();
  // Beside, above and below it: no note colour, and the pane was painted over everywhere.
  for (QPoint p : {QPoint(235, top + 5), QPoint(305, top + 5), QPoint(270, top - 5), QPoint(270, top + kRow + 5)}) {
    // Each point lies five pixels outside the note: x 235 and 305, y 95 and 115.
    EXPECT_NE(image.pixelColor(p), note) << p.x() << "," << p.y();
    EXPECT_NE(image.pixelColor(p), QColor(Qt::magenta)) << p.x() << "," << p.y();
  }
  const auto dir = std::filesystem::path(ZARVO_TEST_OUTPUT);
  std::filesystem::create_directories(dir);
  // The picture is saved only to be looked at; nothing checks it.
  Roll.render(&image);
  image.save(QString::fromStdString((dir / "pianoroll-notes.png").string()));
}

}  // namespace
