/*
 * Checks the white noise source and the saw oscillator with its Nyquist and cutoff settings.
 * Properties are set or loaded before the rig takes the module over and compiles it. The noise
 * tests compare rendered samples with each other or with the kernel's table. The oscillator tests
 * follow a setting from its text to the value the kernel uses, with and without ForwardRefresh in
 * between.
 */
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "designer/VersionText.h"
#include "designer/modules/NoiseModules.h"
#include "song/xsStreamUtils.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

// Every call builds a new module and rig, so two results can be equal only because of the
// settings, not through state left by an earlier run.
std::vector<double> Noise(int32_t seed, int32_t average, bool pure, int blocks = 10) {
  auto m = std::make_unique<TSPWhiteNoiseOscillator>();
  m->RandomSeed = seed;
  m->NoiseAverage = average;
  m->PureRandom = pure;
  TModuleRig rig(std::move(m));
  rig.Compile();
  return rig.Run(blocks);
}

TEST(NoiseModules, EqualSeedsGiveEqualNoiseAndPureRandomDoesNot) {
  const std::vector<double> a = Noise(77, 1, false);
  EXPECT_EQ(a, Noise(77, 1, false));
  EXPECT_NE(a, Noise(78, 1, false));
  EXPECT_NE(Noise(77, 1, true), Noise(77, 1, true));
  for (double v : a) ASSERT_TRUE(v >= -1.0 && v <= 1.0);
}

// Averaging four independent values halves the RMS, a drop of about 6 dB; the test asks for only 3
// dB, which leaves room for the spread of a short run. Averages of 0 and -5 must give exactly the
// samples of 1.
TEST(NoiseModules, AveragesBelowOneActAsOneAndLargerOnesCluster) {
  const std::vector<double> one = Noise(5, 1, false);
  EXPECT_EQ(Noise(5, 0, false), one);
  EXPECT_EQ(Noise(5, -5, false), one);
  const std::vector<double> four = Noise(5, 4, false);
  for (double v : four) ASSERT_TRUE(v >= -1.0 && v <= 1.0);
  EXPECT_LT(RmsDb(four, 0), RmsDb(one, 0) - 3.0);
}

TEST(NoiseModules, ARisingSyncRestartsTheSequence) {
  auto m = std::make_unique<TSPWhiteNoiseOscillator>();
  m->PureRandom = false;
  TModuleRig rig(std::move(m));
  TTestLevel* sync = rig.Level(0, 0.0);
  rig.Compile();
  auto* noise = static_cast<TSPWhiteNoiseOscillator*>(rig.Module);
  // Borrowed from the kernel, so it is fetched after Compile and used only while the rig lives.
  const double* table = noise->NoiseKernel(0)->Table.get();
  // Moves playback away from the start of the table, so that a match with table[0] can only come
  // from a restart.
  rig.Run(3);
  for (int edge = 0; edge < 2; ++edge) {
    sync->SetLevel(1.0);
    const std::vector<double> x = rig.Run(1);
    // The edge is seen after the block's first sample.
    EXPECT_EQ(x[1], table[0]);
    EXPECT_EQ(x[2], table[1]);
    // The level has to fall before it can rise again; the second pass shows that the restart works
    // more than once.
    sync->SetLevel(0.0);
    rig.Run(2);
  }
}

// Loading alone cuts the largest int32 down to the cap, with no ForwardRefresh needed.
TEST(NoiseModules, HostileNoiseAverageIsCappedOnRead) {
  TMemoryStream s;
  WriteInt32(s, 0x7fffffff);
  WriteInt32(s, 3);
  WriteByte(s, 0);
  TSPWhiteNoiseOscillator m;
  TMemoryStream in(s.Bytes());
  m.LoadFromStream(in, kDesignWriterVersion);
  EXPECT_EQ(m.NoiseAverage, TSPWhiteNoiseOscillator::kMaxNoiseAverage);
}

TEST(AAOscillatorModule, PropertiesAreClampedByForwardRefresh) {
  TSPSawAAOscillator m;
  m.SetVoiceCount(2);
  m.SetNyquistText("0.9");
  m.SetCutoffText("1");
  m.ForwardRefresh();
  EXPECT_EQ(m.NyquistText, "0.5");
  EXPECT_EQ(m.NyquistAttenuation, 0.5f);
  EXPECT_EQ(m.CutoffText, "0.999");
  m.SetCutoffText("0");
  m.ForwardRefresh();
  EXPECT_EQ(m.CutoffText, "0.001");
  EXPECT_EQ(m.IntegratorCutoff, 0.001f);
  auto* k = dynamic_cast<TBlitSawOsc1*>(m.Kernel(1));
  ASSERT_TRUE(k);
  // The setting passes through a float, and 0.001f differs from 0.001 by about 5e-11, hence the
  // tolerance. Reading kernel 1 shows that the second voice is updated too.
  EXPECT_NEAR(k->CutoffParam, 0.001, 1e-9);
}

// "1.65" reads two raw floats, the Nyquist value first; "1.62" reads nothing and keeps the
// defaults.
TEST(AAOscillatorModule, OwnDataLayoutsByDesignVersion) {
  TMemoryStream old;
  const float a = 0.25f, b = 0.5f;
  old.WriteBuffer(&a, 4);
  old.WriteBuffer(&b, 4);
  TSPSawAAOscillator m;
  TMemoryStream in(old.Bytes());
  m.LoadFromStream(in, "1.65");
  EXPECT_EQ(m.NyquistText, "0.25");
  EXPECT_EQ(m.CutoffText, "0.5");
  TSPSawAAOscillator older;
  TMemoryStream in2(old.Bytes());
  older.LoadFromStream(in2, "1.62");
  EXPECT_EQ(older.NyquistText, "0.5");
  EXPECT_EQ(older.CutoffText, "0.0001");
}

// The texts stay as loaded, which the identical bytes at the end show. Only the kernel's
// parameters are limited, to at most 0.5 and at least 0.0001.
TEST(AAOscillatorModule, HostileTextsCompiledWithoutRefreshStayInRange) {
  TMemoryStream s;
  WriteByteStrToStream(s, "1e30");
  WriteByteStrToStream(s, "-7");
  auto m = std::make_unique<TSPSawAAOscillator>();
  TMemoryStream in(s.Bytes());
  m->LoadFromStream(in, kDesignWriterVersion);
  TModuleRig rig(std::move(m));
  rig.Level(0, 100.0);
  rig.Compile();
  auto* k = dynamic_cast<TBlitSawOsc1*>(static_cast<TCuSignalProcessor*>(rig.Module)->Kernel(0));
  ASSERT_TRUE(k);
  EXPECT_LE(k->RollOffParam, 0.5);
  EXPECT_GE(k->CutoffParam, 0.0001);
  for (double v : rig.Run(20)) ASSERT_TRUE(std::isfinite(v));
  TMemoryStream again;
  rig.Module->SaveToStream(again);
  EXPECT_EQ(again.Bytes(), s.Bytes());
}

}  // namespace
