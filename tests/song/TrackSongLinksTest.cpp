// What a track asks of the song it belongs to goes through the current song
// context: take clips, the bank-select default, the song's track list.
#include <gtest/gtest.h>

#include "../sequencer/SeqTestSupport.h"

TEST(TrackSongLinks, TakeClipsAreNamedByTheTakeCounterAndStartAtTheSongPosition) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  TTrackMaster& tm = *h.Seq->TrackMaster;
  h.Seq->SetPosition(false, 480);
  // The counter wraps to 0 past 32768.
  struct {
    int32_t counter;
    const char* name;
    int32_t next;
  } cases[] = {{7, "Take 7", 8}, {32768, "Take 32768", 0}};
  for (auto c : cases) {
    tm.SetTakeCounter(c.counter);
    TTrackClip* clip = t->NewTakeClip();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->Pattern, nullptr);
    EXPECT_EQ(clip->Pattern->GetName(), c.name);
    EXPECT_EQ(clip->PatternStart, 480);
    EXPECT_EQ(clip->Visible, 0);
    EXPECT_EQ(clip->Marked, 1);
    EXPECT_GE(tm.Patterns.IndexOf(clip->Pattern), 0);
    EXPECT_EQ(tm.TakeCounter, c.next);
    EXPECT_EQ(tm.RepaintHold, 0);
    clip->Pattern->EndUpdate();
  }
}

TEST(TrackSongLinks, BankSelectFormFollowsTrackThenSongThenProgramDefault) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  const int32_t savedGlobal = GlobalBankSelectMethod;
  // Methods 1-4 give forms 1, 2, 0, 3; 5 takes the song's or program's method; none gives 1.
  struct {
    uint8_t track, song;
    int32_t program;
    uint8_t form;
  } cases[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 2}, {3, 0, 0, 0}, {4, 0, 0, 3}, {0, 3, 0, 0},
               {0, 0, 4, 3}, {0, 2, 4, 2}, {3, 2, 4, 0}, {5, 0, 0, 1}, {5, 3, 0, 0}, {5, 0, 4, 3},
               {5, 0, 5, 1}, {5, 2, 4, 2}};
  for (auto c : cases) {
    GlobalBankSelectMethod = c.program;
    h.Seq->BankSelectMethod = c.song;
    t->BankSelectMethod = c.track;
    t->ResolveBankSelect();
    EXPECT_EQ(t->EffectiveBankSelect, c.form) << int(c.track) << " " << int(c.song) << " " << c.program;
  }
  GlobalBankSelectMethod = savedGlobal;
}

TEST(TrackSongLinks, WithoutASongTracksUseDefaults) {
  ASSERT_EQ(CurrentSongContext(), nullptr);
  TSequencerTrack t;
  t.BankSelectMethod = 3;
  t.ResolveBankSelect();
  EXPECT_EQ(t.EffectiveBankSelect, 1);
  EXPECT_EQ(t.SongIndex(), 0);
  EXPECT_EQ(t.NewTakeClip(), nullptr);
}

TEST(TrackSongLinks, SynthTrackPortIsKeptWhileASongLoads) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  // The rack has no card 42: a loading song keeps the number, otherwise it is dropped.
  struct {
    bool loading;
    int16_t port;
  } cases[] = {{true, 42}, {false, -1}};
  for (auto c : cases) {
    if (c.loading) h.Seq->BeginLoad();
    t->SetTrackType(ttSynth);
    t->SetPort(42);
    t->ValidateOutput();
    EXPECT_EQ(t->Port, c.port) << c.loading;
    if (c.loading) h.Seq->EndLoad();
    t->SetTrackType(ttMidi);
  }
}
