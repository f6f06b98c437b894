// The tuner block behind an instrument card's program data.
#include <gtest/gtest.h>

#include "cards/support/CardTestSupport.h"

namespace {

TEST(ProgramBlockTest, ATunerSavedAtNote69Shape2RestoresBoth) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  card.TunerNote = 69;
  card.TunerShape = 2;
  TMemoryStream s;
  ASSERT_TRUE(card.SaveTuner(s, false));
  ASSERT_EQ(s.GetSize(), kTunerBlockSize);
  // Four tag bytes, a two-byte version, then note and shape as four-byte little-endian integers: 4
  // + 2 + 4 + 4 = 14 bytes. The on/off state has no place in the block.
  const std::vector<uint8_t> expected = {'R', 'A', 'V', 'a', 1, 0, 69, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(s.Bytes(), expected);
  // Both values are changed so that only a real load can bring 69 and 2 back.
  card.TunerNote = 10;
  card.TunerShape = 0;
  s.SetPosition(0);
  EXPECT_EQ(card.LoadTuner(s, false), kTunerBlockSize);
  EXPECT_EQ(card.TunerNote, 69);
  EXPECT_EQ(card.TunerShape, 2);
  EXPECT_FALSE(card.TunerOn);
}

TEST(ProgramBlockTest, SkipWritesAndReadsNothing) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  TMemoryStream s;
  EXPECT_TRUE(card.SaveTuner(s, true));
  EXPECT_EQ(s.GetSize(), 0);
  // A valid block with other values is put in the stream, so a load that ignored the skip flag
  // would turn the note from 72 into 50.
  WriteTunerBlock(s, TTunerBlock{50, 1});
  s.SetPosition(0);
  EXPECT_EQ(card.LoadTuner(s, true), 0);
  EXPECT_EQ(card.TunerNote, 72);
  EXPECT_EQ(s.GetPosition(), 0);
}

struct TReadCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

class NoBlockTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(NoBlockTest, LeavesTheTunerAndTheStreamWhereTheBlockWouldBegin) {
  // The two leading bytes tell a return to the block's start, position 2, from a plain rewind to
  // 0.
  std::vector<uint8_t> bytes = {9, 9};  // framework data before
  bytes.insert(bytes.end(), GetParam().Bytes.begin(), GetParam().Bytes.end());
  TMemoryStream s(bytes);
  s.SetPosition(2);
  // "CutInShape" contains a complete note of 69, yet 61 must survive: nothing is stored until the
  // whole block has been read.
  TTunerBlock b{61, 3};
  EXPECT_EQ(ReadTunerBlock(s, b), 0);
  EXPECT_EQ(s.GetPosition(), 2);
  EXPECT_EQ(b.Note, 61);
  EXPECT_EQ(b.Shape, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoBlockTest,
    ::testing::Values(TReadCase{"End", {}}, TReadCase{"OtherTag", {'P', 'c', 'M', 'p', 1, 0, 0, 0}},
                      TReadCase{"TagOnly", {'R', 'A', 'V', 'a'}},
                      TReadCase{"CutInShape", {'R', 'A', 'V', 'a', 1, 0, 69, 0, 0, 0, 2, 0}},
                      TReadCase{"ShortTag", {'R', 'A', 'V'}}),
    [](const ::testing::TestParamInfo<TReadCase>& i) { return std::string(i.param.Name); });

TEST(ProgramBlockTest, TheVersionIsReadAndIgnored) {
  // Four 0xFF bytes read as a signed integer give -1, which is accepted unclamped. The final 0xAA
  // lies beyond the block and stays unread.
  TMemoryStream s(std::vector<uint8_t>{'R', 'A', 'V', 'a', 7, 1, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0xAA});
  TTunerBlock b;
  EXPECT_EQ(ReadTunerBlock(s, b), kTunerBlockSize);
  EXPECT_EQ(b.Note, -1);
  EXPECT_EQ(b.Shape, 3);
  EXPECT_EQ(s.GetPosition(), kTunerBlockSize);
}

}  // namespace
