/*
 * Checks how the mixer sizes its ports and sums its pairs, and how the crossfade blends. Mixer
 * inputs come in pairs, the signal at an even index and its amount at the next odd one, and
 * ForwardRefresh fits the ports to PairCount. Pushed results are read from a kernel's Output right
 * after Compile; critical ones come from the samples that Run returns.
 */
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "designer/VersionText.h"
#include "designer/modules/MixerModules.h"
#include "song/xsStreamUtils.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

// A third pair adds inputs 4 and 5, and its amount has a default of its own, 0.75 against 0.5 for
// Amt2. A count of 1 is raised to 2 by ForwardRefresh.
TEST(MixerModules, PairCountAddsShapedInputsAndNeverDropsBelowTwo) {
  TSPMixer m;
  ASSERT_EQ(m.InputCount(), 4);
  EXPECT_EQ(m.Input(0).Label, "In1");
  EXPECT_EQ(m.Input(3).Label, "Amt2");
  EXPECT_EQ(m.Input(3).Default, 0.5);
  m.SetPairCount(3);
  m.ForwardRefresh();
  ASSERT_EQ(m.InputCount(), 6);
  EXPECT_EQ(m.Input(4).Name, "Input3");
  EXPECT_EQ(m.Input(4).Default, 0.0);
  EXPECT_EQ(m.Input(5).Label, "Amt3");
  EXPECT_EQ(m.Input(5).Max, 2.0);
  EXPECT_EQ(m.Input(5).Default, 0.75);
  EXPECT_EQ(m.Input(5).Kind, 27);
  m.SetPairCount(1);
  m.ForwardRefresh();
  EXPECT_EQ(m.PairCount, 2);
  EXPECT_EQ(m.InputCount(), 4);
}

// Four pairs make inputs 0 to 7, so the level sits on the very last one. Going back to two pairs
// drops 4 to 7, and the level's output must be free again.
TEST(MixerModules, ShrinkingRemovesTheLastInputsAndTheirWires) {
  TModuleRig rig(std::make_unique<TSPMixer>());
  auto* m = static_cast<TSPMixer*>(rig.Module);
  m->SetPairCount(4);
  m->ForwardRefresh();
  TTestLevel* last = rig.Level(7, 0.3);
  ASSERT_TRUE(m->IsInputConnected(7));
  m->SetPairCount(2);
  m->ForwardRefresh();
  EXPECT_EQ(m->InputCount(), 4);
  EXPECT_FALSE(last->IsOutputUsed(0));
}

// The unwired second pair adds a full 1, although its Amt2 port shows 0.5 as Default. Calling
// ProcessSample directly must agree with the pushed sum.
TEST(MixerModules, UnwiredPairsCountAsOneByOne) {
  TModuleRig rig(std::make_unique<TSPMixer>());
  rig.Level(0, 0.5);
  rig.Level(1, 0.5);
  rig.Compile();
  auto* m = static_cast<TSPMixer*>(rig.Module);
  // Nothing critical feeds it: the pushed value is 0.5 x 0.5 + 1 x 1.
  EXPECT_DOUBLE_EQ(m->MixerKernel(0)->Output, 1.25);
  m->MixerKernel(0)->ProcessSample();
  EXPECT_DOUBLE_EQ(m->MixerKernel(0)->Output, 1.25);
}

TEST(MixerModules, ACriticalMixerSumsItsInputBlocksEverySample) {
  TModuleRig rig(std::make_unique<TSPMixer>());
  auto* m = static_cast<TSPMixer*>(rig.Module);
  m->SetPairCount(10);  // more pairs than a kernel has input slots
  m->ForwardRefresh();
  TSPBase* a = rig.AddModule(92);
  TSPBase* b = rig.AddModule(92);
  rig.Level(0, 0.0)->ConnectOutput(0, 0, a);
  m->ConnectInput(0, 0, a);
  m->ConnectInput(1, 0, rig.Level(1, 0.25));
  // Inputs 18 and 19 are the tenth and last pair, so a sum that stops early loses the 0.5 share.
  m->ConnectInput(18, 0, b);
  m->ConnectInput(19, 0, rig.Level(19, 0.5));
  // The eight pairs in between are wired to 0, because each one left unwired would add 1 x 1.
  for (int i = 2; i < 18; ++i) rig.Level(i, 0.0);
  rig.Compile();
  const std::vector<double> x = rig.Run(50);
  // Two equal sines at 0.25 and 0.5.
  EXPECT_NEAR(Peak(x, 100), 0.75, 0.01);
  for (double v : x) ASSERT_TRUE(std::isfinite(v));
}

// UsablePairs limits the count of 30000 straight after loading. The ports have not grown yet, so
// the compiled kernel links only the four that exist; ForwardRefresh later brings them up to the
// cap. A "1.62" design ignores the stored count and keeps 2.
TEST(MixerModules, HostilePairCountIsCappedWhenCompiledWithoutRefresh) {
  TMemoryStream s;
  WriteInt16(s, 30000);
  auto m = std::make_unique<TSPMixer>();
  TMemoryStream in(s.Bytes());
  m->LoadFromStream(in, kDesignWriterVersion);
  EXPECT_EQ(m->UsablePairs(), TSPMixer::kMaxPairs);
  TModuleRig rig(std::move(m));
  rig.Compile();
  auto* mixer = static_cast<TSPMixer*>(rig.Module);
  EXPECT_EQ(mixer->MixerKernel(0)->In.size(), 4u);
  for (double v : rig.Run(4)) ASSERT_TRUE(std::isfinite(v));
  mixer->ForwardRefresh();
  EXPECT_EQ(mixer->InputCount(), 2 * TSPMixer::kMaxPairs);
  TSPMixer old;
  TMemoryStream in2(s.Bytes());
  old.LoadFromStream(in2, "1.62");
  EXPECT_EQ(old.PairCount, 2);
}

// The position is not clamped: at 1.5 the result is -0.5 x 2 + 1.5 x 4 = 5, beyond both inputs.
TEST(CrossfadeModule, BlendsAndExtrapolates) {
  for (double x : {0.0, 1.0, 0.5, 1.5}) {
    TModuleRig rig(std::make_unique<TSPCrossfade>());
    rig.Level(0, x);
    rig.Level(1, 2.0);
    rig.Level(2, 4.0);
    rig.Compile();
    EXPECT_DOUBLE_EQ(static_cast<TCuSignalProcessor*>(rig.Module)->Kernel(0)->Output, (1 - x) * 2.0 + x * 4.0) << x;
  }
}

}  // namespace
