// The note table dialog: the grid of 152 boxes, "All Notes" and "No Notes",
// presets by name, and the event limiter's "Edit" working on its copy.
#include <QComboBox>
#include <QDir>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/NoteTableDlg.h"
#include "dialogs/gui/PresetBar.h"
#include "sequencer/PresetFiles.h"
#include "ui/gui/QuickCtrls1.h"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test an empty preset root on disk. The process id in the folder name
// keeps two test processes apart. The preset root is global state, so TearDown sets it back before
// the folder is removed.
class NoteTableDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::path(ZARVO_TEST_OUTPUT) / ("note-table-dlg-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    SetSeqPresetRoot(Root.string());
  }
  void TearDown() override {
    // The limiter test passes this fixture as the owner when it opens the limiter, so the same
    // pointer is handed in here. The call also runs after tests that opened no limiter.
    FreeEventLimiterDialog(this);
    SetSeqPresetRoot("");
    fs::remove_all(Root);
  }
  fs::path Folder() const { return Root / "SeqPresets/NoteTable"; }
  fs::path Root;
  ScopedHeadlessUi Ui_;
};

// The cast to a reference throws std::bad_cast when another dialog is on top, so a step that runs
// against the wrong dialog fails at once.
TAForm_NoteTable& NoteTableDlg(TSeqDialog& d) { return dynamic_cast<TAForm_NoteTable&>(d); }

// Collects the "note" property of the checked boxes in the order of NoteBoxes. Comparing the
// result with a list therefore checks the box order as well.
std::vector<int> CheckedNotes(const TAForm_NoteTable& d) {
  std::vector<int> notes;
  for (TQuickCheckBox* b : d.NoteBoxes)
    if (b->isChecked()) notes.push_back(b->property("note").toInt());
  return notes;
}

void NoteTableScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  const QImage image = w.grab().toImage();
  // A failed ASSERT leaves this helper only; the calling step carries on with its next line.
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

}  // namespace

// A table index is the note plus 24: index 0 is note -24, index 84 is note 60 and index 151 is
// note 127. The steps are queued before the launcher runs, because it returns only once the dialog
// has closed.
TEST_F(NoteTableDlgTest, AllNotesAndNoNotesThroughTheLauncher) {
  uint8_t table[kNoteTableSize] = {};
  table[0] = 1;    // note -24
  table[84] = 1;   // note 60
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& n = NoteTableDlg(d);
    EXPECT_EQ(n.HelpContext(), 1071);
    ASSERT_EQ(n.NoteBoxes.size(), 152u);
    EXPECT_EQ(CheckedNotes(n), (std::vector<int>{-24, 60}));
    EXPECT_EQ(n.BoxOf(60)->text(), "C 5");
    EXPECT_EQ(n.BoxOf(-24)->text(), "C -2");
    EXPECT_EQ(n.BoxOf(127)->geometry().left(), 324);
    n.btnEverything->click();
    // "All Notes" checks the 128 notes from 0 to 127. The 24 boxes below note 0 stay clear, and
    // even note -24, checked on entry, is cleared.
    EXPECT_EQ(CheckedNotes(n).size(), 128u);
    EXPECT_FALSE(n.BoxOf(-1)->isChecked());
    EXPECT_TRUE(n.BoxOf(0)->isChecked());
    NoteTableScreenshot(n, "note_table");
  });
  ASSERT_TRUE(ExecNoteTableDialog(table));
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Note Table"});
  // Index 24 is note 0, so the ones start there and the first 24 entries come back as zero.
  for (int i = 0; i < kNoteTableSize; ++i) EXPECT_EQ(table[i], i >= 24 ? 1 : 0) << i;

  driver.Then([](TSeqDialog& d) {
    NoteTableDlg(d).Button1->click();
    EXPECT_TRUE(CheckedNotes(NoteTableDlg(d)).empty());
  });
  ASSERT_TRUE(ExecNoteTableDialog(table));
  for (uint8_t v : table) EXPECT_EQ(v, 0);

  // Cancel hands nothing back.
  driver.Then([](TSeqDialog& d) { NoteTableDlg(d).btnEverything->click(); }, false);
  // The table goes in with zeros, so if Cancel let the "All Notes" click through, ones would show
  // from index 24 on.
  EXPECT_FALSE(ExecNoteTableDialog(table));
  for (uint8_t v : table) EXPECT_EQ(v, 0);
}

