// The wave editor's small dialogs, driven through their launchers.
#include "dialogs/gui/WaveEditDialogs.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "../../base/ProgramHome.h"
#include "audio/WaveEditorOptions.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/IniFile.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogDriver.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

// Every test gets its own program home and recorded message boxes, so the settings it reads are
// those it wrote itself.
class WaveEditDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders must be set up first, because the next line asks them for the path of the
    // settings file. TearDown goes the other way round.
    InitPaths();
    OpenGlobalIni(DataFolders().SystemFolder + "Zarvo_L.ini");
    QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
  }
  void TearDown() override {
    CloseGlobalIni();
    DoneDataFolderTreeUnit();
  }
  static void Shot(QWidget& w, const char* name) {
    EXPECT_TRUE(w.grab().save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/" + name + ".png"));
  }
  // The labels are found by their object names, so renaming one in the dialog breaks these tests
  // at run time and not when they are compiled.
  static QString Text(QWidget& d, const char* name) { return Child<QLabel>(d, name)->text(); }
  TProgramHome Home;
  ScopedHeadlessUi Ui;
};

}  // namespace

// The bars count thousandths: 1000 is shown as 100.00 % and 1250 as 125.00 %.
TEST_F(WaveEditDialogsTest, FadeShowsGainsAsPercentAndHandsBackThousandths) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_Fade&>(d);
    EXPECT_EQ(Text(d, "lblLeftStart"), "100.00 %");
    EXPECT_EQ(Text(d, "lblRightEnd"), "0.00 %");
    Shot(d, "wave_fade");
    // The button sets both channels to run from 0 to 1000. Only the left end is moved after it, so
    // the right channel still shows the plain fade in the result.
    f.btnFadeIn->click();
    EXPECT_EQ(f.tbLeftStart->value(), 0);
    EXPECT_EQ(f.tbRightEnd->value(), 1000);
    f.tbLeftEnd->setValue(1250);
    EXPECT_EQ(Text(d, "lblLeftEnd"), "125.00 %");
  });
  TWaveFadeFields fields;
  ASSERT_TRUE(ExecWaveFadeDialog(fields));
  EXPECT_EQ(fields.LeftStart, 0);
  EXPECT_EQ(fields.LeftEnd, 1250);
  EXPECT_EQ(fields.RightStart, 0);
  EXPECT_EQ(fields.RightEnd, 1000);
}

// The same dialog class serves quantizing and scaling. Quantizing shows its bars as factors, 1000
// as "1.000", where scaling shows a percentage.
TEST_F(WaveEditDialogsTest, ScaleCancelStillStoresAndTheLockMovesBothBars) {
  TDialogDriver driver;
  driver.Then(
      [](TSeqDialog& d) {
        auto& s = static_cast<TAForm_Scale&>(d);
        EXPECT_EQ(s.Caption(), "Quantize waveform data");
        EXPECT_EQ(s.HelpContext(), 1290);
        EXPECT_NE(s.btnHelp, nullptr);
        EXPECT_EQ(Text(d, "lblLChannelPct"), "1.000");
        s.sbLChannel->setValue(300);
        // The lock is still off, so the right bar stays where it was.
        EXPECT_EQ(s.sbRChannel->value(), 1000);
        s.cbxLockLeftRight->click();  // copies left to right
        EXPECT_EQ(s.sbRChannel->value(), 300);
        // The lock works from right to left too: moving the right bar takes the left one along.
        s.sbRChannel->setValue(2500);
        EXPECT_EQ(s.sbLChannel->value(), 2500);
        EXPECT_EQ(Text(d, "lblLChannelPct"), "2.500");
        Shot(d, "wave_quantize");
      },
      false);
  TWaveScaleFields fields{0, 2, 1, 1, 0};
  EXPECT_FALSE(ExecWaveScaleDialog(fields));
  EXPECT_EQ(fields.LeftFactor, 1);  // Cancel hands nothing back
  // The file is read afresh, and -1 as the default could not be mistaken for a stored position.
  TIniFile stored(WaveEditorOptionsFile());
  EXPECT_EQ(stored.ReadInteger("QUANTIZE", "LEFTPOS", -1), 2500);
  EXPECT_EQ(stored.ReadInteger("QUANTIZE", "RIGHTPOS", -1), 2500);
  EXPECT_TRUE(stored.ReadBool("QUANTIZE", "LOCKLEFTRIGHT", false));
  // Each use has a section of its own, so quantizing must not leave anything under "SCALE".
  EXPECT_FALSE(stored.SectionExists("SCALE"));
}

