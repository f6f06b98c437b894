// The SoundFont list window driven offscreen: its 256 slot rows, Assign and
// Clear on the chosen row, the named presets and the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <filesystem>
#include <fstream>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "dialogs/gui/SoundFontBanksDlg.h"
#include "support/FileFaults.h"

namespace {

// Assigning needs a real SoundFont. Where this one is not installed, that part of the test is left
// out and the rest still runs.
const char* const kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The window under test refers to List and reads its files from Dir, so each test builds the
// window as a local object that is gone before these members are.
class SoundFontBanksWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUiServices(&Ui_);
    // A folder of this test's own: the shards of this program run side by side.
    Dir = Scratch.Path;
    // The settings file must exist before a window is built, because the window gets its path in
    // the constructor. The inner stream closes at the end of SetUp, so the bytes are on disk by
    // then.
    std::ofstream settings(Dir / "envsfb.pth", std::ios::binary);
    const char widths[6] = {120, 0, 80, 0, 60, 0};  // the fourth is missing: 0
    settings.write(widths, sizeof widths);
  }
  // The services are installed as a plain pointer to a member, which must be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { InstallUiServices(nullptr); }
  std::string Cell(TAForm_SoundFonts& w, int row, int column) {
    return w.sgFonts->item(row, column)->text().toStdString();
  }
  HeadlessUiServices Ui_;
  filefaults::TScratchDir Scratch;
  std::filesystem::path Dir;
  TSoundFonts List;
};

TEST_F(SoundFontBanksWindow, RowsShowSlotsAssignAndClearTheChosenOne) {
  auto e = std::make_unique<TSoundFontBank>();
  // Row 0 holds the headings, so slot n is shown in row n + 1: slot 255, the last, appears in row
  // 256.
  e->SlotIndex = 255;
  e->FileName = "/banks/Strings.sf2";
  // The explicit length of 9 keeps the two zero bytes after the seven letters. The cell must show
  // the name without them.
  e->BankName = std::string("Strings\0\0", 9);
  e->FileSize = 1234;
  List.PutEntry(std::move(e));
  TAForm_SoundFonts w(List, (Dir / "none.env").string(), (Dir / "envsfb.pth").string());
  EXPECT_EQ(w.sgFonts->rowCount(), 257);
  EXPECT_EQ(Cell(w, 0, 4), "File&Path");
  EXPECT_EQ(Cell(w, 1, 0), "0");
  EXPECT_EQ(Cell(w, 5, 2), "...");
  EXPECT_EQ(Cell(w, 256, 1), "Strings.sf2");
  EXPECT_EQ(Cell(w, 256, 2), "Strings");
  EXPECT_EQ(Cell(w, 256, 3), "1234");
  // Column 1 takes the first stored width; column 4 finds none in the file and gets 0.
  EXPECT_EQ(w.sgFonts->columnWidth(1), 120);
  EXPECT_EQ(w.sgFonts->columnWidth(4), 0);

  if (std::filesystem::exists(kTimGM)) {
    w.sgFonts->setCurrentCell(5, 1);
    // The answer to the file question has to be queued before the click, which asks at once.
    Ui_.QueueText(kTimGM);
    w.btnAssignBank->click();
    // Row 5 was chosen, so slot 4 is filled.
    ASSERT_NE(List.GetSlot(4), nullptr);
    EXPECT_EQ(Cell(w, 5, 1), "TimGM6mb.sf2");
    w.show();
    const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + "/soundfont-banks.png"));
    w.btnClearBank->click();
    EXPECT_EQ(List.GetSlot(4), nullptr);
    EXPECT_EQ(Cell(w, 5, 1), "...");
  }
}

// Saving "  Orchestra  " stores "Orchestra"; saving that name again finds the same preset, so
// there is still one.
TEST_F(SoundFontBanksWindow, PresetNamesAreTrimmedKeptOnceAndDeleted) {
  TAForm_SoundFonts w(List, (Dir / "none.env").string(), (Dir / "envsfb.pth").string());
  w.cmbxPresets->setEditText("  Orchestra  ");
  w.btnSaveCriteria->click();
  w.cmbxPresets->setEditText("Orchestra");
  w.btnSaveCriteria->click();
  ASSERT_EQ(w.Presets.Items.size(), 1u);
  EXPECT_EQ(w.Presets.Items[0]->Name, "Orchestra");
  EXPECT_EQ(w.cmbxPresets->count(), 0);
  w.cmbxPresets->setEditText("Orchestra");
  w.btnDeleteCriteria->click();
  EXPECT_TRUE(w.Presets.Items.empty());
  // Help opens the sampler's help section; no debug text reaches the user.
  int asked = 0;
  SetSequencerDialogHelp([&asked](int context) { asked = context; });
  w.btnHelp->click();
  // The handler refers to the local variable and must be removed before that goes out of scope.
  SetSequencerDialogHelp(nullptr);
  EXPECT_EQ(asked, 1082);
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{});
}

}  // namespace
