#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/RealTime.h"
#include "synthesis/DSPFreeverb.h"

namespace {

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
  EXPECT_EQ(DSPFreeverbRender(net, impulse), h);
}

TEST(DSPFreeverb, SettersGiveRoomDampAndFreeze) {
  struct TCase {
    double Room, Damp, Mode, Feedback, Damping;
  };
  const double over = (1.0 - 0.7) / 0.2999 + 1e-9;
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
  EXPECT_NEAR(after, sum, sum * 1e-9);

  TDSPComb comb;
  comb.SetBufferSize(2);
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
