/*
 * Checks how the smoother and the slide move towards their targets over a time given in
 * milliseconds. Each test changes a level between runs, and since state carries over from one Run
 * to the next, the first sample after a change shows whether a glide started, stopped or
 * restarted.
 */
#include <gtest/gtest.h>

#include "designer/modules/SmootherModules.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

TEST(SmootherModules, GlidesOverTheTimeAndIgnoresARepeatedTarget) {
  TModuleRig rig(std::make_unique<TSPSmoother>());
  TTestLevel* in = rig.Level(0, 0.0);
  rig.Level(1, 0.5);
  rig.Compile();
  rig.Run(2);
  in->SetLevel(22.0);
  std::vector<double> x = rig.Run(1);
  // 0.5 ms at 44.1 kHz: 22 samples of one step each.
  for (int i = 0; i < 22; ++i) EXPECT_DOUBLE_EQ(x[static_cast<size_t>(i)], i + 1.0) << i;
  EXPECT_DOUBLE_EQ(x[30], 22.0);
  // Sending the target again must not start a new glide.
  in->SetLevel(22.0);
  x = rig.Run(1);
  EXPECT_DOUBLE_EQ(x[0], 22.0);
}

TEST(SmootherModules, SlideRampsWhileTheGateIsOpenAndFreezesWhenItCloses) {
  TModuleRig rig(std::make_unique<TSPSlide>());
  TTestLevel* gate = rig.Level(0, 0.0);
  rig.Level(1, 10.0);
  rig.Level(2, 100.0);
  rig.Level(3, 200.0);
  rig.Compile();
  rig.Run(1);
  gate->SetLevel(1.0);
  std::vector<double> x = rig.Run(2);
  EXPECT_NEAR(x[0], 100.0, 1e-9);
  // The 10 ms ramp from 100 to 200 takes 10 * 44 = 440 samples. Two blocks cover only 88 of them,
  // so the gate closes in the middle of the ramp.
  EXPECT_NEAR(x[1] - x[0], 100.0 / 440.0, 1e-6);
  gate->SetLevel(0.0);
  const double held = rig.Run(1).back();
  EXPECT_EQ(rig.Run(1).front(), held);
  gate->SetLevel(1.0);
  // Opening the gate again starts over from 100 and does not resume at the held value.
  EXPECT_NEAR(rig.Run(1).front(), 100.0, 1e-9);
}

TEST(SmootherModules, AnUnwiredSlideTimeIs65Milliseconds) {
  TModuleRig rig(std::make_unique<TSPSlide>());
  rig.Compile();
  auto* s = static_cast<TSPSlide*>(rig.Module);
  EXPECT_EQ(s->SlideKernel(0)->Time, 65.0);
  EXPECT_EQ(s->SlideKernel(0)->OperandA, 48.0);
  EXPECT_EQ(s->SlideKernel(0)->OperandB, 36.0);
}

}  // namespace
