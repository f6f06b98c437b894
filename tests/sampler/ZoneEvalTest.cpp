/*
 * Pins down how a preset zone and an instrument zone merge into the values for one note, and how
 * velocity and key modulators then alter them. TPair holds the smallest bank that can play, one
 * instrument zone under one preset zone, and the tests write into either side and combine again.
 * The modulator tests need no bank: they pass generator blocks and modulator lists straight to the
 * evaluation functions. Two tests compare this thread's allocation count before and after, since
 * this work happens at note start on the audio thread.
 */
#include "sampler/ZoneEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "base/RealTime.h"
#include "dsp/DSPCurves.h"
#include "sampler/SamplerTestBanks.h"

namespace {

// Instrument and Zone point into Bank, which owns them. Tests that write through P() call
// Zone->Changed() before combining; those that write only through I() do not.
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
  // Shared by Combined and ForNote: each combination overwrites it, so a reference or pointer
  // obtained earlier shows the newest values.
  TSBZoneGenerators Result{};
  const TSBZoneGenerators& Combined() {
    CombineGenerators(P(), I(), Bank.DoubleVolume, Result);
    return Result;
  }
  // What a note start gets: the pair's combination, or null when skipped.
  const TSBZoneGenerators* ForNote(int index, int key, int velocity) {
    return CombineForNote(*Zone, index, key, velocity, Result) ? &Result : nullptr;
  }
};

}  // namespace

TEST(ZoneEval, CombinationRules) {
  struct TCase {
    const char* Name;
    std::function<void(TSBZoneGenerators& p, TSBZoneGenerators& i)> Set;
    std::function<void(const TSBZoneGenerators& r)> Check;
  };
  // Preset times are thousandths: 2000 on 300 ms gives 600, and 0 on 500 is held at 1. Preset
  // cutoff is in cents: +1200 on 15000 Hz would be 30000 and stops at 20000. Ranges take the
  // higher low and the lower high, so 60..72 with 80..100 would be 80..72 and becomes 255..255,
  // which no key can match. Tune 100 + 50 stops at 120, and pan 0.7 + 0.5 at 1.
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
    // A fresh pair per case, so that no setting carries over to the next.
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
  ASSERT_NE(pair.ForNote(0, 60, 100), nullptr);
  // Byte equality shows that an unset preset field leaves the instrument's value alone, whatever
  // the field.
  EXPECT_EQ(std::memcmp(&pair.Result, &pair.I(), sizeof(TSBZoneGenerators)), 0);
  pair.Bank.DoubleVolume = true;
  ASSERT_NE(pair.ForNote(0, 60, 100), nullptr);
  EXPECT_FLOAT_EQ(float{pair.Result.Volume}, 0.8f);
}

TEST(ZoneEval, EditsReachTheNextNoteAndMissingZonesAreSkipped) {
  TPair pair;
  ASSERT_NE(pair.ForNote(0, 60, 100), nullptr);
  // Written without Changed(): an instrument zone's values are read anew at each note.
  pair.I().Pan = 0.1f;
  ASSERT_NE(pair.ForNote(0, 60, 100), nullptr);
  EXPECT_EQ(float{pair.Result.Pan}, 0.1f);
  // Two zones make 0 and 1 valid. Index 2, index -1 and a zone without an instrument are refused
  // with false instead of being read.
  pair.Instrument->AddZone();
  EXPECT_NE(pair.ForNote(1, 60, 100), nullptr);
  EXPECT_EQ(pair.ForNote(2, 60, 100), nullptr);
  EXPECT_EQ(pair.ForNote(-1, 60, 100), nullptr);
  pair.Zone->SetInstrument(nullptr);
  EXPECT_EQ(pair.ForNote(0, 60, 100), nullptr);
}

