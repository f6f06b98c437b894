// "MultiPlexer": the sum of its sources, passed on only in blocks in which a
// source delivered output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXMultiPlexer1.h"

namespace {

struct TMuxRig : TDirectRig {
  TMuxRig() : TDirectRig(std::make_unique<FXMultiPlexer1::TFXMultiPlexer1>(), 44100, 4) {
    A->Fn = [](int64_t n) { return 0.3 * std::sin(0.01 * n); };
    B->Fn = [](int64_t n) { return 0.2 * std::cos(0.07 * n) - 0.05; };
    TAudioLockGuard lock;
    B->ConnectOutput(0, 0, false, 1.0, Card->GetCardHandle());
    Card->ConnectInput(0, 0, false, 1.0, B->GetCardHandle());
  }
  // One block; the card's result and its output block (left, right).
  bool Block(std::vector<double>& out) {
    TAudioLockGuard lock;
    A->Process();
    B->Process();
    const bool sounded = Card->Process();
    const double* o = Card->AudioOutputs[0]->OutputSum->OutputBlock();
    out.assign(o, o + 2 * Context.BlockSize);
    return sounded;
  }
};

// Two sources into the one input: the output is their sample-wise sum.
TEST(MultiPlexer, OutputsTheSumOfTwoSources) {
  TMuxRig rig;
  std::vector<double> out;
  for (int b = 0; b < 5; ++b) {
    ASSERT_TRUE(rig.Block(out));
    for (int32_t i = 0; i < rig.Context.BlockSize; ++i) {
      const int64_t n = b * rig.Context.BlockSize + i;
      const double want = rig.A->Fn(n) + rig.B->Fn(n);
      ASSERT_NEAR(out[2 * i], want, 1e-12) << n;
      ASSERT_NEAR(out[2 * i + 1], want, 1e-12) << n;
    }
  }
}

// A block in which no source delivered output: nothing processed, nothing
// reported, the output block untouched. A silent source's block is copied
// but reports no sound.
TEST(MultiPlexer, ReportsOutputOnlyWhenASourceSounds) {
  TMuxRig rig;
  std::vector<double> before, out;
  ASSERT_TRUE(rig.Block(before));
  {
    TAudioLockGuard lock;
    for (TFnSource* s : {rig.A.get(), rig.B.get()}) {
      rig.Card->DisconnectInput(0, 0, false, s->RackId);
      s->DisconnectOutput(0, 0, false, rig.Card->RackId);
    }
  }
  EXPECT_FALSE(rig.Block(out));
  EXPECT_EQ(out, before);
  TMuxRig zeros;
  zeros.A->Fn = zeros.B->Fn = [](int64_t) { return 0.0; };
  EXPECT_FALSE(zeros.Block(out));
  for (double x : out) ASSERT_EQ(x, 0.0);
}

}  // namespace
