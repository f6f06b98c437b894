// The tempo track window, the MIDI globals window and the clip properties
// dialog reached from the running program: the real main window with the
// windowed services, its menus and its transport button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "MainWindowTestSupport.h"
#include "../StartedSystem.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/AppSongDialogs.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/ArrangerDialogs.h"
#include "base/UndoManager.h"
#include "dialogs/gui/ClipOptionsDlg.h"
#include "dialogs/gui/DialogDriver.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/XPControls.h"
#include "views/gui/SeqGlobalsWindow.h"
#include "views/gui/TempoTrackEditor.h"

namespace {

// Opens the tempo track window, the MIDI globals window and the clip properties dialog from the
// running program and checks their effect on the song. The two windows belong to the main window
// and exist once per song, so asking again must bring back the same one. Clip properties is modal:
// a driver is given each answer in advance, and the undo manager's step count shows whether an
// edit was recorded.
class MainWindowTempoGlobals : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowTempoGlobals, TemposMenuAndTransportButtonOpenTheSongsOneTempoWindow) {
  Trigger("View/Tempos");
  QPointer<TAForm_TempoTrackEditor> e = FindTempoTrackEditor(*Seq);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->isVisible());
  // It has the main window as parent and is still a window of its own, not a panel inside it.
  EXPECT_TRUE(e->isWindow());
  EXPECT_EQ(e->parentWidget(), Window.get());
  Trigger("View/Tempos");
  EXPECT_EQ(FindTempoTrackEditor(*Seq), e.data());
  EXPECT_EQ(Window->findChildren<TAForm_TempoTrackEditor*>().size(), 1);

  e->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The QPointer turns null only when the object is destroyed, so this proves that the editor is
  // gone and that the button below has to make a new one.
  ASSERT_TRUE(e.isNull());
  TQuickButton* tempo = Window->findChild<TQuickButton*>("QuickButtonTempo");
  ASSERT_NE(tempo, nullptr);
  ASSERT_TRUE(tempo->isEnabled());
  tempo->Click();
  QApplication::processEvents();
  ASSERT_NE(FindTempoTrackEditor(*Seq), nullptr);
  EXPECT_TRUE(FindTempoTrackEditor(*Seq)->isVisible());
}

TEST_F(MainWindowTempoGlobals, GlobalsMenuOpensOneWindowThatSetsTheSongAndTheOption) {
  Trigger("View/Globals");
  TAForm_SeqGlobals* g = FindMidiGlobals(*Seq);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->isVisible());
  EXPECT_EQ(g->parentWidget(), Window.get());
  Trigger("View/Globals");
  EXPECT_EQ(Window->findChildren<TAForm_SeqGlobals*>().size(), 1);
  // The globals window has no OK step here: moving a control must change the song at once.
  g->tbTranspose->setValue(3);
  EXPECT_EQ(Seq->GlobalTranspose, 3);
  g->tbiMidiAdjust->setValue(9);
  EXPECT_FLOAT_EQ(Seq->MidiTickOffset, 9.0f);
  // One control feeds two places, the song's own offset and the program-wide option.
  EXPECT_FLOAT_EQ(GlobalApp->Options.XMidiAdjust, 9.0f);
}

TEST_F(MainWindowTempoGlobals, ClipPropertiesIsOfferedAndRunsTheDialogInItsStep) {
  EXPECT_TRUE(DialogAvailable<TClipPropertiesFields>());
  ASSERT_EQ(Seq->SongWindowOpeners, &AppSongWindowOpeners());
  TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
  TEventRecord* e = NewEvent();
  e->Time = 0;
  e->EventType = 0x90;
  e->Data1 = 60;
  e->Data2 = 100;
  e->Length = 239;
  p->AddSorted(e);
  p->NotesChanged();
  TTrackClip* clip = track->AddClip();
  clip->SetPattern(p);
  clip->SetPatternStart(480);
  // Counted after the track and clip are built, so that only steps made by the dialog runs add to
  // it.
  const int stepsBefore = Seq->UndoManager->Count();

  TDialogDriver driver;
  // The answer is queued before the dialog opens. The cast to a reference throws if some other
  // dialog appears, which fails the test.
  driver.Then([](TSeqDialog& d) { dynamic_cast<TModalForm_EditClip&>(d).XPTrackbar1->setValue(120); });
  TClipPropertiesFields fields{clip->ClipId};
  // The arrangement's item runs the command inside its undo step.
  TPopupTarget t;
  t.HoverTrack = track;
  t.OverTrack = true;
  t.HoverClip = clip;
  t.OverClip = true;
  // TrackCommand is given only a number, so the menu must first be built for the target that holds
  // the clip.
  Seq->TrackMaster->BuildPopupMenu(t, kPopupFull);
  ASSERT_TRUE(Seq->TrackMaster->TrackCommand(13));
  EXPECT_EQ(clip->Duration, 120);
  ASSERT_EQ(Seq->UndoManager->Count(), stepsBefore + 1);
  EXPECT_EQ(Seq->UndoManager->GetStep(Seq->UndoManager->Count() - 1)->Caption, "Edit Clip Properties");
  // The registered dialog opens the same window over a clip of the current song.
  driver.Then(nullptr, false);
  // The false passed to the driver cancels the dialog, and the call reports that as false.
  EXPECT_FALSE(RunQtTypedDialog(typeid(TClipPropertiesFields), &fields, Window.get()));
  // Both dialogs opened so far are counted, the cancelled one included.
  EXPECT_EQ(driver.Captions.size(), 2u);
  EXPECT_EQ(Seq->UndoManager->Count(), stepsBefore + 1);  // Cancel leaves no step
  driver.Then([](TSeqDialog& d) { dynamic_cast<TModalForm_EditClip&>(d).XPTrackbar1->setValue(60); });
  EXPECT_TRUE(RunQtTypedDialog(typeid(TClipPropertiesFields), &fields, Window.get()));
  EXPECT_EQ(clip->Duration, 60);
  // One step from the arrangement's command and one from this run: called directly, the registered
  // dialog records its own undo step.
  EXPECT_EQ(Seq->UndoManager->Count(), stepsBefore + 2);
}
