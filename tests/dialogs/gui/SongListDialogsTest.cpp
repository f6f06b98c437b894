// The markers window, the marker and new-project dialogs and the meter/key
// dialogs on a real song, driven through their widgets (offscreen).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/MarkerDialogs.h"
#include "dialogs/gui/MeterKeyDialogs.h"
#include "sequencer/SeqTestSupport.h"
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

// Types a marker's bar and text into the open marker dialog, then OK.
TDialogDriver::TAction TypeMarker(int bar, const char* text) {
  // The lambda keeps the bar by value but only the pointer of the text, so the characters must
  // still exist when the dialog opens. The string literals passed here live as long as the
  // program.
  return [bar, text](TSeqDialog& d) {
    auto& m = static_cast<TAForm_Marker&>(d);
    m.teTime->BarField()->SetValue(bar);
    m.edtDescription->setText(text);
  };
}

// A cell that was never filled has no item. Answering an empty string then lets a comparison fail
// with a readable message instead of reading through null.
QString Cell(QTableWidget* g, int row, int col) {
  QTableWidgetItem* i = g->item(row, col);
  return i ? i->text() : QString();
}

// Saving an image does not create folders, so the output folder is made first. mkpath also
// succeeds when the folder is already there.
void SaveShot(QWidget& w, const char* name) {
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(w.grab().save(QString(ZARVO_TEST_OUTPUT) + "/" + name));
}

}  // namespace

// The window's action runs first and its button clicks open marker dialogs inside it. Each of
// those takes the next queued action and has closed again when click() returns, so the actions
// must be queued in the order of the clicks.
TEST(MarkersWindow, MarkersAddedEditedAndRemoved) {
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  // At 120 ticks per quarter a 4/4 bar has 480 ticks, so 1920 is four full bars in, the start of
  // bar 5.
  AddMarker(1920, "Bridge", *seq.Markers);
  TDialogDriver driver;
  driver.Raw([](TSeqDialog& d) {
    auto& w = static_cast<TModalForm_Markers&>(d);
    EXPECT_TRUE(w.windowFlags() & Qt::Window);
    EXPECT_EQ(w.SG_Markers->rowCount(), 1);
    // New: a marker at bar 2 before the one at bar 5.
    w.ButtonNew->click();
    EXPECT_EQ(w.SG_Markers->rowCount(), 2);
    EXPECT_EQ(Cell(w.SG_Markers, 0, 3), "Verse");
    EXPECT_EQ(Cell(w.SG_Markers, 0, 2), "002:01:000");
    // Column 0 numbers the rows from 1, so the row with index 1 shows "2". It is a position, not a
    // property of the marker, which was the only one a moment ago.
    EXPECT_EQ(Cell(w.SG_Markers, 1, 0), "2");
    // Edit the second row: its text, moved to bar 1 it sorts first.
    w.SG_Markers->setCurrentCell(1, 0);
    // This runs the second queued marker action on "Bridge". The marker moves in front of "Verse",
    // so the row indexes used below are those after the new sort.
    w.btnEdit->click();
    EXPECT_EQ(Cell(w.SG_Markers, 0, 3), "Intro");
    EXPECT_EQ(Cell(w.SG_Markers, 1, 3), "Verse");
    SaveShot(w, "markers-window.png");
    // Remove the first row.
    w.SG_Markers->setCurrentCell(0, 0);
    w.Button2->click();
    EXPECT_EQ(w.SG_Markers->rowCount(), 1);
    EXPECT_EQ(Cell(w.SG_Markers, 0, 3), "Verse");
    // A Raw action gets no automatic OK or Cancel, so it has to set the result itself to let
    // ExecMarkersWindow return.
    w.SetModalResult(kModalOk);
  });
  // Both marker actions are queued before ExecMarkersWindow, because that call blocks until the
  // window closes and the nested dialogs need their answers while it runs.
  driver.Then(TypeMarker(2, "Verse"));
  driver.Then([](TSeqDialog& d) {
    auto& m = static_cast<TAForm_Marker&>(d);
    EXPECT_EQ(m.edtDescription->text(), "Bridge");  // a marker being changed keeps its text
    m.teTime->BarField()->SetValue(1);
    m.edtDescription->setText("Intro");
  });
  EXPECT_TRUE(ExecMarkersWindow(seq));
  ASSERT_EQ(seq.Markers->Count(), 1);
  EXPECT_EQ(seq.Markers->GetMarker(0)->Name, "Verse");
  // Bar 2 starts one 4/4 bar after the beginning: four quarters of TPQN ticks each.
  EXPECT_EQ(seq.Markers->GetMarker(0)->Time, seq.TPQN * 4);
  // Nothing left in the queue shows that New and Edit each really opened their dialog.
  EXPECT_EQ(driver.Pending(), 0u);
}

