/*
 * Renders the oscillators through a rig and checks pitch, peak, phase and wave choice on the
 * samples or on the kernels. Test levels are wired to inputs by index, and a later SetLevel
 * reaches the kernels at once, with no new Compile. Wiring a further level to an input does need a
 * Compile. The last test repeats such pushes between blocks and checks that they allocate no
 * memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "designer/modules/OscillatorModules.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

// AmpInput is the index of the amplitude input. Where UnitPeak is false, as for code 107, only the
// frequency is checked, because the peak does not equal the amplitude.
struct TPeriodicCase {
  int32_t Code;
  int AmpInput;
  bool UnitPeak;  // the waveform's own peak is 1
};

class PeriodicOscillators : public ::testing::TestWithParam<TPeriodicCase> {};

TEST_P(PeriodicOscillators, Note69Plays440HzAtTheGivenAmplitude) {
  const TPeriodicCase c = GetParam();
  for (int32_t rate : {44100, 48000, 96000}) {
    TSourceModuleRig rig(NewSourceAndFilterModule(c.Code), rate);
    rig.Level(0, 69.0);
    rig.Level(c.AmpInput, 0.5);
    rig.Compile();
    // About half a second at each rate: for 44100 this is 501 blocks of 44 samples. That gives the
    // crossing count enough periods for the 0.5 percent limit, which is 2.2 Hz at 440.
    const std::vector<double> x = rig.Run(rate / 44 / 2);
    for (double v : x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(FrequencyByCrossings(x, rate, 64), 440.0, 440.0 * 0.005) << c.Code << " " << rate;
    if (c.UnitPeak) {
      EXPECT_NEAR(Peak(x, 64), 0.5, 0.005) << c.Code << " " << rate;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OscillatorModules, PeriodicOscillators,
                         ::testing::Values(TPeriodicCase{92, 1, true}, TPeriodicCase{125, 1, true},
                                           TPeriodicCase{126, 1, true}, TPeriodicCase{163, 1, true},
                                           TPeriodicCase{106, 1, true}, TPeriodicCase{107, 1, false},
                                           TPeriodicCase{164, 1, true}, TPeriodicCase{165, 1, true},
                                           TPeriodicCase{123, 1, true}, TPeriodicCase{124, 1, true},
                                           TPeriodicCase{53, 1, true}, TPeriodicCase{98, 1, true}));

// The plain sine reads a table: within 1e-4 of libm's sine over the whole
// pitch range, on blocks of any length, without drifting in phase.
TEST(OscillatorModules, TableSineStaysWithinATenThousandthOfLibm) {
  for (int32_t rate : {44100, 96000})
    for (int32_t block : {44, 45})
      for (double note : {0.0, 33.0, 69.0, 100.0, 127.0}) {
        TSourceModuleRig rig(NewSourceAndFilterModule(92), rate, block);
        rig.Level(0, note);
        rig.Level(1, 1.0);
        rig.Compile();
        const std::vector<double> x = rig.Run(200);
        const double cycles = OscNoteToHz(note) / rate;
        double worst = 0.0;
        for (size_t k = 0; k < x.size(); ++k) {
          // The reference phase is worked out anew from the sample index rather than summed up, so
          // rounding that builds up in the oscillator's own phase shows as an error. Reducing it
          // to one cycle keeps the argument of sin small.
          const double ph = std::fmod(static_cast<double>(k) * cycles, 1.0);
          worst = std::max(worst, std::fabs(x[k] - std::sin(6.283185307179586 * ph)));
        }
        EXPECT_LT(worst, 1e-4) << rate << " " << block << " note " << note;
      }
}

// Input 3 is the sync and input 4 the start phase in cycles. Only a step from zero to a positive
// level restarts the wave.
TEST(OscillatorModules, SyncRisingRestartsAtTheStartPhaseOnlyOnce) {
  TSourceModuleRig rig(NewSourceAndFilterModule(106));
  rig.Level(0, 69.0);
  TTestLevel* sync = rig.Level(3, 0.0);
  rig.Level(4, 0.25);
  rig.Compile();
  rig.Run(7);
  sync->SetLevel(0.5);
  // A quarter cycle into a sine: the next block starts at its crest.
  std::vector<double> x = rig.Run(1);
  EXPECT_NEAR(x[0], 1.0, 1e-9);
  rig.Run(2);
  sync->SetLevel(0.7);  // stays positive: no second restart
  x = rig.Run(1);
  // Three blocks after the restart the phase is 0.25 + 132 x 440 / 44100, about 1.567 cycles,
  // where the sine is near -0.41. A second restart would give 1 again.
  EXPECT_GT(std::fabs(x[0] - 1.0), 0.05);
  sync->SetLevel(0.0);
  rig.Run(1);
  sync->SetLevel(0.3);  // armed again by the fall
  x = rig.Run(1);
  EXPECT_NEAR(x[0], 1.0, 1e-9);
}

TEST(OscillatorModules, WaveNumberOscillatorDefaultsAndWaveRounding) {
  TSourceModuleRig rig(NewSourceAndFilterModule(53));
  auto* osc = static_cast<TSPWaveNumberOscillator*>(rig.Module);
  rig.Compile();
  // Nothing wired: wave 6, not the port default 0, at pitch 48 and amplitude 1.
  EXPECT_EQ(osc->WaveKernel(0)->WaveNumber(), 6);
  EXPECT_NEAR(osc->WaveKernel(0)->GetFrequency(), OscNoteToHz(48.0), 1e-9);
  const std::vector<double> x = rig.Run(200);
  EXPECT_NEAR(Peak(x, 64), 1.0, 0.01);
  EXPECT_NEAR(FrequencyByCrossings(x, 44100, 64), OscNoteToHz(48.0), OscNoteToHz(48.0) * 0.005);

  // This adds a wire, so a Compile has to follow; the later SetLevel needs none. A level of 130 is
  // held at 127, and 2.4 rounds to 2.
  TTestLevel* wave = rig.Level(2, 130.0);
  rig.Compile();
  EXPECT_EQ(osc->WaveKernel(0)->WaveNumber(), 127);
  wave->SetLevel(2.4);
  EXPECT_EQ(osc->WaveKernel(0)->WaveNumber(), 2);
}

// The rigs differ only in the level on input 4, and the samples must match exactly, not just
// closely.
TEST(OscillatorModules, ShapeMethodInputChangesNothing) {
  TSourceModuleRig a(NewSourceAndFilterModule(53));
  TSourceModuleRig b(NewSourceAndFilterModule(53));
  a.Level(0, 69.0);
  b.Level(0, 69.0);
  b.Level(4, 17.0);
  a.Compile();
  b.Compile();
  EXPECT_EQ(a.Run(20), b.Run(20));
}

TEST(OscillatorModules, MovedPitchRetunesEveryVoice) {
  TSourceModuleRig rig(NewSourceAndFilterModule(92));
  rig.Master->List()->SetVoiceCount(4);
  TTestLevel* pitch = rig.Level(0, 60.0);
  rig.Compile();
  auto* osc = static_cast<TSPXOscillator*>(rig.Module);
  // With no voices the loop below would check nothing and still pass.
  ASSERT_GE(osc->VoiceCount, 1);
  // No block is run afterwards: the push itself must set the new frequency in every voice's
  // kernel.
  pitch->SetLevel(72.0);
  for (int v = 0; v < osc->VoiceCount; ++v)
    EXPECT_NEAR(osc->OscKernel(v)->Frequency, OscNoteToHz(72.0), 1e-9) << v;
}

TEST(OscillatorModules, WavePitchAndAmplitudePushedOnTheAudioThreadAllocateNothing) {
  TSourceModuleRig rig(NewSourceAndFilterModule(53));
  auto* osc = static_cast<TSPWaveNumberOscillator*>(rig.Module);
  TTestLevel* pitch = rig.Level(0, 60.0);
  TTestLevel* amp = rig.Level(1, 0.5);
  TTestLevel* wave = rig.Level(2, 0.0);
  rig.Compile();
  // Compiling and the first blocks stay outside the count, so only the pushes and the blocks in
  // the loop are measured.
  rig.Run(2);
  {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    // Steps of 5 end at wave 125, the number expected after the loop. Pitch and amplitude change
    // along with it, so all three inputs are pushed before each block.
    for (int w = 0; w < 128; w += 5) {
      wave->SetLevel(w);
      pitch->SetLevel(40 + w % 40);
      amp->SetLevel(0.25 + (w % 3) * 0.25);
      rig.Master->ProcessBlock(44);
    }
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  EXPECT_EQ(osc->WaveKernel(0)->WaveNumber(), 125);
  // 88 values are the 44 sample pairs of the last block, left and right in turn.
  for (int32_t k = 0; k < 88; ++k) ASSERT_TRUE(std::isfinite(rig.Out->OutputBlock()[k]));
}

}  // namespace