TEST_F(NoteTableDlgTest, PresetsByNameAndTheirQuietRules) {
  // A table of all ones written elsewhere: the negative notes show checked too.
  TPresetFile file(kNoteTablePresets, SeqPresetFolder(kNoteTablePresets));
  TNoteTablePresetRecord ones;
  ones.Name.Set("Ones");
  std::memset(ones.Table, 1, sizeof ones.Table);
  // A preset file keeps its records as raw bytes, so the vector is first sized to the struct and
  // then filled by memcpy.
  file.Records.assign(1, std::vector<uint8_t>(sizeof ones));
  std::memcpy(file.Records[0].data(), &ones, sizeof ones);
  file.SaveFolder();
  std::ifstream in(Folder() / "Ones.pst", std::ios::binary);
  const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& n = NoteTableDlg(d);
    // Typing the name loads the preset without regard to case: "ONES" finds "Ones". All 152 boxes
    // are then checked, which tells a loaded preset from "All Notes" with its 128.
    n.cmbxPresets->setEditText("ONES");
    EXPECT_EQ(CheckedNotes(n).size(), 152u);
    n.cmbxPresets->setEditText(" ");
    n.btnSaveNoteTable->click();  // an empty name: nothing, and no message
    EXPECT_EQ(n.Presets->File.Records.size(), 1u);
    n.cmbxPresets->setEditText("Ones");
    // Takes the No that is queued below, before the dialog is launched. The record has to survive,
    // as the OK that follows writes it back.
    n.btnDeleteNoteTable->click();  // answered No
    EXPECT_EQ(n.Presets->File.Records.size(), 1u);
  });
  (*Ui_).QueueYesNo(false);
  uint8_t table[kNoteTableSize] = {};
  ASSERT_TRUE(ExecNoteTableDialog(table));
  for (uint8_t v : table) EXPECT_EQ(v, 1);
  EXPECT_TRUE((*Ui_).Texts(HeadlessUiServices::TCallKind::Error).empty());
  // One entry shows that the blank-name save asked nothing and that the delete asked once.
  EXPECT_EQ((*Ui_).Texts(HeadlessUiServices::TCallKind::Confirm), std::vector<std::string>{"Delete preset?"});
  // OK wrote the loaded preset again, unchanged.
  std::ifstream again(Folder() / "Ones.pst", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), saved);

  driver.Then([](TSeqDialog& d) {
    NoteTableDlg(d).cmbxPresets->setEditText("ones");
    NoteTableDlg(d).btnDeleteNoteTable->click();  // answered Yes
    EXPECT_TRUE(NoteTableDlg(d).Presets->File.Records.empty());
  }, false);
  (*Ui_).QueueYesNo(true);
  // Cancel leaves the table alone but does not bring back a confirmed delete: the record and its
  // file are both gone.
  EXPECT_FALSE(ExecNoteTableDialog(table));
  EXPECT_FALSE(fs::exists(Folder() / "Ones.pst"));
}

TEST_F(NoteTableDlgTest, TheLimitersEditWorksOnItsCopy) {
  TEventRangeRecord r;
  InitEventRange(erTranspose, r);
  // The cancelled pass has to come first, because both passes share r. It must leave note 60
  // clear, so the one seen after the OK pass can come only from that pass.
  for (bool ok : {false, true}) {
    TDialogDriver driver;
    bool seen = false;
    // Raw leaves closing to the step, which sets the modal result itself. The click returns only
    // after the nested note table has closed, so seen is already set when it is checked.
    driver.Raw([&](TSeqDialog& d) {
      auto& l = static_cast<TAForm_Limiter&>(d);
      EXPECT_TRUE(l.btnEditNoteTable->isEnabled());
      l.btnEditNoteTable->click();  // the note table runs nested
      EXPECT_TRUE(seen);
      d.SetModalResult(ok ? kModalOk : kModalCancel);
    });
    // Second in the queue, so it meets the nested dialog. The note table closes with OK in both
    // passes, which leaves the limiter's own result to decide whether r changes.
    driver.Then([&](TSeqDialog& d) {
      seen = d.Caption() == "Note Table";
      NoteTableDlg(d).btnEverything->click();
    });
    EXPECT_EQ(ExecEventLimiterDialog(this, erTranspose, r), ok);
    EXPECT_EQ(r.NoteTable[24 + 60], ok ? 1 : 0);
    EXPECT_EQ(r.NoteTable[0], 0);
  }
}
