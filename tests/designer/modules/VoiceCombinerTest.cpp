/*
 * Checks by plain sums which voices the combiner adds: as each voice plays its own whole number,
 * the total tells which ones were counted. A test may connect the limit input, then compiles,
 * clears the Finished flags by hand instead of playing notes, runs, and reads the output. The
 * limit is read at compile, so a changed connection shows only after the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/RealTime.h"
#include "designer/DesignVoices.h"
#include "designer/modules/MathAndControlHarness.h"
#include "designer/modules/VoiceCombiner.h"

using namespace modules_test;

namespace {

// A critical source whose voice v plays v + 1, summed by a combiner into the design output.
struct TCombinerDesign {
  THarness H;
  TSequenceSource* Source = nullptr;
  TSPVoiceCombiner* Combiner = nullptr;

  explicit TCombinerDesign(int voices) : H(voices) {
    Source = H.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{1.0}, 1.0));
    Combiner = H.Add<TSPVoiceCombiner>(TSPVoiceCombiner::kModule.Code);
    Combiner->ConnectInput(0, 0, Source);
    H.Listen(Combiner);
  }
  TSPVoices& Voices() { return *H.List().CurrentVoices(); }
  // Stands in for starting notes: a voice whose Finished is 0 is processed and summed.
  void Unfinish(int count) {
    for (int i = 0; i < count; ++i) Voices().Voice(i).Finished = 0;
  }
};

TEST(VoiceCombiner, SumsEveryUnfinishedVoice) {
  TCombinerDesign d(8);
  d.H.Compile();
  EXPECT_EQ(d.Combiner->MaxVoices, 8);
  EXPECT_TRUE(d.H.InCallList(d.Combiner));
  EXPECT_FALSE(d.H.InCallList(d.Source));  // runs from the voice lists only
  d.Unfinish(8);
  d.H.Run();
  EXPECT_DOUBLE_EQ(d.H.Left(0), 36.0);  // 1 + 2 + ... + 8
  // Voice 2 plays 3, so the sum must fall from 36 to 33.
  d.Voices().Voice(2).Finished = 1;
  d.H.Run();
  EXPECT_DOUBLE_EQ(d.H.Left(10), 33.0);
}

struct TMaxCase {
  const char* Knob;
  int32_t Voices;
  double Sum;
};

class MaxKnob : public ::testing::TestWithParam<TMaxCase> {};

// All eight voices are marked unfinished, also those beyond the limit, so the limit alone must
// hold the sum down: with three voices 1 + 2 + 3 = 6.
TEST_P(MaxKnob, LimitsVoicesProcessedAndPlayed) {
  const TMaxCase& c = GetParam();
  TCombinerDesign d(8);
  d.Combiner->ConnectInput(1, 0, d.H.Constant(c.Knob));
  d.H.Compile();
  EXPECT_EQ(d.Combiner->MaxVoices, c.Voices);
  EXPECT_EQ(d.Voices().VoiceCount(), c.Voices);
  d.Unfinish(8);
  d.H.Run();
  EXPECT_DOUBLE_EQ(d.H.Left(0), c.Sum);
}

// The limit is rounded and then held between 1 and the design's 8 voices. 2.6 gives 3, but the
// exact half 2.5 gives 2, so halves are not simply rounded up.
INSTANTIATE_TEST_SUITE_P(Cases, MaxKnob,
                         ::testing::Values(TMaxCase{"2.6", 3, 6.0}, TMaxCase{"0", 1, 1.0}, TMaxCase{"-4", 1, 1.0},
                                           TMaxCase{"20", 8, 36.0}, TMaxCase{"2.5", 2, 3.0}));

TEST(VoiceCombiner, DisconnectingMaxRestoresAllVoicesAtTheNextCompile) {
  TCombinerDesign d(8);
  TSPConstant* knob = d.H.Constant("2");
  d.Combiner->ConnectInput(1, 0, knob);
  d.H.Compile();
  EXPECT_EQ(d.Combiner->MaxVoices, 2);
  d.Combiner->DisconnectInputAll(1);
  d.H.Compile();
  EXPECT_EQ(d.Combiner->MaxVoices, 8);
}

// The combiner already takes in all voices itself, so a request for one other voice must be
// refused and leave the list as it was.
TEST(VoiceCombiner, CompiledForAnotherVoiceAddsNothing) {
  TCombinerDesign d(8);
  d.H.Compile();
  TRTProcsList list;
  int counter = 0;
  EXPECT_FALSE(d.Combiner->AddToCallList(d.H.Out, 0, counter, list, 3));
  EXPECT_TRUE(list.empty());
}

// The block pull sums into blocks made at compile, not per pull.
TEST(VoiceCombiner, BlockPullSumsWithoutAllocating) {
  TCombinerDesign d(4);
  d.H.Compile();
  d.Unfinish(4);
  // Filled with -1, so a sample the pull failed to write cannot pass for the sum 1 + 2 + 3 + 4 =
  // 10.
  std::vector<double> block(64, -1.0);
  TSPStreamChunk c;
  c.Buffer = block.data();
  // Read right before the pull and compared right after it, so that allocations by the test itself
  // stay out of the count.
  const uint64_t before = ThreadAllocationCount();
  d.Combiner->GetDataChunk(c);
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_DOUBLE_EQ(block[0], 10.0);
  EXPECT_DOUBLE_EQ(block[43], 10.0);
  TSPStreamData one;
  d.Combiner->GetData(one);
  EXPECT_DOUBLE_EQ(one.Value, 10.0);
}

}  // namespace
