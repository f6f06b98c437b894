// The paste dialog through its launcher: the clipboard's range in, where and
// how out; validation, the track preselection, memory, Cancel.
#include <QPushButton>

#include "ClipDialogsTestSupport.h"
#include "arrangement/SelectionClipboard.h"
#include "support/DialogWindowsUi.h"
#include "dialogs/gui/SequencerCopyDlg.h"
#include "dialogs/gui/SequencerPasteDlg.h"
#include "sequencer/EditCommands.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

class PasteDialog : public ClipDialogsTest {
 protected:
  void SetUp() override {
    ClipDialogsTest::SetUp();
    for (const char* name : {"Drums", "Keys", "Bass"}) Song.AddTrack(TTrackType{}, 1, 0)->SetName(name);
  }
  TPasteDialogValues Values(int32_t source = 1) {
    TPasteDialogValues v;
    v.CopyStart = 480, v.CopyEnd = 780, v.SourceTrack = source;
    return v;
  }
};

bool SequencerPasteShown(const QWidget* w) { return !w->isHidden(); }

// Defaults at TPQN 96: paste snap 4 x TPQN, fixed spacing the copied length;
// logical paste checked, so the spacing panel hides; OK hands back the defaults.
TEST_F(PasteDialog, FirstUseAtTpqn96) {
  Song.Seq->TPQN = 96;
  Song.Seq->PlayPosition->Ticks = 960;
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmPaste>(d);
    EXPECT_EQ(f.edtPasteSnap->text(), "384");
    EXPECT_EQ(f.edtspacing->text(), "300");
    EXPECT_EQ(f.lblOrigSpacing->text(), "Original: 300 ticks @ 96 TPQN");
    EXPECT_EQ(f.edtRepetitions->text(), "1");
    EXPECT_TRUE(f.cbxLogical->isChecked());
    EXPECT_TRUE(SequencerPasteShown(f.cbxLogicalToNext));
    EXPECT_FALSE(SequencerPasteShown(f.pnlSpacing));
    EXPECT_EQ(f.edtToTime->BarField()->IntValue(), 3);  // the song position
    ASSERT_EQ(f.cmbxTracks->count(), 3);
    EXPECT_EQ(f.cmbxTracks->itemText(2).toStdString(), "3-" + CurrentSequencer->Tracks->GetTrack(2)->GetName());
  });
  TPasteDialogValues v = Values();
  ASSERT_TRUE(ExecPasteDialog(v));
  EXPECT_EQ(Driver.Captions.front(), "Paste...");
  EXPECT_EQ(v.To, 960);
  EXPECT_EQ(v.StartTrack, 1);
  EXPECT_EQ(v.Repetitions, 1);
  EXPECT_EQ(v.RepeatType, 4);  // logical
  EXPECT_EQ(v.Spacing, 0);
  EXPECT_FALSE(v.Overwrite || v.ToOneTrack || v.Unlink || v.RemoveOffsets || v.Limit);
}

// Validation on OK: the message, and whether the dialog closes.
TEST_F(PasteDialog, ValidationOfRepetitionsAndSpacing) {
  struct Case {
    const char* Reps;
    bool Logical;
    int Type;
    const char *Snap, *Spacing;
    const char* Message;  // null: passes
  } cases[] = {
      {"abc", true, 0, "1", "1", "Specify a valid number of repetitions"},
      {"0", false, 0, "1", "1", "Specify a valid number of repetitions"},
      {"1", false, 0, "0", "0", nullptr},  // one repetition needs no spacing
      {"2", false, 0, "0", "5", "Specify a valid paste snap. Must be 1 or greater."},
      {"2", false, 0, "480", "0", nullptr},
      {"2", false, 1, "480", "0", "Specify a valid spacing value. Must be 1 or greater."},
      {"2", false, 1, "0", "-3", "Specify a valid spacing value. Must be 1 or greater."},
      {"2", false, 1, "0", "960", nullptr},
      {"2", false, 2, "x", "x", nullptr},
      {"2", false, 3, "x", "x", nullptr},
      {"2", true, 0, "0", "0", nullptr},  // logical: no spacing
      {"2", false, -1, "9", "9", "Specify a valid spacing value. Must be 1 or greater."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Reps << " type " << c.Type << (c.Logical ? " logical" : ""));
    Song.Ui->Clear();
    bool stayed = false;
    Driver.Raw([&](TSeqDialog& d) {
      auto& f = As<TfrmPaste>(d);
      f.cbxLogical->setChecked(c.Logical);
      f.cmbxRepeatType->setCurrentIndex(c.Type);
      f.edtPasteSnap->setText(c.Snap);
      f.edtspacing->setText(c.Spacing);
      f.edtRepetitions->setText(c.Reps);
      f.btnOK->click();
      stayed = f.ModalResult() == kModalNone;
      if (stayed) {
        EXPECT_EQ(f.edtRepetitions->text(), c.Reps);  // the entries stay as typed
        f.SetModalResult(kModalCancel);
      }
    });
    TPasteDialogValues v = Values();
    EXPECT_EQ(ExecPasteDialog(v), c.Message == nullptr);
    EXPECT_EQ(stayed, c.Message != nullptr);
    if (c.Message)
      EXPECT_EQ(Infos(), std::vector<std::string>{c.Message});
    else
      EXPECT_TRUE(Infos().empty());
  }
}

