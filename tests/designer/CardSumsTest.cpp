/*
 * Drives the output sum and the input sum directly, with no master and no compile: sources are
 * wired or blocks filled by hand, one render or mix step runs, and the result is compared with
 * plain arithmetic. Stereo blocks are interleaved, left at even and right at odd indices, 2 *
 * BlockSize values long. Most fills are ramps, so a wrong channel, frame or offset shows up as a
 * wrong number. On the input sum the steps go ClearMix, AddSourceToMix per source, SplitMix, and
 * then the channels can be read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/RealTime.h"
#include "designer/CardSums.h"

namespace {

// A block source: every sample of output o is Value[o].
class TConstantSource : public TSPBase {
 public:
  TConstantSource() { SetPortCounts(0, 2); }
  void GetDataChunk(TSPStreamChunk& c) override {
    ++Pulls;
    // Sample k is Value[port] + k, a ramp that starts again with the next chunk: Value[1] = 100
    // gives 100, 101, 102. A port other than 0 reads Value[1].
    for (int32_t k = 0; k < Context->BlockSize; ++k) c.Buffer[k] = Value[c.Port == 0 ? 0 : 1] + k;
  }
  double Value[2] = {0.0, 0.0};
  int Pulls = 0;
};

// Writes the interleaved block itself, bypassing RenderBlock, so a sum can serve as a source with
// known content: base 1 gives left 1, 3, 5 and right 2, 4, 6.
void FillOutput(TOutputChannelSum& sum, double base) {
  double* out = sum.OutputBlock();
  for (int32_t i = 0; i < 2 * sum.Context->BlockSize; ++i) out[i] = base + i;
}

TEST(CardSums, OutputSumWithoutWiresRendersSilenceAndSaysSo) {
  TOutputChannelSum sum;
  // Filled with non-zero values first, so the zeros below prove that RenderBlock wrote silence and
  // did not just return false.
  FillOutput(sum, 5.0);
  EXPECT_FALSE(sum.RenderBlock());
  for (int32_t i = 0; i < 2 * sum.Context->BlockSize; ++i) ASSERT_EQ(sum.OutputBlock()[i], 0.0);
}

TEST(CardSums, RenderBlockInterleavesTheWiredSources) {
  TOutputChannelSum sum;
  TConstantSource src;
  src.Value[0] = 1.0;
  src.Value[1] = 100.0;
  ASSERT_TRUE(sum.ConnectInput(0, 0, &src));
  ASSERT_TRUE(sum.ConnectInput(1, 1, &src));
  EXPECT_TRUE(sum.RenderBlock());
  const double* out = sum.OutputBlock();
  for (int32_t k = 0; k < sum.Context->BlockSize; ++k) {
    ASSERT_EQ(out[2 * k], 1.0 + k);
    ASSERT_EQ(out[2 * k + 1], 100.0 + k);
  }
}

TEST(CardSums, AnInputWithTwoWiresIsNotPulled) {
  TOutputChannelSum sum;
  TConstantSource a, b;
  a.Value[0] = 1.0;
  ASSERT_TRUE(sum.ConnectInput(0, 0, &a));
  // A second wire on the same input (only a damaged graph has one).
  TSPConnection extra;
  extra.Processor = &b;
  sum.Input(0).Connections.push_back(extra);
  // Source a would give sound, so false means the doubly wired input was skipped, not that its
  // samples happened to be zero.
  EXPECT_FALSE(sum.RenderBlock());
  EXPECT_EQ(a.Pulls, 0);
  EXPECT_EQ(b.Pulls, 0);
}

TEST(CardSums, NanCountsAsSound) {
  TOutputChannelSum sum;
  TConstantSource src;
  // NaN compares false with everything, so a silence check written as "greater than zero" would
  // miss it.
  src.Value[0] = std::nan("");
  ASSERT_TRUE(sum.ConnectInput(0, 0, &src));
  EXPECT_TRUE(sum.RenderBlock());
}

TEST(CardSums, MixOfTwoSourcesFollowsTheirGains) {
  TOutputChannelSum a, b;
  FillOutput(a, 1.0);
  FillOutput(b, 1000.0);
  // AddSource takes the address of the pointer and of the gain, so these variables are declared
  // before the input sum and outlive it.
  TOutputChannelSum* refA = &a;
  TOutputChannelSum* refB = &b;
  double gainA = 0.5, gainB = 1.0;
  TInputChannelSum in;
  ASSERT_TRUE(in.AddSource(&refA, &gainA));
  ASSERT_TRUE(in.AddSource(&refB, &gainB));
  EXPECT_EQ(in.SourceCount(), 2);
  in.ClearMix();
  for (int i = 0; i < in.SourceCount(); ++i) in.AddSourceToMix(i);
  // Index 2 gives 0.5 * 3 + 1002 = 1003.5.
  for (int32_t i = 0; i < 2 * in.Context->BlockSize; ++i)
    ASSERT_DOUBLE_EQ(in.MixBlock()[i], 0.5 * (1.0 + i) + (1000.0 + i));
  // The wire's gain is read at mix time.
  gainA = 0.0;
  // AddSourceToMix accumulates. Without this clear, index 3 would still hold 0.5 * 4 + 1003 = 1005
  // instead of 0.
  in.ClearMix();
  in.AddSourceToMix(0);
  EXPECT_EQ(in.MixBlock()[3], 0.0);
}

TEST(CardSums, RemovingAWireRemovesOnlyItsEntry) {
  TOutputChannelSum a, b;
  FillOutput(a, 1.0);
  FillOutput(b, 1000.0);
  TOutputChannelSum* refA = &a;
  TOutputChannelSum* refB = &b;
  double gainA = 1.0, gainB = 1.0, gainOther = 2.0;
  TInputChannelSum in;
  in.AddSource(&refA, &gainA);
  in.AddSource(&refB, &gainB);
  // A wire is identified by source reference and gain address together, so the same source with
  // another gain is a different wire.
  EXPECT_FALSE(in.RemoveSource(&refA, &gainOther));  // not this wire
  EXPECT_TRUE(in.RemoveSource(&refA, &gainA));
  ASSERT_EQ(in.SourceCount(), 1);
  in.ClearMix();
  in.AddSourceToMix(0);
  EXPECT_EQ(in.MixBlock()[0], 1000.0);  // b moved down to index 0
  EXPECT_FALSE(in.RemoveSource(&refA, &gainA));
  in.AddSource(&refB, &gainOther);
  // Here the gain does not matter: the entries with gainB and gainOther both go.
  EXPECT_EQ(in.RemoveSourcesOf(&refB), 2);
  EXPECT_EQ(in.SourceCount(), 0);
  in.AddSourceToMix(0);  // out of range: nothing
}

TEST(CardSums, SplitMixSeparatesTheChannels) {
  TInputChannelSum in;
  // Holds 1, 2, 3, 4 and so on, which splits into left 1, 3, 5 and right 2, 4, 6.
  for (int32_t i = 0; i < 2 * in.Context->BlockSize; ++i) in.MixBlock()[i] = i + 1;
  in.SplitMix();
  double* left = nullptr;
  double* right = nullptr;
  ASSERT_TRUE(in.GetOutputBuffer(left, 0, 0));
  ASSERT_TRUE(in.GetOutputBuffer(right, 1, 0));
  // A non-null start value shows that the refused call sets the pointer to null rather than
  // leaving it alone.
  double* none = reinterpret_cast<double*>(1);
  EXPECT_FALSE(in.GetOutputBuffer(none, 2, 0));
  EXPECT_EQ(none, nullptr);
  for (int32_t k = 0; k < in.Context->BlockSize; ++k) {
    ASSERT_EQ(left[k], 2 * k + 1);
    ASSERT_EQ(right[k], 2 * k + 2);
  }
  std::vector<double> chunk(static_cast<size_t>(in.Context->PaddedBlock));
  TSPStreamChunk c{chunk.data(), 1, 0};
  in.GetDataChunk(c);
  EXPECT_EQ(chunk[0], 2.0);
  EXPECT_EQ(chunk[1], 4.0);
}

TEST(CardSums, PerSampleReadsWalkTheMixFrameByFrame) {
  TInputChannelSum in;
  in.SetVoiceCount(1);
  for (int32_t i = 0; i < 2 * in.Context->BlockSize; ++i) in.MixBlock()[i] = i;
  TSPStreamData d;
  d.Port = 1;
  std::vector<double> got;
  // Reading port 1 three times steps through frames 0, 1 and 2, which are mix indices 1, 3 and 5.
  for (int i = 0; i < 3; ++i) {
    in.GetData(d);
    got.push_back(d.Value);
  }
  EXPECT_EQ(got, (std::vector<double>{1.0, 3.0, 5.0}));
  // With two reads per frame the position moves on after the second read, giving 0, 0, 2, 2. Port
  // 0 starts at frame 0 although port 1 has already been read three times.
  in.SetReadsPerFrame(0, 0, 2);
  d.Port = 0;
  got.clear();
  for (int i = 0; i < 4; ++i) {
    in.GetData(d);
    got.push_back(d.Value);
  }
  EXPECT_EQ(got, (std::vector<double>{0.0, 0.0, 2.0, 2.0}));
}

TEST(CardSums, CompileResetPointsTheOutputBackAtSilence) {
  TOutputChannelSum sum;
  std::vector<double> left(static_cast<size_t>(sum.Context->PaddedBlock), 0.25);
  // The sum keeps the caller's pointer and copies nothing, which is why a reset has to drop it
  // before the buffer goes away.
  sum.SetInputBuffer(left.data(), 0, 0);
  sum.SetInputBuffer(left.data(), 1, 1);  // voice 1: ignored
  EXPECT_EQ(sum.LeftIn, left.data());
  EXPECT_EQ(sum.RightIn, SilentBuffer());
  sum.Command(nullptr, spcReset, 0.0, nullptr, 0, 0);
  EXPECT_EQ(sum.LeftIn, SilentBuffer());
  sum.Interleave();
  EXPECT_EQ(sum.OutputBlock()[0], 0.0);
}

TEST(CardSums, AudioPathsAllocateNothing) {
  TOutputChannelSum a;
  TConstantSource src;
  src.Value[0] = 1.0;
  a.ConnectInput(0, 0, &src);
  TOutputChannelSum* ref = &a;
  double gain = 1.0;
  TInputChannelSum in;
  in.AddSource(&ref, &gain);
  // Counted after the wiring, which may allocate; the scope below holds just the audio calls.
  const uint64_t before = ThreadAllocationCount();
  {
    ZARVO_REALTIME_SCOPE();
    a.RenderBlock();
    in.ClearMix();
    in.AddSourceToMix(0);
    in.SplitMix();
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_EQ(in.MixBlock()[0], 1.0);
}

}  // namespace
