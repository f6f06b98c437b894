// The project settings and time base dialogs driven offscreen.
#include <QDir>
#include <QSpinBox>

#include "ClipDialogsTestSupport.h"
#include "arrangement/WholeSequence.h"
#include "dialogs/gui/ProjSettingsDlg.h"
#include "support/DialogWindowsUi.h"
#include "sequencer/EditCommands.h"

namespace {

void ProjSettingsScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(w.grab().toImage().save(dir + "/" + name + ".png"));
}

// Adds a byte image of the whole song to the shared clip dialog fixture. Comparing two images
// covers everything that is saved, not just the values a test thinks of.
class ProjSettingsDialog : public ClipDialogsTest {
 protected:
  std::vector<uint8_t> SongBytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
};

// The controls show the record; OK stores them (held to the field widths), Cancel nothing.
TEST_F(ProjSettingsDialog, OkStoresHeldValuesCancelNothing) {
  TProjectSettings r;
  InitProjectSettings(r);
  r.SetByte(psChaseEverything, 1);
  r.SetInt16At(psSppOffset, -240);
  // Copied after the two changes above, so the comparison after Cancel is against the record
  // exactly as the dialog received it.
  const TProjectSettings before = r;
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TAForm_ProjSettings>(d);
    EXPECT_EQ(f.PageControl1->tabText(f.PageControl1->currentIndex()), "MIDI Chase");
    EXPECT_TRUE(Child<QCheckBox>(f, "cbxChaseEverything")->isChecked());
    auto* spp = Child<QSpinBox>(f, "aeSPPOffset");
    EXPECT_EQ(spp->value(), -240);
    EXPECT_EQ(spp->maximum(), 32767);
    EXPECT_EQ(Child<QSpinBox>(f, "aeMMCUnitID")->maximum(), 32767);
    // This change is dropped by Cancel. The second run does not touch the box, so the 1 checked at
    // the end shows that the cancelled click left no trace.
    Child<QCheckBox>(f, "cbxChaseEverything")->setChecked(false);
  }, false);
  ASSERT_FALSE(ExecProjSettingsDlg(r, Song.Seq.get()));
  EXPECT_EQ(r.Bytes, before.Bytes);

  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TAForm_ProjSettings>(d);
    f.PageControl1->setCurrentIndex(1);
    ProjSettingsScreenshot(f, "project-settings");
    // The spin box stops at its maximum, so 40000 becomes 32767. Cut down to 16 bits instead, it
    // would turn into -25536.
    Child<QSpinBox>(f, "aeSPPOffset")->setValue(40000);
    Child<QComboBox>(f, "cbxMidiThru")->setCurrentIndex(1);
    Child<QSpinBox>(f, "aeManualEchoTranspose")->setValue(-12);
  });
  ASSERT_TRUE(ExecProjSettingsDlg(r, Song.Seq.get()));
  EXPECT_EQ(r.Int16At(psSppOffset), 32767);
  EXPECT_EQ(r.Byte(psThruMode), 1);
  // The transpose is kept in one unsigned byte, where -12 reads as 244; the cast gives the signed
  // value back.
  EXPECT_EQ(static_cast<int8_t>(r.Byte(psThruTranspose)), -12);
  EXPECT_EQ(r.Byte(psChaseEverything), 1);
}

