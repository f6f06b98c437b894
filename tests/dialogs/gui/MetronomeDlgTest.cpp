// The metronome dialog on a headless song: what it shows, what OK stores, and
// the buttons that change the metronome at once.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/MetronomeDlg.h"
#include "sequencer/MetronomeSettings.h"
#include "sequencer/SeqTestSupport.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace {

// Drives the metronome dialog against the metronome of a test song and checks which edits reach
// it. Each test queues a callback that reads and changes the controls while ExecMetronomeDlg has
// the dialog open; the dialog then closes with OK, or with Cancel if false was queued. OK stores
// the controls, whereas Apply and the defaults button write to the metronome at once, so their
// effect outlasts a Cancel. This helper saves a picture of the dialog under the test output
// folder.
void MetronomeScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  const QImage image = w.grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

}  // namespace

TEST(MetronomeDlg, ShowsDefaultsAndOkStoresTheControls) {
  TSongHarness song;
  TMetronome& m = *song.Seq->Metronome;
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_Metronome&>(d);
    EXPECT_EQ(f.lblSpeed->text(), "1.00");
    EXPECT_EQ(f.lblVolume->text(), "0.25");
    EXPECT_EQ(f.aeChannel->IntValue(), 10);
    EXPECT_TRUE(f.cbxRecording->isChecked());
    MetronomeScreenshot(f, "metronome");
    f.aeNote->SetValue(-5);
    f.aeAccentEvery->SetValue(3);
    f.aeVelocity->SetValue(90);
    f.cbxUseMIDI->setChecked(true);
    // The slider counts hundredths: 150 reads as 1.50 in the label and is stored as 150.
    f.tbWaveSpeed->setValue(150);
    EXPECT_EQ(f.lblSpeed->text(), "1.50");
  });
  EXPECT_TRUE(ExecMetronomeDlg(*song.Seq));
  EXPECT_EQ(driver.Captions.size(), 1u);
  const TMetronomeSettings s = ReadMetronomeSettings(m);
  EXPECT_EQ(s.Note, -5);
  EXPECT_EQ(s.AccentEvery, 3);
  EXPECT_EQ(s.Velocity, 90);
  EXPECT_TRUE(s.UseMidi);
  EXPECT_EQ(s.WaveSpeed, 150);
  // Shown again as the same number.
  driver.Then([](TSeqDialog& d) { EXPECT_EQ(static_cast<TAForm_Metronome&>(d).aeNote->IntValue(), -5); }, false);
  EXPECT_FALSE(ExecMetronomeDlg(*song.Seq));
}

TEST(MetronomeDlg, ApplyAndPutDefaultsActAtOnceEvenWhenCancelled) {
  TSongHarness song;
  TMetronome& m = *song.Seq->Metronome;
  // Starts from values other than the defaults, so the button's effect is visible: the accent goes
  // from 7 to 4 and the wave file is emptied.
  m.AccentEvery = 7;
  m.WaveFile = "/tmp/x.wav";
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_Metronome&>(d);
    EXPECT_EQ(f.aeAccentEvery->IntValue(), 7);
    f.btnPutDefaults->click();
    EXPECT_EQ(f.aeAccentEvery->IntValue(), 4);
    EXPECT_TRUE(f.WaveChanged);
  }, false);
  EXPECT_FALSE(ExecMetronomeDlg(*song.Seq));
  // Read after the Cancel, so the 4 must have been written by the button itself.
  EXPECT_EQ(m.AccentEvery, 4);
  EXPECT_TRUE(m.WaveFile.empty());

  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_Metronome&>(d);
    f.aeDuration->SetValue(33);
    f.btnResetWave->click();
    f.btnApply->click();
    // Apply has taken over the wave reset along with the other controls, so no wave change is
    // pending any more.
    EXPECT_FALSE(f.WaveChanged);
    f.aeDuration->SetValue(44);  // not applied: Cancel follows
  }, false);
  EXPECT_FALSE(ExecMetronomeDlg(*song.Seq));
  // 33 was applied before the Cancel and 44 typed after it, so 33 shows that Cancel drops only
  // what came after the last Apply.
  EXPECT_EQ(m.NoteDuration, 33);
}
