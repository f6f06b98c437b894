// The SysEx banks from the running program: View › SysX opens the bank editor
// as one undo step, and the event table's "Insert SysX Event" chooses a bank in
// it for the new event.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "../StartedSystem.h"
#include "app/AppGlobals.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/DialogConventions.h"
#include "dialogs/gui/SysXEditDlg.h"
#include "sequencer/EditDialogs.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/SysXBanks.h"
#include "song/TrackClip.h"
#include "views/gui/EventTableWindow.h"
#include "views/gui/SequencerGrid.h"
#include "support/DialogWindowsUi.h"

namespace {

TTrackClip* MainWindowSysXAddClip(TSequencer& seq, TSequencerTrack* track) {
  TPattern* p = seq.TrackMaster->Patterns.NewPattern(-1);
  for (int i = 0; i < 2; ++i) {
    TEventRecord* e = NewEvent();
    e->Time = i * 120;
    e->EventType = 0x90;
    e->Data1 = 60 + i;
    e->Data2 = 100;
    e->Length = 100;
    p->AddSorted(e);
  }
  p->NotesChanged();
  TTrackClip* c = track->AddClip();
  c->SetPattern(p);
  c->SetPatternStart(0);
  return c;
}

}  // namespace

TEST(MainWindowSysX, ViewSysXAndInsertSysXEventOpenTheBankEditor) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // The bank editor is asked as a typed dialog: it opens the program's registered window.
  TDialogWindowsUi windows;
  windows.Show<TSysXBanksFields>([](TSysXBanksFields& f) { return RunQtTypedDialog(typeid(TSysXBanksFields), &f, nullptr); });
  std::vector<std::string> opened;
  // Each modal dialog as it opens: the bank editor makes bank 5 and picks it;
  // any other is taken as it comes.
  SetDialogOpenedHook([&](TSeqDialog& d) {
    opened.push_back(d.Caption());
    if (auto* banks = dynamic_cast<TAForm_SysX*>(&d)) {
      banks->SelectRow(5);
      if (!banks->Editor().BankAt(5)) banks->NewBankClick();
    }
    d.SetModalResult(kModalOk);
  });
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    TSequencer& seq = *project->Sequencer();
    w.RefreshMenuChecks();

    QAction* sysx = w.FindAction("View/SysX");
    ASSERT_NE(sysx, nullptr);
    ASSERT_TRUE(sysx->isEnabled());
    sysx->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"System Exclusive Banks"});
    ASSERT_NE(seq.SysXBanks->GetBankData(5), nullptr);
    EXPECT_EQ(seq.SysXBanks->GetBankData(5)->Name, "SysX5");
    ASSERT_TRUE(seq.CanUndo());
    EXPECT_EQ(seq.UndoManager->GetStep(seq.UndoManager->Count() - 1)->Caption, "Edit SysX Banks");

    // The event table of a clip: its current event enables "Insert SysX Event".
    TSequencerTrack* track = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
    TTrackClip* clip = MainWindowSysXAddClip(seq, track);
    ASSERT_TRUE(clip->ShowEventTable());
    TAForm_EventTable* table = FindClipEventTable(seq, clip->ClipId);
    ASSERT_NE(table, nullptr);
    table->SG_Events->SelectRow(1);
    table->UpdateMenu();
    ASSERT_TRUE(table->miInsertSysXEvent1->isEnabled());
    opened.clear();
    (*ui).QueueYesNo(true);  // bank 5 has no bytes yet: insert anyway
    (*ui).QueueDialogEdit<TEventTimeFields>([](TEventTimeFields&) {});
    table->miInsertSysXEvent1->trigger();
    EXPECT_EQ(opened, std::vector<std::string>{"System Exclusive Banks"});
    EXPECT_EQ((*ui).Asked<TEventTimeFields>(), 1u);
    int sysexEvents = 0;
    for (int i = 0; i < clip->Pattern->Count(); ++i)
      if (clip->Pattern->GetEvent(i)->EventType == 0xF0 && clip->Pattern->GetEvent(i)->Data1 == 5) ++sysexEvents;
    EXPECT_EQ(sysexEvents, 1);

    clip->FreeEventTable();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.close());
  }
  SetDialogOpenedHook(nullptr);
  ShutdownSequence();
  FinalizeUnits();
}
