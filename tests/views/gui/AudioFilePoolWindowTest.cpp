// The audio pool window on a real song, offscreen: the empty pool, an
// imported file's row and details, Edit, the commands refused while
// recording, and a deleted clip that Undo brings back after "Remove Garbage".
#include "views/gui/AudioFilePoolWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/AudioTestSupport.h"
#include "audio/WaveEditorLink.h"
#include "base/UndoManager.h"
#include "sequencer/SeqTestSupport.h"
#include "song/SongAudioPool.h"

namespace fs = std::filesystem;

namespace {

using HUi = HeadlessUiServices;

// Runs the real pool window on a song whose questions and messages go to a headless service. Tests
// queue the answers beforehand and read the messages back, so no modal dialog can block them.
class AudioFilePoolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Song.Seq->UndoManager->SetFolder(Dir / "");
    InstallAudioFilePoolWindow();
    // Stands in for the wave editor and notes which wave would have been opened. It captures the
    // fixture, so TearDown has to remove it.
    WaveEditorOpenHook() = [this](TWaveFileObject& w) { Edited.push_back(&w); };
  }
  void TearDown() override {
    WaveEditorOpenHook() = nullptr;
    // PoolWindow is static and would otherwise carry over into the next test's song.
    TSongAudioPool::PoolWindow = nullptr;
    Song.Seq->UndoManager->Clear();
  }
  // Writes a 16-bit sine of a tenth of a second and returns its path. At 44100 Hz that is 4410
  // frames, the length the undo test relies on.
  std::string Wave(const std::string& name, int channels, int rate) {
    const std::string path = Dir / name;
    audiotest::WriteBytes(path, audiotest::PcmWave16(audiotest::Sine16(rate / 10, channels, 440, rate),
                                                     static_cast<uint16_t>(channels), static_cast<uint32_t>(rate)));
    return path;
  }
  // Goes through the pool's own show command, as the program would. Calling it again gives the
  // same window, not a second one.
  TAForm_AudioFilePool* Window() {
    Pool().ShowPoolDialog();
    return TAForm_AudioFilePool::Of(Pool());
  }
  TSongAudioPool& Pool() { return *Song.Seq->AudioFiles; }
  HUi& Ui() { return *Song.Ui; }
  static void Shot(QWidget& w, const char* name) {
    QDir().mkpath(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots");
    EXPECT_TRUE(w.grab().save(QString::fromUtf8(ZARVO_TEST_OUTPUT) + "/screenshots/" + name + ".png"));
  }
  // Members are destroyed in reverse order, so the folder outlives the song that uses files in it.
  audiotest::TTempDir Dir;
  TSongHarness Song;
  // Pointers to waves owned by the pool, good for comparing while those waves exist.
  std::vector<TWaveFileObject*> Edited;
};

}  // namespace

TEST_F(AudioFilePoolWindowTest, ShowsTheEmptyPoolThenAnImportedFileAndEditsIt) {
  TAForm_AudioFilePool* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Audio File Pool");
  EXPECT_FALSE(w->isModal());
  EXPECT_TRUE(w->pnlNoFiles->isVisible());
  EXPECT_FALSE(w->pnlFiles->isVisible());
  QStringList texts;
  for (QLabel* l : w->pnlNoFiles->findChildren<QLabel*>()) texts << l->text();
  EXPECT_EQ(texts, (QStringList{"No audio files are loaded in the current project.",
                                "Import some audio files or record new files and use the audio as clips in the song.",
                                "To record a new file, click \"New\" on the toolbar above.",
                                "To open files, click \"Import\" on the toolbar above. You can import multiple "
                                "files in one go."}));
  EXPECT_EQ(w->SelectedWave(), nullptr);
  // With no file selected these commands must do nothing, so they are called here without a queued
  // answer.
  w->EditClick();
  w->ExportClick();
  w->RemoveClick();
  EXPECT_TRUE(Edited.empty()) << "nothing to act on";

  // The queued path is the answer to the import's file question.
  Ui().QueueText(Wave("drums.wav", 2, 48000));
  w->ButtonImportFile->click();
  ASSERT_EQ(Pool().Count(), 1);
  EXPECT_FALSE(w->pnlNoFiles->isVisible());
  // Row 0 holds the headings, so one file makes two rows and the pool's file 0 stands in row 1.
  ASSERT_EQ(w->dgFiles->rowCount(), 2);
  EXPECT_EQ(w->dgFiles->item(0, 1)->text(), "Filename");
  EXPECT_EQ(w->dgFiles->item(1, 0)->text(), "1");
  EXPECT_EQ(w->dgFiles->item(1, 1)->text(), "drums.wav");
  ASSERT_EQ(w->SelectedWave(), Pool().GetWave(0));
  EXPECT_TRUE(w->pnlFileDetails->isVisible());
  EXPECT_EQ(w->edtFilename->text().toStdString(), std::string(Dir / "drums.wav"));
  EXPECT_EQ(w->lblSRvalue->text(), "48000 Hz");
  EXPECT_EQ(w->lblCvalue->text(), "2");
  EXPECT_EQ(w->lblBvalue->text(), "16");
  w->dgFiles->setCurrentCell(0, 1);
  EXPECT_FALSE(w->pnlFileDetails->isVisible()) << "the heading row has no details";
  // Edit works on the current row, so the selection has to leave the heading row first.
  w->dgFiles->setCurrentCell(1, 1);
  w->ButtonEdit->click();
  EXPECT_EQ(Edited, std::vector<TWaveFileObject*>{Pool().GetWave(0)->Wave.get()});

  Ui().QueueText(Wave("bass.wav", 1, 44100));
  w->ImportClick();
  ASSERT_EQ(w->dgFiles->rowCount(), 3);
  w->resize(560, 380);
  Shot(*w, "audio_file_pool");
  EXPECT_EQ(TAForm_AudioFilePool::Of(Pool()), Window()) << "one window per pool";
  w->close();
}

