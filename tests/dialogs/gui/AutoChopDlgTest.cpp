// The auto chop dialog through its launcher and through the command.
#include <QCheckBox>
#include <QPushButton>

#include "ClipDialogsTestSupport.h"
#include "dialogs/gui/AutoChopDlg.h"
#include "support/DialogWindowsUi.h"
#include "sequencer/EditCommands.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

class AutoChopDialog : public ClipDialogsTest {
 protected:
  void SetUp() override {
    ClipDialogsTest::SetUp();
    Song.Seq->LoopStart = Bar(2), Song.Seq->LoopEnd = Bar(4);
  }
};

// The selection from bar 2 to bar 4 shows in "From" and "To" without moving the loop.
TEST_F(AutoChopDialog, ShowsTheSelectionAndGivesBackStepAndRange) {
  Driver.Then([](TSeqDialog& d) {
    auto& f = As<TModalForm_AutoChop>(d);
    EXPECT_EQ(f.edtStartTime->BarField()->IntValue(), 2);
    EXPECT_EQ(f.edtEndTime->BarField()->IntValue(), 4);
    EXPECT_EQ(f.aeStepLen->IntValue(), 0);
    EXPECT_FALSE(f.QuickCheckBox1->isChecked());
    EXPECT_EQ(f.btnHelp, nullptr);
    f.aeStepLen->SetValue(60);
    f.edtEndTime->BarField()->SetValue(5);
  });
  TChopOptions v{0, 0, 0};
  ASSERT_TRUE(ExecAutoChopDialog(v));
  EXPECT_EQ(Driver.Captions.front(), "Chop");
  EXPECT_EQ(v.StepLength, 60);
  EXPECT_EQ(v.From, Bar(2));
  EXPECT_EQ(v.To, Bar(5));
  EXPECT_EQ(Song.Seq->LoopStart, Bar(2));
  EXPECT_EQ(Song.Seq->LoopEnd, Bar(4));
}

// "..." offers the snap range dialog at TPQN div 4; its answer becomes the step.
TEST_F(AutoChopDialog, SnapButtonStartsAtAQuarterOfTheBeat) {
  struct Case {
    int16_t Tpqn;
    int32_t Initial;
  } cases[] = {{120, 30}, {96, 24}};
  for (const Case& c : cases) {
    Song.Seq->TPQN = c.Tpqn;
    Snapped.clear();
    QueueSnap<TSnapRangeFields>(15);
    Driver.Then([](TSeqDialog& d) { As<TModalForm_AutoChop>(d).btnSnap->click(); });
    TChopOptions v;
    ASSERT_TRUE(ExecAutoChopDialog(v));
    ASSERT_EQ(Snapped.size(), 1u);
    EXPECT_EQ(Snapped[0].Initial, c.Initial);
    EXPECT_EQ(Snapped[0].Tpqn, c.Tpqn);
    EXPECT_EQ(v.StepLength, 15);
  }
}

// Through the command: Cancel and a step below 1 leave no step and the song as
// it was; a step of 60 chops as one "Auto Chop" step.
TEST_F(AutoChopDialog, CommandThroughTheDialog) {
  TSequencerTrack* track = Song.AddTrack(TTrackType{}, 1, 0);
  TTrackClip* clip = Song.AddClip(track, Bar(2), {{0, 60, 90, 900}});
  TDialogWindowsUi windows;
  windows.Show<TAutoChopFields>([](TAutoChopFields& f) { return ExecAutoChopDialog(f.Values); });
  TEditCommands commands(*Song.Seq);
  Driver.Then([](TSeqDialog& d) { As<TModalForm_AutoChop>(d).aeStepLen->SetValue(60); }, false);
  EXPECT_FALSE(commands.AutoChop(clip));
  Driver.Then([](TSeqDialog& d) { As<TModalForm_AutoChop>(d).aeStepLen->SetValue(-5); });
  EXPECT_FALSE(commands.AutoChop(clip));
  EXPECT_EQ(Song.Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_EQ(track->Clips().Count(), 1);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 0);
  Driver.Then([](TSeqDialog& d) { As<TModalForm_AutoChop>(d).aeStepLen->SetValue(60); });
  ASSERT_TRUE(commands.AutoChop(clip));
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Auto Chop");
  EXPECT_EQ(track->Clips().Count(), 1 + Bar(3) / 120);  // one piece per 120 ticks of two bars
}

}  // namespace
