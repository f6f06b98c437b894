// The harmonizer and the note table reached in the running program: the
// arrangement's popup "Edit" > "Harmonize" opens the harmonizer; with
// "Harmonize limited" the event limiter follows, whose note-table "Edit"
// opens the note table; the chosen table then filters what is harmonized.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MainWindowTestSupport.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "base/UndoManager.h"
#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/HarmonyDlg.h"
#include "dialogs/gui/NoteTableDlg.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"
#include "views/gui/SequencerWindows.h"

namespace {

// AddMidiTrack sets Clip, and Pitches reads the notes through it, so the track has to be added
// before the pitches are asked for.
class MainWindowHarmony : public mainwindowtest::TMainWindowTest {
 protected:
  // Windows that exist but are hidden are passed over; the result is null when no arrangement is
  // showing.
  TAForm_Sequencer* Arrangement() {
    for (TAForm_Sequencer* s : Window->findChildren<TAForm_Sequencer*>())
      if (s->isVisible()) return s;
    return nullptr;
  }
  // A MIDI track with one selected clip of two notes, C 5 and D 5.
  TSequencerTrack* AddMidiTrack() {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    for (int pitch : {60, 62}) {
      TEventRecord* e = NewEvent();
      // A MIDI note-on: Data1 is the note number and Data2 the velocity.
      e->EventType = 0x90;
      e->Data1 = pitch;
      e->Data2 = 100;
      e->Length = 120;
      p->AddSorted(e);
    }
    // Called once both notes are in and before the clip takes the pattern, so the clip starts from
    // the finished notes.
    p->NotesChanged();
    Clip = t->AddClip();
    Clip->SetPattern(p);
    Clip->SetPatternStart(0);
    Clip->SetSelected(true);
    // The selection is kept in two places, the clip's own flag and this list, and both are set so
    // that they agree.
    Seq->TrackMaster->SelectedClips.Add(Clip);
    return t;
  }
  std::vector<int> Pitches() const {
    std::vector<int> out;
    // Events other than note-ons are left out, and the result is sorted so that the comparison
    // does not depend on the order in the pattern.
    for (int i = 0; i < Clip->Pattern->Count(); ++i)
      if (const TEventRecord* e = Clip->Pattern->GetEvent(i); e->EventType == 0x90) out.push_back(e->Data1);
    std::sort(out.begin(), out.end());
    return out;
  }

  TTrackClip* Clip = nullptr;
};

}  // namespace

TEST_F(MainWindowHarmony, ArrangementHarmonizeAndTheLimitersNoteTableOpenTheirDialogs) {
  TSequencerTrack* track = AddMidiTrack();
  Seq->LoopStart = 0;
  Seq->LoopEnd = 4 * Seq->TPQN;
  QAction* view = Window->FindAction("View/Sequencer");
  ASSERT_NE(view, nullptr);
  view->trigger();
  QApplication::processEvents();
  TAForm_Sequencer* arrangement = Arrangement();
  ASSERT_NE(arrangement, nullptr);
  arrangement->resize(1000, 500);
  QApplication::processEvents();
  TTrackMaster& tm = *Seq->TrackMaster;
  // Brings the row rectangles up to date with the new window size; the click position further down
  // is worked out from them.
  tm.Layout();
  QWidget* area = arrangement->ClientArea();

  // Harmonizer: one note an octave up, limited; limiter: the note table with only D 5; OK all through.
  std::vector<std::string> opened;
  // Runs for each dialog as it opens and answers it in place of a user. It is entered again while
  // the limiter's branch is still running, so the captions are noted first, which keeps them in
  // the order of opening.
  SetDialogOpenedHook([&](TSeqDialog& d) {
    opened.push_back(d.Caption());
    if (auto* h = dynamic_cast<TAForm_Harmony*>(&d)) {
      h->aeNumberToAdd->SetValue(1);
      h->aeVal[0]->SetValue(12);
      h->cbxDiatonic->setChecked(false);
      h->cbxLimited->setChecked(true);
    } else if (auto* l = dynamic_cast<TAForm_Limiter*>(&d)) {
      l->cbxIncNoteTable->setChecked(true);
      // The click returns only when the note table has been answered and closed. The limiter
      // itself is accepted after that, at the end of the hook.
      l->btnEditNoteTable->click();  // runs the note table, nested
    } else if (auto* n = dynamic_cast<TAForm_NoteTable*>(&d)) {
      n->Button1->click();
      n->BoxOf(62)->setChecked(true);
    }
    // A result is set only while the dialog still runs, so one that has already ended keeps its
    // own.
    if (d.Running()) d.SetModalResult(kModalOk);
  });

  // The arrangement's popup: "Edit", then "Harmonize", chosen by keyboard.
  int tries = 0, stage = 0;
  QStringList seen;
  QMenu* top = nullptr;
  // Driven by timers, so that it also runs while the popup's own event loop holds up the mouse
  // click below. It starts itself again by reference and has to outlive its last timer.
  std::function<void()> choose = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Right after the Right key the active popup can still be the first menu, which means that the
    // submenu is not open yet.
    if (!menu || (stage == 1 && menu == top)) {
      if (++tries < 2000) QTimer::singleShot(1, choose);
      return;
    }
    const QString want = stage == 0 ? "Edit" : "Harmonize";
    QAction* item = nullptr;
    for (QAction* a : menu->actions()) {
      // Collects the captions met, with the disabled ones marked, for the failure text of the
      // dialog check.
      seen << a->text() + (a->isEnabled() ? "" : " (off)");
      if (a->text() == want && a->isEnabled()) item = a;
    }
    // Closing the menus lets the mouse click return, and the test then fails on the missing
    // dialogs with the list of captions.
    if (!item) {
      menu->close();
      if (top && top != menu) top->close();
      return;
    }
    menu->setActiveAction(item);
    if (stage == 0) {
      top = menu;
      stage = 1;
      // With "Edit" active, Right opens its submenu; in the submenu Return runs the active item.
      QTest::keyClick(menu, Qt::Key_Right);
      QTimer::singleShot(1, choose);
    } else {
      QTest::keyClick(menu, Qt::Key_Return);
    }
  };
  // Must be set before the click, because control may not come back here until the popup has
  // closed.
  QTimer::singleShot(0, choose);
  const TArrRow* row = tm.RowOf(track);
  ASSERT_NE(row, nullptr);
  // A point in the track's row, 200 pixels right of its name cell and halfway down. A cell with
  // Right 150, Top 20 and Bottom 60 gives (350, 40).
  const QPoint at(row->Name.Right + 200, (row->Name.Top + row->Name.Bottom) / 2);
  QTest::mouseMove(area, at);
  QTest::mouseClick(area, Qt::RightButton, {}, at);
  QApplication::processEvents();

  EXPECT_EQ(opened, (std::vector<std::string>{"Harmonizer", "Event Limiter - Harmonize", "Note Table"}))
      << seen.join(", ").toStdString();
  // The table holds only 62, so only that note gets its octave: 62 + 12 = 74. The 72 that 60 would
  // give is missing, and both original notes stay.
  EXPECT_EQ(Pitches(), (std::vector<int>{60, 62, 74}));
  const int steps = Seq->UndoManager->Count();
  ASSERT_GT(steps, 0);
  // Steps count from 0, so the last index is the newest one; the whole run through the dialogs
  // ends in a step named after the command.
  EXPECT_EQ(Seq->UndoManager->GetStep(steps - 1)->Caption, "Harmonize");
}
