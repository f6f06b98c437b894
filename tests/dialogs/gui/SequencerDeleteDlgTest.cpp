// The delete dialog through its launcher and the delete command.
#include <QPushButton>

#include "ClipDialogsTestSupport.h"
#include "support/DialogWindowsUi.h"
#include "dialogs/gui/SequencerDeleteDlg.h"
#include "sequencer/EditCommands.h"

namespace {

using DeleteDialog = ClipDialogsTest;

// First use: the stored defaults (events, clip sections, empty space) pass
// through the rules while loading: clip sections end unchecked, the extras box shows.
TEST_F(DeleteDialog, FirstUseAppliesTheRulesWhileLoading) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TfrmSeqDelete>(d);
    EXPECT_TRUE(f.cbxDeleteEvents->isChecked());
    EXPECT_FALSE(f.cbxDeleteClipSections->isChecked());
    EXPECT_FALSE(f.cbxLimited->isChecked());
    EXPECT_TRUE(f.cbxDeleteSpace->isChecked());
    EXPECT_FALSE(f.cbxDoExtra->isHidden());
    EXPECT_FALSE(f.cbxDoExtra->isChecked());
    EXPECT_EQ(f.cbxDoExtra->text(), "Include markers, tempos and meter/key changes");
    EXPECT_EQ(f.HelpContext(), 1028);
  });
  TDeleteValues v;
  ASSERT_TRUE(ExecDeleteDialog(v));
  EXPECT_EQ(Driver.Captions.front(), "Delete...");
  // OK on the full form answers 0, which leaves 1 to 4 for the easy buttons tested below.
  EXPECT_EQ(v.EasyCommand, 0);
  EXPECT_TRUE(v.CutEvents && v.DeleteSpace);
  EXPECT_FALSE(v.CutClipSections || v.Limit || v.Extras);
  // Each default is the opposite of the expected value, so a key that was never stored fails the
  // check instead of passing by accident.
  EXPECT_TRUE(ReadGlobalBool("SEQDELDLG", "DELETE_SPACE", false));
  EXPECT_FALSE(ReadGlobalBool("SEQDELDLG", "DELETE_CLIP_SECTIONS", true));
}

TEST_F(DeleteDialog, EasyCommands) {
  const std::pair<const char*, int32_t> buttons[] = {{"JUST DELETE THE CLIPS", 1},
                                                      {"JUST DELETE THE EVENTS", 2},
                                                      {"DELETE THE CLIPS AND EVENTS", 3},
                                                      {"JUST DELETE THE NOTES", 4}};
  for (const auto& [caption, command] : buttons) {
    SCOPED_TRACE(caption);
    // The clicked button closes the dialog itself, so Raw is used here rather than Then, which
    // finishes with OK or Cancel.
    Driver.Raw([&](TSeqDialog& d) {
      auto& f = As<TfrmSeqDelete>(d);
      // A box is changed before the click, and the settings section must still be absent
      // afterwards: an easy command does not save the boxes.
      f.cbxDeleteEvents->setChecked(false);
      for (QPushButton* b : {f.QuickButton4, f.QuickButton5, f.QuickButton6, f.QuickButton7})
        if (b->text() == caption) b->click();
    });
    TDeleteValues v;
    ASSERT_TRUE(ExecDeleteDialog(v));
    EXPECT_EQ(v.EasyCommand, command);
    EXPECT_EQ(IniText().find("SEQDELDLG"), std::string::npos);
  }
}

// Through the command: Cancel leaves no step; the full form deletes as one "Delete" step.
TEST_F(DeleteDialog, DeleteThroughTheCommand) {
  TSequencerTrack* track = Song.AddTrack(TTrackType{}, 1, 0);
  // The loop range set below, 240 to 480, covers the note at 300 but not the one at 10.
  TTrackClip* clip = Song.AddClip(track, 0, {{10, 60, 90, 20}, {300, 62, 90, 20}});
  clip->SetSelected(true);
  Song.Seq->LoopStart = 240, Song.Seq->LoopEnd = 480;
  TDialogWindowsUi windows;
  // Connects the command's request for delete fields to the real dialog, so DeleteSelection opens
  // the form that the driver then operates.
  windows.Show<TDeleteFields>([](TDeleteFields& f) { return ExecDeleteDialog(f.Values); });
  TEditCommands commands(*Song.Seq);
  // No callback is needed for a plain Cancel; false makes the driver refuse the dialog, and the
  // command must return false with the undo list still empty.
  Driver.Then(nullptr, false);
  EXPECT_FALSE(commands.DeleteSelection());
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
  // The boxes start from the stored defaults, with events and empty space checked; unchecking the
  // space leaves the events to be deleted.
  Driver.Then([](TSeqDialog& d) { As<TfrmSeqDelete>(d).cbxDeleteSpace->setChecked(false); });
  ASSERT_TRUE(commands.DeleteSelection());
  ASSERT_EQ(Song.Seq->UndoManager->Count(), 1);
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Delete");
  int notes = 0;
  // Each comparison adds 0 or 1, so only events of type 0x90 count. The note at 300 is gone and
  // the one at 10 remains, giving 1.
  for (int i = 0; i < clip->Pattern->Count(); ++i) notes += clip->Pattern->GetEvent(i)->EventType == 0x90;
  EXPECT_EQ(notes, 1);
}

}  // namespace
