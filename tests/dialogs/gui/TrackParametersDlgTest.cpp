// The track settings dialog on a real song: controls act on the track at once,
// the name waits for OK, a folder shows only its name.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/TrackParametersDlg.h"
#include "sequencer/SeqTestSupport.h"

namespace {

// This has to return void because ASSERT_FALSE leaves the function with a plain return.
void TrackParametersScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  const QImage image = w.grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

}  // namespace

TEST(TrackParametersDlg, ControlsActAtOnceAndTheNameWaitsForOk) {
  TSongHarness song;
  // The channel is stored from 0 and shown from 1: channel 4 appears as "5" in the dialog.
  TSequencerTrack* t = song.AddTrack(ttMidi, 1, 4);
  TDialogDriver driver;
  driver.Then([&](TSeqDialog& d) {
    auto& f = static_cast<TModalForm_TrackOptions&>(d);
    EXPECT_TRUE(f.pnlSeqTrack->isVisible());
    EXPECT_FALSE(f.pnlTrackFolder->isVisible());
    EXPECT_NE(f.findChild<QPushButton*>("btnHelp"), nullptr);  // its help page ships
    EXPECT_EQ(f.cmbxChannel->currentText(), "5");
    EXPECT_EQ(f.cmbxPorts->count(), 16);
    EXPECT_EQ(f.lblTrackAmp->text(), "1.000");
    // What was sent before this point is dropped, so the single message expected below must come
    // from the one key press.
    song.Engine.Sent.clear();
    f.tbVol->setFocus();
    QTest::keyClick(f.tbVol, Qt::Key_Down);  // one step down, heard at once
    EXPECT_EQ(t->TrackVolume, 99);
    EXPECT_EQ(f.lblVol->text(), "99");
    ASSERT_EQ(song.Engine.Sent.size(), 1u);
    // 0xB4 is a MIDI control change (0xB0) on stored channel 4, and controller 7 is the channel
    // volume.
    EXPECT_EQ(song.Engine.Sent[0].Status(), 0xB4);
    EXPECT_EQ(song.Engine.Sent[0].Data1(), 7);
    f.tbTune->setValue(7);
    EXPECT_EQ(t->Transpose, 7);
    f.edtTrackname->setText("  Bass ");
    // The name is still empty while the dialog is open. After OK it is "Bass", with the blanks at
    // both ends removed.
    EXPECT_EQ(t->Name, "");
    TrackParametersScreenshot(f, "track_parameters");
  });
  EXPECT_TRUE(ExecTrackOptionsDlg(*t));
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Track"});
  EXPECT_EQ(t->Name, "Bass");

  // Cancel: the moved pan stays, the typed name does not.
  driver.Then(
      [&](TSeqDialog& d) {
        auto& f = static_cast<TModalForm_TrackOptions&>(d);
        EXPECT_EQ(f.edtTrackname->text(), "Bass");
        f.tbPan->setValue(20);
        f.edtTrackname->setText("Lead");
        // Defaults also acts on the track at once: it takes back the transposition of 7 left by
        // the first run.
        QTest::mouseClick(f.btnDefaults, Qt::LeftButton);
        EXPECT_EQ(f.tbPan->value(), 64);
        EXPECT_EQ(f.tbTune->value(), 0);
        // The pan is moved again after Defaults, so the 20 found after Cancel differs from the
        // default of 64.
        f.tbPan->setValue(20);
      },
      false);
  EXPECT_FALSE(ExecTrackOptionsDlg(*t));
  EXPECT_EQ(t->Pan, 20);
  // Cancel does not bring the 7 back, because only the name waits for OK.
  EXPECT_EQ(t->Transpose, 0);
  EXPECT_EQ(t->Name, "Bass");
}

TEST(TrackParametersDlg, FolderShowsOnlyItsName) {
  TSongHarness song;
  TTrackFolder* folder = song.Seq->TrackMaster->InsertFolderAt(song.Seq->TrackMaster.get());
  TDialogDriver driver;
  // Raw leaves the closing to the action, so the true answer below shows that QuickButton1 itself
  // works as OK.
  driver.Raw([&](TSeqDialog& d) {
    auto& f = static_cast<TModalForm_TrackOptions&>(d);
    EXPECT_FALSE(f.pnlSeqTrack->isVisible());
    EXPECT_TRUE(f.pnlTrackFolder->isVisible());
    f.edtFolderName->setText(" Strings ");
    QTest::mouseClick(f.QuickButton1, Qt::LeftButton);
  });
  EXPECT_TRUE(ExecTrackOptionsDlg(*folder));
  EXPECT_EQ(folder->Name, "Strings");
}
