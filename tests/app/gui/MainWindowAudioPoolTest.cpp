// The audio pool window reached in the running program (View > Audio Files,
// the arrangement's pool button), and the wave editor's record dialogs
// behind the program's seams.
#include <gtest/gtest.h>

#include <QApplication>

#include "MainWindowTestSupport.h"
#include "app/gui/MainWindow.h"
#include "arrangement/ArrangementLayout.h"
#include "arrangement/TrackMaster.h"
#include "audio/WavePlaybackState.h"
#include "audio/WaveRecordDialogs.h"
#include "dialogs/gui/DialogConventions.h"
#include "sequencer/Sequencer.h"
#include "song/SongAudioPool.h"
#include "views/gui/AudioFilePoolWindow.h"

namespace {

class MainWindowAudioPool : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowAudioPool, ViewMenuAndTheArrangementButtonShowThePoolWindow) {
  Trigger("View/Audio Files");
  TAForm_AudioFilePool* w = TAForm_AudioFilePool::Of(*Seq->AudioFiles);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->pnlNoFiles->isVisible());
  w->close();
  ASSERT_EQ(TAForm_AudioFilePool::Of(*Seq->AudioFiles), nullptr) << "closing frees the window";

  Trigger("View/Sequencer");
  ASSERT_TRUE(Seq->TrackMaster->OnShowAudioPool) << "the arrangement's pool button is wired";
  const TArrRect r = Seq->TrackMaster->Lay.Areas[arPool];
  ASSERT_FALSE(r.IsEmpty());
  const int32_t x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
  Seq->TrackMaster->MouseDown(0, 0, x, y);
  Seq->TrackMaster->MouseUp(0, 0, x, y);
  w = TAForm_AudioFilePool::Of(*Seq->AudioFiles);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  w->close();
}

TEST_F(MainWindowAudioPool, TheRecordDialogsAreThePrograms) {
  ASSERT_TRUE(WaveRecordHooks().AskRecordOptions) << "start-up puts the record dialog behind every wave";
  ASSERT_TRUE(WaveRecordHooks().AskStopRecord);
  std::vector<std::string> captions;
  SetDialogOpenedHook([&](TSeqDialog& d) {
    captions.push_back(d.Caption());
    d.SetModalResult(kModalCancel);
  });
  TWaveRecordingFields f;
  f.Sources = {"In"};
  EXPECT_FALSE(Ui().Ask(f));
  bool normalise = false;
  EXPECT_FALSE(WaveRecordHooks().AskStopRecord(normalise));
  EXPECT_EQ(captions, (std::vector<std::string>{"Wave Recording", "Recording Complete"}));
}
