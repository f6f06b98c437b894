#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "arrangement/ClipOperations.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/WholeSequence.h"
#include "base/RealTime.h"
#include "engine/AudioLock.h"
#include "sequencer/EditGuardSnapshots.h"
#include "song/DeferredCardResets.h"
#include "song/SequencerList.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "SeqTestSupport.h"

namespace {

class EditGuardSong : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zarvo-guardsong-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    Manager.SetFolder(Dir);
    A = Song.AddTrack(TTrackType{}, 1, 0);
    B = Song.AddTrack(TTrackType{}, 1, 1);
    Clip = Song.AddClip(A, 0, {{0, 60, 100, 48}, {96, 62, 100, 48}});
    Clip->ClipId = 4711;
  }
  void TearDown() override {
    Manager.Clear();
    std::filesystem::remove_all(Dir);
  }
  std::vector<uint8_t> Bytes() {
    TMemoryStream m;
    SaveWholeSequence(*Song.Seq->TrackMaster, *Song.Seq, m);
    return m.Bytes();
  }
  TSongHarness Song;
  std::string Dir;
  TUndoManager Manager;
  TSequencerEditHost Host{*Song.Seq};
  TEditGuard Guard{Host, Manager};
  TSequencerTrack* A = nullptr;
  TSequencerTrack* B = nullptr;
  TTrackClip* Clip = nullptr;
};

TEST_F(EditGuardSong, OneClipStepRestoresThePattern) {
  const auto before = Bytes();
  {
    TEditScope edit(Guard);
    TUndoRedo* step = Guard.BeginTrackUndo("Edit Event", ukEditEvent, Clip);
    Clip->Pattern->GetEvent(0)->Data1 = 72;
    Clip->Pattern->Changed();
    Guard.EndTrackUndo(step, Clip);
  }
  const auto after = Bytes();
  ASSERT_NE(after, before);
  ASSERT_TRUE(Guard.Undo());
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(Guard.Redo());
  EXPECT_EQ(Bytes(), after);
}

TEST_F(EditGuardSong, WholeSongStepOfASplitRestoresTheBytes) {
  const auto before = Bytes();
  TClipOperations ops(*Song.Seq->TrackMaster, Song.Seq->TrackMaster->Patterns, Guard);
  ops.SplitClip(Clip, 96);
  EXPECT_EQ(A->ClipList.Count(), 2);
  EXPECT_EQ(Manager.Count(), 1);
  const auto after = Bytes();
  ASSERT_TRUE(Guard.Undo());
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Song.Seq->TrackMaster->Children.Count(), 2);
  ASSERT_TRUE(Guard.Redo());
  EXPECT_EQ(Bytes(), after);
}

TEST_F(EditGuardSong, MovedClipsGoBackToTheirTracks) {
  {
    TEditScope edit(Guard);
    TUndoRedo* step = Guard.BeginUndo("Move Clips", ukMoveClips);
    Clip->SetTrack(B);
    Clip->SetPatternStart(384);
    Guard.EndUndo(step);
  }
  EXPECT_EQ(B->ClipList.Count(), 1);
  ASSERT_TRUE(Guard.Undo());
  ASSERT_EQ(A->ClipList.Count(), 1);
  EXPECT_EQ(B->ClipList.Count(), 0);
  EXPECT_EQ(A->ClipList.GetClip(0)->PatternStart, 0);
}

// A clip moved while the song plays: the update that ends the edit rebuilds
// every track's playing clips at the held position once, and the clip plays
// from its new place.
TEST_F(EditGuardSong, AnEditWhilePlayingRebuildsThePlayingClipsOnce) {
  Song.Seq->TrackMaster->RebuildClips();
  ASSERT_EQ(A->PlayClips.Count(), 1);  // the clip covers the song's start
  Song.Seq->Playing = 1;
  const uint64_t rebuilds = Song.Seq->TrackMaster->RebuildCount;
  {
    TEditScope edit(Guard);
    TUpdateBracket<TTrackMaster> update(*Song.Seq->TrackMaster);
    Clip->BeginUpdate();
    Clip->SetPatternStart(960);
    Clip->EndUpdate();
  }
  Song.Seq->Playing = 0;
  EXPECT_EQ(Song.Seq->TrackMaster->RebuildCount, rebuilds + 1);
  EXPECT_EQ(A->PlayClips.Count(), 0);
}

