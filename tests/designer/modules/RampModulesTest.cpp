/*
 * Checks the ramp oscillator at three depths: whole designs rendered through a rig, a kernel built
 * alone, and the module's own data read from streams. Rendering tests pick the properties first,
 * wire levels, compile, then run blocks and judge the samples. Inputs from 5 on come in threes for
 * each ramp: start level, end level and width as a fraction of the period. Band-limited tests also
 * look into the kernel's tables, which are rebuilt when posts are delivered to the GUI side and
 * not while a block is processed.
 */
#include <gtest/gtest.h>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "designer/VersionText.h"
#include "designer/modules/RampModules.h"
#include "engine/AudioLock.h"
#include "song/xsStreamUtils.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

struct TRampRig {
  // Declared before Osc because members are initialised in declaration order and Osc is read out
  // of Rig.Module. The design's list owns the oscillator; Osc only borrows it.
  TModuleRig Rig;
  TSPRampOsc* Osc;
  explicit TRampRig(int ramps, bool bandlimited = false, bool blend = true)
      : Rig([&] {
          auto m = std::make_unique<TSPRampOsc>();
          m->SetRampCount(ramps);
          m->SetBandlimited(bandlimited);
          m->SetBlend(blend);
          // Runs before the rig adopts the module, so the ports match the ramp count by the time
          // Level wires them.
          m->ForwardRefresh();
          return m;
        }()),
        Osc(static_cast<TSPRampOsc*>(Rig.Module)) {}
};

TEST(RampModules, OneRampPlaysARisingSawWithTheGivenPeriod) {
  TRampRig r(1);
  r.Rig.Level(0, 441.0);
  r.Rig.Level(5, 0.0);
  r.Rig.Level(6, 1.0);
  r.Rig.Level(7, 1.0);
  r.Rig.Compile();
  const std::vector<double> x = r.Rig.Run(20);
  // 44100 / 441 gives a period of 100 samples, so each sample must equal the one 100 later. The
  // first two periods are skipped.
  for (size_t i = 200; i + 100 < x.size(); ++i) EXPECT_NEAR(x[i + 100], x[i], 1e-9) << i;
  int rises = 0;
  for (size_t i = 201; i < 300; ++i) rises += x[i] > x[i - 1];
  // The loop makes 99 comparisons within one period, and only the wrap falls.
  EXPECT_EQ(rises, 98);  // one wrap per period
}

TEST(RampModules, ShortWidthsHoldTheLastLevel) {
  TRampRig r(2);
  r.Rig.Level(0, 441.0);
  // Ramp one goes 0 to 1 over 0.25 of the period, ramp two 1 to 0 over 0.5. The widths add up to
  // 0.75, which leaves 25 of the 100 samples uncovered.
  const double values[] = {0.0, 1.0, 0.25, 1.0, 0.0, 0.5};
  for (int i = 0; i < 6; ++i) r.Rig.Level(5 + i, values[i]);
  r.Rig.Compile();
  const std::vector<double> x = r.Rig.Run(20);
  // The last quarter of each period holds the end of the second ramp.
  int held = 0;
  for (size_t i = 300; i < 400; ++i) held += x[i] == x[i - 1];
  // 25 equal samples in a row make 24 equal neighbouring pairs.
  EXPECT_GE(held, 24);
  EXPECT_NEAR(Peak(x, 200), 1.0, 0.05);
}

TEST(RampModules, TheNoteTableBlendsNeighbouringZones) {
  TDSPRampOsc k;
  // The table is indexed by note plus 128, so 188 is note 60 and 155 is note 27. The two weights
  // of an entry add up to 1.
  const auto& e60 = k.NoteTable[188];
  EXPECT_EQ(e60.Zone, 3);
  EXPECT_EQ(e60.Low, 2);
  EXPECT_EQ(e60.High, 3);
  EXPECT_DOUBLE_EQ(e60.LowWeight, 0.75);
  EXPECT_DOUBLE_EQ(e60.HighWeight, 0.25);
  const auto& e27 = k.NoteTable[155];
  EXPECT_EQ(e27.Low, 0);
  EXPECT_EQ(e27.High, 1);
  EXPECT_DOUBLE_EQ(e27.LowWeight, 0.5);
  EXPECT_EQ(k.NoteTable[128 + 120].Zone, 8);
}

TEST(RampModules, ConstantRampsPlayBandLimitedTables) {
  TRampRig r(1, true, false);
  r.Rig.Level(0, 261.6255653);
  r.Rig.Level(5, 0.0);
  r.Rig.Level(6, 1.0);
  r.Rig.Level(7, 1.0);
  r.Rig.Compile();
  TDSPRampOsc* k = r.Osc->RampKernel(0);
  ASSERT_EQ(k->BuiltLength, 2048);
  EXPECT_TRUE(k->VoiceRoutine == static_cast<TDSPBlockRoutine>(&TDSPRampOsc::PlayZone));
  const std::vector<double> x = r.Rig.Run(20);
  for (double v : x) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(Peak(x, 100), 0.3);
}

