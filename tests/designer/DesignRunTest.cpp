/*
 * Plays a small compiled design, a sine times a level into both output channels, and measures the
 * sound that comes out. TChain builds the graph and collects blocks; the helpers turn the samples
 * into a peak in decibels and a frequency. The tests check pitch and level at three sample rates,
 * silence while updates are held, and that the calls made from the audio thread allocate no
 * memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RealTime.h"
#include "designer/CardSums.h"
#include "designer/DesignMaster.h"
#include "support/RecordingHost.h"
#include "support/TestModules.h"

using namespace designer_test;

namespace {

struct TChain {
  TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  TTestSine* Sine = nullptr;
  TTestLevel* Level = nullptr;
  TSPBase* Mul = nullptr;
  TOutputChannelSum* Out = nullptr;

  explicit TChain(TDSPRateContext* context = nullptr) {
    RegisterTestModules();
    // Set before the master is built, since the master takes its host in the constructor.
    Host.Context = context;
    Master = std::make_unique<TSPMaster>(&Host);
    TSPList& l = *Master->List();
    Out = Add<TOutputChannelSum>(l, 1);
    Sine = Add<TTestSine>(l, kSineCode);
    Level = Add<TTestLevel>(l, kLevelCode);
    Mul = Add(l, kMultiplyCode);
    Level->Value = 0.5;
    Mul->ConnectInput(0, 0, Sine);
    Mul->ConnectInput(1, 0, Level);
    Out->ConnectInput(0, 0, Mul);
    // The same product feeds both inputs of the output, so left and right must come out identical.
    Out->ConnectInput(1, 0, Mul);
    Master->Recompile();
  }

  // Runs blocks and appends the interleaved output.
  void Run(int blocks, std::vector<double>& left, std::vector<double>& right) {
    const int32_t n = Master->Context->BlockSize;
    for (int b = 0; b < blocks; ++b) {
      Master->ProcessBlock(n);
      for (int32_t k = 0; k < n; ++k) {
        // The output block is interleaved: frame k has its left sample at 2k and its right one at
        // 2k + 1.
        left.push_back(Out->OutputBlock()[2 * k]);
        right.push_back(Out->OutputBlock()[2 * k + 1]);
      }
    }
  }
};

// Full scale is 0 dB, so a peak of 0.5 gives -6.02 and 0.25 gives -12.04. Pure silence gives minus
// infinity.
double PeakDb(const std::vector<double>& x, size_t from, size_t to) {
  double peak = 0.0;
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(x[i]));
  return 20.0 * std::log10(peak);
}

// Each upward zero crossing is placed between two samples by a straight line: from -0.1 to 0.3 it
// lies a quarter of a sample after the first. N crossings span N - 1 periods, hence the
// subtraction.
double FrequencyByCrossings(const std::vector<double>& x, double rate) {
  std::vector<double> rising;
  for (size_t i = 1; i < x.size(); ++i)
    if (x[i - 1] < 0.0 && x[i] >= 0.0) rising.push_back(static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]));
  // One crossing spans no period, and dividing by its zero length is avoided.
  if (rising.size() < 2) return 0.0;
  return (static_cast<double>(rising.size()) - 1.0) / ((rising.back() - rising.front()) / rate);
}

bool Listed(const TSPBase* out, const TSPBase* p) {
  return std::any_of(out->CallList.begin(), out->CallList.end(), [&](const TRTProcData& e) { return e.Processor == p; });
}

class RateCases : public ::testing::TestWithParam<int32_t> {};

TEST_P(RateCases, SineTimesLevelPlaysWhatTheGraphSays) {
  TDSPRateContext context;
  UpdateRateContext(context, 44100, 44);
  TChain chain(&context);
  // For the other rates the design is first compiled at 44100 and then switched, so a rate kept
  // from the first compile would show up as a wrong pitch.
  if (GetParam() != 44100) {
    UpdateRateContext(context, GetParam(), 44);
    chain.Master->SetRateContext(&context);
  }
  const double rate = GetParam();
  std::vector<double> left, right;
  chain.Run(100, left, right);
  ASSERT_EQ(left.size(), 4400u);
  EXPECT_EQ(left, right);
  for (double v : left) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NEAR(FrequencyByCrossings(left, rate), 440.0, 440.0 * 0.005);
  EXPECT_NEAR(PeakDb(left, 0, left.size()), -6.02, 0.05);
  // No step at a block join larger than the steps inside blocks.
  double inside = 0.0, joins = 0.0;
  for (size_t i = 1; i < left.size(); ++i) {
    const double step = std::fabs(left[i] - left[i - 1]);
    (i % 44 == 0 ? joins : inside) = std::max(i % 44 == 0 ? joins : inside, step);
  }
  // Every index divisible by 44 is the first sample of a block. A phase or level restarted per
  // block would make these steps stand out.
  EXPECT_LE(joins, inside + 1e-12);
  // A constant level needs no call of its own in each block. The change to 0.25 must be heard all
  // the same, without the level entering the call list.
  EXPECT_FALSE(Listed(chain.Out, chain.Level));
  // A moved level is heard from the next block.
  chain.Level->SetLevel(0.25);
  std::vector<double> l2, r2;
  chain.Run(20, l2, r2);
  EXPECT_NEAR(PeakDb(l2, 0, l2.size()), -12.04, 0.05);
  EXPECT_FALSE(Listed(chain.Out, chain.Level));
}

INSTANTIATE_TEST_SUITE_P(DesignRun, RateCases, ::testing::Values(44100, 48000, 96000));

TEST(DesignRun, HeldDesignsRenderSilence) {
  TChain chain;
  std::vector<double> l, r;
  // Two sounding blocks first, so the zeros below prove that a held block clears the buffer: 88
  // values are 44 stereo frames.
  chain.Run(2, l, r);
  chain.Master->BeginUpdate();
  EXPECT_FALSE(chain.Master->ProcessBlock(44));
  for (int32_t i = 0; i < 88; ++i) ASSERT_EQ(chain.Out->OutputBlock()[i], 0.0);
  chain.Master->EndUpdate();
  EXPECT_TRUE(chain.Master->ProcessBlock(44));
}

TEST(DesignRun, BlocksNotesControllersAndPitchBendAllocateNothing) {
  TChain chain;
  // One block runs before the count is taken, so that work done only on the first block is not
  // charged to the loop.
  chain.Master->ProcessBlock(44);
  const uint64_t before = ThreadAllocationCount();
  {
    ZARVO_REALTIME_SCOPE();
    for (int b = 0; b < 10; ++b) {
      chain.Master->NoteOn(static_cast<int16_t>(60 + b), 100, 0);
      chain.Master->ProcessBlock(44);
      chain.Master->ControllerChanged(7, b);
      chain.Master->RpnChanged(1, b);
      chain.Master->SetPitchBend(100.0 * b);
      chain.Master->SetTempo(120.0 + b);
      chain.Master->NoteOff(static_cast<int16_t>(60 + b), 0);
      chain.Level->SetLevel(0.1 * b);
    }
    chain.Master->AllNotesOff(true);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

}  // namespace