// The launcher's answer means "the song changed", not "OK was pressed". The first run presses OK
// on an untouched list and gets false; the second removes the marker, cancels and must find it
// again.
TEST(MarkersWindow, CancelRestoresAndOkWithoutChangeIsCancel) {
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  AddMarker(480, "A", *seq.Markers);
  TDialogDriver driver;
  driver.Raw([](TSeqDialog& d) { d.SetModalResult(kModalOk); });
  EXPECT_FALSE(ExecMarkersWindow(seq));
  driver.Raw([](TSeqDialog& d) {
    auto& w = static_cast<TModalForm_Markers&>(d);
    w.SG_Markers->setCurrentCell(0, 0);
    w.Button2->click();
    // The row is gone while the window is open, so the marker found after Cancel was brought back
    // and not merely left in place.
    EXPECT_EQ(w.SG_Markers->rowCount(), 0);
    w.SetModalResult(kModalCancel);
  });
  EXPECT_FALSE(ExecMarkersWindow(seq));
  ASSERT_EQ(seq.Markers->Count(), 1);
  EXPECT_EQ(seq.Markers->GetMarker(0)->Name, "A");
}

// A text of blanks counts as no text: the dialog answers the name it had proposed.
TEST(MarkerDialog, BlankTextBecomesMarkerAndItsNumber) {
  TSongHarness song;
  TDialogDriver driver;
  int shown = 0;
  driver.Then([&](TSeqDialog& d) {
    auto& m = static_cast<TAForm_Marker&>(d);
    // The number is read from the dialog rather than fixed, because the count goes on from run to
    // run and other tests may have raised it. mid(6) skips the six letters of "Marker", so
    // "Marker3" gives 3.
    shown = QString(m.edtDescription->text()).mid(6).toInt();
    EXPECT_TRUE(m.edtDescription->text().startsWith("Marker"));
    m.edtDescription->setText("   ");
  });
  int32_t ticks = 240;
  std::string text;
  ASSERT_TRUE(ExecMarkerDlg(ticks, text, *song.Seq));
  EXPECT_EQ(text, "Marker" + std::to_string(shown));
  // Only the text was touched, so the time has to come back as it went in.
  EXPECT_EQ(ticks, 240);
  driver.Then({});  // the next run has the next number
  // The text still holds the name from the first run. It is emptied so that the second run also
  // starts without one and has to take a new number.
  text.clear();
  ASSERT_TRUE(ExecMarkerDlg(ticks, text, *song.Seq));
  EXPECT_EQ(text, "Marker" + std::to_string(shown + 1));
}

TEST(NewSongDialog, ListsTemplatesAndReturnsTheChosenFile) {
  // The process number in the folder name keeps test programs that run at the same time out of
  // each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zarvo_newsong_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // "b" is written before "a" so that the order expected below must come from sorting. The two
  // extensions show that both kinds of file are listed.
  for (const char* n : {"b.cmw", "a.cmc"}) std::ofstream(dir / n) << "x";
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& n = static_cast<TAForm_NewSong&>(d);
    // Two files plus the blank project, which comes first and is not a file.
    ASSERT_EQ(n.lbSongs->count(), 3);
    EXPECT_EQ(n.lbSongs->item(0)->text(), "Default - Blank Project");
    EXPECT_EQ(n.lbSongs->item(1)->text(), "a");
    EXPECT_EQ(n.lbSongs->item(2)->text(), "b");
    EXPECT_EQ(n.lbSongs->currentRow(), 0);
    n.lbSongs->setCurrentRow(2);
    SaveShot(n, "new-project-dialog.png");
  });
  std::string name;
  ASSERT_TRUE(ExecNewSongDlg(dir.string(), name));
  // The list shows "b" without its extension, but the caller gets the complete file name.
  EXPECT_EQ(name, "b.cmw");
  // An empty action changes nothing and just presses OK, so the preselected first row is answered.
  // The blank project comes back as the fixed name "fUntitled".
  driver.Then({});
  ASSERT_TRUE(ExecNewSongDlg(dir.string(), name));
  EXPECT_EQ(name, "fUntitled");
  driver.Then({}, false);
  // A known value is put in so that a Cancel that cleared or overwrote the name would show.
  name = "kept";
  EXPECT_FALSE(ExecNewSongDlg(dir.string(), name));
  EXPECT_EQ(name, "kept");
  std::filesystem::remove_all(dir);
}

