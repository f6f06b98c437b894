// The "Convert Midi File" dialog's two program-change options: the search is
// remembered, the removal only follows it and keeps its state in the form.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/ImportMidiFileDlg.h"

namespace {

class ImportMidiFileOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-importmidi-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/Zarvo_L.ini");
  }
  void TearDown() override {
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  std::string Dir;
  ScopedHeadlessUi Ui;
};

}  // namespace

TEST_F(ImportMidiFileOptionsTest, RemovalFollowsTheSearchAndOnlyTheSearchIsRemembered) {
  TfrmImportMidiFile dlg;
  EXPECT_EQ(dlg.cbxSearchPatches->text(), "Search for program change controllers at start of track");
  EXPECT_EQ(dlg.cbxRemoveProgramChange->text(),
            "Remove program change from track and clips (Leave change in the plugins)");
  TMidiToCardsOptions o = ImportMidiDefaults();
  o.SearchPatches = false;
  dlg.Load(o);
  EXPECT_FALSE(dlg.cbxRemoveProgramChange->isEnabled());
  EXPECT_FALSE(dlg.Answers().RemoveProgramChange) << "nothing searched, nothing to remove";
  dlg.cbxSearchPatches->setChecked(true);
  EXPECT_TRUE(dlg.cbxRemoveProgramChange->isEnabled());
  EXPECT_TRUE(dlg.Answers().SearchPatches);
  EXPECT_TRUE(dlg.Answers().RemoveProgramChange) << "checked in the form";

  // Loaded answers leave the removal as the form has it; Defaults checks it.
  dlg.cbxRemoveProgramChange->setChecked(false);
  dlg.Load(ImportMidiDefaults());
  EXPECT_FALSE(dlg.cbxRemoveProgramChange->isChecked());
  dlg.Button5->click();
  EXPECT_TRUE(dlg.cbxSearchPatches->isChecked());
  EXPECT_TRUE(dlg.cbxRemoveProgramChange->isChecked());

  // Through the dialog's fields: both answers come back, only the search is written.
  TDialogDriver driver;
  driver.Raw([](TSeqDialog& d) {
    auto& f = static_cast<TfrmImportMidiFile&>(d);
    f.cmbxHow->setCurrentIndex(2);
    f.cbxSearchPatches->setChecked(true);
    f.cbxRemoveProgramChange->setChecked(true);
    f.SetModalResult(kModalOk);
  });
  TImportMidiFields fields;
  ASSERT_TRUE(ExecImportMidiFileDialog(fields));
  EXPECT_TRUE(fields.Options.SearchPatches);
  EXPECT_TRUE(fields.Options.RemoveProgramChange);
  EXPECT_TRUE(ReadGlobalBool(kImportMidiSection, "SearchPatches", false));
  EXPECT_EQ(ReadGlobalString(kImportMidiSection, "RemoveProgramChange", "none"), "none");
}
