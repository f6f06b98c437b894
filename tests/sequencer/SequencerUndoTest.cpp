/*
 * Checks undo and redo by serializing the whole song to bytes before and after an edit and
 * comparing those snapshots. The fixture builds one track with a two-note clip and gives the undo
 * manager its own temporary folder. Edits run either through the edit guard directly or through
 * the song context's begin and end calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/UndoManager.h"
#include "arrangement/WholeSequence.h"
#include "arrangement/EditGuard.h"
#include "SeqTestSupport.h"

namespace {

class SequencerUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/zarvo-sequndo-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Song.Seq->UndoManager->SetFolder(Dir);
    Track = Song.AddTrack(TTrackType{}, 1, 0);
    Clip = Song.AddClip(Track, 0, {{0, 60, 100, 48}, {96, 62, 100, 48}});
  }
  void TearDown() override {
    // The history is cleared while its folder still exists; Song itself is destroyed only after
    // TearDown.
    Song.Seq->UndoManager->Clear();
    std::filesystem::remove_all(Dir);
  }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  // Sets the first note to an absolute key, not by an interval: Transpose(72) turns 60 into 72.
  void Transpose(int key) {
    TEditScope edit(*Song.Seq->EditGuard);
    ASSERT_TRUE(edit);
    TUndoRedo* step = Song.Seq->EditGuard->BeginUndo("Transpose", ukWholeSong);
    Clip->Pattern->GetEvent(0)->Data1 = key;
    Clip->Pattern->Changed();
    Song.Seq->EditGuard->EndUndo(step);
  }
  TSongHarness Song;
  std::string Dir;
  TSequencerTrack* Track = nullptr;
  TTrackClip* Clip = nullptr;
};

TEST_F(SequencerUndo, GuardedEditUndoesAndRedoesTheWholeSong) {
  const auto before = Bytes();
  Transpose(72);
  const auto after = Bytes();
  // Without a real difference here, the undo comparison below would pass even if Undo did nothing.
  ASSERT_NE(after, before);
  EXPECT_TRUE(Song.Seq->Modified);
  ASSERT_TRUE(Song.Seq->CanUndo());
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(Song.Seq->CanRedo());
  ASSERT_TRUE(Song.Seq->Redo());
  EXPECT_EQ(Bytes(), after);
}

TEST_F(SequencerUndo, SongContextStepsGoThroughTheGuard) {
  TSongContext* ctx = Song.Seq.get();
  const auto before = Bytes();
  // A one-clip kind begun without a clip keeps the whole song.
  ASSERT_TRUE(ctx->BeginEdit());
  ASSERT_TRUE(ctx->BeginUndo("Key Record", ukEditEvent));
  Clip->Pattern->GetEvent(1)->Data1 = 50;
  Clip->Pattern->Changed();
  ctx->EndUndo();
  ctx->EndEdit();
  const auto after = Bytes();
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 1);
  ASSERT_TRUE(Song.Seq->Undo());
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(Song.Seq->Redo());
  EXPECT_EQ(Bytes(), after);
  // A cancelled step leaves the history alone.
  ASSERT_TRUE(ctx->BeginUndo("Edit Meter Keys", ukMeterKeys));
  ctx->CancelUndo();
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 1);
}

TEST_F(SequencerUndo, DepthFollowsTheHistoryLimit) {
  Song.Seq->UndoManager->Depth = 2;
  // Four edits set keys 61 to 64, but with Depth 2 only two steps remain to undo.
  for (int k = 0; k < 4; ++k) Transpose(61 + k);
  EXPECT_EQ(Song.Seq->UndoManager->Count(), 2);
  EXPECT_TRUE(Song.Seq->Undo());
  EXPECT_TRUE(Song.Seq->Undo());
  EXPECT_FALSE(Song.Seq->CanUndo());
}

}  // namespace
