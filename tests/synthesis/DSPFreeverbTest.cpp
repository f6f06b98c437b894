/*
 * Checks a reverb of eight combs and four allpasses against independent calculations and against
 * itself. One group feeds samples singly and compares with an impulse response computed on whole
 * arrays, with coefficients worked out by hand, or with the energy held in the comb buffers. The
 * last test drives two equal networks with the same noise, one sample by sample and one in runs,
 * and demands the same output, indices and buffers to the bit. Changing the spread takes effect
 * through ApplyBufferSizes, which the tests call right after writing it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/RealTime.h"
#include "synthesis/DSPFreeverb.h"

namespace {

// Feeds one sample at a time and collects the outputs. The network is not cleared, so a later call
// continues with the tail of the one before.
std::vector<double> DSPFreeverbRender(TDSPFreeverb& net, const std::vector<double>& in) {
  std::vector<double> out;
  for (double x : in) {
    net.Input = x;
    net.ProcessSample();
    out.push_back(net.Output);
  }
  return out;
}

}  // namespace

TEST(DSPFreeverb, UnsetNetworkIsEightDelaysThroughFourAllpasses) {
  // Long enough for the slowest path. Even the larger lengths at spread 23, listed further down,
  // add up to 1640 + 579 + 464 + 364 + 248 = 3295 samples.
  constexpr int n = 6000;
  // Independent form on whole arrays: the comb sum, then y[t] = h[t - L] - h[t] per stage.
  std::vector<double> h(n, 0.0);
  for (int32_t l : TDSPFreeverb::kCombLengths) h[static_cast<size_t>(l)] += 1.0;
  for (int32_t l : TDSPFreeverb::kAllpassLengths) {
    std::vector<double> y(n, 0.0);
    for (int t = 0; t < n; ++t) y[static_cast<size_t>(t)] = (t >= l ? h[static_cast<size_t>(t - l)] : 0.0) - h[static_cast<size_t>(t)];
    h = y;
  }
  TDSPFreeverb net;
  std::vector<double> impulse(n, 0.0);
  impulse[0] = 1.0;
  // Exact equality is possible because the impulse is 1 and the stages only delay, add and
  // subtract, so all values are small whole numbers.
  EXPECT_EQ(DSPFreeverbRender(net, impulse), h);
}

TEST(DSPFreeverb, SettersGiveRoomDampAndFreeze) {
  struct TCase {
    double Room, Damp, Mode, Feedback, Damping;
  };
  // The room size at which room x 0.2999 + 0.7 just passes 1: 0.3 / 0.2999 is about 1.00033. The
  // second row uses it to show that feedback is held at 1.
  const double over = (1.0 - 0.7) / 0.2999 + 1e-9;
  // Damping is (1 - damp) x 0.4, so damp 1 gives 0 and damp 0.5 gives 0.2. A negative room is not
  // limited: -1 gives 0.7 - 0.2999 = 0.4001. Mode 0.5 already freezes, with feedback 1 and damping
  // 0 whatever the room and damp.
  const TCase cases[] = {
      {1.0, 1.0, 0.0, 1.0 * 0.2999 + 0.7, 0.0},
      {over, 0.0, 0.0, 1.0, 0.4},
      {0.638, 0.067, 0.0, 0.638 * 0.2999 + 0.7, (1.0 - 0.067) * 0.4},
      {-1.0, 0.5, 0.0, 0.7 - 0.2999, 0.2},
      {0.3, 0.2, 0.5, 1.0, 0.0},
  };
  for (const TCase& c : cases) {
    TDSPFreeverb net;
    net.SetRoomSize(c.Room);
    net.SetDamp(c.Damp);
    net.SetMode(c.Mode);
    for (const TDSPComb& comb : net.Combs) {
      EXPECT_DOUBLE_EQ(comb.Feedback, c.Feedback) << c.Room;
      EXPECT_DOUBLE_EQ(comb.Damp1, c.Damping) << c.Damp;
      EXPECT_DOUBLE_EQ(comb.Damp2, 1.0 - c.Damping);
    }
    for (const TDSPAllpass& a : net.Allpasses) EXPECT_EQ(a.Feedback, 0.0);
  }
}

TEST(DSPFreeverb, SpreadResizesInPlaceWithoutAllocating) {
  TDSPFreeverb net;
  net.SetRoomSize(0.5);
  std::vector<double> noise(3000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = std::sin(static_cast<double>(i) * 1.7);
  DSPFreeverbRender(net, noise);
  // Entry 10 lies inside every length tried, so it must survive all the resizes. A resize that
  // cleared or moved the buffer would change it.
  const double kept = net.Combs[0].Buffer[10];
  const uint64_t before = ThreadAllocationCount();
  for (int32_t spread : {23, 512, 0, 300, 23}) {
    net.StereoSpread = spread;
    net.ApplyBufferSizes();
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  const int32_t combs[] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
  const int32_t allpasses[] = {579, 464, 364, 248};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(net.Combs[i].BufferSize, combs[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(net.Allpasses[i].BufferSize, allpasses[i]);
  EXPECT_EQ(net.Combs[0].Buffer[10], kept);
  // Going from spread 512 down to 0 shortens the lines by 512 samples, which could leave a read
  // position past the new end.
  for (const auto& c : net.Combs) EXPECT_LT(c.BufferIndex, c.BufferSize);
}

TEST(DSPFreeverb, FreezeHoldsTheTailAndTinyValuesFlush) {
  TDSPFreeverb net;
  net.SetRoomSize(0.8);
  net.SetDamp(0.5);
  std::vector<double> in(4000, 0.0);
  for (size_t i = 0; i < 200; ++i) in[i] = std::sin(static_cast<double>(i) * 0.3);
  DSPFreeverbRender(net, in);
  net.SetMode(1.0);
  double sum = 0.0;
  for (const auto& c : net.Combs)
    for (double x : c.Buffer) sum += x * x;
  DSPFreeverbRender(net, std::vector<double>(44100, 0.0));
  double after = 0.0;
  for (const auto& c : net.Combs)
    for (double x : c.Buffer) after += x * x;
  // With feedback 1, damping 0 and silence at the input, the combs only recirculate what they
  // hold. The sum of squares must therefore be the same after 44100 samples, apart from rounding.
  EXPECT_NEAR(after, sum, sum * 1e-9);

  TDSPComb comb;
  comb.SetBufferSize(2);
  // 2^-1016 is still a normal double, as the smallest is 2^-1022, yet it is flushed to 0 along
  // with the smallest denormal. 2^-1014 below must pass, so the limit lies between the two.
  comb.Buffer = {std::ldexp(1.0, -1016), std::numeric_limits<double>::denorm_min()};
  comb.SetDamp(0.0);
  for (int i = 0; i < 2; ++i) {
    comb.ProcessSample();
    EXPECT_EQ(comb.Output, 0.0);
  }
  comb.Buffer = {std::ldexp(1.0, -1014), 0.0};
  comb.ProcessSample();
  EXPECT_NE(comb.Output, 0.0);
}

// The runs give the samples and the state of sample steps to the bit: runs
// of one sample, of a block, and longer than an allpass or a comb (a line
// wraps inside the run), at settings from the defaults to freeze, without
// feedback and with a return from the output.
TEST(DSPFreeverb, RunsGiveTheSamplesOfSampleSteps) {
  struct TCase {
    int32_t Spread, Run;
    double Room, Damp, Mode, Feedback;
  };
  // The longest comb is 1640 samples at spread 23, hence 1917 at spread 300. A run of 2000 is
  // longer than that and wraps every line within the run.
  const TCase cases[] = {
      {0, 1, 0.638, 0.067, 0.0, 0.0},   {23, 64, 0.638, 0.067, 0.0, 0.0}, {23, 44, 0.9, 0.5, 0.0, 0.0},
      {512, 700, 1.0, 0.0, 0.0, 0.0},   {7, 2000, 0.2, 1.0, 1.0, 0.0},    {23, 64, 0.638, 0.067, 0.0, 0.04},
      {0, 13, 0.95, 0.2, 0.0, -0.05},   {300, 2000, 0.5, 0.5, 0.0, 0.03},
  };
  constexpr int32_t kSamples = 9000;
  for (const TCase& c : cases) {
    TDSPFreeverb steps, runs;
    for (TDSPFreeverb* net : {&steps, &runs}) {
      net->StereoSpread = c.Spread;
      net->ApplyBufferSizes();
      net->SetRoomSize(c.Room);
      net->SetDamp(c.Damp);
      net->SetMode(c.Mode);
    }
    // Noise for two thirds, then a tail through the tiny values into zeros.
    std::vector<double> in(kSamples);
    uint64_t seed = 5;
    double level = 0.5;
    for (int32_t i = 0; i < kSamples; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // The level falls by 1000 per sample, passes through the denormals and is 0 after about 108
      // samples, leaving close to 2900 samples of silent input.
      if (i > 2 * kSamples / 3) level *= 1e-3;
      // The top 53 bits of the seed, divided by 2^53 and doubled, lie in 0 to 2. Subtracting 1
      // gives noise from -1 up to but not including 1. The generator relies on unsigned overflow,
      // which is defined to wrap.
      in[static_cast<size_t>(i)] = level * (static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }
    const double newWeight = 0.1, oldWeight = 0.9;
    std::vector<double> want(kSamples), got(kSamples);
    double wantState = 0.0, gotState = 0.0;
    for (int32_t i = 0; i < kSamples; ++i) {
      // The input takes the smoothed output of the sample before, and wantState is updated only
      // after this output is known. ProcessBlockFed has to keep that delay of one sample inside a
      // run and carry its state across runs in gotState.
      steps.Input = in[static_cast<size_t>(i)] + c.Feedback * wantState;
      steps.ProcessSample();
      want[static_cast<size_t>(i)] = steps.Output;
      wantState = steps.Output * newWeight + wantState * oldWeight;
    }
    for (int32_t i = 0; i < kSamples; i += c.Run) {
      // The last run is cut to what is left: runs of 64 end with 9000 - 140 x 64 = 40 samples.
      const int32_t n = std::min(c.Run, kSamples - i);
      if (c.Feedback == 0.0) {
        runs.ProcessBlock(in.data() + i, got.data() + i, n);
      } else {
        runs.ProcessBlockFed(in.data() + i, got.data() + i, n, c.Feedback, newWeight, oldWeight, gotState);
      }
    }
    ASSERT_TRUE(std::isfinite(wantState));
    if (c.Feedback != 0.0) {
      EXPECT_EQ(gotState, wantState);
    }
    for (int32_t i = 0; i < kSamples; ++i)
      ASSERT_EQ(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)])
          << "spread " << c.Spread << " run " << c.Run << " feedback " << c.Feedback << " at " << i;
    EXPECT_EQ(runs.Output, steps.Output);
    for (int k = 0; k < TDSPFreeverb::kCombs; ++k) {
      EXPECT_EQ(runs.Combs[k].BufferIndex, steps.Combs[k].BufferIndex);
      EXPECT_EQ(runs.Combs[k].LowpassState, steps.Combs[k].LowpassState);
      EXPECT_EQ(runs.Combs[k].Buffer, steps.Combs[k].Buffer);
    }
    for (int k = 0; k < TDSPFreeverb::kAllpasses; ++k) {
      EXPECT_EQ(runs.Allpasses[k].BufferIndex, steps.Allpasses[k].BufferIndex);
      EXPECT_EQ(runs.Allpasses[k].Buffer, steps.Allpasses[k].Buffer);
    }
  }
}
