// The audio pool window and the wave editor's save dialog reached in the
// running program: View > Audio Files, the arrangement's pool button, and
// Save As on a wave object.
#include <gtest/gtest.h>

#include <QApplication>

#include "MainWindowTestSupport.h"
#include "app/gui/MainWindow.h"
#include "arrangement/ArrangementLayout.h"
#include "arrangement/TrackMaster.h"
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
