// The program change and note values dialogs on a headless song.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/ProgramChangeDlg.h"
#include "sequencer/SeqTestSupport.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

// grab() renders the widget into a pixmap, so no visible window is needed for the picture.
void ProgramChangeScreenshot(QWidget& w, const char* name) {
  const QString dir = QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(w.grab().save(dir + "/" + name + ".png"));
}

}  // namespace

TEST(ProgramChangeDlg, NumbersClampedPatchKeptAndClipStart) {
  TSongHarness song;
  // The clip starts at tick 480 and the dialog opens at 960, so the effect of the clip start
  // button can be seen.
  TTrackClip* clip = song.AddClip(song.AddTrack(ttMidi, 1, 0), 480, {{0, 60, 100, 48}});
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_ProgramChange&>(d);
    EXPECT_EQ(f.teTime->GetTicks(), 960);
    f.cmbxBanks->setEditText("5=Strings");
    f.cmbxPatches->setEditText("200");
    // The typed 200 has to outlive the refill of the patch list and is held to 127, the highest
    // MIDI program number.
    f.UpdatePatches();  // a bank change keeps the typed patch
    EXPECT_EQ(f.cmbxPatches->currentText(), "127");
    f.QuickButtonClipStart->click();
    EXPECT_EQ(f.teTime->GetTicks(), 480);
    ProgramChangeScreenshot(f, "program_change");
  });
  TProgramChangeValues v;
  v.Time = 960;
  ASSERT_TRUE(ExecProgramChangeDialog(song.Seq.get(), *clip, v));
  // The bank is the number in front of the equals sign: "5=Strings" gives 5.
  EXPECT_EQ(v.Bank, 5);
  EXPECT_EQ(v.Program, 127);
  EXPECT_EQ(v.Time, 480);

  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_ProgramChange&>(d);
    EXPECT_EQ(f.cmbxBanks->currentText(), "0");  // no bank names
    EXPECT_EQ(f.teTime->GetTicks(), 480);          // a negative time is the clip's start
  });
  // v still holds bank 5 from the first run, yet the box shows "0" and bank 0 comes back. The time
  // -1 is replaced by the clip's start, 480.
  v.Time = -1;
  ASSERT_TRUE(ExecProgramChangeDialog(song.Seq.get(), *clip, v));
  EXPECT_EQ(v.Bank, 0);
  EXPECT_EQ(v.Time, 480);
}

TEST(NoteValuesDlg, ShowsTheNoteAndHandsItBack) {
  TSongHarness song;
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& f = static_cast<TAForm_NoteValues&>(d);
    // The dialog counts channels from 1 and the record from 0: the 9 passed in shows as 10 and
    // comes back as 9.
    EXPECT_EQ(f.aeChannel->IntValue(), 10);
    EXPECT_EQ(f.aePitch->IntValue(), 61);
    EXPECT_EQ(f.teTime->GetTicks(), 600);
    ProgramChangeScreenshot(f, "note_values");
  });
  // The values are given by position: time, pitch, velocity, duration, channel. They all differ,
  // so two swapped fields would be noticed.
  TNoteValuesFields fields{600, 61, 90, 40, 9};
  ASSERT_TRUE(ExecNoteValuesDialog(song.Seq.get(), fields));
  // unchanged values come back as they went in
  EXPECT_EQ(fields.Time, 600);
  EXPECT_EQ(fields.Pitch, 61);
  EXPECT_EQ(fields.Velocity, 90);
  EXPECT_EQ(fields.Duration, 40);
  EXPECT_EQ(fields.Channel, 9);

  // Pitch 200 lies above the MIDI range and is handed back as 127.
  driver.Then([](TSeqDialog& d) { static_cast<TAForm_NoteValues&>(d).aePitch->SetValue(200); });
  ASSERT_TRUE(ExecNoteValuesDialog(song.Seq.get(), fields));
  EXPECT_EQ(fields.Pitch, 127);
}