// While the song plays every GUI-thread hold of the audio lock may silence a
// slice: each end of an edit is one hold, however many tracks the song has,
// and the clock is held from the one to the other.
TEST_F(EditGuardSong, AnEditWhilePlayingHoldsTheAudioLockOnceAtEachEnd) {
  for (int16_t c = 2; c < 8; ++c) Song.AddTrack(TTrackType{}, 1, c);
  Song.Seq->TrackMaster->RebuildClips();
  Song.Seq->Playing = 1;
  ResetThisThreadAudioLockHolds();
  ASSERT_TRUE(Guard.BeginEdit());
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 1u);
  EXPECT_EQ(Song.Seq->HoldClock, 1);
  {
    TUpdateBracket<TTrackMaster> update(*Song.Seq->TrackMaster);
    Clip->BeginUpdate();
    Clip->SetPatternStart(960);
    Clip->EndUpdate();
  }
  ResetThisThreadAudioLockHolds();
  EXPECT_TRUE(Guard.EndEdit());
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 1u);
  EXPECT_EQ(Song.Seq->HoldClock, 0);
  Song.Seq->Playing = 0;
  EXPECT_EQ(A->PlayClips.Count(), 0);  // rebuilt at the held position
}

// The cards' resets of an edit made while playing are no work of the GUI's
// holds: they are left to the next holder, and the audio callback's next
// entry does them, in order, before anything else it does.
TEST_F(EditGuardSong, AnEditWhilePlayingLeavesTheCardResetsToTheNextBlock) {
  TRecordingCard* card = Song.Synth.AddCard(9);
  Song.AddTrack(ttSynth, 9, 2);
  Song.AddTrack(ttSynth, 9, 3);
  Song.Seq->TrackMaster->RebuildClips();
  card->Resets.clear();
  card->Resets.reserve(8);  // the callback's thread must not allocate
  const int allBefore = Song.Synth.ResetAllCount;
  Song.Seq->Playing = 1;
  ASSERT_TRUE(Guard.BeginEdit());
  EXPECT_EQ(Song.Synth.ResetAllCount, allBefore);
  EXPECT_EQ(DeferredCardResetCount(), 1);
  {
    TUpdateBracket<TTrackMaster> update(*Song.Seq->TrackMaster);
    Clip->BeginUpdate();
    Clip->SetPatternStart(960);
    Clip->EndUpdate();
  }
  const int allInEdit = Song.Synth.ResetAllCount;  // the edit's own holds may have done the start's
  EXPECT_TRUE(Guard.EndEdit());
  Song.Seq->Playing = 0;
  EXPECT_TRUE(card->Resets.empty());
  EXPECT_EQ(Song.Synth.ResetAllCount, allInEdit);  // the end's hold did none, not even the start's
  size_t seenAtEntry = 0;
  int allAtEntry = 0;
  std::thread([&] {
    ZARVO_REALTIME_SCOPE();
    ASSERT_TRUE(TryEnterAudioLock());
    seenAtEntry = card->Resets.size();
    allAtEntry = Song.Synth.ResetAllCount - allBefore;
    LeaveAudioLock();
  }).join();
  EXPECT_EQ(seenAtEntry, 2u);
  std::vector<int> channels = card->Resets;  // one per track, in the tracks' order
  std::sort(channels.begin(), channels.end());
  EXPECT_EQ(channels, (std::vector<int>{2, 3}));
  EXPECT_EQ(allAtEntry, 2);  // the sound off at the edit's start and the reset at its end
  EXPECT_EQ(LeftAudioLockWorkCount(), 0);
}

}  // namespace
