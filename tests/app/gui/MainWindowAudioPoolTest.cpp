// The audio pool window reached in the running program (View > Audio Files,
// the arrangement's pool button), and the wave editor's record dialogs
// behind the program's seams.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "MainWindowTestSupport.h"
#include "app/gui/MainWindow.h"
#include "arrangement/ArrangementLayout.h"
#include "arrangement/TrackMaster.h"
#include "audio/AudioTestSupport.h"
#include "audio/WavePlaybackState.h"
#include "audio/WaveRecordDialogs.h"
#include "dialogs/gui/DialogConventions.h"
#include "sequencer/Sequencer.h"
#include "song/SongAudioPool.h"
#include "views/gui/AudioFilePoolWindow.h"

namespace {

class MainWindowAudioPool : public mainwindowtest::TMainWindowTest {};

}  // namespace

// The window pointer is looked up afresh through the pool after each opening, because closing the
// window leaves the old pointer dangling. The null lookup between the two halves also proves that
// the second window comes from the button and is not the menu's window still open.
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
  // The button is a drawn area of the arrangement, so its place is read from the layout and the
  // click goes to the centre of that rectangle. An empty rectangle would give the click no button
  // to hit.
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

// The empty pool names its buttons as they read; a file's name shows whole
// under the heading, which shows whole too.
TEST_F(MainWindowAudioPool, ThePoolNamesItsButtonsAsTheyReadAndShowsNamesWhole) {
  Trigger("View/Audio Files");
  TAForm_AudioFilePool* w = TAForm_AudioFilePool::Of(*Seq->AudioFiles);
  ASSERT_NE(w, nullptr);
  QStringList named;
  // The quoted words in the label texts are taken without their quotes: a text with "Abc" in it
  // yields Abc. The captions are gathered from the whole window, so a named button may sit outside
  // the panel.
  for (QLabel* l : w->pnlNoFiles->findChildren<QLabel*>())
    for (auto it = QRegularExpression("\"([^\"]+)\"").globalMatch(l->text()); it.hasNext();)
      named << it.next().captured(1);
  ASSERT_EQ(named.size(), 2) << named.join(", ").toStdString();
  QStringList captions;
  for (QPushButton* b : w->findChildren<QPushButton*>()) captions << b->text();
  for (const QString& n : named) EXPECT_TRUE(captions.contains(n)) << n.toStdString();

  const std::string name = "A rather long recording name of the first take.wav";
  const std::string path = Home.Path + name;
  // 4410 samples at 44100 Hz make a tenth of a second of sound; only the long file name matters
  // here.
  audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
  ASSERT_GT(Seq->AudioFiles->AddFile(path), 0);
  QApplication::processEvents();
  // A fixed size keeps the width checks independent of the default window size, and the events are
  // processed so that the layout settles before the columns are measured.
  w->resize(700, 400);
  QApplication::processEvents();
  QTableWidget* grid = w->dgFiles;
  ASSERT_GE(grid->rowCount(), 2);
  // Row 0 is the heading and row 1 the file just added, both measured in the name column.
  for (int row : {0, 1}) {
    QTableWidgetItem* item = grid->item(row, 1);
    ASSERT_NE(item, nullptr);
    // The 8 pixels leave room around the text: a name 200 pixels wide needs a column of at least
    // 208.
    EXPECT_LE(grid->fontMetrics().horizontalAdvance(item->text()) + 8, grid->columnWidth(1))
        << item->text().toStdString();
  }
  EXPECT_GE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width() - 1);
  w->close();
  for (int i = 0; i < Seq->AudioFiles->Count(); ++i) ReleasePlaybackState(Seq->AudioFiles->GetWave(i)->Wave.get());
}

TEST_F(MainWindowAudioPool, TheRecordDialogsAreThePrograms) {
  ASSERT_TRUE(WaveRecordHooks().AskRecordOptions) << "start-up puts the record dialog behind every wave";
  ASSERT_TRUE(WaveRecordHooks().AskStopRecord);
  std::vector<std::string> captions;
  // Every dialog is cancelled as soon as it opens, so no call waits for a user and both questions
  // below must answer false.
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
