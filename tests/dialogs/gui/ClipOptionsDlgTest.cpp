// The clip properties dialog on a real song, opened by the arrangement's
// command: the sliders move the clip while the dialog is open, OK is one undo
// step, Cancel puts the clip back and leaves none.
#include <gtest/gtest.h>

#include <QDir>

#include "arrangement/ArrangerMenuSong.h"
#include "dialogs/gui/ClipOptionsDlg.h"
#include "dialogs/gui/DialogDriver.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "support/DialogWindowsUi.h"
#include "ui/gui/TimeEdit.h"
#include "ui/gui/XPControls.h"

namespace {

// The clip properties asked by the arrangement open the dialog over the clip.
class TClipPropertiesDialogs : public TDialogWindowsUi {
 public:
  // Has to be set before the command runs; the handler below reads it when the dialog is asked
  // for, not when it is registered.
  TSequencer* Seq = nullptr;
  TClipPropertiesDialogs() {
    Show<TClipEditFields>([this](TClipEditFields& f) { return ExecClipPropertiesDlg(*f.Clip, Seq); });
  }
};

struct TSong : TArrangerMenuSong {
  TSong() {
    A = AddTrack(ttMidi, 1, 0);
    // The pattern is 288 ticks long, and the slider limits in the tests follow from that.
    Clip = AddClip(A, 960, {{0, 60, 100, 48}, {240, 62, 100, 47}});
    Dialogs.Seq = Seq.get();
    CurrentSequencer = Seq.get();
  }
  // This body runs before the base class is destroyed, so the global pointer is cleared while the
  // sequencer still exists.
  ~TSong() { CurrentSequencer = nullptr; }
  bool Properties() {
    // The popup comes first: TrackCommand() is given no clip and works on the one the menu was
    // opened over.
    Popup(A, Clip);
    return Master().TrackCommand(13);
  }
  TSequencerTrack* A;
  TTrackClip* Clip;
  TClipPropertiesDialogs Dialogs;
};

// A cast to a reference throws std::bad_cast if another dialog opened, so a wrong dialog cannot
// pass unnoticed.
TModalForm_EditClip& Form(TSeqDialog& d) { return dynamic_cast<TModalForm_EditClip&>(d); }

}  // namespace

TEST(ClipOptionsDlg, OkIsOneStepWhoseUndoGivesBackTheSongBytes) {
  TSong s;
  TDialogDriver driver;
  const std::vector<uint8_t> before = s.Bytes();
  driver.Then([&](TSeqDialog& d) {
    TModalForm_EditClip& f = Form(d);
    f.XPTrackbar1->setValue(100);
    EXPECT_EQ(s.Clip->Duration, 100);  // live
    EXPECT_EQ(f.editDuration->text(), "100");
    // The start can move by what the duration leaves of the pattern: 288 - 100 = 188.
    EXPECT_EQ(f.XPTrackbar2->maximum(), 188);
    // The blanks around the name are dropped on OK.
    f.edtCaption->setText(" Chorus ");
  });
  ASSERT_TRUE(s.Properties());
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Edit clip properties"});
  EXPECT_EQ(s.Clip->Duration, 100);
  EXPECT_EQ(s.Clip->Pattern->Name, "Chorus");
  // The live slider changes and the new name together make a single step.
  ASSERT_EQ(s.Steps(), 1);
  EXPECT_EQ(s.Seq->UndoManager->GetStep(0)->Caption, "Edit Clip Properties");
  const std::vector<uint8_t> after = s.Bytes();
  ASSERT_TRUE(s.Seq->Undo());
  EXPECT_EQ(s.Bytes(), before);
  ASSERT_TRUE(s.Seq->Redo());
  EXPECT_EQ(s.Bytes(), after);
}

TEST(ClipOptionsDlg, CancelAfterDraggingPutsTheClipBackAndLeavesNoStep) {
  TSong s;
  // At full length the start slider has no room, since its maximum is 0. Shortening the clip first
  // gives it 188, and doing so before the bytes are taken means Cancel must return to 100, not to
  // 288.
  s.Clip->SetDuration(100);
  TDialogDriver driver;
  const std::vector<uint8_t> before = s.Bytes();
  driver.Then(
      [&](TSeqDialog& d) {
        TModalForm_EditClip& f = Form(d);
        f.XPTrackbar2->setValue(50);
        EXPECT_EQ(s.Clip->StartOffset, 50);
        EXPECT_EQ(f.editStartOffset->text(), "50");
        f.XPTrackbar1->setValue(1);
        EXPECT_EQ(s.Clip->Duration, 1);
      },
      false);
  EXPECT_FALSE(s.Properties());
  EXPECT_EQ(s.Bytes(), before);
  EXPECT_EQ(s.Steps(), 0);
  // Cancel with nothing changed leaves no step either.
  driver.Then(nullptr, false);
  EXPECT_FALSE(s.Properties());
  EXPECT_EQ(s.Steps(), 0);
}

TEST(ClipOptionsDlg, SlidersFollowTheClipAndAnEmptyPatternDisablesThem) {
  TSong s;
  TTrackClip* empty = s.AddClip(s.A, 4000, {});
  // The form is filled through SetClip() without being run, so its controls can be read directly.
  TModalForm_EditClip whole;
  whole.SetClip(*s.Clip, s.Seq.get());
  EXPECT_TRUE(whole.XPTrackbar1->isEnabled());
  EXPECT_EQ(whole.XPTrackbar1->maximum(), 288);
  EXPECT_EQ(whole.XPTrackbar1->value(), 288);
  // The clip uses the whole pattern, 288 - 288 = 0, so there is nothing to shift.
  EXPECT_EQ(whole.XPTrackbar2->maximum(), 0);
  EXPECT_EQ(whole.edtPosition->GetTicks(), 960);
  whole.resize(whole.sizeHint());
  QDir().mkpath(ZARVO_TEST_OUTPUT);
  EXPECT_TRUE(whole.grab().save(QString(ZARVO_TEST_OUTPUT) + "/clip-properties.png"));

  TModalForm_EditClip none;
  none.SetClip(*empty, s.Seq.get());
  EXPECT_FALSE(none.XPTrackbar1->isEnabled());
  EXPECT_FALSE(none.XPTrackbar2->isEnabled());
  // Typed texts are still held inside the pattern on OK.
  none.editStartOffset->setText("-40");
  none.editDuration->setText("999999");
  none.ApplyToClip();
  // -40 is raised to 0 and 999999 is cut to the pattern's length, even though the sliders are
  // disabled.
  EXPECT_EQ(empty->StartOffset, 0);
  EXPECT_EQ(empty->Duration, empty->PatternLength);
}
