// The record settings dialog over the program-wide settings.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/gui/AudioRecordSettingsDlg.h"
#include "dialogs/gui/DialogDriver.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

// Each test gets its own temporary folder and settings file, and the program-wide record is put
// back to its defaults before and after, so that no test sees another's values.
class AudioRecordSettingsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/zarvo-recdlg-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/Zarvo_L.ini");
    RecordSettings() = TRecordSettings{};
  }
  void TearDown() override {
    RecordSettings() = TRecordSettings{};
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  std::string Dir;
  ScopedHeadlessUi Ui;
};

}  // namespace

TEST_F(AudioRecordSettingsDlgTest, RecordStoresAndWritesTheKeys) {
  // An index with no entry in the list falls back to 0, both in the combo box and in what OK
  // stores.
  RecordSettings().SourceIndex = 99;  // a source that is gone
  RecordSettings().Bits = 4;
  TDialogDriver driver;
  driver.Then([&](TSeqDialog& d) {
    auto& f = static_cast<TfrmRecordOptions&>(d);
    EXPECT_EQ(f.cmbxAudioSource->currentIndex(), 0);
    EXPECT_EQ(f.cmbxBits->currentText(), "32 Bit Floating Point");
    EXPECT_TRUE(f.cbxAdjustPluginLatency->isHidden());  // from the menu: no sound-in card
    EXPECT_TRUE(f.cbxNormalize->isChecked());
    f.grab().save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/audio_record_settings.png");
    // A prefix of blanks is replaced on OK: "Take" ends up in the record and in the file.
    f.edtFilenamePrefix->setText("  ");
    f.cmbxChannels->setCurrentIndex(2);
    f.cmbxPrefixType->setCurrentIndex(1);
    // Neither "takes" nor "new" exists yet, so OK has to make both levels.
    f.edtFolder->setText(QString::fromStdString(Dir + "/takes/new"));
  });
  // Saving an image does not make its folder, so this must run before the dialog does.
  QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
  ASSERT_TRUE(ExecRecordSettingsDialog());
  EXPECT_EQ(RecordSettings().SourceIndex, 0);
  EXPECT_EQ(RecordSettings().FilePrefix, "Take");
  EXPECT_EQ(RecordSettings().Channels, 2);
  EXPECT_TRUE(std::filesystem::is_directory(Dir + "/takes/new"));
  EXPECT_EQ(ReadGlobalString("SEQRECORD", "FILENAMEPREFIX", ""), "Take");
  EXPECT_EQ(ReadGlobalInt("SEQRECORD", "CHANNELS", -1), 2);
  EXPECT_EQ(ReadGlobalInt("SEQRECORD", "BITS", -1), 4);
  EXPECT_EQ(ReadGlobalInt("SEQRECORD", "PREFIXOPTION", -1), 1);
}

TEST_F(AudioRecordSettingsDlgTest, AFolderThatCannotBeMadeKeepsTheDialogOpen) {
  const std::string file = Dir + "/plain";
  std::ofstream(file) << "x";
  bool stayedOpen = false;
  TDialogDriver driver;
  driver.Raw([&](TSeqDialog& d) {
    auto& f = static_cast<TfrmRecordOptions&>(d);
    // "plain" is an ordinary file, so no folder can be made below it.
    f.edtFolder->setText(QString::fromStdString(file + "/sub"));  // below a file
    f.cmbxBits->setCurrentIndex(2);
    f.btnOK->click();
    // Read before the next line ends the dialog; afterwards it would say nothing about the refused
    // OK.
    stayedOpen = d.Running();
    d.SetModalResult(kModalCancel);
  });
  EXPECT_FALSE(ExecRecordSettingsDialog());
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_NE(Ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find("plain/sub"), std::string::npos);
  EXPECT_TRUE(RecordSettings().Folder.empty());
  EXPECT_EQ(RecordSettings().Bits, 0);
  // The fallback -1 comes back, so the refused OK wrote no key.
  EXPECT_EQ(ReadGlobalInt("SEQRECORD", "BITS", -1), -1);
}
