// The piano roll as a musician reaches it in the running program: a clip
// opened from the arrangement by a double click, its notes in view, the wheel,
// Del on a selected note, a note dragged by its body, and Edit > Quantize.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <tuple>
#include <vector>

#include "MainWindowTestSupport.h"
#include "arrangement/TrackMaster.h"
#include "base/UndoManager.h"
#include "dialogs/gui/QuantizeDialog.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"
#include "song/TrackClip.h"
#include "ui/gui/AudioEdit.h"
#include "views/gui/BarView.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerViewPort.h"
#include "views/gui/SequencerWindows.h"
#include "views/gui/TrackEditor.h"

namespace {

using TNote = std::tuple<int32_t, int32_t, int32_t>;  // time, pitch, length

class MainWindowPianoRoll : public mainwindowtest::TMainWindowAnswersTest {
 protected:
  // A MIDI track with one clip at bar 2: sixteenths around C7 (keys 94..101), as imported songs hold them.
  void AddHighClip(int32_t count = 16) {
    Track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    Track->SetTrackType(ttMidi);
    Track->SetPort(1);
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    const int32_t sixteenth = Seq->TPQN / 4;
    for (int32_t i = 0; i < count; ++i) {
      TEventRecord* e = NewEvent();
      e->EventType = 0x90;
      e->Time = i * sixteenth;
      e->Data1 = 94 + i % 8;
      e->Data2 = 100;
      e->Length = sixteenth - sixteenth / 8;
      p->AddSorted(e);
    }
    p->NotesChanged();
    Clip = Track->AddClip();
    Clip->SetPattern(p);
    Clip->SetPatternStart(4 * Seq->TPQN);
    Seq->Snap = sixteenth;
  }
  std::vector<TNote> Notes() const {
    std::vector<TNote> v;
    for (int i = 0; i < Clip->Pattern->Count(); ++i)
      if (const TEventRecord* e = Clip->Pattern->GetEvent(i); e && e->EventType == 0x90)
        v.emplace_back(e->Time, e->Data1, e->Length);
    std::sort(v.begin(), v.end());
    return v;
  }
  // Double-clicks the clip in the arrangement; its piano roll, or null.
  TAForm_ClipEditor* OpenByDoubleClick() {
    QWidget* area = ShowArrangement();
    if (!area) return nullptr;
    TTrackMaster& tm = *Seq->TrackMaster;
    tm.Layout();
    // A clip past the right edge is scrolled to, as the user would.
    if (tm.TickToX(static_cast<int32_t>(Clip->GetStart() + Seq->TPQN)) >= tm.Lay.ClipArea.Right) {
      tm.SetHScroll(static_cast<int32_t>(Clip->GetStart() - Seq->TPQN));
      tm.Layout();
    }
    const TArrRow* row = tm.RowOf(Track);
    if (!row) return nullptr;
    const QPoint at(tm.TickToX(Clip->GetStart() + Seq->TPQN / 2), (row->Lane.Top + row->Lane.Bottom) / 2);
    QTest::mouseMove(area, at);
    QTest::mouseDClick(area, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return Editor();
  }
  TAForm_ClipEditor* Editor() const {
    for (TAForm_ClipEditor* e : Window->findChildren<TAForm_ClipEditor*>())
      if (e->isVisible() && e->GetClipNumber() == Clip->ClipId) return e;
    return nullptr;
  }
  static TNotationWindow* NotesOf(TAForm_ClipEditor& e) {
    return dynamic_cast<TNotationWindow*>(e.fEditor->NotationView()->Window());
  }
  // The clip's piano roll opened as the song opens it (the transport's "Clips"
  // button, the arrangement's popup), shown and the front window; placed: scrolled
  // to the clip's start with key 104 on top, so the other tests do not hang on where it opens.
  TNotationWindow* OpenRoll(bool placed = true) {
    if (!Seq->Tracks->OpenClipEditor(Clip->ClipId)) return nullptr;
    QApplication::processEvents();
    TAForm_ClipEditor* e = Editor();
    if (!e) return nullptr;
    QApplication::setActiveWindow(e);
    if (placed) e->ScrollToNote(104, static_cast<int32_t>(Clip->GetStart()), true);
    QApplication::processEvents();
    return NotesOf(*e);
  }
  // Where a note's body (its middle third) is drawn.
  QPoint BodyOf(TNotationWindow& roll, const TNote& n) const {
    const auto [time, pitch, length] = n;
    const double tick = Clip->PatternStart + time + length / 2.0;
    const int x = static_cast<int>((tick - roll.ViewStart()) * roll.PixelsPerTick());
    const int y = roll.Rows().NoteTop(pitch) + static_cast<int>(roll.RowHeight() / 2);
    return {x, y};
  }
  void Wheel(QWidget& w, QPoint delta, Qt::KeyboardModifiers mods) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    // Delivered as the window system does (as QTest delivers keys): on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(&w, &e);
    QApplication::processEvents();
  }

  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
};

}  // namespace

