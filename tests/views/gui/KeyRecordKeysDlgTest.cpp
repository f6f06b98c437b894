// The key-record keys dialog: shows the keys, OK saves them, Cancel leaves them.
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/GlobalSettings.h"
#include "dialogs/gui/DialogDriver.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickButtons.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/xsMusic.h"
#include "views/gui/KeyRecordKeysDlg.h"

namespace {

// Each test starts with forward key 62 and backward key 60 and a settings file in a new temporary
// folder. KeyRecordKeys() hands out one shared object by reference, so the former keys are saved
// and put back afterwards.
class KeyRecordKeysDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/zarvo-keyrecdlg-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/settings.ini");
    Saved = KeyRecordKeys();
    KeyRecordKeys() = TKeyRecordKeys{62, 60};
  }
  void TearDown() override {
    KeyRecordKeys() = Saved;
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  std::string Dir;
  TKeyRecordKeys Saved;
};

TEST_F(KeyRecordKeysDlg, OkWithoutChangesWritesTheSameKeys) {
  TDialogDriver driver;
  std::string forwardText;
  driver.Then([&](TSeqDialog& d) {
    auto& dlg = static_cast<TfrmKeyRecordMIDIKeys&>(d);
    EXPECT_EQ(dlg.aeForwardKey->Value(), 62);
    EXPECT_EQ(dlg.aeBackwardKey->Value(), 60);
    // The text is copied out while the dialog exists; the check below runs after it has closed.
    forwardText = dlg.aeForwardKey->Edit()->text().toStdString();
    dlg.QuickButton1->Click();
  });
  EXPECT_TRUE(ShowKeyRecordKeysDialog(nullptr));
  ASSERT_EQ(driver.Captions.size(), 1u);
  EXPECT_EQ(driver.Captions[0], "Key Record MIDI Control Keys");
  // The default 0 differs from both keys, so reading 62 and 60 shows that OK wrote the entries
  // even without a change.
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDSTEPKEY", 0), 62);
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDPREVKEY", 0), 60);
  EXPECT_EQ(forwardText, NoteNumberToName(62));
  EXPECT_EQ(frmKeyRecordMIDIKeys, nullptr);
}

TEST_F(KeyRecordKeysDlg, OkStoresRoundedClampedValues) {
  TDialogDriver driver;
  driver.Then([&](TSeqDialog& d) {
    auto& dlg = static_cast<TfrmKeyRecordMIDIKeys&>(d);
    // 71.6 rounds up to 72, and 500 is cut to 127, the highest MIDI note.
    dlg.aeForwardKey->SetValue(71.6);
    dlg.aeBackwardKey->SetValue(500);
    dlg.QuickButton1->Click();
  });
  EXPECT_TRUE(ShowKeyRecordKeysDialog(nullptr));
  EXPECT_EQ(KeyRecordKeys().Forward, 72);
  EXPECT_EQ(KeyRecordKeys().Back, 127);
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDPREVKEY", 0), 127);
}

TEST_F(KeyRecordKeysDlg, CancelAfterAnEditLeavesKeysAndSettings) {
  TDialogDriver driver;
  driver.Then([&](TSeqDialog& d) {
    auto& dlg = static_cast<TfrmKeyRecordMIDIKeys&>(d);
    dlg.aeForwardKey->SetValue(40);
    dlg.QuickButton2->Click();
  });
  EXPECT_FALSE(ShowKeyRecordKeysDialog(nullptr));
  EXPECT_EQ(KeyRecordKeys().Forward, 62);
  // The default -1000 comes back only if the entry is absent, so Cancel wrote nothing at all.
  EXPECT_EQ(ReadGlobalInt("SEQ", "KEYRECORDSTEPKEY", -1000), -1000);
}

TEST_F(KeyRecordKeysDlg, LearnButtonsAreHiddenAndSetTheirFlagWhileHeld) {
  // Both learn flags start true, so the two checks below show that constructing the dialog clears
  // them.
  TKeyRecordKeys keys{62, 60, true, true};
  TfrmKeyRecordMIDIKeys dlg(nullptr, &keys);
  EXPECT_FALSE(keys.LearnForward);
  EXPECT_FALSE(keys.LearnBack);
  EXPECT_EQ(dlg.size(), QSize(353, 226));
  // The dialog is never shown, which makes isVisible false for every child. isVisibleTo tells
  // whether the button itself is hidden.
  EXPECT_FALSE(dlg.QuickButton3->isVisibleTo(&dlg));
  EXPECT_FALSE(dlg.QuickButton4->isVisibleTo(&dlg));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dlg.QuickButton4, &press);
  EXPECT_TRUE(keys.LearnBack);
  EXPECT_FALSE(keys.LearnForward);
  // A key learned from MIDI input shows at once.
  ASSERT_TRUE(LearnKeyRecordKey(keys, 48));
  // Learning changes only the key record, here its backward key because LearnBack is set; LoadKeys
  // brings the new value into the edits.
  dlg.LoadKeys();
  EXPECT_EQ(dlg.aeBackwardKey->Value(), 48);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(dlg.QuickButton4, &release);
  EXPECT_FALSE(keys.LearnBack);
}

}  // namespace
