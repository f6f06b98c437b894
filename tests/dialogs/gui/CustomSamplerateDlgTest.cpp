// The custom sample rate dialog driven offscreen.
#include <QDir>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/CustomSamplerateDlg.h"

namespace {

using CustomSamplerateDialog = ClipDialogsTest;

// Typed, halved and doubled rates; OK refuses what is out of range and stays open.
TEST_F(CustomSamplerateDialog, ButtonsAndLimits) {
  // The rate passed to the launcher seeds the edit. An odd rate comes back as the next even one:
  // 44101 typed here is returned as 44102.
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmCustomSamplerate>(d);
    EXPECT_EQ(f.edtSamplerate->text(), "32000");
    EXPECT_EQ(f.lbRate->count(), 44);
    EXPECT_EQ(f.btnHelp, nullptr);
    f.edtSamplerate->setText("44101");
  });
  EXPECT_EQ(ExecCustomSamplerateDlg(32000), 44102);

  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmCustomSamplerate>(d);
    f.lbRate->setCurrentRow(2);
    // Selecting a row from code is not a mouse click, so the click handler is called by hand.
    f.lbRateClick();
    f.QuickButton4->click();
    // Halving keeps the odd 5625 in the edit; it becomes 5626 on the way out of the dialog.
    EXPECT_EQ(f.edtSamplerate->text(), "5625");
  });
  EXPECT_EQ(ExecCustomSamplerateDlg(44100), 5626);

  // Raw leaves the dialog open after a refused OK, where Then would go on to close it.
  Driver.Raw([](TSeqDialog& d) {
    auto& f = As<TfrmCustomSamplerate>(d);
    f.edtSamplerate->setText("8000000");
    f.QuickButton3->click();
    EXPECT_EQ(f.edtSamplerate->text(), "16000000");
    f.btnOK->click();
    EXPECT_TRUE(f.Running());
    f.edtSamplerate->clear();
    f.btnOK->click();
    EXPECT_TRUE(f.Running());
    f.edtSamplerate->setText("2147483647");
    f.QuickButton3->click();
    // The doubled value goes past 32 bits without wrapping, and is two above the exact double,
    // 4294967294.
    EXPECT_EQ(f.edtSamplerate->text(), "4294967296");
    f.btnOK->click();
    EXPECT_TRUE(f.Running());
    const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().toImage().save(dir + "/custom-samplerate.png"));
    f.btnCancel->click();
  });
  EXPECT_EQ(ExecCustomSamplerateDlg(44100), -1);
  // One message per refused OK, in order: 16000000 is too high, the cleared edit counts as too
  // low, 4294967296 is too high.
  EXPECT_EQ(Infos(), (std::vector<std::string>{"The maximum rate is 10000000 (10 MGhz).", "The minimum rate is 4000 Hz",
                                               "The maximum rate is 10000000 (10 MGhz)."}));
}

}  // namespace
