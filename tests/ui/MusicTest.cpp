/*
 * Checks the chord table, note names, key signatures and in-key pitch moves against fixed answers.
 * Chords are addressed by their index in one shared table, so the tests that use it run in a
 * fixture that builds it first and empties it afterwards. The key and name functions are tested
 * without that table.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/xsMusic.h"

namespace {

// PitchInScale and SnapPitchToScale take a chord index, so the table has to be filled before
// either is called. Clearing it afterwards keeps one test's entries out of the next.
class ChordTableTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildChordTable(); }
  void TearDown() override { ClearChordTable(); }
};

std::vector<int8_t> Offs(std::initializer_list<int> v) {
  std::vector<int8_t> r;
  for (int x : v) r.push_back(static_cast<int8_t>(x));
  return r;
}

}  // namespace

TEST_F(ChordTableTest, HoldsTheEntriesInOrder) {
  // Stops the test when the count is wrong, because the rows below index up to entry 84.
  ASSERT_EQ(ChordTable.size(), 85u);
  struct Row { int Index; const char* Name; std::vector<int8_t> Offsets; };
  const Row rows[] = {
      {0, "---", Offs({0, 0, 0})},
      {1, "major", Offs({0, 4, 7})},
      {8, "2nd", Offs({0, 2})},
      {11, "5th", Offs({0, 5})},
      {19, "5th Down", Offs({-5, 0})},
      {22, "Git Maj (E String)", Offs({0, 7, 12, 16, 19, 24})},
      {42, "maj7", Offs({0, 4, 7, 11})},
      {43, "maj7b5", Offs({0, 4, 6, 11})},
      {61, "9#13", Offs({0, 4, 7, 10, 14, 20})},
      {69, "min9-Maj7", Offs({0, 3, 7, 11, 14})},
      {78, "13b5b9", Offs({0, 4, 6, 10, 13, 21})},
      {82, "Pent Minor Scale", Offs({0, 3, 5, 6, 7, 10})},
      {83, "Maj Scale", Offs({0, 2, 4, 5, 7, 9, 11})},
      {84, "Min Scale", Offs({0, 2, 3, 5, 7, 9, 10})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(ChordTable[r.Index].Name, r.Name);
    EXPECT_EQ(ChordTable[r.Index].Offsets, r.Offsets);
  }
  // Every entry has 2 to 7 offsets and a unique name.
  for (size_t i = 0; i < ChordTable.size(); ++i) {
    EXPECT_GE(ChordTable[i].Offsets.size(), 2u);
    EXPECT_LE(ChordTable[i].Offsets.size(), 7u);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ChordTable[i].Name, ChordTable[j].Name);
  }
  BuildChordTable();  // building again does not append
  EXPECT_EQ(ChordTable.size(), 85u);
  // TearDown clears the table once more, so clearing an empty table has to work.
  ClearChordTable();
  EXPECT_TRUE(ChordTable.empty());
}

TEST_F(ChordTableTest, PitchInScaleAndSnapping) {
  EXPECT_EQ(PitchInScale(1, 64, 60), 64);
  // The result is the pitch itself when the chord holds it, otherwise -1. Chord 1 on 60 covers
  // offsets 0, 4 and 7, so 64 fits and 63 does not.
  EXPECT_EQ(PitchInScale(1, 63, 60), -1);
  // Chord 19 has the offset -5, and 60 - 5 = 55.
  EXPECT_EQ(PitchInScale(19, 55, 60), 55);
  // The chord repeats in every octave: on root 60 it holds each C, E and G. From 61 the next one
  // up is E, 64; from 59 the next one down is G, 55.
  struct Case { int Pitch, Root, Chord, Want; };
  const Case cases[] = {
      {61, 60, 1, 64},    // up first when not below the root
      {59, 60, 1, 55},    // below the root: search down
      {60, 60, 1, 60},    // already in the chord
      {127, 60, 1, 127},  // G is in C major
      {127, 61, 1, 125},  // nothing above: search down from the pitch
      {1, 5, 1, 0},       // below the root, down to 0 finds C (5 = F: F A C)
      {0, 3, 5, 3},       // below the root, nothing down to 0: search up from 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Pitch << " root " << c.Root << " chord " << c.Chord);
    EXPECT_EQ(SnapPitchToScale(c.Pitch, c.Root, c.Chord), c.Want);
  }
}

TEST(MusicTest, NoteNames) {
  EXPECT_EQ(NoteNumberToName(60), "C 5");
  EXPECT_EQ(NoteNumberToName(61), "C#5");
  EXPECT_EQ(NoteNumberToName(0), "C 0");
  // The octave is rounded down, not towards zero: -1 = -1 x 12 + 11, which is B of octave -1.
  EXPECT_EQ(NoteNumberToName(-1), "B -1");
  EXPECT_EQ(NoteNumberToName(-12), "C -1");
  EXPECT_EQ(NoteNumberToName(127), "G 10");

  EXPECT_EQ(NoteNameToNumber("C#5"), 61);
  EXPECT_EQ(NoteNameToNumber("c 4"), 48);
  // Text that is a plain number within range is taken as the pitch itself.
  EXPECT_EQ(NoteNameToNumber("60"), 60);
  EXPECT_EQ(NoteNameToNumber("-23"), -23);
  EXPECT_EQ(NoteNameToNumber("200"), 0);  // no note name, octave "00"
  EXPECT_EQ(NoteNameToNumber("a#-1"), -2);
  EXPECT_EQ(NoteNameToNumber("B10"), 131);  // no range limit
  EXPECT_THROW(NoteNameToNumber(""), std::invalid_argument);
  EXPECT_THROW(NoteNameToNumber("--1"), std::invalid_argument);
  EXPECT_THROW(NoteNameToNumber("C"), std::invalid_argument);
  EXPECT_THROW(NoteNameToNumber("Cx"), std::invalid_argument);
  // Runs from "C#-2" to "F#10", so it crosses zero and covers both one-digit and two-digit
  // octaves.
  for (int p = -23; p <= 126; ++p) EXPECT_EQ(NoteNameToNumber(NoteNumberToName(p)), p) << p;
}

TEST(MusicTest, KeySignatures) {
  EXPECT_EQ(KeySignatureName(8), "Unknown");
  EXPECT_EQ(KeySignatureName(-1), "F");
  EXPECT_EQ(KeySignatureName(7), "C-Sharp");
  EXPECT_EQ(KeySignatureName(-7), "C-Flat");
  // An unknown key leaves the caller's text untouched, which the word already in it makes visible.
  std::string t = "keep";
  KeySignatureText(9, t);
  EXPECT_EQ(t, "keep");
  KeySignatureText(1, t);
  EXPECT_EQ(t, "1 Sharp (G)");
  KeySignatureText(2, t);
  EXPECT_EQ(t, "2 Sharps(D)");
  KeySignatureText(-7, t);
  EXPECT_EQ(t, "7 Flats (C-Flat)");
  // Each sharp raises the root by 7 semitones: 7 x 7 = 49, and 49 mod 12 = 1. Three flats give
  // -21, which wraps to 3.
  EXPECT_EQ(KeyRootPitchClass(7), 1);
  EXPECT_EQ(KeyRootPitchClass(-3), 3);
  EXPECT_EQ(KeyRootPitchClass(99), 0);
  // The scale starts at its root, so the values wrap past 11 and are not sorted.
  EXPECT_EQ(KeyScale(2), (std::array<int, 7>{2, 4, 6, 7, 9, 11, 1}));
}

TEST(MusicTest, MovingAndSnappingInKey) {
  EXPECT_TRUE(PitchInKey(-1, 0));
  EXPECT_FALSE(PitchInKey(-12, 2));
  // Negative pitches wrap upwards: -13 + 24 = 11.
  EXPECT_TRUE(PitchClassMatches(-13, 11));
  // Steps are counted in scale notes, but the result is a distance in semitones: one step up from
  // C is D, 2 away, and seven steps make an octave of 12.
  EXPECT_EQ(ShiftPitchInKey(0, 1, 60), 2);
  EXPECT_EQ(ShiftPitchInKey(0, -1, 60), -1);
  EXPECT_EQ(ShiftPitchInKey(0, 7, 60), 12);
  EXPECT_EQ(ShiftPitchInKey(0, 0, 60), 0);
  EXPECT_EQ(ShiftPitchInKey(0, 1, 61), 1);  // from outside the key
  EXPECT_EQ(SnapPitchUpToKey(0, 61), 62);
  EXPECT_EQ(SnapPitchUpToKey(12, 61), 61);  // clamped to 7 sharps
  EXPECT_EQ(SnapPitchUpToKey(-20, 60), 61);  // clamped to 7 flats: C is not in C-flat major
}

TEST(MusicTest, ArpDirectionNames) {
  EXPECT_EQ(ArpDirectionName(0), "---");
  EXPECT_EQ(ArpDirectionName(11), "Down4");
  EXPECT_EQ(ArpDirectionName(45), "BigArp9DbL");
  // Names exist for 0 to 45; an index on either side gives an empty text.
  EXPECT_EQ(ArpDirectionName(46), "");
  EXPECT_EQ(ArpDirectionName(-1), "");
}
