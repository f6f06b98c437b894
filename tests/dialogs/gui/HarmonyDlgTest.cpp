// The harmonizer dialog: its parameters through the launcher, presets saved on
// OK only and read back byte for byte, the name rule and deleting.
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
#include "dialogs/gui/HarmonyDlg.h"
#include "dialogs/gui/PresetBar.h"
#include "sequencer/PresetFiles.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace fs = std::filesystem;

namespace {

// Runs the harmonizer dialog through its launcher and checks the parameters it returns and the
// preset files it leaves on disk. The fixture points the preset root at a folder of its own, so
// each test starts without presets. A test queues a callback on the driver, and the launcher call
// then opens the dialog, runs the callback on it and closes it with OK, or with Cancel if false
// was queued. Preset files are then read back as raw bytes, while error and confirm calls are
// collected by the headless UI.
class HarmonyDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::path(ZARVO_TEST_OUTPUT) / ("harmony-dlg-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; the id in the name keeps
    // test processes running side by side apart.
    fs::remove_all(Root);
    fs::create_directories(Root);
    SetSeqPresetRoot(Root.string());
  }
  void TearDown() override {
    // The root is reset before the folder goes, so the preset code no longer points at a deleted
    // directory.
    SetSeqPresetRoot("");
    fs::remove_all(Root);
  }
  fs::path Folder() const { return Root / "SeqPresets/Harmony"; }
  // Reads in binary so that no byte is translated. A file that can't be opened gives an empty
  // vector, which the size check in the preset test catches.
  std::vector<uint8_t> Bytes(const std::string& name) const {
    std::ifstream f(Folder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  fs::path Root;
  ScopedHeadlessUi Ui_;
};

// The reference cast throws std::bad_cast if the launcher opened some other dialog, so the test
// fails instead of reading the wrong type.
TAForm_Harmony& HarmonyDlg(TSeqDialog& d) { return dynamic_cast<TAForm_Harmony&>(d); }

void HarmonyScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  const QImage image = w.grab().toImage();
  // A fatal assertion leaves just this helper; the calling callback carries on with its edits.
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

}  // namespace

TEST_F(HarmonyDlgTest, OkHandsBackTheControlsCancelNothing) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& h = HarmonyDlg(d);
    EXPECT_EQ(h.HelpContext(), 1021);
    EXPECT_EQ(h.aeNumberToAdd->IntValue(), 1);
    EXPECT_TRUE(h.cbxDiatonic->isChecked());
    EXPECT_FALSE(h.cbxLimited->isChecked());
    EXPECT_EQ(h.aeVal[6]->IntValue(), 15);
    h.aeNumberToAdd->SetValue(9);  // held at 7
    h.cbxDiatonic->setChecked(false);
    h.cbxLimited->setChecked(true);
    h.aeVal[0]->SetValue(200);  // held at 127
    h.aeVal[1]->SetValue(4.4);  // whole numbers
    HarmonyScreenshot(h, "harmonizer");
  });
  THarmonyParams p;
  ASSERT_TRUE(ExecHarmonyDialog(p));
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Harmonizer"});
  EXPECT_EQ(p.Count, 7);
  EXPECT_EQ(p.Diatonic, 0);
  EXPECT_EQ(p.Limited, 1);
  EXPECT_EQ(p.Intervals[0], 127);
  EXPECT_EQ(p.Intervals[1], 4);
  // Interval 2 was never edited, so it comes back with its initial 7.
  EXPECT_EQ(p.Intervals[2], 7);

  driver.Then([](TSeqDialog& d) { HarmonyDlg(d).aeNumberToAdd->SetValue(0); }, false);
  const THarmonyParams before = p;
  EXPECT_FALSE(ExecHarmonyDialog(p));
  // Compares the whole record, so a cancelled edit of the count, or a change to any other field,
  // would show.
  EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST_F(HarmonyDlgTest, PresetsReachTheirFilesOnOkAndComeBackByteForByte) {
  TDialogDriver driver;
  // Saved, then cancelled: no file.
  driver.Then([](TSeqDialog& d) {
    // Save alone only keeps the preset inside the dialog; the file waits for OK, so Cancel leaves
    // nothing on disk.
    HarmonyDlg(d).cmbxPresets->setEditText("Thirds");
    HarmonyDlg(d).btnSaveNoteTable->click();
  }, false);
  THarmonyParams p;
  EXPECT_FALSE(ExecHarmonyDialog(p));
  EXPECT_FALSE(fs::exists(Folder() / "Thirds.pst"));

  driver.Then([](TSeqDialog& d) {
    auto& h = HarmonyDlg(d);
    h.aeNumberToAdd->SetValue(3);
    h.aeVal[2]->SetValue(9);
    h.cmbxPresets->setEditText("  Thirds ");
    h.btnSaveNoteTable->click();
    // A slash can't be part of a file name, so this preset lands in a_b.pst.
    h.cmbxPresets->setEditText("a/b");
    h.btnSaveNoteTable->click();
  });
  ASSERT_TRUE(ExecHarmonyDialog(p));
  const std::vector<uint8_t> thirds = Bytes("Thirds.pst"), ab = Bytes("a_b.pst");
  // A four-byte tag followed by a 99-byte record, 103 bytes in all. Inside the record, byte 0 is
  // the name length, byte 65 the count and byte 70 the third interval, so 4 + 70 is where the 9
  // must be.
  ASSERT_EQ(thirds.size(), 4u + 99u);
  EXPECT_EQ(std::string(thirds.begin(), thirds.begin() + 4), "HmYf");
  EXPECT_EQ(thirds[4], 6);  // the trimmed name's length
  EXPECT_EQ(thirds[4 + 65], 3);
  EXPECT_EQ(thirds[4 + 70], 9);

  // Loaded, shown by name (any case), written again unchanged.
  driver.Then([](TSeqDialog& d) {
    auto& h = HarmonyDlg(d);
    EXPECT_EQ(h.cmbxPresets->count(), 2);
    // Moves the count away from 3 first, so the 3 seen below can only come from the loaded preset.
    h.aeNumberToAdd->SetValue(0);
    h.cmbxPresets->setEditText("THIRDS");
    EXPECT_EQ(h.aeNumberToAdd->IntValue(), 3);
    EXPECT_EQ(h.aeVal[2]->IntValue(), 9);
  });
  ASSERT_TRUE(ExecHarmonyDialog(p));
  EXPECT_EQ(p.Count, 3);
  EXPECT_EQ(Bytes("Thirds.pst"), thirds);
  EXPECT_EQ(Bytes("a_b.pst"), ab);
}

