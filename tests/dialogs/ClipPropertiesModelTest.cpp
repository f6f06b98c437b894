// The clip properties dialog's model on a real song: the sliders move the clip
// at once, Cancel puts it back, OK applies the typed values held inside the
// pattern.
#include <gtest/gtest.h>

#include "dialogs/ClipPropertiesModel.h"
#include "sequencer/SeqTestSupport.h"

namespace {

struct TClipSong : TSongHarness {
  TClipSong() {
    Track = AddTrack(ttMidi, 1, 0);
    // Notes to tick 287: the pattern is 288 ticks long.
    Clip = AddClip(Track, 960, {{0, 60, 100, 48}, {240, 62, 100, 47}});
  }
  TSequencerTrack* Track;
  TTrackClip* Clip;
  // The three values that fix where a clip lies. The visible start is PatternStart + StartOffset,
  // and a Duration of 0 means all of the pattern from the offset on.
  struct TPlace {
    int64_t PatternStart;
    int32_t Offset, Duration;
    bool operator==(const TPlace&) const = default;
  };
  TPlace Place() const { return {Clip->PatternStart, Clip->StartOffset, Clip->Duration}; }
};

}  // namespace

TEST(ClipPropertiesModel, WholePatternClipShowsTheFullLengthAndAnOffsetSliderThatCannotMove) {
  TClipSong s;
  const int32_t len = s.Clip->PatternLength;
  ASSERT_EQ(len, 288);
  s.Clip->SetStartOffset(20);  // hidden head, rest shown
  TClipPropertiesModel m(*s.Clip);
  EXPECT_TRUE(m.SlidersEnabled());
  EXPECT_EQ(m.LengthSliderMax(), len);
  EXPECT_EQ(m.LengthSliderPosition(), len);
  EXPECT_EQ(m.OffsetSliderMax(), 0);
  const auto before = s.Place();
  // With the length slider at the full 288 there is no room left for an offset, so the move must
  // change nothing, not even the offset of 20 already there.
  m.OffsetSliderMoved(100);
  EXPECT_EQ(s.Place(), before);
}

TEST(ClipPropertiesModel, SlidersMoveTheClipAndCancelPutsItBack) {
  TClipSong s;
  const auto opened = s.Place();
  TClipPropertiesModel m(*s.Clip);
  m.LengthSliderMoved(1);
  EXPECT_EQ(s.Clip->Duration, 1);
  EXPECT_EQ(s.Clip->EndTime, s.Clip->Start + 1);  // the clip itself changed
  // The offset may go as far as the shown length leaves room: 288 - 1 = 287.
  EXPECT_EQ(m.OffsetSliderMax(), 287);
  // The pattern moves back by as much as the offset grows: 960 - 100 = 860, and 860 + 100 keeps
  // the visible start at 960.
  m.OffsetSliderMoved(100);
  // The visible part stays where the pattern started at opening.
  EXPECT_EQ(s.Clip->StartOffset, 100);
  EXPECT_EQ(s.Clip->PatternStart, 860);
  EXPECT_EQ(s.Clip->Start, 960);
  m.Restore();
  EXPECT_EQ(s.Place(), opened);
  EXPECT_EQ(s.Clip->Duration, 0);  // the whole pattern again
  EXPECT_EQ(s.Clip->EndTime, 960 + 288);
}