// A note start on the audio thread combines without allocating.
TEST(ZoneEval, CombineAllocatesNothing) {
  TPair pair;
  pair.P().Env1Attack = 500;
  pair.P().Filter1Cutoff = 100;
  pair.Instrument->AddZone();
  pair.Zone->Changed();
  // Counted only after the setup, which allocates. The braces end the real-time scope before the
  // final check.
  uint64_t before = ThreadAllocationCount();
  {
    TRealTimeScope scope("note start");
    for (int i = 0; i < 2; ++i) ASSERT_NE(pair.ForNote(i, 60, 100), nullptr);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

TEST(ZoneEval, NoteOutsideTheRangesIsSkipped) {
  TPair pair;
  // Each side limits one dimension. Velocity 20 fails the preset's lower bound of 50, key 80 fails
  // the instrument's 40..70, and the bounds left unset reject nothing.
  pair.P().VelocityLow = 50;
  pair.I().KeyLow = 40;
  pair.I().KeyHigh = 70;
  pair.Zone->Changed();
  EXPECT_NE(pair.ForNote(0, 60, 100), nullptr);
  EXPECT_EQ(pair.ForNote(0, 60, 20), nullptr);
  EXPECT_EQ(pair.ForNote(0, 80, 100), nullptr);
}

// Modulator sources at note start: direction, polarity and curve of the
// note's velocity and key; controllers and unknown curves are not read here.
TEST(ZoneEvalModulators, NoteSourceValues) {
  // The concave curve is 20·log10 of the squared ratio over 96 dB: (40/127)² is about 0.099, so
  // the value is about 0.209, or 20 dB.
  const double concave40 = -(20.0 / 96.0) * std::log10((40.0 / 127) * (40.0 / 127));
  // Source is a SoundFont modulator word: the low 7 bits select the input, 0x80 marks a MIDI
  // controller, 0x100 reverses the direction, 0x200 makes it bipolar, and the bits from 0x400 up
  // give the curve. So 0x0203 is key, linear, bipolar: key 96 gives 2 · 96/128 - 1 = 0.5.
  const struct {
    uint16_t Source;
    int Key, Velocity;
    bool Read;
    double Value;
  } cases[] = {
      {0x0502, 60, 127, true, 0.0},        // the default velocity curve: none at full velocity
      {0x0502, 60, 40, true, concave40},   // 20 dB of 96 at velocity 40
      {0x0502, 60, 1, true, -(20.0 / 96.0) * std::log10(1.0 / (127.0 * 127.0))},
      {0x0502, 60, 0, true, 1.0},          // the curve ends at 1
      {0x0002, 60, 64, true, 0.5},         // linear, positive: over 128 steps
      {0x0102, 60, 64, true, 0.5},
      {0x0003, 96, 100, true, 0.75},       // key
      {0x0203, 96, 100, true, 0.5},        // bipolar key
      {0x0203, 32, 100, true, -0.5},
      {0x0C02, 60, 63, true, 0.0},         // switch
      {0x0C02, 60, 64, true, 1.0},
      {0x0D02, 60, 40, true, 1.0},         // switch, negative
      {0x0D02, 60, 100, true, 0.0},
      {0x0E02, 60, 40, true, -1.0},        // bipolar switch
      {0x0802, 60, 127, true, 1.0},        // convex
      {0x0802, 60, 0, true, 0.0},
      {0x0802, 60, 87, true, 1.0 + (20.0 / 96.0) * std::log10((87.0 / 127) * (87.0 / 127))},
      {0x0081, 60, 100, false, 0.0},       // controller 1: applied live by the card
      {0x000E, 60, 100, false, 0.0},       // pitch wheel
      {0x0000, 60, 100, false, 0.0},       // no controller as a source
      {0x1002, 60, 100, false, 0.0},       // curve type 4 does not exist
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Source << std::dec << " key " << c.Key << " vel " << c.Velocity);
    // An impossible start value, so a call that returns true without writing the result fails.
    double v = -99;
    ASSERT_EQ(NoteModulatorSource(c.Source, c.Key, c.Velocity, v), c.Read);
    if (c.Read) {
      EXPECT_NEAR(v, c.Value, 1e-9);
    }
  }
}

// A zone's modulators for one note: the instrument's replace the default
// velocity curve (the card applies that one), the preset's add, and what a
// note cannot drive changes nothing.
TEST(ZoneEvalModulators, InstrumentModulatorsReplaceTheDefaultsAndPresetModulatorsAdd) {
  using M = TSBModulator;
  const double c40 = -(20.0 / 96.0) * std::log10((40.0 / 127) * (40.0 / 127));  // concave at velocity 40
  TSBZoneGenerators base = SoundFontDefaultGenerators();
  base.Filter1Cutoff = 4000;
  base.Pan = 0.5f;
  base.Env1Release = 1000;
  base.Volume = 0.8f;
  struct TCase {
    const char* Name;
    std::vector<M> Instrument, Preset;
    int Key, Velocity;
    bool Changed;
    double GainDb, Cutoff, Pan, ReleaseMs;
  };
  // A modulator here is source, destination, amount, amount source, transform. GainDb is the
  // correction on top of the default curve that the card applies: with 480 in place of 960,
  // attenuation drops from 96 · c40 to 48 · c40, so the gain is +48 · c40, about 10 dB. Key 64
  // gives 0.5, and 0.5 · 1200 timecents stretches 1000 ms by the root of 2 to 1414. In the
  // absolute case 0.5 · -500 becomes +250 thousandths, moving pan from 0.5 to 0.75.
  const TCase cases[] = {
      {"the default itself", {{0x0502, 48, 960, 0, 0}}, {}, 60, 40, false, 0, 4000, 0.5, 1000},
      {"half the default", {{0x0502, 48, 480, 0, 0}}, {}, 60, 40, false, 48 * c40, 4000, 0.5, 1000},
      {"no velocity curve", {{0x0502, 48, 0, 0, 0}}, {}, 60, 40, false, 96 * c40, 4000, 0.5, 1000},
      {"preset adds to the default", {}, {{0x0502, 48, 480, 0, 0}}, 60, 40, false, -48 * c40, 4000, 0.5, 1000},
      {"velocity lowers the cutoff", {{0x0502, 8, -1000, 0, 0}}, {}, 60, 40, true, 0, 4000 * std::exp2(-1000 * c40 / 1200),
       0.5, 1000},
      {"not at full velocity", {{0x0502, 8, -1000, 0, 0}}, {}, 60, 127, false, 0, 4000, 0.5, 1000},
      {"switched off by velocity", {{0x0102, 8, 0, 0x0D02, 0}}, {}, 60, 40, false, 0, 4000, 0.5, 1000},
      {"absolute value", {{0x0203, 17, -500, 0, 2}}, {}, 96, 100, true, 0, 4000, 0.75, 1000},
      {"key lengthens the release", {{0x0003, 38, 1200, 0, 0}}, {}, 64, 100, true, 0, 4000, 0.5, 1414},
      {"instrument and preset sum", {{0x0003, 38, 600, 0, 0}}, {{0x0003, 38, 600, 0, 0}}, 64, 100, true, 0, 4000, 0.5,
       1414},
      {"controllers are the card's", {{0x0081, 6, 50, 0, 0}, {0x0587, 48, 960, 0, 0}}, {}, 60, 40, false, 0, 4000, 0.5,
       1000},
      {"linked or unknown destinations", {{0x0002, 0x8001, 100, 0, 0}, {0x0002, 61, 100, 0, 0}}, {}, 60, 100, false, 0,
       4000, 0.5, 1000},
      {"unknown transform", {{0x0002, 8, 100, 0, 1}}, {}, 60, 100, false, 0, 4000, 0.5, 1000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSBZoneGenerators out = NotSetGenerators();
    // The gain must be written even when the call returns false: left at -1, the logarithm is NaN
    // and the comparison fails.
    float gain = -1;
    const bool changed = ApplyNoteModulators(base, c.Instrument, &c.Preset, c.Key, c.Velocity, out, gain);
    EXPECT_EQ(changed, c.Changed);
    EXPECT_NEAR(20 * std::log10(gain), c.GainDb, 1e-3);
    // On false the caller goes on with base, so out is not examined then.
    const TSBZoneGenerators& v = changed ? out : base;
    EXPECT_NEAR(v.Filter1Cutoff, c.Cutoff, 0.01);
    EXPECT_NEAR(v.Pan, c.Pan, 1e-6);
    EXPECT_EQ(v.Env1Release, static_cast<int32_t>(c.ReleaseMs));
    EXPECT_FLOAT_EQ(v.Volume, 0.8f);  // attenuation comes back as the gain
  }
}

TEST(ZoneEvalModulators, EvaluationAllocatesNothing) {
  const std::vector<TSBModulator> mods = {{0x0502, 8, -1000, 0, 0}, {0x0502, 48, 480, 0, 0}, {0x0003, 38, 600, 0, 0}};
  const TSBZoneGenerators base = SoundFontDefaultGenerators();
  TSBZoneGenerators out;
  float gain = 1;
  const uint64_t before = ThreadAllocationCount();
  // The same list serves as instrument and preset modulators, so both passes are covered at each
  // velocity from 1 to 127.
  for (int v = 1; v < 128; ++v) ApplyNoteModulators(base, mods, &mods, 60, v, out, gain);
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// A long list of one modulator (a file may repeat a record thousands of
// times) sums past any float: the gain stays finite, the values in range.
TEST(ZoneEvalModulators, LongListsStayFinite) {
  const TSBZoneGenerators base = SoundFontDefaultGenerators();
  for (int16_t amount : {int16_t{-32768}, int16_t{32767}}) {
    SCOPED_TRACE(amount);
    std::vector<TSBModulator> mods;
    // 3000 records per destination at both levels make 6000. At velocity 127 the source is
    // 127/128, so the largest amount sums to about 195 million, far beyond what an exponential can
    // take in a float.
    for (uint16_t dest : {8, 17, 36, 48, 51, 56})
      mods.insert(mods.end(), 3000, TSBModulator{0x0002, dest, amount, 0, 0});
    TSBZoneGenerators out;
    float gain = 0;
    ASSERT_TRUE(ApplyNoteModulators(base, mods, &mods, 60, 127, out, gain));
    EXPECT_TRUE(std::isfinite(gain));
    // Strong attenuation must not underflow to 0 either, or a later logarithm of the gain would be
    // infinite.
    EXPECT_GT(gain, 0.0f);
    EXPECT_GE(out.Filter1Cutoff, 20.0f);
    EXPECT_LE(out.Filter1Cutoff, 20000.0f);
    EXPECT_GE(out.Pan, 0.0f);
    EXPECT_LE(out.Pan, 1.0f);
    EXPECT_GE(out.Env1Decay, 1);
  }
}
