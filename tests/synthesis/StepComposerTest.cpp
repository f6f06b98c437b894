/*
 * Checks the composer that fills 64 steps of several lanes from short riffs, for the Marp and the
 * Seq64 settings, and the preset files of both. Most compose tests start from a default preset,
 * flatten its chances with Plain, change the few settings under test and compose with fixed seeds,
 * so a failure repeats on each run. The results are read as Value[step][lane], with WrittenCount
 * telling how many cells were set. The file tests turn settings into bytes and back, through the
 * disk or directly in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "synthesis/StepComposer.h"
#include "ui/xsMusic.h"

namespace {

namespace fs = std::filesystem;

// Every lane always takes the riff value, nothing varies or repeats.
template <class TSettings>
TSettings Plain(TSettings s) {
  // Works on a copy of the preset and leaves riff counts, riff lengths and lane ranges as they
  // are; a test that depends on those sets them itself.
  for (TStepComposeLane& l : s.Lanes) {
    l.Chance = 100;
    l.RepeatPct = 0;
    l.VaryPct = 0;
  }
  s.Common.StepChance = 100;
  s.Common.VaryChance = 0;
  s.Common.RepeatPct = 0;
  s.Common.RiffType = kRiffRandom;
  s.Common.RiffOrder = kRiffOrderLoop;
  s.Common.RiffApply = kRiffApplyAll;
  return s;
}

fs::path TempDir(const char* name) {
  // The process id keeps test runs going on at the same time apart. An old directory of the same
  // name is emptied first, and the caller removes the new one.
  fs::path p = fs::temp_directory_path() / (std::string("zarvo-compose-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

}  // namespace

TEST(StepComposer, OneFourStepRiffRepeatsSixteenTimes) {
  auto s = Plain(DefaultMarpComposePreset());
  // Equal minimum and maximum leave the random choice a single outcome: one riff of four steps, so
  // step 63 must equal step 3.
  s.Common.MinRiffs = s.Common.MaxRiffs = 1;
  s.Common.MinRiffLen = s.Common.MaxRiffLen = 4;
  for (uint64_t seed : {1u, 2u, 99u}) {
    const TComposeSteps out = MarpCompose(s, seed);
    EXPECT_EQ(out.WrittenCount(), 64 * kMarpLanes);
    for (int step = 4; step < 64; ++step) EXPECT_EQ(out.Value[static_cast<size_t>(step)], out.Value[static_cast<size_t>(step % 4)]) << step;
  }
}

TEST(StepComposer, StepChanceZeroLeavesOrZeroesEverything) {
  auto s = Plain(DefaultSeq64ComposePreset());
  // At chance 0 each step is a miss, and Misses alone decides the result. Leaving writes no cell,
  // whereas zeroing writes all of them, which WrittenCount tells apart even though the values may
  // look alike.
  s.Common.StepChance = 0;
  s.Common.Misses = kMissLeave;
  EXPECT_EQ(Seq64Compose(s, 5).WrittenCount(), 0);
  s.Common.Misses = kMissZero;
  const TComposeSteps z = Seq64Compose(s, 5);
  EXPECT_EQ(z.WrittenCount(), 64 * kSeq64Lanes);
  for (int step = 0; step < 64; ++step)
    for (int lane = 0; lane < kSeq64Lanes; ++lane) EXPECT_EQ(z.Value[static_cast<size_t>(step)][static_cast<size_t>(lane)], 0);
  s.Common.Misses = kMissDefault;
  const TComposeSteps d = Seq64Compose(s, 5);
  for (int step = 0; step < 64; ++step)
    for (int lane = 0; lane < kSeq64Lanes; ++lane)
      EXPECT_EQ(d.Value[static_cast<size_t>(step)][static_cast<size_t>(lane)], Seq64LaneParam(lane).Default);
}

TEST(StepComposer, BeatsOneTakesTheLengthsFromTheRhythmTableOnly) {
  auto s = Plain(DefaultMarpComposePreset());
  s.Common.RiffType = kRiffBeats1;
  s.Lanes[kMarpLenX].Min = 10;
  s.Lanes[kMarpLenX].Max = 30;  // centre 20; spread 10
  for (uint64_t seed = 1; seed < 20; ++seed) {
    const TComposeSteps out = MarpCompose(s, seed);
    for (int step = 0; step < 64; ++step) {
      const int v = out.Value[static_cast<size_t>(step)][kMarpLenX];
      // -100 and 100 lie outside the lane's 10..30 and are the only values accepted beyond it.
      EXPECT_TRUE(v == -100 || v == 100 || (v >= 10 && v <= 30)) << v;
    }
  }
}

TEST(StepComposer, SeparatePassesCarryTheRiffIndexOn) {
  auto s = Plain(DefaultSeq64ComposePreset());
  // Three riffs of 32 steps, of which a pass over 64 steps lays two. That leaves the index on riff
  // 2 rather than back at riff 0, which is what makes the carry-over visible.
  s.Common.MinRiffs = s.Common.MaxRiffs = 3;
  s.Common.MinRiffLen = s.Common.MaxRiffLen = 32;
  const TComposeSteps all = Seq64Compose(s, 11);
  s.Common.RiffApply = kRiffApplySeparate;
  const TComposeSteps sep = Seq64Compose(s, 11);
  // The Offset pass writes riffs 0 and 1 and ends on riff 2, so the LenX pass
  // starts with riff 2 and then lays riff 0.
  for (int step = 0; step < 64; ++step)
    EXPECT_EQ(sep.Value[static_cast<size_t>(step)][kSeq64Offset], all.Value[static_cast<size_t>(step)][kSeq64Offset]);
  // Composed together, steps 0..31 hold riff 0. In the separate LenX pass riff 0 comes second, so
  // step 32 there must equal step 0 here.
  for (int step = 0; step < 32; ++step)
    EXPECT_EQ(sep.Value[static_cast<size_t>(step + 32)][kSeq64LenX], all.Value[static_cast<size_t>(step)][kSeq64LenX]);
}

TEST(StepComposer, ChordChanceHundredPutsEveryPitchOnTheChord) {
  // The chord table is shared by the whole program and has to be filled before the chord number is
  // used and before its size is read below.
  BuildChordTable();
  auto s = Plain(DefaultMarpComposePreset());
  s.Common.Chord = 1;
  s.Common.ChordChance = 100;
  s.Lanes[kMarpPitch].Min = -24;
  s.Lanes[kMarpPitch].Max = 24;
  for (uint64_t seed = 1; seed < 10; ++seed) {
    const TComposeSteps out = MarpCompose(s, seed);
    for (int step = 0; step < 64; ++step) {
      // Lane pitches count from note 60, so -24..24 becomes 36..84, and the same 60 is passed as
      // the root.
      const int p = out.Value[static_cast<size_t>(step)][kMarpPitch] + 60;
      EXPECT_GE(PitchInScale(1, p, 60), 0) << p;
    }
  }
  auto q = s;
  q.Common.Chord = static_cast<int16_t>(ChordTable.size());  // past the table: no forcing, no fault
  EXPECT_EQ(MarpCompose(q, 3).WrittenCount(), 64 * kMarpLanes);
}

TEST(StepComposer, SpeedPresetFifteenNeverChoosesTiesOrOffs) {
  auto s = Plain(DefaultSeq64ComposePreset());
  ASSERT_TRUE(Seq64SpeedPreset(s, 15));
  EXPECT_EQ(s.Lanes[kSeq64Offset].Min, 0);
  EXPECT_EQ(s.Lanes[kSeq64Offset].Max, 12);
  EXPECT_EQ(s.Common.TieChance, 0);
  EXPECT_EQ(s.Common.Alter, 7);
  for (uint64_t seed = 1; seed < 10; ++seed) {
    const TComposeSteps out = Seq64Compose(s, seed);
    for (int step = 0; step < 64; ++step) {
      const int len = out.Value[static_cast<size_t>(step)][kSeq64LenX];
      EXPECT_NE(len, 0);
      EXPECT_NE(len, 1000);
      const int off = out.Value[static_cast<size_t>(step)][kSeq64Offset];
      EXPECT_TRUE(off >= 0 && off <= 12) << off;
    }
  }
  // An unknown preset number must return false and leave the settings as they were, not half
  // changed.
  auto unchanged = s;
  EXPECT_FALSE(Seq64SpeedPreset(unchanged, 29));
  EXPECT_EQ(unchanged, s);
  EXPECT_STREQ(Seq64SpeedPresetCaption(19), "Expression Coarse");
}

TEST(StepComposer, TheSeedDecidesAndValuesStayInTheirRanges) {
  auto m = DefaultMarpComposePreset();
  // Random misses, wide variation and partial chances push values towards the lane limits, so the
  // range check below has something to catch.
  m.Common.Misses = kMissRandom;
  m.Common.StepChance = 60;
  m.Common.VaryChance = 80;
  for (TStepComposeLane& l : m.Lanes) {
    l.Chance = 70;
    l.Vary = 100;
    l.VaryPct = 100;
  }
  const TComposeSteps a = MarpCompose(m, 42), b = MarpCompose(m, 42), c = MarpCompose(m, 43);
  EXPECT_EQ(a.Value, b.Value);
  EXPECT_NE(a.Value, c.Value);
  for (const TComposeSteps* out : {&a, &c, &b}) {
    for (int step = 0; step < 64; ++step)
      for (int lane = 0; lane < kMarpLanes; ++lane) {
        const int v = out->Value[static_cast<size_t>(step)][static_cast<size_t>(lane)];
        EXPECT_GE(v, MarpLaneParam(lane).Min);
        EXPECT_LE(v, MarpLaneParam(lane).Max);
      }
  }
  const TComposeSteps legacy = MarpLegacyCompose(m, 42);
  EXPECT_EQ(legacy.Value, MarpLegacyCompose(m, 42).Value);
  EXPECT_GT(legacy.WrittenCount(), 0);
}

TEST(StepComposer, LaneMaskedSettingsAreACopy) {
  const auto s = DefaultSeq64ComposePreset();
  // Bit n of the mask stands for lane n. 0b00101 gives lanes 0 and 2 the last argument, 100, as
  // their chance and the others the 0 before it.
  const auto masked = Seq64SettingsWithLanes(s, 0b00101, 0, 100);
  EXPECT_EQ(masked.Lanes[0].Chance, 100);
  EXPECT_EQ(masked.Lanes[1].Chance, 0);
  EXPECT_EQ(masked.Lanes[2].Chance, 100);
  EXPECT_EQ(masked.Lanes[4].Chance, 0);
  EXPECT_EQ(s, DefaultSeq64ComposePreset());
}

TEST(StepComposerFiles, SaveLoadSaveIsByteIdentical) {
  const fs::path dir = TempDir("roundtrip");
  auto m = DefaultMarpComposePreset();
  // Distinct numbers, one of them negative, so that a field that is swapped, dropped or read
  // without its sign shows up in the comparison.
  m.Lanes[kMarpBend] = {33, -40, 60, 7, 8, 9};
  m.Common.Chord = 5;
  m.Common.Misses = kMissRandom;
  m.JoinChance = 44;
  auto q = DefaultSeq64ComposePreset();
  q.Lanes[kSeq64Amp] = {12, -500, 900, 3, 4, 5};
  q.NormTies = 77;
  std::string error;
  ASSERT_TRUE(WriteMarpComposePreset(m, (dir / "a.marp").string(), &error)) << error;
  ASSERT_TRUE(WriteSeq64ComposePreset(q, (dir / "a.seq64").string(), &error)) << error;
  TMarpComposeSettings m2;
  TSeq64ComposeSettings q2;
  ASSERT_TRUE(ReadMarpComposePreset(m2, (dir / "a.marp").string(), &error)) << error;
  ASSERT_TRUE(ReadSeq64ComposePreset(q2, (dir / "a.seq64").string(), &error)) << error;
  EXPECT_EQ(m2, m);
  EXPECT_EQ(q2, q);
  EXPECT_EQ(MarpComposeBytes(m2), MarpComposeBytes(m));
  EXPECT_EQ(Seq64ComposeBytes(q2), Seq64ComposeBytes(q));
  fs::remove_all(dir);
}

TEST(StepComposerFiles, BadFilesAreRefusedAndChangeNothing) {
  const std::string good = MarpComposeBytes(DefaultMarpComposePreset());
  // Each case spoils one thing: byte 4 or byte 6 changed, nothing at all, a cut within the first
  // bytes or at the end, a wrong leading tag, one byte too many, or a valid file of the other
  // kind.
  std::string newer = good;
  newer[4] = 2;
  std::string count = good;
  count[6] = 5;
  const std::string cases[] = {"", good.substr(0, 7), "XMRP" + good.substr(4), newer, count, good + "x",
                               good.substr(0, good.size() - 2), Seq64ComposeBytes(DefaultSeq64ComposePreset())};
  for (const std::string& bytes : cases) {
    auto rec = DefaultMarpComposePreset();
    // Marks the record, so that a parser that resets it to the defaults before failing is caught
    // as well.
    rec.JoinChance = 13;
    const auto before = rec;
    std::string error;
    EXPECT_FALSE(ParseMarpComposeBytes(rec, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(rec, before);
  }
  // Out-of-range values load clamped.
  auto wild = DefaultSeq64ComposePreset();
  // After the trip through bytes 500 comes back as 16 and -7 as 0. Parsing still succeeds, and the
  // null error pointer shows that a caller may do without the message.
  wild.Common.MaxRiffs = 500;
  wild.Lanes[0].Chance = -7;
  const std::string bytes = Seq64ComposeBytes(wild);
  TSeq64ComposeSettings got;
  ASSERT_TRUE(ParseSeq64ComposeBytes(got, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr));
  EXPECT_EQ(got.Common.MaxRiffs, 16);
  EXPECT_EQ(got.Lanes[0].Chance, 0);
  // A missing file and an unwritable place say why.
  std::string error;
  TMarpComposeSettings m;
  EXPECT_FALSE(ReadMarpComposePreset(m, "/nonexistent/zarvo/x.marp", &error));
  EXPECT_FALSE(error.empty());
  // Without this the text left by the failed read would satisfy the check after the write.
  error.clear();
  EXPECT_FALSE(WriteMarpComposePreset(m, "/nonexistent/zarvo/x.marp", &error));
  EXPECT_FALSE(error.empty());
}
