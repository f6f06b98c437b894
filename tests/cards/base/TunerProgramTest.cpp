// The tuner block travelling with an instrument card's programs and banks.
#include <gtest/gtest.h>

#include <cstring>

#include "cards/support/CardTestSupport.h"

namespace {

// Saving again through this helper is how the tests compare whole cards: equal bytes mean that
// everything the list stores is equal, not just the tuner fields. LoadProgram takes the same false
// flag to read the list back.
std::vector<uint8_t> ListOf(TTestInstrument& card) {
  TMemoryStream s;
  card.SaveProgram(s, false);
  return s.Bytes();
}

// Offsets just behind each tuner block in a program list.
std::vector<size_t> BlockEnds(const std::vector<uint8_t>& bytes) {
  // Offsets come out in ascending order, so back() is the last block. The bound keeps the compare
  // inside the data: a block cut short at the end is not reported, and empty data gives an empty
  // result.
  std::vector<size_t> ends;
  for (size_t i = 0; i + kTunerBlockSize <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, "RAVa", 4) == 0) ends.push_back(i + kTunerBlockSize);
  return ends;
}

TEST(TunerProgramTest, AProgramListCarriesTheTunerAfterEveryProgramAndRoundTrips) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument a(&rate.Context);
  a.TunerNote = 69;
  a.TunerShape = 2;
  const auto list = ListOf(a);
  EXPECT_EQ(BlockEnds(list).size(), a.Programs.size());
  EXPECT_EQ(BlockEnds(list).back(), list.size());  // the block closes each program's data

  TTestInstrument b(&rate.Context);
  TMemoryStream in(list);
  b.LoadProgram(in, false);
  // Ending exactly at the list's size shows that the last program's block was consumed too, not
  // left unread.
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(list.size()));
  EXPECT_EQ(b.TunerNote, 69);
  EXPECT_EQ(b.TunerShape, 2);
  EXPECT_EQ(ListOf(b), list);

  // The same through a chunk bank.
  TMemoryStream bank;
  a.SaveBank(bank);
  TTestInstrument c(&rate.Context);
  TMemoryStream bankIn(bank.Bytes());
  c.LoadBank(bankIn);
  EXPECT_EQ(c.TunerNote, 69);
  EXPECT_EQ(c.TunerShape, 2);
  TMemoryStream again;
  c.SaveBank(again);
  EXPECT_EQ(again.Bytes(), bank.Bytes());
}

TEST(TunerProgramTest, AProgramFileHoldsNoTunerBlockAndRoundTrips) {
  InitCardTestServices();
  TCardRate rate(48000);
  TTestInstrument a(&rate.Context);
  a.TunerNote = 69;
  a.TunerShape = 2;
  TMemoryStream file;
  a.SaveProgramFile(file);
  EXPECT_TRUE(BlockEnds(file.Bytes()).empty());

  TTestInstrument b(&rate.Context);
  // Both values differ from those of a, so a load that touched the tuner would show.
  b.TunerNote = 50;
  b.TunerShape = 1;
  TMemoryStream in(file.Bytes());
  b.LoadProgramFile(in);
  EXPECT_EQ(b.TunerNote, 50);  // a single program leaves the tuner alone
  EXPECT_EQ(b.TunerShape, 1);
  TMemoryStream again;
  b.SaveProgramFile(again);
  // The bytes match although the two tuners differ, since a program file stores none of it.
  EXPECT_EQ(again.Bytes(), file.Bytes());
}

TEST(TunerProgramTest, AListWithoutTheBlocksLoadsAndLeavesTheTuner) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument a(&rate.Context);
  a.TunerNote = 69;
  auto list = ListOf(a);
  // Take every block out, last first.
  const auto ends = BlockEnds(list);
  // Erasing moves everything behind the block forward, so going from the back keeps the offsets
  // still to be used valid.
  for (auto it = ends.rbegin(); it != ends.rend(); ++it)
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it - kTunerBlockSize),
               list.begin() + static_cast<std::ptrdiff_t>(*it));
  TTestInstrument b(&rate.Context);
  b.TunerNote = 40;
  b.TunerShape = 3;
  TMemoryStream in(list);
  b.LoadProgram(in, false);
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(list.size()));
  EXPECT_EQ(b.TunerNote, 40);
  EXPECT_EQ(b.TunerShape, 3);
}

TEST(TunerProgramTest, ACutBlockFailsTheLoadAndChangesNothing) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument a(&rate.Context);
  a.TunerNote = 69;
  a.TunerShape = 2;
  // A name that b was not given, so a program taken over before the failure would show up in the
  // final list comparison.
  a.SetProgramName(0, "Donor");
  const auto list = ListOf(a);
  const size_t lastEnd = BlockEnds(list).back();
  // Bytes kept of the last block: 4 leaves just the tag, 6 and 13 stop further in. Each must stay
  // below kTunerBlockSize, or nothing would be cut.
  for (size_t keep : {size_t{4}, size_t{6}, size_t{13}}) {
    SCOPED_TRACE(keep);
    // Data that ends inside the last block: every program before it is whole.
    std::vector<uint8_t> cut(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(lastEnd - kTunerBlockSize + keep));
    TTestInstrument b(&rate.Context);
    b.TunerNote = 40;
    b.TunerShape = 3;
    // Taken after the tuner is set, so the snapshot covers programs and tuner together.
    const auto before = ListOf(b);
    TMemoryStream in(cut);
    EXPECT_THROW(b.LoadProgram(in, false), EStreamError);
    EXPECT_EQ(b.TunerNote, 40);
    EXPECT_EQ(b.TunerShape, 3);
    EXPECT_EQ(ListOf(b), before);
  }
}

}  // namespace
