// The keyboard settings dialog on a settings file of its own: numbers
// checked against the type's list, type changes, "Defaults", "&Ok", and a
// close without OK putting back what was stored at opening.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <fstream>

#include "base/GlobalSettings.h"
#include "rack/gui/KeyboardSettingsDlg.h"

namespace {

// Runs the dialog against a settings file in a temporary directory, opened as the global settings.
// The dialog stores each change at once, so the tests read the KBDX section while it is still open
// as well as after OK or a close. Index 0, 1 and 2 of the type and number boxes are the UTIL, X
// and Y assignments. Open must come before LoadSettings, which reads the stored values.
class KeyboardSettingsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-kbdx-XXXXXX";
    Dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  void Open(const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the settings are opened.
    std::ofstream(Dir + "/settings.ini", std::ios::binary) << text;
    OpenGlobalIni(Dir + "/settings.ini");
  }
  // The default of -1 is no valid type or number, so a missing key cannot pass for a stored 0.
  static int Stored(const char* key, int def = -1) { return ReadGlobalInt("KBDX", key, def); }
  std::string Dir;
};

TEST_F(KeyboardSettingsDlgTest, ANumberOutsideTheListShowsAndStoresZero) {
  Open("[KBDX]\nUTILCCTYPE=0\nUTILCCNUMB=200\nXCCNUMB=64\n");
  TfrmKeyboardSettings d;
  d.LoadSettings();
  EXPECT_EQ(d.NumberCombo[0]->count(), 128);
  EXPECT_EQ(d.NumberCombo[0]->currentIndex(), 0);
  EXPECT_EQ(Stored("UTILCCNUMB"), 0);
  EXPECT_EQ(d.NumberCombo[1]->currentIndex(), 64);
  EXPECT_EQ(d.NumberCombo[2]->currentIndex(), 7);  // the default Y
  EXPECT_EQ(d.NumberCombo[0]->itemText(7), "7 - Volume Coarse");
  EXPECT_EQ(d.NumberCombo[0]->itemText(3), "3 - ");
}

TEST_F(KeyboardSettingsDlgTest, NrpnKeepsTheNumberAndChannelAftertouchLeavesOneItem) {
  Open("[KBDX]\nXCCNUMB=100\n");
  TfrmKeyboardSettings d;
  d.LoadSettings();
  // The list grows from 128 to 16384 entries; 100 exists in both, so it stays selected.
  d.TypeCombo[1]->setCurrentIndex(2);  // X: NRPN
  EXPECT_EQ(Stored("XCCTYPE"), 2);
  EXPECT_EQ(d.NumberCombo[1]->count(), 16384);
  EXPECT_EQ(d.NumberCombo[1]->itemText(16383), "16383");
  EXPECT_EQ(d.NumberCombo[1]->currentIndex(), 100);
  EXPECT_EQ(Stored("XCCNUMB"), 100);
  // Y had its default 7, which a list of one item cannot hold, so 0 is shown and stored.
  d.TypeCombo[2]->setCurrentIndex(3);  // Y: ChanAft
  ASSERT_EQ(d.NumberCombo[2]->count(), 1);
  EXPECT_EQ(d.NumberCombo[2]->itemText(0), "0 - N/A");
  EXPECT_EQ(Stored("YCCNUMB"), 0);
  // OK keeps what is shown.
  d.NumberCombo[1]->setCurrentIndex(9000);
  d.OkClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(Stored("XCCTYPE"), 2);
  EXPECT_EQ(Stored("XCCNUMB"), 9000);
  EXPECT_EQ(Stored("YCCTYPE"), 3);
}

TEST_F(KeyboardSettingsDlgTest, ClosingWithoutOkPutsBackTheOpeningValues) {
  // X starts with 300, beyond a controller's 0..127. Loading corrects such a number in the file,
  // so the values to put back have to be taken before that correction.
  Open("[KBDX]\nUTILCCTYPE=1\nUTILCCNUMB=5000\nXCCTYPE=0\nXCCNUMB=300\nYCCTYPE=0\nYCCNUMB=11\n");
  TfrmKeyboardSettings d;
  d.LoadSettings();
  d.TypeCombo[0]->setCurrentIndex(0);  // RPN 5000 to a controller: the number becomes 0
  EXPECT_EQ(Stored("UTILCCTYPE"), 0);
  EXPECT_EQ(Stored("UTILCCNUMB"), 0);
  d.DefaultsClick();
  EXPECT_EQ(Stored("YCCNUMB"), 7);
  // Undoes both the type change and the defaults, each already written to the file.
  d.reject();
  EXPECT_EQ(Stored("UTILCCTYPE"), 1);
  EXPECT_EQ(Stored("UTILCCNUMB"), 5000);
  EXPECT_EQ(Stored("XCCNUMB"), 300);  // as found, even though it was out of range
  EXPECT_EQ(Stored("YCCNUMB"), 11);
}

TEST_F(KeyboardSettingsDlgTest, DefaultsStoreTheDefaultAssignments) {
  Open("[KBDX]\nUTILCCTYPE=2\nUTILCCNUMB=77\nXCCTYPE=3\nYCCTYPE=1\nYCCNUMB=9\n");
  TfrmKeyboardSettings d;
  d.LoadSettings();
  d.DefaultsClick();
  const std::pair<const char*, int> expected[] = {{"UTILCCTYPE", 0}, {"UTILCCNUMB", 1}, {"XCCTYPE", 0},
                                                  {"XCCNUMB", 10},   {"YCCTYPE", 0},    {"YCCNUMB", 7}};
  for (const auto& [key, value] : expected) EXPECT_EQ(Stored(key), value) << key;
  // The types began as 2, 3 and 1; back at type 0, each list has 128 entries again.
  for (int g = 0; g < 3; ++g) EXPECT_EQ(d.NumberCombo[g]->count(), 128);
  d.OkClick();
  EXPECT_EQ(Stored("XCCNUMB"), 10);
}

}  // namespace
