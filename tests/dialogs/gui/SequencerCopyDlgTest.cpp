// The cut/copy dialog (and the box rules it shares with delete) through its
// launcher and through the commands.
#include <QPushButton>

#include "ClipDialogsTestSupport.h"
#include "arrangement/SelectionClipboard.h"
#include "support/DialogWindowsUi.h"
#include "dialogs/gui/SequencerCopyDlg.h"
#include "dialogs/gui/SequencerDeleteDlg.h"
#include "sequencer/EditCommands.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

using CutCopyDialog = ClipDialogsTest;

bool SequencerCopyShown(const QWidget* w) { return !w->isHidden(); }

struct TBoxes {
  bool Events, Clips, Limit, Space, ExtrasShown;
  bool operator==(const TBoxes&) const = default;
};
std::ostream& operator<<(std::ostream& o, const TBoxes& b) {
  return o << b.Events << b.Clips << b.Limit << b.Space << " extras " << b.ExtrasShown;
}
TBoxes BoxesOf(TSeqRangeCutForm& f) {
  return {f.cbxDeleteEvents->isChecked(), f.cbxDeleteClipSections->isChecked(), f.cbxLimited->isChecked(),
          f.cbxDeleteSpace->isChecked(), SequencerCopyShown(f.cbxDoExtra)};
}

TEST_F(CutCopyDialog, FirstUseShowsTheRangeWithEveryBoxUnchecked) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TModalForm_Copy>(d);
    EXPECT_EQ(BoxesOf(f), (TBoxes{false, false, false, false, false}));
    EXPECT_EQ(f.edtStartTime->BarField()->IntValue(), 2);
    EXPECT_EQ(f.edtEndTime->BarField()->IntValue(), 3);
    EXPECT_EQ(f.edtEndTime->BeatField()->IntValue(), 2);
    EXPECT_EQ(f.HelpContext(), 1026);
    // "To" before "From" is taken as entered (the command orders them).
    f.edtEndTime->BarField()->SetValue(1);
    f.edtEndTime->BeatField()->SetValue(1);
  });
  TCutCopyValues v;
  v.From = Bar(2), v.To = Bar(3) + 120;
  ASSERT_TRUE(ExecCutCopyDialog(v));
  EXPECT_EQ(Driver.Captions.front(), "Cut/Copy...");
  EXPECT_EQ(v.EasyCommand, -1);
  EXPECT_EQ(v.From, Bar(2));
  EXPECT_EQ(v.To, 0);
  EXPECT_FALSE(v.CutEvents || v.CutClipSections || v.DeleteSpace || v.Extras || v.Limit);
}

// The rules between the boxes, the same in both forms, also while code sets
// the boxes: deleting the empty space travels with deleting the events only.
TEST_F(CutCopyDialog, BoxRulesInBothForms) {
  enum Box { Events, Clips, Limit, Space };
  struct Case {
    const char* Name;
    std::vector<std::pair<Box, bool>> Steps;
    TBoxes Expected;
  };
  const std::vector<Case> cases = {
      {"space on", {{Clips, true}, {Limit, true}, {Space, true}}, {true, false, false, true, true}},
      {"clips on", {{Space, true}, {Clips, true}}, {true, true, false, false, false}},
      {"limiter on", {{Space, true}, {Limit, true}}, {true, false, true, false, false}},
      {"events off", {{Space, true}, {Events, false}}, {false, false, false, false, false}},
      {"events on alone", {{Events, true}}, {true, false, false, false, false}},
      {"limiter off keeps space off", {{Limit, true}, {Limit, false}}, {false, false, false, false, false}},
  };
  for (bool deleteForm : {false, true}) {
    Driver.Then([&](TSeqDialog& d) {
      auto& f = As<TSeqRangeCutForm>(d);
      QCheckBox* boxes[] = {f.cbxDeleteEvents, f.cbxDeleteClipSections, f.cbxLimited, f.cbxDeleteSpace};
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << (deleteForm ? " (delete)" : " (cut/copy)"));
        for (QCheckBox* b : boxes) b->setChecked(false);
        f.cbxDeleteSpace->setChecked(false);
        for (const auto& [box, on] : c.Steps) boxes[box]->setChecked(on);
        EXPECT_EQ(BoxesOf(f), c.Expected);
      }
      // The delete form's extras box re-runs the limiter's rule, which changes nothing here.
      f.cbxDeleteSpace->setChecked(true);
      f.cbxDoExtra->setChecked(true);
      EXPECT_EQ(BoxesOf(f), (TBoxes{true, false, false, true, true}));
    }, false);
    if (deleteForm) {
      TDeleteValues v;
      EXPECT_FALSE(ExecDeleteDialog(v));
    } else {
      TCutCopyValues v;
      EXPECT_FALSE(ExecCutCopyDialog(v));
    }
  }
}

