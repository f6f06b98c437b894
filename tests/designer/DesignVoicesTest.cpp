/*
 * Checks how TSPVoices hands notes to its voices, without a design or a master around it. NoteOn
 * picks a voice by state and age, AdvanceVoices makes the voices older, NoteOff releases them, and
 * silent reports count up to the point where a voice is finished. Several tests write Age or
 * ReductionLimit directly to reach a state that would otherwise take long to build.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "designer/DesignVoices.h"

namespace {

TEST(DesignVoices, AChordAfterCreationTakesOneVoicePerNote) {
  TSPVoices v;
  v.SetMaxVoices(4);
  for (int16_t n : {60, 64, 67}) v.NoteOn(n, 100, 0);
  std::set<int16_t> notes;
  for (int i = 0; i < 3; ++i) {
    // 144 marks a voice whose note is on; 128, further down, one that was released.
    EXPECT_EQ(v.Voice(i).State, 144);
    notes.insert(v.Voice(i).Note);
  }
  EXPECT_EQ(notes, (std::set<int16_t>{60, 64, 67}));
  // After all notes off every age is 0 again: still one voice per note.
  v.AllNotesOff(true);
  v.NoteOn(50, 100, 0);
  v.NoteOn(52, 100, 0);
  EXPECT_NE(v.Voice(0).Note, v.Voice(1).Note);
  EXPECT_EQ(v.Voice(0).Finished, 0);
  EXPECT_EQ(v.Voice(0).Velocity, 100 / 127.0);
}

TEST(DesignVoices, TheOldestFreeVoiceIsTakenAndStealingOnlyWhenNoneIsFree) {
  TSPVoices v;
  v.SetMaxVoices(3);
  // Voices 1 and 2 tie at 300, and the lower index wins. Voice 2 follows, then voice 0 with 100.
  v.Voice(0).Age = 100;
  v.Voice(1).Age = 300;
  v.Voice(2).Age = 300;
  v.NoteOn(70, 90, 2);
  EXPECT_EQ(v.Voice(1).Note, 70);
  EXPECT_EQ(v.Voice(1).Channel, 2);
  v.NoteOn(71, 90, 0);  // voice 2 (age 300) is free
  EXPECT_EQ(v.Voice(2).Note, 71);
  v.NoteOn(72, 90, 0);
  EXPECT_EQ(v.Voice(0).Note, 72);
  v.AdvanceVoices(10);
  // Age 50 must make voice 2 the oldest. That works because NoteOn took the others back from 300
  // and 100, and they have aged by only 10 since.
  v.Voice(2).Age = 50;
  v.NoteOn(73, 90, 0);  // all on: the oldest is stolen
  EXPECT_EQ(v.Voice(2).Note, 73);
}

TEST(DesignVoices, NoteOffOfAnUnplayedNoteChangesNothing) {
  TSPVoices v;
  v.NoteOn(60, 100, 0);
  v.AdvanceVoices(5);
  EXPECT_EQ(v.NoteOff(61, 0), 1);
  EXPECT_EQ(v.Voice(0).State, 144);
  EXPECT_EQ(v.Voice(0).Age, 5);
  // The release velocity replaces Velocity, while NoteOnVelocity keeps the value of the attack.
  v.NoteOff(60, 64);
  EXPECT_EQ(v.Voice(0).State, 128);
  EXPECT_EQ(v.Voice(0).Velocity, 64 / 127.0);
  EXPECT_EQ(v.Voice(0).NoteOnVelocity, 100 / 127.0);
}

struct TCountCase {
  int32_t Max;
  int32_t Count;
  int32_t ExpectedMax;
  int32_t ExpectedCount;
};

TEST(DesignVoices, CountsAreClampedToTheTenVoices) {
  // The count is limited by the clamped maximum: -3 becomes 1, so a wish for 5 voices also ends at
  // 1. The last row passes the smallest 32-bit number.
  const TCountCase cases[] = {{4, 0, 4, 1},   {4, 12, 4, 4},      {50, 10, 10, 10},
                              {-3, 5, 1, 1},  {2147483647, 3, 10, 3}, {10, -2147483647 - 1, 10, 1}};
  for (const auto& c : cases) {
    TSPVoices v;
    v.SetMaxVoices(c.Max);
    v.SetVoiceCount(c.Count);
    EXPECT_EQ(v.MaxVoices(), c.ExpectedMax) << c.Max << " " << c.Count;
    EXPECT_EQ(v.VoiceCount(), c.ExpectedCount) << c.Max << " " << c.Count;
    v.NoteOn(60, 1, 0);
    v.AdvanceVoices(1);
  }
}

TEST(DesignVoices, AgesAdvanceBeyondTheCountAndStopAtTheirMaximum) {
  TSPVoices v;
  v.SetMaxVoices(4);
  v.SetVoiceCount(2);
  v.AdvanceVoices(7);
  // Ages follow the maximum of 4 and not the count of 2, so voice 3 grows older and voice 4 does
  // not.
  EXPECT_EQ(v.Voice(3).Age, 7);
  EXPECT_EQ(v.Voice(4).Age, 0);
  // 192 more would run past the largest 32-bit value and turn the age negative; it has to stick at
  // the maximum.
  v.Voice(0).Age = std::numeric_limits<int32_t>::max() - 3;
  v.AdvanceVoices(192);
  EXPECT_EQ(v.Voice(0).Age, std::numeric_limits<int32_t>::max());
  v.AdvanceVoices(192);
  EXPECT_EQ(v.Voice(0).Age, std::numeric_limits<int32_t>::max());
}

TEST(DesignVoices, ANoteOnStartsTheReductionCountAfresh) {
  TSPVoices v;
  v.Voice(0).ReductionLimit = 2;
  v.NoteOn(60, 100, 0);
  v.Voice(0).ReductionTick();
  EXPECT_EQ(v.Voice(0).Finished, 0);
  v.NoteOff(60, 0);
  v.NoteOn(62, 100, 0);  // the same voice again
  ASSERT_EQ(v.Voice(0).Note, 62);
  // If the tick from the first note were still counted, this one would be the second of two and
  // finish the voice too early.
  v.Voice(0).ReductionTick();
  EXPECT_EQ(v.Voice(0).Finished, 0);  // one report of two
  v.Voice(0).ReductionTick();
  EXPECT_EQ(v.Voice(0).Finished, 1);
}

}  // namespace