// A double click on a clip opens its piano roll in either selection mode, and leaves the clip where it was.
TEST_F(MainWindowPianoRoll, DoubleClickOnAClipOpensItsPianoRollInEitherMode) {
  AddHighClip();
  for (uint8_t mode : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(mode == 1 ? "Select And Drag Clips" : "Select Ranges");
    if (TAForm_ClipEditor* open = Editor()) open->close();
    QApplication::processEvents();
    Seq->TrackMaster->SetSelectMode(mode);
    const int64_t start = Clip->GetStart();
    TAForm_ClipEditor* editor = OpenByDoubleClick();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Clip->GetStart(), start);
    EXPECT_EQ(Clip->Track, Track);
    EXPECT_EQ(Steps(), 0) << LastStep();
  }
  ExpectAllAnswered();
}

// The roll opens on the clip's notes: the first one in time, every key of them in the rows drawn whole.
TEST_F(MainWindowPianoRoll, PianoRollOpensScrolledToTheClipsNotes) {
  AddHighClip();
  TNotationWindow* roll = OpenRoll(false);
  ASSERT_NE(roll, nullptr);
  roll->RecomputeRows();
  const int32_t lowestWhole = roll->TopNote() - static_cast<int32_t>(roll->Rows().VisibleRows) + 1;
  int32_t low = 127, high = -24;
  for (const auto& [time, pitch, length] : Notes()) low = std::min(low, pitch), high = std::max(high, pitch);
  EXPECT_LE(high, roll->TopNote()) << "rows " << lowestWhole << ".." << roll->TopNote();
  EXPECT_GE(low, lowestWhole) << "rows " << lowestWhole << ".." << roll->TopNote();
  const int64_t first = Clip->PatternStart + std::get<0>(Notes().front());
  EXPECT_LE(roll->ViewStart(), first);
  EXPECT_GT(roll->GetViewEnd(), first);
  mainwindowtest::Screenshot(*Editor(), "piano_roll_opened.png");
}

// Clips whose notes come twelve bars after a controller at their start, as
// imported tracks hold them, from the song's start or late in it: a double
// click opens the roll at the first note.
TEST_F(MainWindowPianoRoll, PianoRollOfALateClipOpensAtItsFirstNote) {
  for (const int32_t bar : {0, 12}) {
    SCOPED_TRACE(bar);
    if (TAForm_ClipEditor* open = Editor()) open->close();
    AddHighClip();
    Clip->Pattern->ShiftTimes(48 * Seq->TPQN);
    TEventRecord* volume = NewEvent();
    volume->EventType = 0xB0;
    volume->Data1 = 7;
    volume->Data2 = 100;
    Clip->Pattern->AddSorted(volume);
    Clip->Pattern->NotesChanged();
    Clip->SetPatternStart(bar * 4 * Seq->TPQN);
    TAForm_ClipEditor* editor = OpenByDoubleClick();
    ASSERT_NE(editor, nullptr);
    TNotationWindow* roll = NotesOf(*editor);
    const int64_t first = Clip->PatternStart + std::get<0>(Notes().front());
    EXPECT_LE(roll->ViewStart(), first);
    EXPECT_GT(roll->GetViewEnd(), first + 4 * Seq->TPQN) << "a bar of the notes in view";
  }
  ExpectAllAnswered();
}