TEST(ClipPropertiesModel, OkPlacesWithTheOldOffsetThenAppliesTheTypedOffsetAndLength) {
  struct TCase {
    const char* Name;
    int32_t OffsetBefore;
    int64_t Position;
    const char *OffsetText, *LengthText;
    int64_t PatternStart;
    int32_t Offset, Duration;
  };
  // In the first row the pattern goes to 1920 - 10 = 1910, and the typed 30 then puts the visible
  // start at 1940. Text that is no number counts as 0, and an offset of 5000 is held at 287, the
  // last tick. From offset 200 only 288 - 200 = 88 ticks are left, so a length of 100 becomes 88.
  const TCase cases[] = {
      // The placement takes the offset in force; the typed offset then moves the visible start.
      {"position and offset", 10, 1920, "30", "100", 1910, 30, 100},
      {"offset not a number", 10, 970, "x7", "0", 960, 0, 0},
      {"negative offset and length", 0, 960, "-5", "-3", 960, 0, 0},
      {"offset past the pattern", 0, 960, "5000", "0", 960, 287, 0},
      {"length past the pattern's end", 0, 960, "200", "100", 960, 200, 88},
      {"length of the whole rest", 0, 960, "0", "288", 960, 0, 288},
  };
  for (const TCase& c : cases) {
    TClipSong s;
    s.Clip->SetStartOffset(c.OffsetBefore);
    TClipPropertiesModel m(*s.Clip);
    // The name is given with blanks around it and must be stored without them.
    m.Apply(c.Position, c.OffsetText, c.LengthText, "  Verse  ", true, true);
    EXPECT_EQ(s.Clip->PatternStart, c.PatternStart) << c.Name;
    EXPECT_EQ(s.Clip->StartOffset, c.Offset) << c.Name;
    EXPECT_EQ(s.Clip->Duration, c.Duration) << c.Name;
    EXPECT_EQ(s.Clip->Pattern->Name, "Verse") << c.Name;
    EXPECT_EQ(s.Clip->Pattern->UseColours, 1) << c.Name;
    EXPECT_EQ(s.Clip->Pattern->ShowName, 1) << c.Name;
  }
}

TEST(ClipPropertiesModel, HoldsKeepTheVisiblePartInsideThePattern) {
  struct TCase {
    int32_t Offset, Length, PatternLength;
    int32_t HeldOffset, HeldLength;
  };
  const TCase cases[] = {
      {-1, 10, 100, 0, 10},   {100, 0, 100, 99, 0},   {99, 5, 100, 99, 1},
      {40, 61, 100, 40, 60},  {0, -7, 100, 0, 0},     {0, 0, 1, 0, 0},
      {5, 5, 1, 0, 1},
  };
  for (const TCase& c : cases) {
    // The length is held against the offset already held, so the order counts: with a pattern of 1
    // tick, offset 5 becomes 0 and length 5 then becomes 1. A length of 0 stays 0, as it stands
    // for the whole rest.
    const int32_t offset = TClipPropertiesModel::HeldOffset(c.Offset, c.PatternLength);
    EXPECT_EQ(offset, c.HeldOffset) << c.Offset << " " << c.PatternLength;
    EXPECT_EQ(TClipPropertiesModel::HeldLength(c.Length, offset, c.PatternLength), c.HeldLength)
        << c.Offset << " " << c.Length << " " << c.PatternLength;
  }
}

TEST(ClipPropertiesModel, LengthSliderPastTheRoomLeftPullsTheOffsetBack) {
  TClipSong s;
  s.Clip->SetDuration(100);
  TClipPropertiesModel m(*s.Clip);
  m.OffsetSliderMoved(150);
  ASSERT_EQ(s.Clip->StartOffset, 150);
  // Length wins over offset: 150 + 250 would pass the end at 288, so the offset drops to 288 - 250
  // = 38. At the full length it drops to 0.
  m.LengthSliderMoved(250);
  EXPECT_EQ(s.Clip->Duration, 250);
  EXPECT_EQ(s.Clip->StartOffset, 38);
  EXPECT_LE(s.Clip->StartOffset + s.Clip->Duration, s.Clip->PatternLength);
  m.LengthSliderMoved(288);
  EXPECT_EQ(s.Clip->StartOffset, 0);
  EXPECT_EQ(m.OffsetSliderMax(), 0);
}

TEST(ClipPropertiesModel, EmptyPatternDisablesBothSliders) {
  TClipSong s;
  TTrackClip* empty = s.AddClip(s.Track, 3000, {});
  TClipPropertiesModel m(*empty);
  EXPECT_FALSE(m.SlidersEnabled());
  const int64_t start = empty->PatternStart;
  // Moves that arrive although the sliders are disabled must leave the clip alone, since an empty
  // pattern has no range to hold them in.
  m.LengthSliderMoved(5);
  m.OffsetSliderMoved(3);
  EXPECT_EQ(empty->Duration, 0);
  EXPECT_EQ(empty->StartOffset, 0);
  EXPECT_EQ(empty->PatternStart, start);
}
