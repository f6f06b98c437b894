// The song's markers and meter/key lists and the new-song templates, reached
// as the user reaches them: the real main window's menus, each window answered
// through its own widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>

#include "MainWindowTestSupport.h"
#include "../StartedSystem.h"
#include "app/Project.h"
#include "app/StartupSequence.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtUiServices.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "dialogs/gui/MarkerDialogs.h"
#include "dialogs/gui/MeterKeyDialogs.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"
#include "sequencer/SongFileData.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"

namespace fs = std::filesystem;

namespace {

using mainwindowtest::Screenshot;

class MainWindowMarkers : public mainwindowtest::TMainWindowAnswersTest {};

}  // namespace

TEST_F(MainWindowMarkers, ViewMarkersAddsAMarkerInOneUndoStep) {
  // Taken before the menu runs, so the check below measures only what this edit adds, whatever
  // steps the history already holds.
  const int steps = Steps();
  // Both answers are queued before Trigger, in the order the windows open. The click on ButtonNew
  // brings up the marker's own window, which the second answer closes with Ok, so the new row can
  // be counted as soon as click() returns.
  Answers.Then([this](TSeqDialog& d) {
    auto* w = qobject_cast<TModalForm_Markers*>(&d);
    // A failed ASSERT here leaves only this lambda; the test body goes on after Trigger.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget(), Window.get());  // its own window, above the main one
    w->ButtonNew->click();
    EXPECT_EQ(w->SG_Markers->rowCount(), 1);
    Screenshot(*w, "markers_window.png");
    w->SetModalResult(kModalOk);
  });
  Answers.Then([](TSeqDialog& d) {
    auto* m = qobject_cast<TAForm_Marker*>(&d);
    ASSERT_NE(m, nullptr);
    m->SetModalResult(kModalOk);
  });
  Trigger("View/Markers");
  ExpectAllAnswered();
  ASSERT_EQ(Seq->Markers->Count(), 1);
  // Two windows were closed with Ok, yet the history grows by one step, named after the list
  // window's edit.
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Seq->UndoManager->GetStep(Seq->UndoManager->CurrentIndex)->Caption, "Edit Markers");
}

TEST_F(MainWindowMarkers, ViewMeterKeyOpensTheListAndCancelLeavesNoStep) {
  const int steps = Steps();
  Answers.Then([](TSeqDialog& d) {
    auto* l = qobject_cast<TAForm_MeterKeyList*>(&d);
    ASSERT_NE(l, nullptr);
    // The list already has one entry although the test added none.
    EXPECT_EQ(l->LBMeterKeys->count(), 1);
    Screenshot(*l, "meter_key_list.png");
    l->SetModalResult(kModalCancel);
  });
  Trigger("View/Meter Key");
  ExpectAllAnswered();
  EXPECT_EQ(Steps(), steps);
}

TEST_F(MainWindowMarkers, NewFromTemplateOpensTheTemplateAsUntitled) {
  // A template: a song with one marker, saved in the program's Templates folder.
  const std::string folder = DataFolders().DataRoot + "Templates/";
  fs::create_directories(folder);
  AddMarker(480, "From the template", *Seq->Markers);
  TSongFileData kept;
  ASSERT_TRUE(SaveSequencerProjectCommand(*Seq, kept, folder + "Band.CMC", true));
  // With the list emptied after saving, the marker found at the end can only have come from
  // Band.CMC.
  Seq->Markers->Clear();
  Seq->Modified = 0;
  Answers.Then([](TSeqDialog& d) {
    auto* n = qobject_cast<TAForm_NewSong*>(&d);
    ASSERT_NE(n, nullptr);
    // Must hold before item(1) is used, since item() returns null for a row that does not exist.
    // Row 1 is the saved file, shown without its folder and extension.
    ASSERT_EQ(n->lbSongs->count(), 2);
    EXPECT_EQ(n->lbSongs->item(1)->text(), "Band");
    n->lbSongs->setCurrentRow(1);
    n->SetModalResult(kModalOk);
  });
  Trigger("File/New from Template...");
  ExpectAllAnswered();
  ASSERT_EQ(Seq->Markers->Count(), 1);
  EXPECT_EQ(Seq->Markers->GetMarker(0)->Name, "From the template");
  // The song takes the template's content but not its file name, and the template itself stays on
  // disk.
  EXPECT_EQ(Seq->FileName, "Untitled");
  EXPECT_EQ(Seq->Untitled, 1);
  EXPECT_TRUE(fs::exists(folder + "Band.CMC"));
}