// The wheel scrolls the keys; with Shift the time, a beat a notch, the controller lane following.
TEST_F(MainWindowPianoRoll, WheelScrollsKeysAndWithShiftTime) {
  AddHighClip();
  TNotationWindow* roll = OpenRoll();
  ASSERT_NE(roll, nullptr);
  TAForm_ClipEditor* editor = Editor();
  TBarViewWindow* legend = editor->fEditor->NotationView()->Legend();
  TBarViewWindow* lane = editor->fEditor->ControllerView()->Window();
  roll->SetTopRow(40);
  roll->SetViewStart(8 * Seq->TPQN);
  const int32_t rows = 3, beat = Seq->TPQN;  // a notch
  struct Case {
    const char* Name;
    QWidget* Over;
    QPoint Delta;
    Qt::KeyboardModifiers Mods;
    int32_t TopRow, ViewStart;  // changes
  } cases[] = {
      {"down a notch over the notes", roll, {0, -120}, {}, rows, 0},
      {"up two notches over the notes", roll, {0, 240}, {}, -2 * rows, 0},
      {"down over the keyboard", legend, {0, -120}, {}, rows, 0},
      {"half a notch waits for the other half", roll, {0, -60}, {}, 0, 0},
      {"the other half", roll, {0, -60}, {}, rows, 0},
      {"Shift, down: later", roll, {0, -120}, Qt::ShiftModifier, 0, beat},
      {"Shift, up two: earlier", roll, {0, 240}, Qt::ShiftModifier, 0, -2 * beat},
      {"sideways wheel", roll, {-120, 0}, {}, 0, beat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t top = roll->TopRow(), start = roll->ViewStart();
    Wheel(*c.Over, c.Delta, c.Mods);
    EXPECT_EQ(roll->TopRow(), top + c.TopRow);
    EXPECT_EQ(legend->TopRow(), roll->TopRow());
    EXPECT_EQ(roll->ViewStart(), start + c.ViewStart);
    EXPECT_EQ(lane->ViewStart(), roll->ViewStart());
  }
  // The ends hold.
  roll->SetTopRow(1);
  Wheel(*roll, {0, 240}, {});
  EXPECT_EQ(roll->TopRow(), 0);
  roll->SetViewStart(beat / 2);
  Wheel(*roll, {0, 240}, Qt::ShiftModifier);
  EXPECT_EQ(roll->ViewStart(), 0);
}

// Del in the piano roll deletes the note clicked before, as one undo step; no dialog of the arrangement opens.
TEST_F(MainWindowPianoRoll, DelDeletesTheClickedNoteInThePianoRoll) {
  AddHighClip();
  TNotationWindow* roll = OpenRoll();
  ASSERT_NE(roll, nullptr);
  const std::vector<TNote> before = Notes();
  const TNote victim = before[3];
  const QPoint at = BodyOf(*roll, victim);
  QTest::mouseMove(roll, at);
  QTest::mouseClick(roll, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  ASSERT_EQ(Notes(), before) << "a click changes nothing";
  QApplication::setActiveWindow(Editor());
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == Editor() ? focus : roll, Qt::Key_Delete);
  QApplication::processEvents();
  std::vector<TNote> expected = before;
  expected.erase(std::find(expected.begin(), expected.end(), victim));
  EXPECT_EQ(Notes(), expected);
  EXPECT_EQ(LastStep(), "Delete Notes");
  EXPECT_EQ(Clip->GetStart(), 4 * Seq->TPQN) << "the clip stays";
  QMenu* edit = Window->FindMenu("Edit");
  ASSERT_NE(edit, nullptr);
  emit edit->aboutToShow();
  QAction* undo = edit->actions().value(0);
  ASSERT_TRUE(undo && undo->isEnabled());
  EXPECT_EQ(undo->text().toStdString(), "Undo Delete Notes");
  undo->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Notes(), before);
  ExpectAllAnswered();
}

