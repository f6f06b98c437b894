// "Remove Garbage" and "Clear Unused" keep the takes an undo or redo step of
// the song still names, so undoing a deleted clip, or redoing a clip, plays
// its audio again.
#include <gtest/gtest.h>

#include <filesystem>

#include "../audio/AudioTestSupport.h"
#include "SeqTestSupport.h"
#include "base/UndoManager.h"
#include "song/Pattern.h"
#include "song/SongAudioPool.h"

namespace fs = std::filesystem;

namespace {

struct TTakeSong : TSongHarness {
  audiotest::TTempDir Dir;
  TSongAudioFile* Take = nullptr;
  std::string TakeFile;
  TTakeSong() {
    Seq->UndoManager->SetFolder(Dir / "");
    TakeFile = Dir / "Take1.wav";
    audiotest::WriteBytes(TakeFile, audiotest::PcmWave16(audiotest::Sine16(4410, 1, 440, 44100), 1, 44100));
    Take = Seq->AudioFiles->WaveByID(Seq->AudioFiles->AddFile(TakeFile));
    Take->FromRecording = true;
    AddTrack(ttSynth, 1, 0);
    Seq->TrackMaster->InsertAudioClipDialog = [](TInsertAudioClipChoice&) { return true; };
    EXPECT_TRUE(Seq->TrackMaster->InsertAudioClip(*Take, 4410, 0));
  }
  ~TTakeSong() { Seq->UndoManager->Clear(); }
  // Undo and redo read the song back: the track is found again each time.
  TSequencerTrack* Track() { return Seq->Tracks->GetTrack(0); }
  // The take's clip plays the take: its pattern's id finds the file on disk.
  bool ClipPlaysTheTake() {
    if (Track()->ClipList.Count() != 1) return false;
    auto* pattern = static_cast<TAudioPattern*>(Track()->ClipList.GetClip(0)->Pattern);
    TSongAudioFile* e = pattern ? Seq->AudioFiles->WaveByID(pattern->AudioFileId) : nullptr;
    return e && e->FileName == TakeFile && e->FrameCount == 4410 && fs::exists(TakeFile);
  }
  // The clip goes, as one undo step of the whole song.
  void DeleteClip() {
    ASSERT_TRUE(Seq->BeginUndo("Delete", ukWholeSong));
    Track()->RemoveClip(Track()->ClipList.GetClip(0));
    Seq->TrackMaster->Patterns.DeleteUnusedPatterns();
    Seq->EndUndo();
    ASSERT_FALSE(Seq->AudioFiles->UsesAudioFile(Take->Id));
  }
};

}  // namespace

TEST(PoolGarbageHistory, RemoveGarbageKeepsATakeThatUndoBringsBack) {
  TTakeSong s;
  ASSERT_TRUE(s.ClipPlaysTheTake());
  s.DeleteClip();
  EXPECT_FALSE(s.Seq->AudioFiles->HasUnused(false, true)) << "the delete step still names the take";
  s.Seq->AudioFiles->DeleteUnusedFiles(false, false, true);
  EXPECT_TRUE(fs::exists(s.TakeFile));
  ASSERT_TRUE(s.Seq->Undo());
  EXPECT_TRUE(s.ClipPlaysTheTake());
}

TEST(PoolGarbageHistory, ClearUnusedAndRemoveGarbageKeepATakeThatRedoBringsBack) {
  TTakeSong s;
  ASSERT_TRUE(s.Seq->Undo());  // the clip's insertion
  ASSERT_EQ(s.Track()->ClipList.Count(), 0);
  s.Seq->AudioFiles->ClearUnused(false);
  s.Seq->AudioFiles->DeleteUnusedFiles(false, false, true);
  EXPECT_TRUE(fs::exists(s.TakeFile));
  EXPECT_GE(s.Seq->AudioFiles->FindFile(s.TakeFile), 0);
  ASSERT_TRUE(s.Seq->Redo());
  EXPECT_TRUE(s.ClipPlaysTheTake());
  // Once no step names it, the take is garbage.
  s.Seq->UndoManager->Clear();
  s.Track()->RemoveClip(s.Track()->ClipList.GetClip(0));
  s.Seq->TrackMaster->Patterns.DeleteUnusedPatterns();
  EXPECT_TRUE(s.Seq->AudioFiles->HasUnused(false, true));
  s.Seq->AudioFiles->DeleteUnusedFiles(false, false, true);
  EXPECT_FALSE(fs::exists(s.TakeFile));
}
