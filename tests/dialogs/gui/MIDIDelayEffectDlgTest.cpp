// The MIDI delay dialog through its launcher: stored values in, OK out, Cancel stores nothing.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/MIDIDelayEffectDlg.h"
#include "support/DialogWindowsUi.h"
#include "sequencer/EditCommands.h"
#include "ui/gui/AudioEdit.h"

namespace {

using MidiDelayDialog = ClipDialogsTest;

TEST_F(MidiDelayDialog, FirstUseShowsTheDefaultsAndOkStoresThem) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmMIDIDelay>(d);
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(f.edtStartLevel->text(), "100");
    EXPECT_EQ(f.edtEndLevel->text(), "0");
    EXPECT_EQ(f.aeResolution->IntValue(), 90);  // 3/4 of 120
    EXPECT_EQ(f.aeMaxBeats->IntValue(), 8);
    EXPECT_EQ(f.cmOctMode->currentText(), "No Change");
    EXPECT_EQ(f.cmOctMode->count(), 10);
  });
  TMidiDelayValues v;
  ASSERT_TRUE(ExecMidiDelayDialog(120, v));
  EXPECT_EQ(Driver.Captions.front(), "MIDI Delay Effect");
  EXPECT_EQ(v.StartLevel, 100);
  EXPECT_EQ(v.EndLevel, 0);
  EXPECT_EQ(v.Length, 90);
  EXPECT_EQ(v.Count, 8);
  EXPECT_EQ(v.OctaveMode, 0);
  EXPECT_EQ(ReadGlobalInt("MIDIDelayCmd", "LENGTH", -1), 90);
  EXPECT_EQ(ReadGlobalInt("MIDIDelayCmd", "MAXBEATS", -1), 8);
  // The next run starts from what OK stored.
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmMIDIDelay>(d);
    f.edtEndLevel->setText("20");
    f.aeMaxBeats->SetValue(3);
    f.cmOctMode->setCurrentIndex(9);
  });
  ASSERT_TRUE(ExecMidiDelayDialog(120, v));
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmMIDIDelay>(d);
    EXPECT_EQ(f.edtEndLevel->text(), "20");
    EXPECT_EQ(f.aeMaxBeats->IntValue(), 3);
    EXPECT_EQ(f.cmOctMode->currentText(), "Alternate Both 2");
  });
  ASSERT_TRUE(ExecMidiDelayDialog(96, v));
  EXPECT_EQ(v.OctaveMode, 9);
  EXPECT_EQ(v.Length, 90);  // stored, not the new time base's default
}

// Levels are texts: a bad one reads 0, and any level is held in 0..127 before
// it reaches the echo's rounding (stored as held).
TEST_F(MidiDelayDialog, LevelTextsAreReadAndHeld) {
  struct Case {
    const char* Text;
    int32_t Level;
  } cases[] = {{"abc", 0}, {"", 0}, {"-5", 0}, {"60", 60}, {"127", 127}, {"128", 127}, {"2000000000", 127},
               {"99999999999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Driver.Then([&](TSeqDialog& d) {
      As<TfrmMIDIDelay>(d).edtStartLevel->setText(c.Text);
      As<TfrmMIDIDelay>(d).edtEndLevel->setText(c.Text);
    });
    TMidiDelayValues v;
    ASSERT_TRUE(ExecMidiDelayDialog(120, v));
    EXPECT_EQ(v.StartLevel, c.Level);
    EXPECT_EQ(v.EndLevel, c.Level);
    EXPECT_EQ(ReadGlobalInt("MIDIDelayCmd", "STARTLEVEL", -1), c.Level);
  }
}

