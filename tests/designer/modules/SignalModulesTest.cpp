/*
 * Checks that the two signal modules, codes 167 and 168, hand their input on unchanged. One test
 * compares a design with such a module in the path against the same sine wired straight to the
 * output. The others drive a module without a design, using a source whose values reveal how often
 * and in which way it was pulled.
 */
#include <gtest/gtest.h>

#include "designer/modules/SignalModules.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

// Answers 1, 2, 3 ... per sample and 0..n-1 per block, counting the pulls.
class TCountingSource : public TSPBase {
 public:
  TCountingSource() { SetPortCounts(0, 1); }
  void GetData(TSPStreamData& d) override { d.Value = ++Samples; }
  void GetDataChunk(TSPStreamChunk& c) override {
    ++Blocks;
    // The first block holds 100, 101, 102 and so on, the second starts at 200. Block number and
    // position can both be read from a value while blocks are shorter than 100 samples.
    for (int32_t s = 0; s < Context->BlockSize; ++s) c.Buffer[s] = 100.0 * Blocks + s;
  }
  int Samples = 0;
  int Blocks = 0;
};

class SignalPassThrough : public ::testing::TestWithParam<int32_t> {};

TEST_P(SignalPassThrough, RunFromTheCallListPassesTheInputThrough) {
  TModuleRig direct(NewSourceAndFilterModule(92));
  direct.Level(0, 69.0);
  direct.Compile();
  TModuleRig rig(NewSourceAndFilterModule(GetParam()));
  TSPBase* sine = rig.AddModule(92);
  // Level would wire to the module under test, so the sine's pitch is added and connected by hand.
  auto* pitch = Add<TTestLevel>(*rig.Master->List(), kLevelCode);
  pitch->Value = 69.0;
  sine->ConnectInput(0, 0, pitch);
  rig.Module->ConnectInput(0, 0, sine);
  rig.Compile();
  // Exact equality holds because both designs start fresh and run the same number of blocks.
  EXPECT_EQ(rig.Run(10), direct.Run(10));
}

INSTANTIATE_TEST_SUITE_P(SignalModules, SignalPassThrough, ::testing::Values(167, 168));

TEST(SignalModules, AnUnconnectedSampleSignalOutputsZeros) {
  TModuleRig rig(NewSourceAndFilterModule(167));
  rig.Compile();
  for (double v : rig.Run(3)) EXPECT_EQ(v, 0.0);
}

TEST(SignalModules, ASampleSignalPulledForABlockPullsItsInputOncePerSample) {
  TSPSampleSignal m;
  TCountingSource src;
  m.SetVoiceCount(1);
  m.ConnectInput(0, 0, &src);
  std::vector<double> out(static_cast<size_t>(m.Context->PaddedBlock));
  TSPStreamChunk c;
  c.Buffer = out.data();
  m.GetDataChunk(c);
  EXPECT_EQ(src.Samples, m.Context->BlockSize);
  for (int32_t s = 0; s < m.Context->BlockSize; ++s) EXPECT_EQ(out[static_cast<size_t>(s)], s + 1.0);
}

TEST(SignalModules, ABufferSignalFetchesOneBlockAndAnswersEachConsumerInTurn) {
  TSPBufferSignal m;
  TCountingSource src;
  m.SetVoiceCount(1);
  m.ConnectInput(0, 0, &src);
  // No design is compiled here to count the consumers, so the number is set by hand. The read
  // position must move on only after both have had the sample.
  m.Kernel(0)->LimitA = 2;  // two consumers
  const int32_t n = m.Context->BlockSize;
  for (int32_t s = 0; s < 2 * n; ++s) {
    TSPStreamData a, b;
    m.GetData(a);
    m.GetData(b);
    EXPECT_EQ(a.Value, b.Value);
    // With 44-sample blocks, s = 45 is sample 1 of the second block: 100 * 2 + 1 = 201.
    EXPECT_EQ(a.Value, 100.0 * (1 + s / n) + s % n);
  }
  EXPECT_EQ(src.Blocks, 2);
}

}  // namespace