// An imported 7/64 with a key of 9: both shown as one more item, and OK keeps them.
TEST(MeterKeyDialogs, AStoredBeatValueWithoutAnItemIsKeptByOk) {
  TSongHarness song;
  TMeterKeys& list = *song.Seq->MeterKeys;
  {
    // The bracket surrounds the direct edit of the raw list and ends with this block, before
    // FlushChange is called.
    TUpdateBracket<TCustomSequencerList> b(list);
    // The raw list holds untyped pointers. Each must be cast back to its real type before delete,
    // since deleting through void* is undefined. The list is cleared right after so that no
    // dangling pointer stays in it.
    for (void* p : list.Raw()) delete static_cast<TMeterKeyEntry*>(p);
    list.Raw().clear();
    // The fields are measure 1, 7 beats, beat value 64 and key 9.
    list.Raw().push_back(new TMeterKeyEntry{1, 7, 64, 9});
    list.Changed();
  }
  list.FlushChange();
  ASSERT_EQ(list.GetEntry(0)->Denominator, 64);
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& m = static_cast<TAForm_MeterKeys&>(d);
    EXPECT_EQ(m.BVCombo->currentText(), "64");
    EXPECT_EQ(m.KeySigCombo->currentText(), "Key 9");
    EXPECT_EQ(m.BVCombo->count(), 7);
    // Only the number of beats is changed. The entry must come back as 5/64 with key 9, which
    // shows that OK does not replace the two unusual values by a regular item.
    m.BPMEdit->setValue(5);
  });
  ASSERT_TRUE(ExecMeterKeysDlg(*song.Seq, 1));
  list.FlushChange();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetEntry(0)->Numerator, 5);
  EXPECT_EQ(list.GetEntry(0)->Denominator, 64);
  EXPECT_EQ(list.GetEntry(0)->Key, 9);
}

// New and Modify each open the meter/key dialog inside the list's action and take the two queued
// actions in that order. The entry made by the first is the one the second changes.
TEST(MeterKeyDialogs, ListNewModifyDeleteAndCancel) {
  TSongHarness song;
  TMeterKeys& list = *song.Seq->MeterKeys;
  TDialogDriver driver;
  driver.Raw([](TSeqDialog& d) {
    auto& l = static_cast<TAForm_MeterKeyList&>(d);
    ASSERT_EQ(l.LBMeterKeys->count(), 1);
    l.btnNew->click();  // the meter/key dialog at 0: measure 9, 3 beats
    ASSERT_EQ(l.LBMeterKeys->count(), 2);
    // The measure and the 3 beats were typed; the beat value 4 and the key C are what the dialog
    // offered.
    EXPECT_EQ(l.LBMeterKeys->item(1)->text(), "9 - 3/4  C");
    l.LBMeterKeys->setCurrentRow(1);
    l.btnModify->click();  // to "1 Sharp (G)"
    EXPECT_EQ(l.LBMeterKeys->item(1)->text(), "9 - 3/4  1 Sharp (G)");
    SaveShot(l, "meter-key-list.png");
    // Row 0 is the entry the song came with. Deleting it as well means Cancel has to undo an
    // addition, a change and a deletion together.
    l.LBMeterKeys->setCurrentRow(0);
    l.btnDelete->click();
    l.SetModalResult(kModalCancel);
  });
  driver.Then([](TSeqDialog& d) {
    auto& m = static_cast<TAForm_MeterKeys&>(d);
    EXPECT_EQ(m.MeasureNumEdit->value(), 1);
    m.MeasureNumEdit->setValue(9);
    m.BPMEdit->setValue(3);
  });
  driver.Then([](TSeqDialog& d) {
    auto& m = static_cast<TAForm_MeterKeys&>(d);
    EXPECT_EQ(m.MeasureNumEdit->value(), 9);
    EXPECT_EQ(m.BPMEdit->value(), 3);
    // Index 8 is the item that the list then shows as "1 Sharp (G)".
    m.KeySigCombo->setCurrentIndex(8);
    SaveShot(m, "meter-key-dialog.png");
  });
  EXPECT_FALSE(ExecMeterKeyListDlg(*song.Seq));
  list.FlushChange();
  ASSERT_EQ(list.Count(), 1);  // Cancel: the list as it was
  // 4 beats identify the song's first entry; the one made here had 3.
  EXPECT_EQ(list.GetEntry(0)->Numerator, 4);
  EXPECT_EQ(driver.Pending(), 0u);
}
