// The common controls of the stereo blocks: mixing gains, setter ranges, tempo,
// interleaved processing in place, and the dry path of every block.

#include <gtest/gtest.h>

#include <functional>

#include "EffectTestSupport.h"
#include "dsp/effects/Chorus.h"
#include "dsp/effects/DelayBlock.h"
#include "dsp/effects/Distortion.h"
#include "dsp/effects/Phaser.h"
#include "dsp/effects/ReverbBlock.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "dsp/effects/XFilter.h"

namespace {

// A block whose effect signal is 2 x left and -3 x right, counting clears.
class TProbeEffect : public TDSPStereoEffect {
 public:
  // Each side is scaled differently, by 2 and by -3, so swapped channels or swapped wet and dry
  // gains would change the result. Both terms on a line read the sample before the assignment
  // replaces it, which makes working in place correct.
  void ProcessStereo(double* left, double* right) override {
    for (int i = 0; i < Frames(); ++i) {
      left[i] = WetLeft * 2.0 * left[i] + DryLeft * left[i];
      right[i] = WetRight * -3.0 * right[i] + DryRight * right[i];
    }
  }
  // Only counts the calls; EnabledClearsOnlyOnChange reads the total.
  void ClearState() override { ++Clears; }
  int Clears = 0;
};

// These defaults are the baseline for the cases below. The dry gains of 0.6 equal 1 - 0.4, where
// 0.4 is the mix that the NaN case finds untouched. The wet gains differ between the sides, so a
// swap of left and right would show.
TEST(StereoEffect, NewBlockGains) {
  TProbeEffect b;
  EXPECT_DOUBLE_EQ(b.WetLeft, 0.192);
  EXPECT_DOUBLE_EQ(b.WetRight, 0.288);
  EXPECT_DOUBLE_EQ(b.DryLeft, 0.6);
  EXPECT_DOUBLE_EQ(b.DryRight, 0.6);
  EXPECT_FALSE(b.DrySilent);
  EXPECT_TRUE(b.Enabled);
}

// Table of setter calls, each followed by a check of the public fields. A case may rely on the
// default of whatever its setter leaves alone, as the invert and NaN cases do.
TEST(StereoEffect, SetterCases) {
  struct Case {
    const char* name;
    std::function<void(TProbeEffect&)> set;
    std::function<void(const TProbeEffect&)> check;
  };
  const Case cases[] = {
      {"mix 1 silences dry", [](auto& b) { b.SetMix(1.0); },
       [](const auto& b) {
         // Compared exactly, because a dry gain that is merely close to zero would not match
         // DrySilent being true.
         EXPECT_EQ(b.DryLeft, 0.0);
         EXPECT_EQ(b.DryRight, 0.0);
         EXPECT_TRUE(b.DrySilent);
       }},
      {"mix clamps", [](auto& b) { b.SetMix(1.5); }, [](const auto& b) { EXPECT_EQ(b.Mix, 1.0); }},
      {"mix NaN ignored", [](auto& b) { b.SetMix(NAN); }, [](const auto& b) { EXPECT_EQ(b.Mix, 0.4); }},
      {"pan 1", [](auto& b) {
         // A wet gain of 1 leaves the pan law alone in the result: full pan puts 2 on the left and
         // 0 on the right, while the centre case below gives 1 on each side.
         b.SetWetGain(1.0);
         b.SetPan(1.0);
       },
       [](const auto& b) {
         EXPECT_DOUBLE_EQ(b.GainLeft, 2.0);
         EXPECT_DOUBLE_EQ(b.GainRight, 0.0);
       }},
      {"pan centre", [](auto& b) {
         b.SetWetGain(1.0);
         b.SetPan(0.5);
       },
       [](const auto& b) {
         EXPECT_DOUBLE_EQ(b.GainLeft, 1.0);
         EXPECT_DOUBLE_EQ(b.GainRight, 1.0);
       }},
      {"invert left wet only", [](auto& b) { b.SetInvertLeft(true); },
       [](const auto& b) {
         // Only the sign of the left wet gain changes from the default 0.192; the left dry and
         // right wet gains must keep their default values.
         EXPECT_DOUBLE_EQ(b.WetLeft, -0.192);
         EXPECT_DOUBLE_EQ(b.DryLeft, 0.6);
         EXPECT_DOUBLE_EQ(b.WetRight, 0.288);
       }},
      {"wet gain clamps", [](auto& b) { b.SetWetGain(100.0); }, [](const auto& b) { EXPECT_EQ(b.WetGain, 32.0); }},
      {"dry gain clamps", [](auto& b) { b.SetDryGain(-50.0); }, [](const auto& b) { EXPECT_EQ(b.DryGain, -32.0); }},
      {"tempo 0", [](auto& b) { b.SetTempo(0.0f); }, [](const auto& b) { EXPECT_FLOAT_EQ(b.MsPerTick, 0.0001f); }},
      {"tempo 120", [](auto& b) { b.SetTempo(100.0f), b.SetTempo(120.0f); },
       [](const auto& b) { EXPECT_NEAR(b.MsPerTick, 4.16667, 1e-4); }},
      {"input gain", [](auto& b) {
         // The input gain is the product of the two settings: 0.5 * 3.0 = 1.5.
         b.SetInputAmount(0.5);
         b.SetInputScale(3.0);
       },
       [](const auto& b) { EXPECT_DOUBLE_EQ(b.InputGain, 1.5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new block for each case keeps one case's settings from leaking into the next, so the order
    // of the table does not matter.
    TProbeEffect b;
    c.set(b);
    c.check(b);
  }
}

// A new block is already enabled, so the first call changes nothing and clears nothing. Switching
// off clears once, the repeated switch-off does not, and switching on again clears a second time,
// which makes 2.
TEST(StereoEffect, EnabledClearsOnlyOnChange) {
  TProbeEffect b;
  b.SetEnabled(true);
  EXPECT_EQ(b.Clears, 0);
  b.SetEnabled(false);
  b.SetEnabled(false);
  b.SetEnabled(true);
  EXPECT_EQ(b.Clears, 2);
}

// Passes one buffer as both input and output. Left samples sit at even indices and right samples
// at odd ones, with ramps of different slope and sign so that a mixed-up channel is noticed.
TEST(StereoEffect, ProcessInterleavedInPlace) {
  TFxRate rate(48000);
  auto b = MakeBlock<TProbeEffect>(rate, true);
  b->SetMix(0.5);
  const int f = b->Frames();
  std::vector<double> buf(2 * static_cast<size_t>(f));
  for (int i = 0; i < f; ++i) {
    buf[2 * i] = 0.01 * i;
    buf[2 * i + 1] = -0.02 * i;
  }
  // The copy is needed because processing overwrites buf, and the expected values are worked out
  // from the original samples.
  const std::vector<double> in = buf;
  b->ProcessInterleaved(buf.data(), buf.data());
  for (int i = 0; i < f; ++i) {
    // The probe's arithmetic collapsed into one factor for each side: wet gain times the effect's
    // own factor, plus the dry gain.
    EXPECT_DOUBLE_EQ(buf[2 * i], (b->WetLeft * 2.0 + b->DryLeft) * in[2 * i]);
    EXPECT_DOUBLE_EQ(buf[2 * i + 1], (b->WetRight * -3.0 + b->DryRight) * in[2 * i + 1]);
  }
}

// Mix 0 and dry gain 1: every block gives back its input, up to the guard
// noise; the phaser and the filter bank one sample late.
TEST(StereoEffect, DryPathOfEveryBlock) {
  struct Case {
    const char* name;
    // Returns the base type so that blocks of different classes fit in one table; each lambda
    // converts its own unique_ptr.
    std::function<std::unique_ptr<TDSPStereoEffect>(TFxRate&)> make;
    // Delay of the dry path in samples, used to line the output up with the input in the final
    // comparison.
    int lateBy;
  };
  const Case cases[] = {
      {"reverb", [](TFxRate& r) {
         // The reverb's own setters are not reached through the base pointer here, so they run
         // before the conversion.
         auto b = MakeBlock<TDSPReverbX>(r, true);
         b->SetMode(2);
         b->SetTime(100);
         return std::unique_ptr<TDSPStereoEffect>(std::move(b));
       }, 0},
      {"chorus", [](TFxRate& r) { return std::unique_ptr<TDSPStereoEffect>(MakeBlock<TChorus>(r, true)); }, 0},
      {"delay", [](TFxRate& r) { return std::unique_ptr<TDSPStereoEffect>(MakeBlock<TStereoDelay>(r, true)); }, 0},
      {"phaser", [](TFxRate& r) { return std::unique_ptr<TDSPStereoEffect>(MakeBlock<TPhaser>(r, true)); }, 1},
      {"distortion", [](TFxRate& r) { return std::unique_ptr<TDSPStereoEffect>(MakeBlock<TDistortion>(r, true)); }, 0},
      {"filter bank", [](TFxRate& r) { return std::unique_ptr<TDSPStereoEffect>(MakeBlock<TRotatingFilterBank>(r, true)); }, 1},
      {"equaliser", [](TFxRate& r) { return std::unique_ptr<TDSPStereoEffect>(MakeBlock<TThreeBandEq>(r, true)); }, 0},
  };
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(hz));
      auto b = c.make(rate);
      b->SetMix(0.0);
      b->SetDryGain(1.0);
      const int f = b->Frames();
      // Several blocks in a row also test the borders between them: a path that is one sample late
      // must carry the last sample of one block into the next.
      const int slices = 5;
      auto signal = [](int64_t g) { return std::sin(0.013 * static_cast<double>(g)) * 0.8; };
      // Interleaved, in place, as the effect cards run it.
      std::vector<double> buf(2 * static_cast<size_t>(f));
      std::vector<double> outL, inL;
      for (int s = 0; s < slices; ++s) {
        for (int i = 0; i < f; ++i) {
          // Running sample number, which keeps the sine continuous across blocks. With 48 frames,
          // slice 2 and i = 3 give 2 * 48 + 3 = 99.
          const int64_t g = static_cast<int64_t>(s) * f + i;
          buf[2 * i] = signal(g);
          buf[2 * i + 1] = -signal(g);
          inL.push_back(signal(g));
        }
        b->ProcessInterleaved(buf.data(), buf.data());
        for (int i = 0; i < f; ++i) {
          outL.push_back(buf[2 * i]);
          // The right input is the negated left input, so the right output must mirror the left.
          // That is why only the left history is stored and compared below.
          EXPECT_NEAR(buf[2 * i + 1], -outL.back(), 1e-12);
        }
      }
      // Starts at lateBy because earlier outputs have no matching input: with a delay of 1, output
      // 1 is compared with input 0 and output 0 is not checked. The ASSERT leaves the whole test
      // at the first mismatch, so later blocks and rates are then not run.
      for (size_t i = static_cast<size_t>(c.lateBy); i < outL.size(); ++i)
        ASSERT_NEAR(outL[i], inL[i - static_cast<size_t>(c.lateBy)], 1e-12) << i;
    }
  }
}

}  // namespace
