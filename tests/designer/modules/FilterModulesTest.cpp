/*
 * Tests the filter modules and the multi filter on the settings their kernels hold and the sound
 * they pass. Modules are built by type code, wired to sines or levels in a rig, and compiled
 * before their kernels are read; a later SetLevel reaches the kernel without another compile. The
 * last test covers the threading rule: a filter type moved during real-time work is posted, and
 * takes effect when the posts are delivered to the GUI side.
 */
#include <gtest/gtest.h>

#include "base/RealTime.h"
#include "designer/modules/FilterModules.h"
#include "dsp/oscillators/DSPBaseOscillator.h"
#include "engine/AudioLock.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

// A filter fed by a sine of the given frequency; answers output level minus input level in dB.
double GainDb(int32_t code, double hz, int32_t rate = 44100) {
  TModuleRig rig(NewSourceAndFilterModule(code), rate);
  TSPBase* sine = rig.AddModule(92);
  auto* pitch = Add<TTestLevel>(*rig.Master->List(), kLevelCode);
  pitch->Value = OscHzToNote(hz);
  sine->ConnectInput(0, 0, pitch);
  rig.Module->ConnectInput(0, 0, sine);
  rig.Compile();
  const std::vector<double> y = rig.Run(rate / 44 / 2);
  // A full-scale sine has a mean square of 0.5, about -3.01 dB, so subtracting that puts an
  // unchanged sine at 0 dB.
  return RmsDb(y, y.size() / 2) - 10.0 * std::log10(0.5);
}

TEST(FilterModules, UnwiredCutoffLowPassPassesLowsAndCutsHighs) {
  for (int32_t rate : {44100, 48000}) {
    EXPECT_NEAR(GainDb(109, 100.0, rate), 0.0, 3.0) << rate;
    // 8000 Hz lies almost three octaves above the unwired cutoff of 1024.
    EXPECT_LT(GainDb(109, 8000.0, rate), -40.0) << rate;
  }
  TModuleRig rig(NewSourceAndFilterModule(109));
  rig.Compile();
  auto* f = static_cast<TSPFilter*>(rig.Module);
  EXPECT_EQ(f->FilterKernel(0)->Cutoff, 1024.0);
  EXPECT_EQ(f->FilterKernel(0)->Resonance, 0.001);
}

TEST(FilterModules, ACFilterHasNoThirdInputAndABFilterClampsZeroBandwidth) {
  auto c = NewSourceAndFilterModule(144);
  EXPECT_EQ(c->InputCount(), 2);
  TModuleRig rig(NewSourceAndFilterModule(146));
  rig.Level(2, 0.0);
  rig.Compile();
  EXPECT_EQ(static_cast<TSPFilter*>(rig.Module)->FilterKernel(0)->Bandwidth, 0.001);
}

TEST(FilterModules, CriticalCutoffReadsPerSampleAFaderPushes) {
  TModuleRig rig(NewSourceAndFilterModule(109));
  auto* f = static_cast<TSPFilter*>(rig.Module);
  TSPBase* sine = rig.AddModule(92);
  rig.Module->ConnectInput(0, 0, sine);
  rig.Module->ConnectInput(1, 0, rig.AddModule(92));
  rig.Compile();
  EXPECT_TRUE(f->FilterKernel(0)->BlockRoutine ==
              static_cast<TDSPBlockRoutine>(&TDSPCustomFilter::ProcessBlockCutoffIn));
  // The level takes the sine's place on the cutoff input, so the recompile drops the per-sample
  // cutoff routine for the plain block one.
  TTestLevel* fader = rig.Level(1, 300.0);
  rig.Compile();
  EXPECT_TRUE(f->FilterKernel(0)->BlockRoutine == static_cast<TDSPBlockRoutine>(&TDSPControl::ProcessBlockFrom));
  EXPECT_EQ(f->FilterKernel(0)->Cutoff, 300.0);
  fader->SetLevel(2000.0);
  EXPECT_EQ(f->FilterKernel(0)->Cutoff, 2000.0);
}

TEST(MultiFilterModule, UnwiredInputsTakeTheirFixedSettings) {
  TModuleRig rig(NewSourceAndFilterModule(13));
  rig.Module->ConnectInput(0, 0, rig.AddModule(92));
  rig.Compile();
  auto* m = static_cast<TSPMultiFilter*>(rig.Module);
  TDSPCustomFilter* f = m->FilterKernel(0)->GetFilter();
  ASSERT_TRUE(f);
  EXPECT_EQ(m->FilterKernel(0)->FilterType, 6);
  EXPECT_EQ(f->Cutoff, 1024.0);
  EXPECT_EQ(f->Resonance, 0.001);
  EXPECT_EQ(f->Bandwidth, 0.5);
  for (double v : rig.Run(20)) ASSERT_TRUE(std::isfinite(v));
}

TEST(MultiFilterModule, PushedTypeCutoffAndResonanceAreRoundedAndClamped) {
  TModuleRig rig(NewSourceAndFilterModule(13));
  auto* m = static_cast<TSPMultiFilter*>(rig.Module);
  TTestLevel* type = rig.Level(1, 12.6);
  TTestLevel* cutoff = rig.Level(2, 30000.0);
  rig.Level(3, 1.0);
  rig.Compile();
  EXPECT_EQ(m->FilterKernel(0)->FilterType, 13);
  EXPECT_EQ(m->FilterKernel(0)->GetFilter()->Cutoff, 22050.0);
  EXPECT_EQ(m->FilterKernel(0)->GetFilter()->Resonance, 0.999);
  const struct {
    double Value;
    int Type;
  } cases[] = {{70.0, 50}, {-3.0, 0}, {12.6, 13}};
  // Outside a real-time scope the new type can be read straight after the push, with no delivery
  // step. 70 is held at 50 and -3 at 0.
  for (const auto& c : cases) {
    type->SetLevel(c.Value);
    EXPECT_EQ(m->FilterKernel(0)->FilterType, c.Type) << c.Value;
  }
  cutoff->SetLevel(500.0);
  // The filter is fetched again, as the type changes above may have put another one in place of
  // the first.
  EXPECT_EQ(m->FilterKernel(0)->GetFilter()->Cutoff, 500.0);
}

TEST(MultiFilterModule, ATypeMovedOnTheAudioThreadAllocatesNothingAndLandsFromTheGuiThread) {
  InitAudioLocks();
  InitPostToGui();
  // Empties the queue, so the deliveries counted later come from this test.
  DeliverPostsToGui();
  TModuleRig rig(NewSourceAndFilterModule(13));
  auto* m = static_cast<TSPMultiFilter*>(rig.Module);
  rig.Module->ConnectInput(0, 0, rig.AddModule(92));
  TTestLevel* type = rig.Level(1, 6.0);
  rig.Compile();
  {
    ZARVO_REALTIME_SCOPE();
    // Taken inside the scope, so the comparison covers the type pushes and the blocks and nothing
    // from the set-up.
    const uint64_t before = ThreadAllocationCount();
    for (double t : {13.0, 20.0, 2.0}) {
      type->SetLevel(t);
      rig.Master->ProcessBlock(44);
    }
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  // The kernel keeps type 6 until the posts are delivered; of 13, 20 and 2, the last one wins.
  EXPECT_EQ(m->FilterKernel(0)->FilterType, 6);
  EXPECT_GE(DeliverPostsToGui(), 1);
  EXPECT_EQ(m->FilterKernel(0)->FilterType, 2);
  for (double v : rig.Run(4)) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