TEST_F(WaveEditDialogsTest, ScaleOnAMonoFileAnswersBothChannels) {
  // The stored values have to be in place before the dialog opens. They include a channel choice
  // and a lock, which a mono file must not follow.
  Home.Write("System/Ondrix.ini", "[SCALE]\nLEFTPOS=1500\nRIGHTPOS=400\nCHANNELS=2\nLOCKLEFTRIGHT=1\n");
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& s = static_cast<TAForm_Scale&>(d);
    EXPECT_EQ(s.Caption(), "Scale waveform data");
    EXPECT_EQ(Text(d, "lblLChannelPct"), "150.00 %");
    EXPECT_EQ(Text(d, "lblRChannelPct"), "40.00 %");
    EXPECT_FALSE(s.sbRChannel->isEnabled());
    EXPECT_FALSE(s.rgChannels->isEnabled());
    EXPECT_FALSE(s.cbxLockLeftRight->isEnabled());
    s.sbLChannel->setValue(2000);
    // The stored lock is on, yet the right bar stays at 400: with one channel the lock has no
    // effect.
    EXPECT_EQ(s.sbRChannel->value(), 400);
    Shot(d, "wave_scale_mono");
  });
  TWaveScaleFields fields{1, 1};
  ASSERT_TRUE(ExecWaveScaleDialog(fields));
  // The answer is 0 for both channels although 2 was stored.
  EXPECT_EQ(fields.Channels, 0);
  EXPECT_EQ(fields.LeftFactor, 2000);
  EXPECT_EQ(fields.RightFactor, 400);
}

// Both actions are queued at the start and each launcher call uses up one: the first cancels after
// choosing insert, the second finds replace again and picks mix.
TEST_F(WaveEditDialogsTest, PasteOffersReplaceFirstAndStoresOnlyOnOk) {
  TDialogDriver driver;
  driver.Then(
      [](TSeqDialog& d) {
        auto& p = static_cast<TfrmPasteOptions&>(d);
        EXPECT_EQ(p.rgMode->ItemIndex(), pmReplace);
        // isVisibleTo asks whether the box would show inside this dialog, whatever the state of
        // the windows around it.
        EXPECT_FALSE(p.cbxNormalize->isVisibleTo(&d));
        Shot(d, "wave_paste_options");
        p.rgMode->SetItemIndex(pmInsert);
      },
      false);
  driver.Then([](TSeqDialog& d) {
    auto& p = static_cast<TfrmPasteOptions&>(d);
    EXPECT_EQ(p.rgMode->ItemIndex(), pmReplace);  // Cancel stored nothing
    p.rgMode->SetItemIndex(pmMix);
  });
  TWavePasteOptionsFields fields;
  EXPECT_FALSE(ExecWavePasteOptionsDialog(fields));
  // This must be checked between the two runs, since the second one creates the section.
  EXPECT_FALSE(GlobalIni()->SectionExists("ONDRIXPASTEOPTIONS"));
  ASSERT_TRUE(ExecWavePasteOptionsDialog(fields));
  EXPECT_EQ(fields.Mode, 2);
  EXPECT_EQ(ReadGlobalInt("ONDRIXPASTEOPTIONS", "MODE", -1), 2);
}

TEST_F(WaveEditDialogsTest, AssociationsAreStoredOnOkOnlyAndTheAboutBoxShowsTheWidth) {
  TDialogDriver driver;
  driver.Then(
      [](TSeqDialog& d) {
        auto& o = static_cast<TfrmZIzurOptions&>(d);
        EXPECT_EQ(o.Caption(), "Configure File Associations");
        o.cbxAssocWAV->setChecked(true);
      },
      false);
  driver.Then([](TSeqDialog& d) {
    auto& o = static_cast<TfrmZIzurOptions&>(d);
    EXPECT_FALSE(o.cbxAssocWAV->isChecked());
    o.cbxAssocOGG->setChecked(true);
    Shot(d, "wave_editor_options");
  });
  EXPECT_FALSE(ExecWaveOptionsDialog());
  EXPECT_FALSE(GlobalIni()->SectionExists("ONDRIXFILES"));
  EXPECT_TRUE(ExecWaveOptionsDialog());
  EXPECT_TRUE(ReadGlobalBool("ONDRIXFILES", "OGG", false));
  // The default is true here, so false can only come from a stored entry: OK writes the unticked
  // boxes as well.
  EXPECT_FALSE(ReadGlobalBool("ONDRIXFILES", "WAV", true));

  driver.Raw([](TSeqDialog& d) {
    // The width follows from the pointer size: 8 bytes give "64 bit version".
    EXPECT_EQ(Text(d, "lblBits"), QString::number(sizeof(void*) * 8) + " bit version");
    Shot(d, "wave_editor_about");
    // The action closes the box through its own button, which shows that the button works.
    Child<QPushButton>(d, "btnOK")->click();
  });
  ShowAboutEditor();
  // ShowAboutEditor gives no answer to test, so the empty queue is the proof that the box was
  // opened.
  EXPECT_EQ(driver.Pending(), 0u);
}
