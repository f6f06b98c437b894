// Live play tells the rack of a chord a few milliseconds before its note-ons
// are due, so that the threads that start its notes are awake for it; lone
// notes, muted tracks and an offline render tell it nothing.
#include <gtest/gtest.h>

#include "SeqTestSupport.h"

namespace {

constexpr int32_t kCard = 7;

// A song of synth tracks on one card (TPQN 120, 120 BPM): at tick 120 a
// chord of two notes on each of two tracks, at 240 one lone note, at 360
// four notes on one track.
struct TChordSong {
  TSongHarness Song;
  TRecordingCard* Card = nullptr;
  TSequencerTrack* Tracks[3] = {};
  TChordSong() {
    Card = Song.Synth.AddCard(kCard);
    for (int i = 0; i < 3; ++i) Tracks[i] = Song.AddTrack(ttSynth, kCard, static_cast<int16_t>(i));
    Song.AddClip(Tracks[0], 0, {{120, 60, 100, 20}, {120, 64, 100, 20}, {240, 72, 100, 20}});
    Song.AddClip(Tracks[1], 0, {{120, 48, 100, 20}, {120, 55, 100, 20}});
    Song.AddClip(Tracks[2], 0, {{360, 60, 90, 20}, {360, 63, 90, 20}, {360, 67, 90, 20}, {360, 70, 90, 20}});
  }
  size_t NoteOns() const {
    size_t n = 0;
    for (const TSynthCardEventData& e : Card->Events) n += (e.Status & 0xF0) == 0x90 && e.Data2 > 0;
    return n;
  }
};

}  // namespace

TEST(ChordLookAhead, TheRackHearsOfEachChordBeforeItsNoteOns) {
  TChordSong s;
  ASSERT_TRUE(s.Song.Play());
  s.Song.Synth.Render(1700, s.Song.Engine);  // 1.7 s: past tick 360
  ASSERT_EQ(s.NoteOns(), 9u);
  const auto& chords = s.Song.Synth.Chords;
  ASSERT_EQ(chords.size(), 2u);  // the lone note at 240 is none
  // Told once each, ahead of the chord's first note-on and at most the look-ahead before it.
  EXPECT_EQ(chords[0].NoteOnsBefore, 0u);
  EXPECT_EQ(chords[1].NoteOnsBefore, 5u);
  for (const auto& c : chords) {
    EXPECT_GE(c.Ms, 0.0);
    EXPECT_LE(c.Ms, 3.0);
  }
}

TEST(ChordLookAhead, AMutedTrackAddsNoNotesToAChord) {
  TChordSong s;
  s.Tracks[1]->SetMute(true);
  ASSERT_TRUE(s.Song.Play());
  s.Song.Synth.Render(1700, s.Song.Engine);
  // Two note-ons at 120 are too few; the four at 360 still count.
  ASSERT_EQ(s.Song.Synth.Chords.size(), 1u);
  EXPECT_EQ(s.Song.Synth.Chords[0].NoteOnsBefore, 3u);
}

TEST(ChordLookAhead, APlayFromTheStartAgainTellsOfTheChordAgain) {
  TChordSong s;
  ASSERT_TRUE(s.Song.Play());
  s.Song.Synth.Render(700, s.Song.Engine);
  ASSERT_EQ(s.Song.Synth.Chords.size(), 1u);
  s.Song.Seq->Stop();
  s.Song.Seq->SetSongPosition(0);
  ASSERT_TRUE(s.Song.Play());
  s.Song.Synth.Render(700, s.Song.Engine);
  EXPECT_EQ(s.Song.Synth.Chords.size(), 2u);
}