TEST_F(HarmonyDlgTest, ABlankNameIsRefusedAndDeletingTheLastPresetKeepsTheControls) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& h = HarmonyDlg(d);
    h.cmbxPresets->setEditText("   ");
    h.btnSaveNoteTable->click();
    // The name is blank once trimmed, so no record is added and the error text checked below is
    // raised; the next save, with a real name, goes through.
    EXPECT_TRUE(h.Presets->File.Records.empty());
    h.cmbxPresets->setEditText("Only");
    h.btnSaveNoteTable->click();
  });
  THarmonyParams p;
  ASSERT_TRUE(ExecHarmonyDialog(p));
  EXPECT_EQ((*Ui_).Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>{"Must have a name for the harmonizer preset ..."});
  ASSERT_TRUE(fs::exists(Folder() / "Only.pst"));

  driver.Then([&](TSeqDialog& d) {
    auto& h = HarmonyDlg(d);
    h.aeVal[0]->SetValue(11);
    h.cmbxPresets->setEditText("only");
    // Typing the name loads the preset over the 11 just set; 3 is the value the control had when
    // "Only" was saved.
    EXPECT_EQ(h.aeVal[0]->IntValue(), 3);
    // Sets 11 again, so that after the delete the test can tell kept controls from reloaded or
    // reset ones.
    h.aeVal[0]->SetValue(11);
    h.btnDeleteNoteTable->click();  // no question asked; the file goes at once
    EXPECT_FALSE(fs::exists(Folder() / "Only.pst"));
    EXPECT_EQ(h.cmbxPresets->count(), 0);
    EXPECT_EQ(h.cmbxPresets->currentText(), "");
    EXPECT_EQ(h.aeVal[0]->IntValue(), 11);
  }, false);
  EXPECT_FALSE(ExecHarmonyDialog(p));
  EXPECT_EQ((*Ui_).Count(HeadlessUiServices::TCallKind::Confirm), 0u);
}
