#include "sampler/ZoneEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "base/RealTime.h"
#include "dsp/DSPCurves.h"
#include "sampler/SamplerTestBanks.h"

namespace {

struct TPair {
  TSamplerBank Bank;
  TSBInstrument* Instrument;
  TSBPresetZone* Zone;
  TPair() {
    Bank.FileName = "pair.mf2";
    Instrument = Bank.Instruments.Add();
    Instrument->AddZone();
    TSBPreset* p = Bank.Presets.Add();
    Zone = p->AddZone();
    Zone->SetInstrument(Instrument);
    Zone->Changed();
  }
  TSBZoneGenerators& I() { return Instrument->Get(0)->Generators; }
  TSBZoneGenerators& P() { return Zone->Generators; }
  const TSBZoneGenerators& Combined() {
    Combine(*Zone, 0);
    return *Zone->Combined[0].Block;
  }
};

}  // namespace

TEST(ZoneEval, CombinationRules) {
  struct TCase {
    const char* Name;
    std::function<void(TSBZoneGenerators& p, TSBZoneGenerators& i)> Set;
    std::function<void(const TSBZoneGenerators& r)> Check;
  };
  const TCase cases[] = {
      {"time scales by thousandths", [](auto& p, auto& i) { p.Env1Attack = 2000, i.Env1Attack = 300; },
       [](const auto& r) { EXPECT_EQ(int32_t{r.Env1Attack}, 600); }},
      {"time never reaches 0", [](auto& p, auto& i) { p.Env2Release = 0, i.Env2Release = 500; },
       [](const auto& r) { EXPECT_EQ(int32_t{r.Env2Release}, 1); }},
      {"time stops at 1,024,000 ms", [](auto& p, auto& i) { p.Env1Decay = 2000, i.Env1Decay = 800000; },
       [](const auto& r) { EXPECT_EQ(int32_t{r.Env1Decay}, 1024000); }},
      {"float time rounds", [](auto& p, auto& i) { p.GlideLength = 1500, i.GlideLength = 33; },
       [](const auto& r) { EXPECT_EQ(float{r.GlideLength}, 50.0f); }},
      {"cutoff up an octave clamps", [](auto& p, auto& i) { p.Filter1Cutoff = 1200, i.Filter1Cutoff = 15000; },
       [](const auto& r) { EXPECT_EQ(float{r.Filter1Cutoff}, 20000.0f); }},
      {"cutoff down an octave", [](auto& p, auto& i) { p.Filter1Cutoff = -1200, i.Filter1Cutoff = 100; },
       [](const auto& r) { EXPECT_NEAR(float{r.Filter1Cutoff}, 50.0f, 1e-3); }},
      {"key ranges intersect", [](auto& p, auto& i) { p.KeyLow = 60, p.KeyHigh = 72, i.KeyLow = 0, i.KeyHigh = 64; },
       [](const auto& r) { EXPECT_EQ(int{r.KeyLow}, 60); EXPECT_EQ(int{r.KeyHigh}, 64); }},
      {"disjoint key ranges hold nothing",
       [](auto& p, auto& i) { p.KeyLow = 60, p.KeyHigh = 72, i.KeyLow = 80, i.KeyHigh = 100; },
       [](const auto& r) { EXPECT_EQ(int{r.KeyLow}, 255); EXPECT_EQ(int{r.KeyHigh}, 255); }},
      {"an unset low bound counts as 0", [](auto& p, auto&) { p.KeyHigh = 50; },
       [](const auto& r) { EXPECT_EQ(int{r.KeyLow}, 0); EXPECT_EQ(int{r.KeyHigh}, 50); }},
      {"coarse tune clamps at 120", [](auto& p, auto& i) { p.CoarseTune = 100, i.CoarseTune = 50; },
       [](const auto& r) { EXPECT_EQ(int{r.CoarseTune}, 120); }},
      {"pan adds and clamps", [](auto& p, auto& i) { p.Pan = 0.7f, i.Pan = 0.5f; },
       [](const auto& r) { EXPECT_EQ(float{r.Pan}, 1.0f); }},
      {"a NaN preset value counts as set and ends clamped",
       [](auto& p, auto&) { p.FineTune = std::nanf(""); },
       [](const auto& r) { EXPECT_EQ(float{r.FineTune}, -1.0f); }},
      {"volume at the top of the curve", [](auto& p, auto& i) { p.Volume = 0.5f, i.Volume = 1; },
       [](const auto& r) { EXPECT_NEAR(float{r.Volume}, ApplyCurve1(1.0), 1e-6); }},
      {"volume from the foot of the curve", [](auto& p, auto& i) { p.Volume = 0.5f, i.Volume = 0.001f; },
       [](const auto& r) { EXPECT_NEAR(float{r.Volume}, ApplyCurve1(0.5), 1e-3); }},
      {"LFO rate up an octave",
       [](auto& p, auto& i) { p.Lfo1Rate = 12, i.Lfo1Rate = 0; },
       [](const auto& r) { EXPECT_NEAR(float{r.Lfo1Rate}, 12.0f, 1e-3); }},
      {"fields without a rule keep the instrument's value",
       [](auto& p, auto& i) { p.ExclusiveClass = 9, p.ZoneLoopStart = 5, i.ExclusiveClass = 3, i.ZoneLoopStart = 7; },
       [](const auto& r) { EXPECT_EQ(int{r.ExclusiveClass}, 3); EXPECT_EQ(int32_t{r.ZoneLoopStart}, 7); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPair pair;
    c.Set(pair.P(), pair.I());
    pair.Zone->Changed();
    c.Check(pair.Combined());
  }
}

TEST(ZoneEval, NotSetPresetCopiesTheZoneAndDoubleVolumeDoubles) {
  TPair pair;
  pair.I().Volume = 0.4f;
  pair.I().Env1Attack = 123;
  EXPECT_EQ(std::memcmp(&pair.Combined(), &pair.I(), sizeof(TSBZoneGenerators)), 0);
  pair.Bank.DoubleVolume = true;
  pair.Zone->Changed();
  EXPECT_FLOAT_EQ(float{pair.Combined().Volume}, 0.8f);
}

TEST(ZoneEval, BuildsOncePerChangeAndOutOfRangeIndexesDoNothing) {
  TPair pair;
  Combine(*pair.Zone, 0);
  pair.I().Pan = 0.1f;  // without Changed the cached block stays
  EXPECT_EQ(float{pair.Combined().Pan}, 0.5f);
  pair.Instrument->AddZone();
  Combine(*pair.Zone, 1);  // beyond the cache until the next Changed
  EXPECT_EQ(pair.Zone->Combined.size(), 1u);
  pair.Zone->Changed();
  ASSERT_EQ(pair.Zone->Combined.size(), 2u);
  EXPECT_EQ(float{pair.Combined().Pan}, 0.1f);
  Combine(*pair.Zone, 2);
  Combine(*pair.Zone, -1);
}

// A note start on the audio thread fills the cache without allocating.
TEST(ZoneEval, CombineAllocatesNothing) {
  TPair pair;
  pair.P().Env1Attack = 500;
  pair.P().Filter1Cutoff = 100;
  pair.Instrument->AddZone();
  pair.Zone->Changed();
  uint64_t before = ThreadAllocationCount();
  {
    TRealTimeScope scope("note start");
    for (int i = 0; i < 2; ++i) ASSERT_NE(CombinedForNote(*pair.Zone, i, 60, 100), nullptr);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

TEST(ZoneEval, NoteOutsideTheRangesIsSkipped) {
  TPair pair;
  pair.P().VelocityLow = 50;
  pair.I().KeyLow = 40;
  pair.I().KeyHigh = 70;
  pair.Zone->Changed();
  EXPECT_NE(CombinedForNote(*pair.Zone, 0, 60, 100), nullptr);
  EXPECT_EQ(CombinedForNote(*pair.Zone, 0, 60, 20), nullptr);
  EXPECT_EQ(CombinedForNote(*pair.Zone, 0, 80, 100), nullptr);
}