// The spacing panel shows for more than one repetition without logical paste,
// with the edit its repeat type uses.
TEST_F(PasteDialog, SpacingControlsFollowTheChoices) {
  struct Case {
    const char* Reps;
    bool Logical;
    int Type;
    bool Panel, Snap, Spacing;
  } cases[] = {
      {"1", false, 0, false, false, false}, {"3", true, 0, false, false, false}, {"3", false, 0, true, true, false},
      {"3", false, 1, true, false, true},   {"3", false, 2, true, false, false}, {"3", false, 3, true, false, false},
  };
  Driver.Then([&](TSeqDialog& d) {
    auto& f = As<TfrmPaste>(d);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Reps << " type " << c.Type << (c.Logical ? " logical" : ""));
      f.cbxLogical->setChecked(c.Logical);
      f.cmbxRepeatType->setCurrentIndex(c.Type);
      f.edtRepetitions->setText(c.Reps);
      EXPECT_EQ(SequencerPasteShown(f.pnlSpacing), c.Panel);
      if (c.Panel) {
        EXPECT_EQ(SequencerPasteShown(f.edtPasteSnap), c.Snap);
        EXPECT_EQ(SequencerPasteShown(f.edtspacing), c.Spacing);
      }
      EXPECT_EQ(SequencerPasteShown(f.cbxLogicalToNext), c.Logical);
    }
    f.cbxLogical->setChecked(true);
    f.cbxLogicalToNext->setChecked(true);
    EXPECT_EQ(f.GetRepeatMode(), 5);
  });
  TPasteDialogValues v = Values();
  ASSERT_TRUE(ExecPasteDialog(v));
  EXPECT_EQ(v.RepeatType, 5);
}

// The start track: the copy's source track when it still exists, else the
// arrangement's current track, held in the track list.
TEST_F(PasteDialog, StartTrackPreselection) {
  struct Case {
    int32_t Source;
    int CurrentTrack;  // index, -1: none chosen
    int Expected;      // 1-based
  } cases[] = {{3, 0, 3}, {2, 0, 2}, {0, 1, 2}, {9, 1, 2}, {-4, -1, 1}, {4, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << c.Source);
    Song.Seq->TrackMaster->CurrentTrackId =
        c.CurrentTrack >= 0 ? Song.Seq->Tracks->GetTrack(c.CurrentTrack)->TrackId() : -1;
    int shown = 0;
    Driver.Then([&](TSeqDialog& d) { shown = As<TfrmPaste>(d).cmbxTracks->currentIndex() + 1; });
    TPasteDialogValues v = Values(c.Source);
    ASSERT_TRUE(ExecPasteDialog(v));
    EXPECT_EQ(shown, c.Expected);
    EXPECT_EQ(v.StartTrack, c.Expected);
  }
}

// "...": the snap dialog for the snap or the fixed spacing; the bar types use no offset.
TEST_F(PasteDialog, SnapButtonByRepeatMode) {
  QueueSnap<TSnapFields>(240);
  QueueSnap<TSnapFields>(960);
  QueueSnap<TSnapFields>(77, false);
  Driver.Then([&](TSeqDialog& d) {
    auto& f = As<TfrmPaste>(d);
    f.cbxLogical->setChecked(false);
    f.edtRepetitions->setText("2");
    f.cmbxRepeatType->setCurrentIndex(2);
    f.btnPasteSnap->click();
    EXPECT_EQ(Infos(), std::vector<std::string>{"That spacing type does not use an offset"});
    EXPECT_EQ(Song.Ui->Asked<TSnapFields>(), 0u);
    f.cmbxRepeatType->setCurrentIndex(0);
    f.edtPasteSnap->setText("100");
    f.btnPasteSnap->click();
    EXPECT_EQ(f.edtPasteSnap->text(), "240");
    f.cmbxRepeatType->setCurrentIndex(1);
    f.edtspacing->setText("50");
    f.btnPasteSnap->click();
    EXPECT_EQ(f.edtspacing->text(), "960");
    f.btnPasteSnap->click();  // cancelled
    EXPECT_EQ(f.edtspacing->text(), "960");
    f.edtspacing->setText("5");
    f.QuickButton5->click();  // "Put Original": fixed spacing of the copied length
    EXPECT_EQ(f.cmbxRepeatType->currentIndex(), 1);
    EXPECT_EQ(f.edtspacing->text(), "300");
    f.QuickButton4->click();
  });
  TPasteDialogValues v = Values();
  ASSERT_TRUE(ExecPasteDialog(v));
  EXPECT_EQ(Song.Ui->Asked<TSnapFields>(), 3u);
  ASSERT_EQ(Snapped.size(), 2u);
  EXPECT_EQ(Snapped[0].Initial, 100);
  EXPECT_EQ(Snapped[1].Initial, 50);
  EXPECT_EQ(Snapped[0].Tpqn, 120);
  EXPECT_EQ(v.RepeatType, 1);
  EXPECT_EQ(v.Spacing, 300);
  EXPECT_EQ(v.Repetitions, 2);
  EXPECT_EQ(Infos().size(), 2u);  // the "?" box
}

