// A song plays: events leave on time through tempo changes, the loop wraps,
// mute and solo hold, notes are closed on stop, and the clock does not drift.
#include <gtest/gtest.h>

#include <cmath>

#include "SeqTestSupport.h"

TEST(Playback, NotesGoOutOnTimeThroughTempoChanges) {
  struct Case {
    bool tempoChange;
    double second;
  } cases[] = {{false, 2000.0}, {true, 3000.0}};
  for (const Case& c : cases) {
    TSongHarness h;
    TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
    h.AddClip(t, 0, {{0, 60, 100, 30}, {480, 62, 100, 30}});
    if (c.tempoChange) h.AddTempo(240, 6000);
    ASSERT_TRUE(h.Play());
    h.Synth.Render(3500, h.Engine);
    auto ons = h.Engine.WithStatus(0x90);
    ASSERT_EQ(ons.size(), 2u) << c.tempoChange;
    EXPECT_EQ(ons[0].Data1(), 60);
    EXPECT_DOUBLE_EQ(ons[0].AtMs, 0.0);
    EXPECT_EQ(ons[1].Data1(), 62);
    EXPECT_DOUBLE_EQ(ons[1].AtMs, c.second);
    // Each note is closed after its length (30 ticks = 125 ms at 120 BPM).
    auto offs = h.Engine.WithStatus(0x80);
    ASSERT_EQ(offs.size(), 2u);
    EXPECT_DOUBLE_EQ(offs[0].AtMs, 125.0);
  }
}

TEST(Playback, LoopWrapsAt4000MsWithNotesOffToEveryMidiTrack) {
  TSongHarness h;
  TSequencerTrack* a = h.AddTrack(ttMidi, 1, 0);
  TSequencerTrack* b = h.AddTrack(ttMidi, 2, 3);
  h.AddClip(a, 0, {{0, 60, 100, 30}});
  h.AddClip(b, 0, {{120, 64, 100, 30}});
  h.Seq->SetLoopRange(0, 960);
  h.Seq->SetLoopOn(true);
  ASSERT_TRUE(h.Play());
  h.Synth.Render(4100, h.Engine);
  std::vector<TSentMidi> controllers;
  for (const auto& m : h.Engine.Sent)
    if ((m.Status() & 0xF0) == 0xB0) controllers.push_back(m);
  ASSERT_GE(controllers.size(), 4u);
  // All at the wrap; on each MIDI-port track 123 comes first and 120 last.
  for (const auto& m : controllers) EXPECT_DOUBLE_EQ(m.AtMs, 4000.0);
  for (int status : {0xB0, 0xB3}) {
    std::vector<int> numbers;
    for (const auto& m : controllers)
      if (m.Status() == status) numbers.push_back(m.Data1());
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(numbers.front(), 123);
    EXPECT_EQ(numbers.back(), 120);
  }
  // The first note plays again right at the wrap.
  auto ons = h.Engine.WithStatus(0x90);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_DOUBLE_EQ(ons[1].AtMs, 4000.0);
  // The wrap reaches the GUI only as a posted call.
  EXPECT_EQ(h.Seq->LoopWrapAcknowledged.load(), 0);
  DeliverPostsToGui();
  EXPECT_EQ(h.Seq->LoopWrapAcknowledged.load(), 1);
}

TEST(Playback, StartBeforeTheLoopJumpsIntoItAtTheFirstTick) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  h.AddClip(t, 0, {{960, 60, 100, 30}});
  h.Seq->SetLoopRange(960, 1919);
  h.Seq->SetLoopOn(true);
  ASSERT_TRUE(h.Play());
  h.Synth.Render(1, h.Engine);
  EXPECT_EQ(h.Seq->PlayPosition->Ticks, 960);
  h.Synth.Render(1, h.Engine);
  EXPECT_EQ(h.Engine.WithStatus(0x90).size(), 1u);
}