// The easy buttons answer their command and close with OK, storing nothing.
TEST_F(CutCopyDialog, EasyCommandsLeaveTheStoredSettings) {
  const std::pair<const char*, int32_t> buttons[] = {
      {"JUST CUT THE EVENTS", 1}, {"JUST COPY THE EVENTS", 0}, {"JUST COPY THE NOTES", 2}, {"JUST CUT THE NOTES", 3}};
  for (const auto& [caption, command] : buttons) {
    SCOPED_TRACE(caption);
    Driver.Raw([&](TSeqDialog& d) {
      auto& f = As<TModalForm_Copy>(d);
      f.cbxDeleteSpace->setChecked(true);
      for (QPushButton* b : {f.QuickButton4, f.QuickButton5, f.QuickButton6, f.QuickButton7})
        if (b->text() == caption) b->click();
    });
    TCutCopyValues v;
    ASSERT_TRUE(ExecCutCopyDialog(v));
    EXPECT_EQ(v.EasyCommand, command);
    EXPECT_EQ(IniText().find("SEQCOPYDLG"), std::string::npos);
  }
}

// OK on the full form stores the five boxes; the next run loads them; Cancel stores nothing.
TEST_F(CutCopyDialog, FullFormRemembersItsBoxesAndCancelChangesNothing) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TModalForm_Copy>(d);
    f.cbxDeleteSpace->setChecked(true);
    f.cbxDoExtra->setChecked(true);
  });
  TCutCopyValues v;
  ASSERT_TRUE(ExecCutCopyDialog(v));
  EXPECT_TRUE(v.CutEvents && v.DeleteSpace && v.Extras);
  EXPECT_FALSE(v.CutClipSections || v.Limit);
  const std::string stored = IniText();
  Driver.Then(
      [](TSeqDialog& d) {
        auto& f = As<TModalForm_Copy>(d);
        EXPECT_EQ(BoxesOf(f), (TBoxes{true, false, false, true, true}));
        EXPECT_TRUE(f.cbxDoExtra->isChecked());
        f.cbxLimited->setChecked(true);  // unchecks the empty space and hides the extras box
        EXPECT_EQ(BoxesOf(f), (TBoxes{true, false, true, false, false}));
      },
      false);
  TCutCopyValues cancelled;
  cancelled.CutEvents = false;
  EXPECT_FALSE(ExecCutCopyDialog(cancelled));
  EXPECT_EQ(IniText(), stored);
  EXPECT_FALSE(cancelled.CutEvents);
  EXPECT_EQ(cancelled.EasyCommand, 0);
  EXPECT_EQ(ModalForm_Copy, nullptr);
}

// A cut through the full form keeps its "Cut" step, over the range the form
// gives (not the selection); Cancel leaves no step.
TEST_F(CutCopyDialog, FullFormCutThroughTheCommandIsOneCutStep) {
  TSequencerTrack* track = Song.AddTrack(TTrackType{}, 1, 0);
  TTrackClip* clip = Song.AddClip(track, 0, {{10, 60, 90, 20}, {500, 62, 90, 20}});
  clip->SetSelected(true);
  TDialogWindowsUi windows;
  windows.Show<TCutCopyFields>([](TCutCopyFields& f) { return ExecCutCopyDialog(f.Values); });
  TEditCommands commands(*Song.Seq);
  commands.Clipboard().ClipboardFile = Dir + "/seqClipboard";
  Song.Seq->LoopStart = 0, Song.Seq->LoopEnd = 240;
  Driver.Then([](TSeqDialog& d) { As<TModalForm_Copy>(d).cbxDeleteEvents->setChecked(true); }, false);
  EXPECT_FALSE(commands.CopyOrCut(true));
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TModalForm_Copy>(d);
    f.cbxDeleteEvents->setChecked(true);
    f.edtStartTime->BarField()->SetValue(2);  // 480 .. 960 instead of the selection
    f.edtEndTime->BarField()->SetValue(3);
  });
  ASSERT_TRUE(commands.CopyOrCut(true));
  ASSERT_EQ(Song.Seq->UndoManager->Count(), 1);
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Cut");
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Kind, ukCut);
  std::vector<int32_t> keys;
  for (int i = 0; i < clip->Pattern->Count(); ++i)
    if (clip->Pattern->GetEvent(i)->EventType == 0x90) keys.push_back(clip->Pattern->GetEvent(i)->Data1);
  EXPECT_EQ(keys, std::vector<int32_t>{60});
}

}  // namespace
