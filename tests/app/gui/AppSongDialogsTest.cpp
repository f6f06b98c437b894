// The program's song dialogs: a clip's event list opens over the main window and
// edits through the menus' commands; closing the clip's list closes the window.
#include <gtest/gtest.h>

#include <QApplication>

#include "../StartedSystem.h"
#include "app/AppGlobals.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/AppSongDialogs.h"
#include "app/gui/MainWindow.h"
#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "views/gui/EventTableWindow.h"
#include "views/gui/SequencerGrid.h"

namespace {

TTrackClip* AddClip(TSequencer& seq, TSequencerTrack* track, int notes) {
  TPattern* p = seq.TrackMaster->Patterns.NewPattern(-1);
  for (int i = 0; i < notes; ++i) {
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

TEST(AppSongDialogs, ClipEventListOpensOverTheMainWindowAndClosesWithTheClip) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
    ASSERT_NE(project, nullptr);
    TSequencer& seq = *project->Sequencer();
    EXPECT_EQ(seq.SongWindowOpeners, &AppSongWindowOpeners());
    TSequencerTrack* track = seq.TrackMaster->InsertTrackAt(seq.TrackMaster.get());
    TTrackClip* clip = AddClip(seq, track, 3);
    TTrackClip* empty = AddClip(seq, track, 0);

    ASSERT_TRUE(clip->ShowEventTable());
    TAForm_EventTable* table = FindClipEventTable(seq, clip->ClipId);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parentWidget(), &w);
    EXPECT_TRUE(table->isVisible());
    // The grid's insert and edit commands are the main window's.
    EXPECT_TRUE(table->SG_Events->HasEditCommands());
    // A second show brings the same window forward.
    ASSERT_TRUE(clip->ShowEventTable());
    EXPECT_EQ(FindClipEventTable(seq, clip->ClipId), table);
    // A clip without events opens nothing.
    EXPECT_FALSE(empty->ShowEventTable());
    EXPECT_EQ(FindClipEventTable(seq, empty->ClipId), nullptr);

    clip->FreeEventTable();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindClipEventTable(seq, clip->ClipId), nullptr);
    EXPECT_TRUE(w.close());
  }
  ShutdownSequence();
  FinalizeUnits();
}