TEST(Playback, MutedTracksAndFoldersAndSolo) {
  TSongHarness h;
  TTrackMaster& tm = *h.Seq->TrackMaster;
  TTrackFolder* folder = tm.InsertFolderAt(&tm);
  TSequencerTrack* plain = h.AddTrack(ttMidi, 1, 0);
  TSequencerTrack* muted = h.AddTrack(ttMidi, 1, 1);
  TSequencerTrack* inFolder = h.AddTrack(ttMidi, 1, 2, folder);
  TRecordingCard* card = h.Synth.AddCard(7);
  TSequencerTrack* synthTrack = h.AddTrack(ttSynth, 7, 3);
  for (TSequencerTrack* t : {plain, muted, inFolder, synthTrack}) h.AddClip(t, 0, {{0, 60, 100, 30}});
  muted->SetMute(true);
  folder->SetMute(true);

  auto channelsPlayed = [&]() {
    h.Engine.Sent.clear();
    card->Events.clear();
    h.Seq->SetPosition(false, 0);
    h.Play();
    h.Synth.Render(20, h.Engine);
    h.Seq->Stop();
    std::vector<int> chans;
    for (const auto& m : h.Engine.Sent)
      if ((m.Status() & 0xF0) == 0x90) chans.push_back(m.Status() & 0x0F);
    for (const auto& e : card->Events)
      if (e.Status == 0x90) chans.push_back(100 + e.Channel);
    std::sort(chans.begin(), chans.end());
    return chans;
  };
  EXPECT_EQ(channelsPlayed(), (std::vector<int>{0, 103}));
  // Solo: only soloed tracks sound, a muted soloed track stays silent.
  synthTrack->SetSolo(true);
  ASSERT_TRUE(tm.AnySoloBelow);
  EXPECT_EQ(channelsPlayed(), (std::vector<int>{103}));
  folder->SetMute(false);
  folder->SetSolo(true);
  EXPECT_EQ(channelsPlayed(), (std::vector<int>{2, 103}));
  synthTrack->UnsoloAll();
  EXPECT_FALSE(tm.AnySoloBelow);
  EXPECT_EQ(channelsPlayed(), (std::vector<int>{0, 2, 103}));
}

TEST(Playback, StopClosesSoundingNotesOnEveryOutput) {
  TSongHarness h;
  TSequencerTrack* midi = h.AddTrack(ttMidi, 3, 5);
  TRecordingCard* card = h.Synth.AddCard(9);
  TSequencerTrack* synthTrack = h.AddTrack(ttSynth, 9, 2);
  h.AddClip(midi, 0, {{0, 60, 100, 960}});
  h.AddClip(synthTrack, 0, {{0, 48, 100, 960}});
  ASSERT_TRUE(h.Play());
  h.Synth.Render(100, h.Engine);
  ASSERT_EQ(h.Engine.WithStatus(0x95).size(), 1u);
  card->Resets.clear();
  int resetsBefore = h.Synth.ResetAllCount;
  ASSERT_TRUE(h.Seq->Stop());
  auto cc = h.Engine.WithStatus(0xB5);
  ASSERT_GE(cc.size(), 2u);
  EXPECT_EQ(cc[0].Data1(), 123);
  EXPECT_EQ(cc[1].Data1(), 120);
  EXPECT_EQ(cc[0].Port, 3);
  EXPECT_GT(h.Synth.ResetAllCount, resetsBefore);
  // Rendering on while stopped sends nothing more.
  h.Engine.Sent.clear();
  h.Synth.Render(100, h.Engine);
  EXPECT_TRUE(h.Engine.WithStatus(0x95).empty());
  EXPECT_TRUE(h.Engine.WithStatus(0x85).empty());
}

TEST(Playback, ClipEndClosesHeldNotesAndStartInsideANoteSendsNoStrayOff) {
  TSongHarness h;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  TTrackClip* c = h.AddClip(t, 0, {{0, 60, 100, 2000}, {10, 61, 100, 10}});
  c->SetDuration(240);
  ASSERT_TRUE(h.Play());
  h.Synth.Render(1500, h.Engine);
  auto offs = h.Engine.WithStatus(0x80);
  ASSERT_EQ(offs.size(), 2u);  // 61 by its own note-off, 60 by the sweep at the clip's end
  EXPECT_EQ(offs[1].Data1(), 60);
  EXPECT_NEAR(offs[1].AtMs, 1000.0, 1.0);
  h.Seq->Stop();
  // Starting inside the note: neither its note-on nor its note-off is sent.
  h.Seq->SetPosition(false, 5);
  h.Play();
  h.Synth.Render(100, h.Engine);
  for (const auto& m : h.Engine.Sent) EXPECT_NE(m.Data1(), 60) << std::hex << m.Message;
}

TEST(Playback, SongClockFollowsTheAudioClockWithoutDrift) {
  TSongHarness h;
  h.Synth.Rate = 44100;
  TSequencerTrack* t = h.AddTrack(ttMidi, 1, 0);
  // The song lasts beyond the ten minutes (it stops 32 quarter notes after its end).
  h.AddClip(t, 0, {{0, 60, 100, 30}, {150000, 60, 100, 30}});
  ASSERT_TRUE(h.Play());
  const double sliceMs = 44.0 * 1000.0 / 44100.0;
  const int slices = static_cast<int>(std::ceil(600000.0 / sliceMs));
  h.Synth.Render(slices, h.Engine);
  double audioMs = static_cast<double>(h.Synth.Frames) * 1000.0 / 44100.0;
  ASSERT_GE(audioMs, 600000.0);
  const TSequencerPosition& p = *h.Seq->PlayPosition;
  EXPECT_NEAR(p.MsExact, audioMs, sliceMs);
  double songTicks = p.Ticks + p.TickFraction;
  EXPECT_NEAR(songTicks * p.MsPerTick, audioMs, sliceMs);
  EXPECT_NEAR(p.Ms, audioMs, sliceMs);
}
