// Track settings reached in the running program: a click on a track's name in
// the arrangement and the clip menu's "Track Settings" open the dialog, inside
// the track's undo step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MainWindowTestSupport.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/ArrangerDialogs.h"
#include "base/UndoManager.h"
#include "dialogs/gui/TrackParametersDlg.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClip.h"
#include "views/gui/ArrangementWindowAdapter.h"
#include "views/gui/SequencerWindows.h"

namespace {

class MainWindowTrackSettings : public mainwindowtest::TMainWindowTest {
 protected:
  TAForm_Sequencer* Arrangement() {
    for (TAForm_Sequencer* s : Window->findChildren<TAForm_Sequencer*>())
      if (s->isVisible()) return s;
    return nullptr;
  }
  // A MIDI track with one clip of one note.
  TSequencerTrack* AddMidiTrack() {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    t->SetTrackType(ttMidi);
    t->SetPort(1);
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    TEventRecord* e = NewEvent();
    e->EventType = 0x90;
    e->Data1 = 60;
    e->Data2 = 100;
    e->Length = 120;
    p->AddSorted(e);
    p->NotesChanged();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(0);
    Clip = c;
    return t;
  }
  std::string LastStepCaption() {
    const int n = Seq->UndoManager->Count();
    return n > 0 ? Seq->UndoManager->GetStep(n - 1)->Caption : std::string();
  }

  TTrackClip* Clip = nullptr;
};

}  // namespace

TEST_F(MainWindowTrackSettings, TrackNameAndClipPopupOpenTheSettings) {
  EXPECT_TRUE(DialogAvailable<TTrackSettingsFields>());
  TSequencerTrack* track = AddMidiTrack();
  Trigger("View/Sequencer");
  TAForm_Sequencer* arrangement = Arrangement();
  ASSERT_NE(arrangement, nullptr);
  arrangement->resize(1000, 500);
  QApplication::processEvents();
  TTrackMaster& tm = *Seq->TrackMaster;
  tm.Layout();
  QWidget* area = arrangement->ClientArea();

  // Each run of the dialog moves the volume and cancels.
  int opened = 0;
  std::string caption;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    auto* form = dynamic_cast<TModalForm_TrackOptions*>(&d);
    if (form) {
      ++opened;
      caption = d.Caption();
      form->tbVol->setValue(30 + opened);
    }
    d.SetModalResult(kModalCancel);
  });

  // A click on the name.
  const TArrRow* row = tm.RowOf(track);
  ASSERT_NE(row, nullptr);
  const QPoint name((row->Name.Left + row->Name.Right) / 2, (row->Name.Top + row->Name.Bottom) / 2);
  Seq->Modified = 0;
  QTest::mouseMove(area, name);
  QTest::mouseClick(area, Qt::LeftButton, {}, name);
  QApplication::processEvents();
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(caption, "Track");
  EXPECT_EQ(track->TrackVolume, 31);
  // Cancel after a change: the change stays, inside its step, and the project is modified.
  EXPECT_EQ(LastStepCaption(), "Edit Track Settings");
  EXPECT_TRUE(Seq->Modified);

  // The clip menu's item is offered and opens the dialog.
  bool offered = false;
  int tries = 0;
  QStringList seen;
  std::function<void()> choose = [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (++tries < 2000) QTimer::singleShot(1, choose);
      return;
    }
    QAction* item = nullptr;
    for (QAction* a : menu->actions()) {
      seen << a->text() + (a->isEnabled() ? "" : " (off)");
      if (a->text() == "Track Settings") item = a;
    }
    if (!item || !item->isEnabled()) {
      menu->close();
      return;
    }
    offered = true;
    menu->setActiveAction(item);
    QTest::keyClick(menu, Qt::Key_Return);
  };
  QTimer::singleShot(0, choose);
  // The clip menu the clip editor opens (right button on its empty note area).
  const QPoint at = area->mapToGlobal(QPoint(200, 100));
  ArrangementUi().ShowClipPopupMenu(*Seq, *Clip, at.x(), at.y());
  QApplication::processEvents();
  EXPECT_TRUE(offered) << seen.join(", ").toStdString() << " tries " << tries;
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(track->TrackVolume, 32);
}

// A track without a name of its own: its settings show the name its header
// shows (what it plays, else "Untitled"), and OK with it left as it is gives
// the track no name.
TEST_F(MainWindowTrackSettings, ATrackWithoutANameShowsItsHeadersName) {
  Trigger("View/Sequencer");
  TAForm_Sequencer* arrangement = Arrangement();
  ASSERT_NE(arrangement, nullptr);
  arrangement->resize(1000, 500);
  QApplication::processEvents();
  const struct {
    TTrackType Type;
    int32_t Port;
    const char* Header;
  } cases[] = {{ttMidi, 1, "MIDI Chn 1"}, {ttSynth, 999, "Untitled"}};  // a card track whose card is gone
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Header);
    TSequencerTrack* track = AddMidiTrack();
    track->SetName("");
    track->SetTrackType(c.Type);
    track->SetPort(c.Port);
    TTrackMaster& tm = *Seq->TrackMaster;
    tm.Layout();
    QString shown;
    SetDialogOpenedHook([&](TSeqDialog& d) {
      if (auto* form = dynamic_cast<TModalForm_TrackOptions*>(&d)) shown = form->edtTrackname->text();
      d.SetModalResult(kModalOk);
    });
    const TArrRow* row = tm.RowOf(track);
    ASSERT_NE(row, nullptr);
    const QPoint name((row->Name.Left + row->Name.Right) / 2, (row->Name.Top + row->Name.Bottom) / 2);
    QTest::mouseMove(arrangement->ClientArea(), name);
    QTest::mouseClick(arrangement->ClientArea(), Qt::LeftButton, {}, name);
    QApplication::processEvents();
    EXPECT_EQ(shown.toStdString(), c.Header);
    EXPECT_EQ(track->Name, "");
  }
}
