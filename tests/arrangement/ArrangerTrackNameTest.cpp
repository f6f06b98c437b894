// A click on a track's name opens its settings through the track's own command,
// so that what the dialog changes is one undo step.
#include <gtest/gtest.h>

#include "ArrangerTestWindow.h"
#include "song/TrackObject.h"
#include "support/DialogWindowsUi.h"

namespace {

// Moves the volume as the settings dialog does, then answers OK or Cancel.
class TVolumeDialogs : public TDialogWindowsUi {
 public:
  bool Ok = true;
  int Runs = 0;
  TVolumeDialogs() {
    Show<TTrackSettingsFields>([this](TTrackSettingsFields& f) {
      ++Runs;
      if (auto* t = dynamic_cast<TSequencerTrack*>(f.Track)) t->SetTrackVolume(40);
      return Ok;
    });
  }
};

class ArrangerTrackName : public ArrangerFixture {
 protected:
  void ClickTheNameAndUndo(bool ok);
  TVolumeDialogs Dialogs;
};

// The step, its caption, the modified flag and the undo, after OK or Cancel.
void ArrangerTrackName::ClickTheNameAndUndo(bool ok) {
  TSequencerTrack* t = Song.AddTrack(ttMidi, 1, 0);
  Relayout();
  Song.Seq->Modified = false;
  const auto before = Bytes();
  Dialogs.Ok = ok;
  Click(Centre(Row(t).Name));
  ASSERT_EQ(Dialogs.Runs, 1);
  ASSERT_EQ(Steps(), 1);
  EXPECT_EQ(Song.Seq->UndoManager->GetStep(0)->Caption, "Edit Track Settings");
  EXPECT_TRUE(Song.Seq->Modified);
  EXPECT_EQ(t->TrackVolume, 40);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ArrangerTrackName, ClickOnTheNameEditsTheSettingsInOneUndoStep) { ClickTheNameAndUndo(true); }

// Cancel leaves the dialog's changes on the track: the step stays so that undo can take them back.
TEST_F(ArrangerTrackName, CancelAfterAChangeKeepsTheStep) { ClickTheNameAndUndo(false); }

}  // namespace