TEST_F(AudioFilePoolWindowTest, GuardedCommandsAreRefusedWhileRecording) {
  // One file in the pool gives the removing commands something to lose, which makes the count
  // check in the loop meaningful.
  Pool().AddFile(Wave("a.wav", 1, 44100));
  TAForm_AudioFilePool* w = Window();
  Song.Seq->Recording = 1;
  // With Yes as the standing answer, a command that asked first would go ahead. The refusal
  // therefore has to come before the question, and the loop also checks that no question was
  // asked.
  Ui().DefaultYesNo = true;
  for (QPushButton* b : {w->ButtonNew, w->ButtonExport, w->ButtonRemove, w->ButtonClearUnused, w->ButtonClearAll,
                         w->ButtonSaveAll, w->ButtonRemoveGarbage}) {
    // Messages are cleared for each button, so that one refusal can't pass for another's.
    Ui().Clear();
    b->click();
    EXPECT_EQ(Ui().Texts(HUi::TCallKind::Info), std::vector<std::string>{"Not during sync or recording ..."})
        << b->text().toStdString();
    EXPECT_EQ(Ui().Count(HUi::TCallKind::Confirm), 0u) << b->text().toStdString();
    EXPECT_EQ(Pool().Count(), 1);
  }
  Song.Seq->Recording = 0;
  w->close();
}

TEST_F(AudioFilePoolWindowTest, ADeletedClipPlaysItsTakeAgainAfterRemoveGarbageAndUndo) {
  const std::string take = Wave("Take1.wav", 1, 44100);
  const auto TakeBytes = audiotest::ReadBytes(take);
  TSongAudioFile* e = Pool().WaveByID(Pool().AddFile(take));
  // The file is marked as a recorded take, the kind of file this test puts at stake in "Remove
  // Garbage".
  e->FromRecording = true;
  TSequencerTrack* track = Song.AddTrack(ttSynth, 1, 0);
  // Accepts the insert dialog's proposed choice unchanged, without showing it.
  Song.Seq->TrackMaster->InsertAudioClipDialog = [](TInsertAudioClipChoice&) { return true; };
  ASSERT_TRUE(Song.Seq->TrackMaster->InsertAudioClip(*e, 4410, 0));
  ASSERT_TRUE(Song.Seq->BeginUndo("Delete", ukWholeSong));
  track->RemoveClip(track->ClipList.GetClip(0));
  // With the clip and its pattern both gone, the song itself no longer refers to the take. What
  // still needs it is the undo step that is about to be closed.
  Song.Seq->TrackMaster->Patterns.DeleteUnusedPatterns();
  Song.Seq->EndUndo();

  TAForm_AudioFilePool* w = Window();
  Ui().DefaultYesNo = true;  // any question about deleting is answered Yes
  // The take has to count as used while an undo step can bring its clip back. The expected result
  // is a message that there is nothing to remove, and a file still on disk.
  w->ButtonRemoveGarbage->click();
  EXPECT_EQ(Ui().Texts(HUi::TCallKind::Info), std::vector<std::string>{"No garbage unused files to remove."});
  EXPECT_TRUE(fs::exists(take));
  ASSERT_TRUE(Song.Seq->Undo());
  // Undoing a whole-song step rebuilds the tracks, so the pointer from before it must not be used
  // again.
  track = Song.Seq->Tracks->GetTrack(0);  // the song was read back
  ASSERT_EQ(track->ClipList.Count(), 1);
  auto* pattern = static_cast<TAudioPattern*>(track->ClipList.GetClip(0)->Pattern);
  // The restored pattern finds its file through the stored id, so the pool must still hold an
  // entry under that id.
  TSongAudioFile* played = Pool().WaveByID(pattern->AudioFileId);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->FileName, take);
  EXPECT_EQ(played->FrameCount, 4410);
  EXPECT_EQ(audiotest::ReadBytes(take), TakeBytes) << "the take's audio is there to play";
  w->close();
}