TEST(RampModules, ARampInputMovedOnTheAudioThreadBuildsNoTablesThere) {
  InitAudioLocks();
  InitPostToGui();
  // Drains posts left by earlier tests, so the delivery counted further down comes from this one.
  DeliverPostsToGui();
  TRampRig r(1, true);
  r.Rig.Level(0, 200.0);
  TTestLevel* a = r.Rig.Level(5, 0.0);
  r.Rig.Level(6, 1.0);
  r.Rig.Level(7, 1.0);
  r.Rig.Compile();
  TDSPRampOsc* k = r.Osc->RampKernel(0);
  const double before0 = k->Tables[0][0];
  {
    ZARVO_REALTIME_SCOPE();
    const uint64_t count = ThreadAllocationCount();
    // Moving the ramp's start from 0 to 0.5 makes the built tables outdated. The block must still
    // play from the old ones, and the first table value may change only once the post is
    // delivered.
    a->SetLevel(0.5);
    r.Rig.Master->ProcessBlock(44);
    EXPECT_EQ(ThreadAllocationCount(), count);
  }
  EXPECT_EQ(k->Tables[0][0], before0);
  EXPECT_GE(DeliverPostsToGui(), 1);
  EXPECT_NE(k->Tables[0][0], before0);
  EXPECT_EQ(k->BuiltLength, 2048);
}

TEST(RampModules, PropertiesRefreshChecksLengthsAndOversample) {
  const struct {
    int32_t Length;
    int32_t Expected;
  } lengths[] = {{1000, 2048}, {8192, 4096}, {512, 512}, {0, 2048}};
  for (const auto& c : lengths) {
    TSPRampOsc m;
    m.SetTableLength(c.Length);
    m.ForwardRefresh();
    EXPECT_EQ(m.TableLength, c.Expected) << c.Length;
  }
  TSPRampOsc m;
  m.SetOversampleText("0");
  m.SetRampCount(3);
  m.ForwardRefresh();
  EXPECT_EQ(m.OversampleText, "0.1");
  // Five fixed inputs plus three for each of 3 ramps make 14. Ramp labels count from zero, so the
  // last width is T2.
  EXPECT_EQ(m.InputCount(), 14);
  EXPECT_EQ(m.Input(13).Label, "T2");
}

TEST(RampModules, HostileOwnDataReadAndCompiledWithoutRefreshStaysInsideTheCaps) {
  TMemoryStream s;
  // Own data in the current layout: ramp count, two flag bytes, table length, then the oversample
  // as text. The count, length and oversample are all out of range, and loading alone must bring
  // them to 16-bit-free plain limits.
  WriteInt32(s, 1 << 30);
  WriteByte(s, 1);
  WriteByte(s, 1);
  WriteInt32(s, 7);
  WriteByteStrToStream(s, "1e30");
  auto m = std::make_unique<TSPRampOsc>();
  TMemoryStream in(s.Bytes());
  m->LoadFromStream(in, kDesignWriterVersion);
  EXPECT_EQ(m->RampCount, TSPRampOsc::kMaxRampCount);
  EXPECT_EQ(m->TableLength, 2048);
  EXPECT_EQ(m->Oversample, 1000.0f);
  TModuleRig rig(std::move(m));
  for (int i = 5; i < rig.Module->InputCount(); ++i) rig.Level(i, 0.5);
  rig.Compile();
  auto* osc = static_cast<TSPRampOsc*>(rig.Module);
  EXPECT_EQ(osc->RampKernel(0)->Ramps.size(), static_cast<size_t>(TSPRampOsc::kMaxRampCount));
  for (double v : rig.Run(4)) ASSERT_TRUE(std::isfinite(v));
}

TEST(RampModules, ShortTablesKeepAtMostTheirLengthOfBins) {
  TDSPRampOsc k;
  k.SetUseBuffers(true);
  k.SetTableLength(64);
  k.SetBandlimited(true);
  const double a = 0.0, b = 1.0, t = 1.0;
  // The kernel keeps pointers to these levels, so the locals must outlive BuildTables.
  k.Ramps[0] = {&a, &b, &t};
  k.BuildTables();
  ASSERT_EQ(k.BuiltLength, 64);
  // Zone 0 asks for 525 bins: all 64 kept, so the period comes back whole.
  for (int d = 0; d < 64; ++d) EXPECT_NEAR(k.Tables[0][static_cast<size_t>(d)], d / 64.0, 1e-9);
  for (auto& table : k.Tables)
    for (double v : table) ASSERT_TRUE(std::isfinite(v));
}

TEST(RampModules, OwnDataLayoutsByDesignVersion) {
  TMemoryStream old;
  WriteInt32(old, 2);
  WriteByte(old, 0);
  WriteByte(old, 1);
  WriteInt32(old, 1024);
  const float f = 4.0f;
  // Design version 1.65 holds the oversample as a raw four-byte float, which must come back as the
  // text "4".
  old.WriteBuffer(&f, 4);
  TSPRampOsc m;
  TMemoryStream in(old.Bytes());
  m.LoadFromStream(in, "1.65");
  EXPECT_EQ(m.RampCount, 2);
  EXPECT_FALSE(m.Bandlimited);
  EXPECT_EQ(m.TableLength, 1024);
  EXPECT_EQ(m.OversampleText, "4");
  TSPRampOsc older;
  TMemoryStream in2(old.Bytes());
  // The version string decides how the bytes are read: the same bytes under 1.62 leave one ramp
  // and an oversample of "2".
  older.LoadFromStream(in2, "1.62");
  EXPECT_EQ(older.RampCount, 1);
  EXPECT_EQ(older.OversampleText, "2");
}

}  // namespace