// OK remembers every choice for the next run; Cancel stores nothing and hands nothing back.
TEST_F(PasteDialog, MemoryAndCancel) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmPaste>(d);
    f.edtRepetitions->setText("4");
    f.cbxLogical->setChecked(false);
    f.cmbxRepeatType->setCurrentIndex(1);
    f.edtspacing->setText("1920");
    f.cbxOverwrite->setChecked(true);
    f.cbxUnlink->setChecked(true);
    f.cbxRemoveOffsets->setChecked(true);
    f.cbxLimited->setChecked(true);
    f.cbxToOneTrack->setChecked(true);
  });
  TPasteDialogValues v = Values();
  ASSERT_TRUE(ExecPasteDialog(v));
  EXPECT_EQ(v.Repetitions, 4);
  EXPECT_EQ(v.RepeatType, 1);
  EXPECT_EQ(v.Spacing, 1920);
  EXPECT_TRUE(v.Overwrite && v.Unlink && v.RemoveOffsets && v.Limit && v.ToOneTrack);
  const std::string stored = IniText();
  EXPECT_NE(stored.find("SEQPASTEDLG"), std::string::npos);
  Driver.Then(
      [](TSeqDialog& d) {
        auto& f = As<TfrmPaste>(d);
        EXPECT_EQ(f.edtRepetitions->text(), "4");
        EXPECT_FALSE(f.cbxLogical->isChecked());
        EXPECT_EQ(f.cmbxRepeatType->currentIndex(), 1);
        EXPECT_EQ(f.edtspacing->text(), "1920");
        EXPECT_TRUE(f.cbxOverwrite->isChecked());
        EXPECT_TRUE(f.cbxToOneTrack->isChecked());
        f.edtRepetitions->setText("9");
        f.cbxOverwrite->setChecked(false);
      },
      false);
  TPasteDialogValues cancelled = Values();
  EXPECT_FALSE(ExecPasteDialog(cancelled));
  EXPECT_EQ(IniText(), stored);
  EXPECT_EQ(cancelled.Repetitions, 1);
  EXPECT_FALSE(cancelled.Overwrite);
  EXPECT_EQ(frmPaste, nullptr);
}

// Into the clip editor's clip there is no track to choose.
TEST_F(PasteDialog, IntoTheEditedClipHidesTheTrackChoice) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmPaste>(d);
    EXPECT_FALSE(SequencerPasteShown(f.cmbxTracks));
    EXPECT_FALSE(SequencerPasteShown(f.lblToTrack));
    EXPECT_FALSE(SequencerPasteShown(f.cbxToOneTrack));
  });
  TPasteDialogValues v = Values();
  v.IntoEditedClip = true;
  ASSERT_TRUE(ExecPasteDialog(v));
}

// Copy and paste through the program's dialogs: the clipboard's range reaches
// the dialog, and a logical paste of a bar's second half at 0 lands one bar on
// instead of before the song's start.
TEST_F(PasteDialog, CopyAndLogicalPasteThroughTheDialogs) {
  TSequencerTrack* track = Song.Seq->Tracks->GetTrack(0);
  TTrackClip* clip = Song.AddClip(track, 0, {{300, 60, 90, 30}});
  clip->SetSelected(true);
  TDialogWindowsUi windows;
  windows.Show<TCutCopyFields>([](TCutCopyFields& f) { return ExecCutCopyDialog(f.Values); });
  windows.Show<TPasteFields>([](TPasteFields& f) { return ExecPasteDialog(f.Values); });
  TEditCommands commands(*Song.Seq);
  commands.Clipboard().ClipboardFile = Dir + "/seqClipboard";
  Song.Seq->LoopStart = 300, Song.Seq->LoopEnd = 360;
  Driver.Then([](TSeqDialog& d) { As<TModalForm_Copy>(d).QuickButton5->click(); });  // JUST COPY THE EVENTS
  ASSERT_TRUE(commands.CopyOrCut(false));
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmPaste>(d);
    EXPECT_EQ(f.lblOrigSpacing->text(), "Original: 60 ticks @ 120 TPQN");
    EXPECT_EQ(f.cmbxTracks->currentIndex(), 0);
    f.edtToTime->BarField()->SetValue(1);
    f.edtToTime->BeatField()->SetValue(1);
    f.edtToTime->TickField()->SetValue(0);
  });
  ASSERT_TRUE(commands.DoPaste());
  ASSERT_EQ(track->Clips().Count(), 2);
  EXPECT_EQ(track->Clips().GetClip(1)->GetStart(), 300);
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Paste");
}

}  // namespace