// "Beat" offers quarters of a beat; "..." asks the snap range dialog with the
// length and the TPQN; "&Defaults" puts 3/4 of a beat back.
TEST_F(MidiDelayDialog, LengthFromBeatMenuSnapAndDefaults) {
  struct Case {
    int32_t Tpqn;
    int Item;  // 1..16
    int32_t Length;
  } cases[] = {{96, 16, 384}, {120, 3, 90}, {96, 1, 24}, {120, 16, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.Item << " at " << c.Tpqn);
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TfrmMIDIDelay>(d);
      ASSERT_EQ(f.pmLen->actions().size(), 16);
      EXPECT_EQ(f.pmLen->actions()[c.Item - 1]->text(), QString::number(c.Item));
      f.pmLen->actions()[c.Item - 1]->trigger();
    });
    TMidiDelayValues v;
    ASSERT_TRUE(ExecMidiDelayDialog(c.Tpqn, v));
    EXPECT_EQ(v.Length, c.Length);
  }
  QueueSnap<TSnapRangeFields>(45);
  QueueSnap<TSnapRangeFields>(500, false);
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmMIDIDelay>(d);
    f.aeResolution->SetValue(100);
    f.QuickButton3->click();
    EXPECT_EQ(f.aeResolution->IntValue(), 45);
    f.QuickButton3->click();  // cancelled: stays
    EXPECT_EQ(f.aeResolution->IntValue(), 45);
    f.edtStartLevel->setText("7");
    f.QuickButton4->click();
    EXPECT_EQ(f.edtStartLevel->text(), "100");
    EXPECT_EQ(f.aeResolution->IntValue(), 72);
  });
  TMidiDelayValues v;
  ASSERT_TRUE(ExecMidiDelayDialog(96, v));
  EXPECT_EQ(Song.Ui->Asked<TSnapRangeFields>(), 2u);
  ASSERT_EQ(Snapped.size(), 1u);
  EXPECT_EQ(Snapped[0].Initial, 100);
  EXPECT_EQ(Snapped[0].Tpqn, 96);
}

// Cancel after edits: the caller's record and the stored settings stay as they were.
TEST_F(MidiDelayDialog, CancelChangesNothing) {
  Driver.Then([](TSeqDialog& d) { As<TfrmMIDIDelay>(d).edtStartLevel->setText("80"); });
  TMidiDelayValues v;
  ASSERT_TRUE(ExecMidiDelayDialog(120, v));
  const std::string stored = IniText();
  const TMidiDelayValues before = v;
  Driver.Then(
      [](TSeqDialog& d) {
        auto& f = As<TfrmMIDIDelay>(d);
        f.edtStartLevel->setText("10");
        f.aeMaxBeats->SetValue(99);
        f.cmOctMode->setCurrentIndex(4);
      },
      false);
  EXPECT_FALSE(ExecMidiDelayDialog(120, v));
  EXPECT_EQ(IniText(), stored);
  EXPECT_EQ(v.StartLevel, before.StartLevel);
  EXPECT_EQ(v.Count, before.Count);
  EXPECT_EQ(v.OctaveMode, before.OctaveMode);
  EXPECT_EQ(frmMIDIDelay, nullptr);
}

// The command through the program's dialogs: levels typed far past 100 % give
// echoes at 127 % of the note's velocity, not an overflowed value.
TEST_F(MidiDelayDialog, CommandThroughTheDialogHoldsTheLevels) {
  TSequencerTrack* track = Song.AddTrack(TTrackType{}, 1, 0);
  TTrackClip* clip = Song.AddClip(track, 0, {{0, 60, 90, 10}});
  clip->SetSelected(true);
  Song.Seq->LoopStart = 0, Song.Seq->LoopEnd = 1920;
  TDialogWindowsUi windows;
  windows.Show<TMidiDelayFields>([](TMidiDelayFields& f) { return ExecMidiDelayDialog(f.Tpqn, f.Values); });
  TEditCommands commands(*Song.Seq);
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmMIDIDelay>(d);
    f.edtStartLevel->setText("5000000000");
    f.edtEndLevel->setText("2147483647");
    f.aeMaxBeats->SetValue(1);
    f.aeResolution->SetValue(10);
  });
  ASSERT_TRUE(commands.DoMidiDelay());
  std::vector<std::pair<int32_t, int32_t>> notes;
  for (int i = 0; i < clip->Pattern->Count(); ++i)
    if (const TEventRecord* e = clip->Pattern->GetEvent(i); e->EventType == 0x90) notes.emplace_back(e->Time, e->Data2);
  EXPECT_EQ(notes, (std::vector<std::pair<int32_t, int32_t>>{{0, 90}, {10, 114}}));
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 1);
}

}  // namespace