// "Original" and "Load Default" change the controls only; "Set As Default" then
// Cancel leaves the record and keeps the file.
TEST_F(ProjSettingsDialog, DefaultButtons) {
  // Must be set before the dialog runs, so that the default settings are written to and read from
  // the test's own folder.
  Song.Seq->ConfigFolder = Dir;
  TProjectSettings r;
  InitProjectSettings(r);
  // Three different values tell the sources apart: the record holds 0, "Original" shows index 3
  // and the stored default is 2. "Original" therefore does not mean the record's own value.
  r.SetByte(psMidiInMode, 0);
  const TProjectSettings before = r;
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TAForm_ProjSettings>(d);
    Child<QComboBox>(f, "cbxMidiInMode")->setCurrentIndex(2);
    f.ButtonSetAsDefault->click();
    f.ButtonOriginal->click();
    EXPECT_EQ(Child<QComboBox>(f, "cbxMidiInMode")->currentIndex(), 3);
    f.btnLoadDefault->click();
    EXPECT_EQ(Child<QComboBox>(f, "cbxMidiInMode")->currentIndex(), 2);
  }, false);
  ASSERT_FALSE(ExecProjSettingsDlg(r, Song.Seq.get()));
  EXPECT_EQ(r.Bytes, before.Bytes);
  TProjectSettings stored;
  // Reads the default back through the sequence's own loader, which shows that the write outlived
  // the Cancel.
  Song.Seq->LoadDefaultProjectSettings(stored);
  EXPECT_EQ(stored.Byte(psMidiInMode), 2);
}

// The current TPQN and no choice close like Cancel; another one rescales the
// song in one step whose undo gives back the song's bytes.
TEST_F(ProjSettingsDialog, TimeBaseThroughTheCommand) {
  TSequencerTrack* track = Song.AddTrack(TTrackType{}, 1, 0);
  Song.AddClip(track, Bar(2), {{0, 60, 90, 120}});
  TDialogWindowsUi windows;
  // The command asks for its fields through the dialog windows interface. This handler answers
  // with the real time base dialog, so the command and the dialog are tested together.
  windows.Show<TTimeBaseFields>([](TTimeBaseFields& f) { return ExecTimeBaseDialog(f.Tpqn); });
  TEditCommands commands(*Song.Seq);
  const auto before = SongBytes();

  Driver.Then([](TSeqDialog& d) { EXPECT_EQ(As<TAForm_TimeBase>(d).TicksBox->currentText(), "120"); });
  EXPECT_FALSE(commands.ChangeTPQN());
  // Choosing the resolution already in use must leave no undo step, or the user would have an Undo
  // that changes nothing.
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
  EXPECT_TRUE(Infos().empty());

  // 100 is not among the offered resolutions, so the box opens with nothing selected (index -1).
  // The value is set directly, without a command, and adds no undo step.
  Song.Seq->TPQN = 100;
  Driver.Raw([](TSeqDialog& d) {
    auto& f = As<TAForm_TimeBase>(d);
    EXPECT_EQ(f.TicksBox->currentIndex(), -1);
    f.btnOK->click();
    EXPECT_FALSE(f.Running());  // closed like Cancel
    // Keeps the test from hanging: if OK had left the dialog open, the launcher would not return.
    if (f.Running()) f.SetModalResult(kModalCancel);
  });
  EXPECT_FALSE(commands.ChangeTPQN());
  EXPECT_EQ(Song.Seq->TPQN, 100);
  // Put back by hand, since the bytes taken at the start belong to a song at 120 and the undo
  // below must lead back to them.
  Song.Seq->TPQN = 120;

  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TAForm_TimeBase>(d);
    f.TicksBox->setCurrentText("480");
    ProjSettingsScreenshot(f, "time-base");
  });
  ASSERT_TRUE(commands.ChangeTPQN());
  EXPECT_EQ(Song.Seq->TPQN, 480);
  // Going from 120 to 480 multiplies positions by 4, so the clip start moves from Bar(2) to four
  // times that tick and stays at the same musical place.
  EXPECT_EQ(track->ClipList.GetClip(0)->PatternStart, Bar(2) * 4);
  ASSERT_EQ(Song.Seq->UndoManager->Count(), 1);
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Change TPQN");
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Song.Seq->TPQN, 120);
  // Beyond the resolution, the undo has to restore every saved position and length; a rounding
  // slip in the clip or its note would show here.
  EXPECT_EQ(SongBytes(), before);
}

}  // namespace