// A note dragged by its body goes with the mouse in time and in pitch; dragged
// straight up only its pitch changes, straight across only its time.
TEST_F(MainWindowPianoRoll, DraggingANotesBodyMovesItInTimeAndPitch) {
  AddHighClip();
  TNotationWindow* roll = OpenRoll();
  ASSERT_NE(roll, nullptr);
  const int32_t beat = Seq->TPQN;
  struct Case {
    const char* Name;
    int32_t Ticks, Keys;  // mouse travel
    const char* Step;
  } cases[] = {
      {"right a beat, up two keys", beat, 2, "Change Note Pitch"},
      {"left a beat, down a key", -beat, -1, "Change Note Pitch"},
      {"straight up", 0, 3, "Change Note Pitch"},
      {"straight across", 2 * beat, 0, "Note Time Change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<TNote> before = Notes();
    const TNote grabbed = before[5];
    const auto [time, pitch, length] = grabbed;
    const QPoint from = BodyOf(*roll, grabbed);
    const QPoint to(from.x() + static_cast<int>(c.Ticks * roll->PixelsPerTick()),
                    from.y() - static_cast<int>(c.Keys * roll->RowHeight()));
    QTest::mouseMove(roll, from);
    QTest::mousePress(roll, Qt::LeftButton, {}, from);
    QTest::mouseMove(roll, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    QTest::mouseMove(roll, to);
    QTest::mouseRelease(roll, Qt::LeftButton, {}, to);
    QApplication::processEvents();
    std::vector<TNote> expected = before;
    *std::find(expected.begin(), expected.end(), grabbed) = TNote{time + c.Ticks, pitch + c.Keys, length};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Notes(), expected);
    EXPECT_EQ(LastStep(), c.Step);
  }
}

// Edit > Quantize to a sixteenth moves about 30 sixteenths played a little off
// the beat onto the grid and their ends onto the next grid line, so each meets
// the next one: in the song they keep their starts and lengths, and on screen
// they still show one by one, not merged into two long bars.
TEST_F(MainWindowPianoRoll, QuantizedNotesThatMeetStillShowOneByOne) {
  const int32_t sixteenth = Seq->TPQN / 4;
  AddHighClip(0);
  // Two phrases of 15 on one key, a beat apart, each note a little off its sixteenth and shorter than it.
  std::vector<int32_t> grid;
  for (int32_t i = 0; i < 30; ++i) {
    const int32_t at = (i < 15 ? i : i + 4) * sixteenth;
    grid.push_back(at);
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Time = std::max(at + (i % 3 == 0 ? 3 : i % 3 == 1 ? 0 : -2), 0);
    e->Data1 = 96;
    e->Data2 = 100;
    e->Length = sixteenth - 5;
    Clip->Pattern->AddSorted(e);
  }
  Clip->Pattern->NotesChanged();
  TNotationWindow* roll = OpenRoll();
  ASSERT_NE(roll, nullptr);
  Seq->LoopStart = 0;
  Seq->LoopEnd = Clip->GetStart() + 64 * Seq->TPQN;  // over the whole view: all of it is drawn inverted alike
  Answers.Then([sixteenth](TSeqDialog& d) {
    auto* q = dynamic_cast<TAForm_Quantize*>(&d);
    ASSERT_NE(q, nullptr);
    q->aeResolution->SetValue(sixteenth);
    d.SetModalResult(kModalOk);
  });
  Trigger("Edit/Quantize");
  ExpectAllAnswered();
  EXPECT_EQ(LastStep(), "Quantize");
  std::vector<TNote> expected;
  for (int32_t at : grid) expected.emplace_back(at, 96, sixteenth);
  ASSERT_EQ(Notes(), expected);

  // On screen, zoomed out to show them all: along the key's row, one bar of the note colour per note.
  TNotationView* view = Editor()->fEditor->NotationView();
  view->SetHorzZoom(view->HorzZoom() / 2);
  roll->SetViewStart(Clip->GetStart());
  ASSERT_LT(Clip->GetStart() + grid.back() + sixteenth, roll->GetViewEnd());
  roll->update();
  QApplication::processEvents();
  const QImage shot = roll->grab().toImage();
  const QPoint first = BodyOf(*roll, expected.front());
  ASSERT_TRUE(shot.rect().contains(first));
  const QRgb note = shot.pixel(first);  // as drawn, the time selection's inversion included
  const int y = first.y();
  int bars = 0;
  for (int x = 0, run = 0; x <= shot.width(); ++x) {
    const bool on = x < shot.width() && (shot.pixel(x, y) & 0xFFFFFF) == (note & 0xFFFFFF);
    if (on) {
      ++run;
    } else {
      if (run >= 2) ++bars;  // single pixels are the hatch's lines
      run = 0;
    }
  }
  EXPECT_EQ(bars, 30);
  mainwindowtest::Screenshot(*Editor(), "piano_roll_quantized.png");
}

// Double click, Ctrl+A, F4, a grid of a beat: notes shorter than half the
// grid keep one step each, and the card still plays them.
TEST_F(MainWindowPianoRoll, QuantizeGivesShortNotesAGridStepAndTheyAreHeard) {
  Trigger("Track/KT719");
  Track = Seq->Tracks->GetTrack(Seq->Tracks->Count() - 1);
  ASSERT_NE(Track, nullptr);
  const int32_t beat = Seq->TPQN;
  TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
  for (int32_t i = 0; i < 4; ++i) {
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Time = i * beat + (i % 2 ? 3 : 0);
    e->Data1 = 60 + i;
    e->Data2 = 100;
    e->Length = beat / 4;
    p->AddSorted(e);
  }
  p->NotesChanged();
  Clip = Track->AddClip();
  Clip->SetPattern(p);
  Clip->SetPatternStart(0);
  TAForm_ClipEditor* editor = OpenByDoubleClick();
  ASSERT_NE(editor, nullptr);
  QApplication::setActiveWindow(editor);
  NotesOf(*editor)->setFocus();
  QApplication::processEvents();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus && editor->isAncestorOf(focus));
  QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
  Answers.Then([beat](TSeqDialog& d) {
    auto* q = dynamic_cast<TAForm_Quantize*>(&d);
    ASSERT_NE(q, nullptr);
    q->aeResolution->SetValue(beat);
    d.SetModalResult(kModalOk);
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
  ExpectAllAnswered();
  EXPECT_EQ(LastStep(), "Quantize");
  const std::vector<TNote> expected = {{0, 60, beat}, {beat, 61, beat}, {2 * beat, 62, beat}, {3 * beat, 63, beat}};
  EXPECT_EQ(Notes(), expected);
  editor->close();
  QApplication::processEvents();
  QTest::mouseClick(mainwindowtest::TransportButton(*Window, "btnFullRewind"), Qt::LeftButton);
  const mainwindowtest::TPlayed played = mainwindowtest::PlayFor(*Window, *Seq, 2000);
  EXPECT_GT(played.RmsDb, -40.0);
}
