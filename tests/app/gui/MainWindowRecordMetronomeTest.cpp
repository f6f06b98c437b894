// The metronome, the beat calculator, the record settings and the program
// change and note dialogs reached as the user reaches them, in the real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <functional>

#include "MainWindowTestSupport.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "arrangement/ArrangerDialogs.h"
#include "dialogs/gui/AudioRecordSettingsDlg.h"
#include "dialogs/gui/BeatCalculatorDlg.h"
#include "dialogs/gui/MetronomeDlg.h"
#include "dialogs/gui/ProgramChangeDlg.h"
#include "arrangement/TrackMaster.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "views/gui/EventTableWindow.h"
#include "views/gui/SequencerGrid.h"
#include <QComboBox>
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

// Triggers menu commands in the real main window and checks what each dialog leaves behind in the
// sequencer or the clip. Modal dialogs are answered by a hook that is set before the command: it
// recognises the form by its type, works its controls and sets a modal result, so the trigger
// comes back with the dialog already closed. The beat calculator is not modal and is fetched
// through its instance function instead.
class MainWindowRecordMetronome : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowRecordMetronome, ViewMetronomeOpensTheDialogOnTheSequencersMetronome) {
  ASSERT_NE(Seq, nullptr);
  int opened = 0;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    if (auto* f = dynamic_cast<TAForm_Metronome*>(&d)) {
      ++opened;
      // Compares addresses: the dialog must work on the sequencer's own metronome, not on a copy.
      EXPECT_EQ(f->Metronome, Seq->Metronome.get());
      f->aeAccentEvery->SetValue(5);
      d.SetModalResult(kModalOk);
      return;
    }
    // A dialog of another type is cancelled and not counted, so it shows up as a wrong count.
    d.SetModalResult(kModalCancel);
  });
  Trigger("View/Metronome");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Seq->Metronome->AccentEvery, 5);
}

TEST_F(MainWindowRecordMetronome, ToolsBeatCalculatorOpensOneWindowWithTheProjectsTpqn) {
  ASSERT_NE(Seq, nullptr);
  Trigger("Tools/Beat Calculator");
  TAForm_BeatCalculator* w = BeatCalculatorInstance();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Model().Tpqn, Seq->TPQN);
  Trigger("Tools/Beat Calculator");
  EXPECT_EQ(BeatCalculatorInstance(), w);
  w->close();
  // Closing leaves the window object to a deferred delete. No event loop runs here, so the pending
  // deletes are carried out by hand before the instance is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(BeatCalculatorInstance(), nullptr);
}

TEST_F(MainWindowRecordMetronome, AudioRecordSettingsOpenWithTheLatencyBoxHidden) {
  int opened = 0;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    if (auto* f = dynamic_cast<TfrmRecordOptions*>(&d)) {
      ++opened;
      // isHidden tells that the box itself was hidden; isVisible would also be false just because
      // its dialog was not on screen yet.
      EXPECT_TRUE(f->cbxAdjustPluginLatency->isHidden());
    }
    d.SetModalResult(kModalCancel);
  });
  // Emitted by hand so that whatever the menu updates on opening is done before its command is
  // triggered.
  emit Window->FindMenu("Project")->aboutToShow();
  Trigger("Project/Audio Record Settings");
  EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowRecordMetronome, EventListInsertsAProgramChangeAndTheNoteDialogIsInstalled) {
  ASSERT_NE(Seq, nullptr);
  SetEventGridProgramChangeAvailable(true);
  TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
  TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
  TEventRecord* e = NewEvent();
  e->EventType = 0x90, e->Data1 = 60, e->Data2 = 100, e->Length = 100;
  p->AddSorted(e);
  p->NotesChanged();
  TTrackClip* clip = track->AddClip();
  clip->SetPattern(p);
  clip->SetPatternStart(240);
  ASSERT_TRUE(clip->ShowEventTable());
  TAForm_EventTable* table = FindClipEventTable(*Seq, clip->ClipId);
  ASSERT_NE(table, nullptr);
  table->SG_Events->SelectRow(1);
  // The menu state is worked out after a row is selected; trigger() on a disabled action would do
  // nothing.
  table->UpdateMenu();
  ASSERT_TRUE(table->InsertProgramChange1->isEnabled());
  int opened = 0;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    if (auto* f = dynamic_cast<TAForm_ProgramChange*>(&d)) {
      ++opened;
      f->cmbxBanks->setEditText("3");
      // The bank text "3" must arrive as Data1 = 3, and of "7=Clav" only the number before the
      // equals sign as Data2 = 7.
      f->cmbxPatches->setEditText("7=Clav");
      d.SetModalResult(kModalOk);
      return;
    }
    if (auto* n = dynamic_cast<TAForm_NoteValues*>(&d)) {
      ++opened;
      n->aeVelocity->SetValue(77);
      d.SetModalResult(kModalOk);
      return;
    }
    d.SetModalResult(kModalCancel);
  });
  table->InsertProgramChange1->trigger();
  EXPECT_EQ(opened, 1);
  int changes = 0;
  for (int i = 0; i < clip->Pattern->Count(); ++i) {
    const TEventRecord* ev = clip->Pattern->GetEvent(i);
    if (ev->EventType == 0xC0 && ev->Data1 == 3 && ev->Data2 == 7) ++changes;
  }
  EXPECT_EQ(changes, 1);

  // None of the starting values is 77, so finding it in Velocity proves that OK wrote the dialog's
  // value back into f.
  TNoteValuesFields f{240, 60, 100, 100, 0};
  ASSERT_TRUE(Ui().Ask(f));
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(f.Velocity, 77);
  // The table goes while its clip and song still exist.
  clip->FreeEventTable();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
