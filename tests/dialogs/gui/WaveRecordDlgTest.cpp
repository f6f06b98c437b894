// The record and stop-record dialogs, driven through their launchers.
#include "dialogs/gui/WaveRecordDlg.h"

#include <QComboBox>
#include <QDir>
#include <gtest/gtest.h>

#include "audio/WaveRecordDialogs.h"
#include "dialogs/gui/DialogDriver.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

void Shot(QWidget& w, const char* name) {
  // QPixmap::save does not create folders, so the folder is made first. mkpath also succeeds when
  // the folder already exists, so any number of shots can call this.
  QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
  EXPECT_TRUE(w.grab().save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/" + name + ".png"));
}

}  // namespace

TEST(WaveRecordDlgTest, RecordDialogShowsTheSourcesAndHandsBackTheChoices) {
  TDialogDriver driver;
  // The step is queued before the launcher runs, because the launcher's return value already
  // depends on what was done in the dialog.
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TModalForm_WaveRecording&>(d);
    EXPECT_EQ(f.Caption(), "Wave Recording");
    EXPECT_EQ(f.HelpContext(), 4120);
    ASSERT_EQ(f.cmbxAudioSource->count(), 2);
    EXPECT_EQ(f.cmbxAudioSource->currentText(), "In B");
    EXPECT_EQ(f.cmbxBits->currentText(), "32 Bit Floating Point");
    EXPECT_FALSE(f.cbxNormalize->isVisible());
    Shot(d, "wave_recording");
    f.cmbxChannels->setCurrentIndex(1);
    f.btnRecord->click();
  });
  // Source 1 is an index into the two names, hence "In B". Source and Bits come back as they went
  // in because the step leaves their boxes alone, while picking index 1 in cmbxChannels comes back
  // as 1.
  TWaveRecordingFields fields{{"In A", "In B"}, true, 1, 2, 4, true};
  ASSERT_TRUE(ExecWaveRecordingDialog(fields));
  EXPECT_EQ(fields.Source, 1);
  EXPECT_EQ(fields.Channels, 1);
  EXPECT_EQ(fields.Bits, 4);

  // Without sources the warning entry alone shows, disabled; Cancel hands nothing back.
  driver.Then(
      [](TSeqDialog& d) {
        auto& f = static_cast<TModalForm_WaveRecording&>(d);
        EXPECT_EQ(f.cmbxAudioSource->count(), 1);
        EXPECT_EQ(f.cmbxAudioSource->currentText(), kNoRecordSourcesEntry);
        EXPECT_FALSE(f.cmbxAudioSource->isEnabled());
        // The box is changed on purpose, so that Bits still being 2 afterwards shows a cancelled
        // dialog discards edits.
        f.cmbxBits->setCurrentIndex(1);
      },
      false);
  TWaveRecordingFields none{{kNoRecordSourcesEntry}, false, 0, 0, 2, true};
  EXPECT_FALSE(ExecWaveRecordingDialog(none));
  EXPECT_EQ(none.Bits, 2);
}

TEST(WaveRecordDlgTest, StopDialogSelectsTheModeAndCancelKeepsIt) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TfrmStopRecord&>(d);
    EXPECT_EQ(f.Caption(), "Recording Complete");
    EXPECT_EQ(f.rgMode->ItemIndex(), 1);
    EXPECT_FALSE(f.cbxNormalize->isChecked());
    Shot(d, "wave_stop_record");
    f.rgMode->SetItemIndex(2);
    f.cbxNormalize->setChecked(true);
  });
  TWaveStopRecordFields fields{false, 1};
  ASSERT_TRUE(ExecStopRecordDialog(fields));
  EXPECT_EQ(fields.Mode, 2);
  EXPECT_TRUE(fields.Normalize);
  // The fields still hold Mode 2 from the accepted run. The step picks 0 and cancels, so a 2
  // afterwards means nothing was written back.
  driver.Then([](TSeqDialog& d) { static_cast<TfrmStopRecord&>(d).rgMode->SetItemIndex(0); }, false);
  EXPECT_FALSE(ExecStopRecordDialog(fields));
  EXPECT_EQ(fields.Mode, 2);
}
