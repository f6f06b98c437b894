#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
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

// ---- the end of an edit made while playing: worked out ahead, swapped in -----------------

// What a song sent, and what its tracks' rebuilds did.
struct TPlayed {
  std::vector<std::tuple<int32_t, uint32_t, double>> Midi;
  std::vector<std::array<int16_t, 4>> Card;
  uint64_t Swapped = 0, RebuiltInLock = 0, OutputsSwapped = 0;
};

// Two MIDI-port tracks and a card's track, each with three clips of notes
// every 30 ticks (125 ms at 120 BPM), playing.
struct TEditSong {
  TSongHarness Song;
  TRecordingCard* Card = nullptr;
  std::vector<TSequencerTrack*> Tracks;
  std::vector<TTrackClip*> Clips;  // three per track, in time
  TEditSong() {
    Card = Song.Synth.AddCard(9);
    Card->Events.reserve(4096);
    Card->Resets.reserve(64);
    Song.Engine.Sent.reserve(4096);
    Tracks = {Song.AddTrack(ttMidi, 1, 0), Song.AddTrack(ttMidi, 2, 1), Song.AddTrack(ttSynth, 9, 2)};
    for (size_t t = 0; t < Tracks.size(); ++t)
      for (int k = 0; k < 3; ++k) {
        const int key = 48 + static_cast<int>(t) * 12 + k * 2;
        Clips.push_back(Song.AddClip(Tracks[t], k * 480 + static_cast<int>(t) * 20,
                                     {{0, key, 90, 20}, {30, key + 1, 91, 20}, {60, key + 4, 92, 50}, {90, key, 93, 20},
                                      {120, key + 7, 94, 20}, {150, key + 1, 95, 100}, {180, key, 96, 20},
                                      {210, key + 5, 97, 20}, {240, key + 3, 98, 20}, {270, key + 2, 99, 20}}));
      }
    Song.Seq->TrackMaster->RebuildClips();
  }
  // The first clip of each track a beat later, the second's start to the song position's bar.
  void MoveClips() {
    for (size_t t = 0; t < Tracks.size(); ++t) {
      TTrackClip* a = Clips[t * 3];
      TTrackClip* b = Clips[t * 3 + 1];
      a->BeginUpdate();
      a->SetPatternStart(a->PatternStart + 120);
      a->EndUpdate();
      b->BeginUpdate();
      b->SetPatternStart(60 + static_cast<int64_t>(t) * 30);
      b->EndUpdate();
    }
  }
  TPlayed Played() const {
    TPlayed p;
    for (const auto& m : Song.Engine.Sent) p.Midi.emplace_back(m.Port, m.Message, m.AtMs);
    for (const auto& e : Card->Events) p.Card.push_back({e.Status, e.Data1, e.Data2, e.Channel});
    for (const TSequencerTrack* t : Tracks) {
      p.Swapped += t->PlayClipsSwappedIn;
      p.RebuiltInLock += t->PlayClipsRebuiltInLock;
      p.OutputsSwapped += t->OutputsSwappedIn;
    }
    return p;
  }
};

// The end of an edit as before: nothing worked out ahead, all of it under the lock.
class TAllInLockEditHost : public TSequencerEditHost {
 public:
  using TSequencerEditHost::TSequencerEditHost;
  void PrepareReseek() override {}
};

// Clips moved while the song plays: the hold that ends the edit swaps in the
// playing clips, cursors and outputs worked out before it, searches none
// itself, and the song sends exactly what the rebuild under the lock sent.
TEST(EditWhilePlaying, TheEndsHoldSwapsInWhatWasWorkedOutAheadAndSendsTheSame) {
  TPlayed played[2];
  for (int ahead = 0; ahead < 2; ++ahead) {
    TEditSong s;
    TUndoManager manager;
    std::unique_ptr<TSequencerEditHost> host = ahead ? std::make_unique<TSequencerEditHost>(*s.Song.Seq)
                                                     : std::make_unique<TAllInLockEditHost>(*s.Song.Seq);
    TEditGuard guard(*host, manager);
    ASSERT_TRUE(s.Song.Play());
    s.Song.Synth.Render(700, s.Song.Engine);
    const TPlayed before = s.Played();
    {
      TEditScope edit(guard);
      ASSERT_TRUE(edit);
      TUpdateBracket<TTrackMaster> update(*s.Song.Seq->TrackMaster);
      s.MoveClips();
    }
    const TPlayed edited = s.Played();
    EXPECT_EQ(edited.Swapped - before.Swapped, ahead ? 3u : 0u);
    EXPECT_EQ(edited.RebuiltInLock - before.RebuiltInLock, ahead ? 0u : 3u);
    EXPECT_GE(edited.OutputsSwapped - before.OutputsSwapped, ahead ? 3u : 0u);
    s.Song.Synth.Render(1800, s.Song.Engine);
    played[ahead] = s.Played();
    EXPECT_EQ(LeftAudioLockWorkCount(), 0);
  }
  ASSERT_GT(played[0].Midi.size(), 40u);
  ASSERT_GT(played[0].Card.size(), 20u);
  EXPECT_EQ(played[1].Midi, played[0].Midi);
  EXPECT_EQ(played[1].Card, played[0].Card);
}

// Worked out ahead at one position and the clock moved on before the hold:
// the hold rebuilds under the lock at the position it finds, as without the
// work ahead, and the song sends the same.
TEST(EditWhilePlaying, AClockThatMovedBeforeTheHoldRebuildsAtItsNewPosition) {
  for (int slices : {0, 130}) {
    TPlayed played[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
      TEditSong s;
      TTrackMaster& master = *s.Song.Seq->TrackMaster;
      ASSERT_TRUE(s.Song.Play());
      s.Song.Synth.Render(700, s.Song.Engine);
      master.BeginUpdate();
      s.MoveClips();
      if (ahead) master.PreparePlayState();
      s.Song.Synth.Render(slices, s.Song.Engine);  // the old lists play on meanwhile
      const TPlayed before = s.Played();
      {
        TAudioLockGuard lock;
        master.ArmPreparedPlayState(true);
        master.EndUpdate();  // the update rebuilds every track's playing clips
        master.ArmPreparedPlayState(false);
      }
      master.DropPreparedPlayState();
      const TPlayed edited = s.Played();
      const bool swapped = ahead && slices == 0;
      EXPECT_EQ(edited.Swapped - before.Swapped, swapped ? 3u : 0u) << slices;
      EXPECT_EQ(edited.RebuiltInLock - before.RebuiltInLock, swapped ? 0u : 3u) << slices;
      s.Song.Synth.Render(1800, s.Song.Engine);
      played[ahead] = s.Played();
    }
    ASSERT_GT(played[0].Midi.size(), 40u);
    EXPECT_EQ(played[1].Midi, played[0].Midi) << slices;
    EXPECT_EQ(played[1].Card, played[0].Card) << slices;
  }
}

}  // namespace
