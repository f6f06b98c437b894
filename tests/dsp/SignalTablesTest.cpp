/*
 * Checks the shared signal tables, the number helpers, the step tick counter and the per-wave
 * tuning and class lookups. InitSignalTables has to run before the tables are read; the remaining
 * tests work from their arguments alone. The tick counter test is one sequence in which each
 * expected count builds on the calls before it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/SampledWaveCorrections.h"
#include "dsp/SignalTables.h"

TEST(SignalTables, ConstantsAndNoise) {
  InitSignalTables();
  ASSERT_TRUE(SignalTablesReady());
  struct Case { const double* t; double v; };
  for (Case c : {Case{ZeroSignal, 0.0}, {UnitSignal, 1.0}, {HalfSignal, 0.5}, {TwoSignal, 2.0}, {ThreeSignal, 3.0},
                 {FortyEightSignal, 48.0}, {SixtyFourSignal, 64.0}, {HundredSignal, 100.0}}) {
    EXPECT_EQ(c.t[0], c.v);
    // Checking the last entry as well as the first catches a fill that stops short.
    EXPECT_EQ(c.t[kSignalTableLength - 1], c.v);
  }
  double sum = 0;
  for (int i = 0; i < kSignalTableLength; ++i) {
    ASSERT_GE(NoiseSignal[i], -1.0);
    ASSERT_LE(NoiseSignal[i], 1.0);
    ASSERT_LT(std::fabs(TinyNoiseSignal[i]), 1e-16);
    sum += NoiseSignal[i];
  }
  EXPECT_LT(std::fabs(sum / kSignalTableLength), 0.02);
  EXPECT_EQ(NoiseTable[123], NoiseSignal[123]);
}

TEST(SignalTables, NumericHelpers) {
  // The ends are not symmetric: 1 gives 2^18 - 2 and -1 gives -(2^18 - 1).
  EXPECT_EQ(FloatToInt18(1.0f), 262142);
  EXPECT_EQ(FloatToInt18(-1.0f), -262143);
  EXPECT_EQ(FloatToInt20(0.5f), 262144);
  EXPECT_EQ(FloatToInt20(NAN), 0);
  EXPECT_EQ(FloatToInt20(INFINITY), 524286);
  EXPECT_EQ(SegmentSampleCount(64, 0.005f, 1000), 32);
  EXPECT_EQ(SegmentSampleCount(64, 0.02f, 1000), 64);
  // 0.01 * 44100 = 441, so the first argument is not an upper limit.
  EXPECT_EQ(SegmentSampleCount(64, 0.01f, 44100), 441);
  double buf[3] = {1, 1, 1};
  FillIntPairs(buf, 2, 7.5);
  EXPECT_EQ(buf[1], 7.5);
  // The count is in doubles: 2 fills buf[0] and buf[1] and leaves buf[2] alone.
  EXPECT_EQ(buf[2], 1.0);
  FillIntPairs(static_cast<double*>(nullptr), 5, 1.0);
}

TEST(SignalTables, TickCounter) {
  TStepTickCounter c;
  ClearTickCounter(c);
  TStepTimeInfo t{4.0, 0.5f, false};
  StartTickCounter(c, t);
  EXPECT_FALSE(c.Synchronized);
  // With the flag false each call adds one tick, and the amount 100 has no effect.
  for (int i = 0; i < 3; ++i) AdvanceTickCounter(c, t, false, 100.0f);
  EXPECT_EQ(c.Ticks, 3);
  // Free running: 0.5 ticks per unit, amount 3 -> 1.5 -> 1 tick, 0.5 kept.
  AdvanceTickCounter(c, t, true, 3.0f);
  EXPECT_EQ(c.Ticks, 4);
  EXPECT_FLOAT_EQ(c.FractionalTicks, 0.5f);
  // Synchronized to the song: ticks follow the position at 120 per quarter.
  t.Playing = true;
  StartTickCounter(c, t);
  EXPECT_TRUE(c.Synchronized);
  t.SongPosition = 4.5;
  AdvanceTickCounter(c, t, true, 1.0f);
  // (4.5 - 4.0) * 120 = 60, so starting again also cleared the 4 ticks counted before.
  EXPECT_EQ(c.Ticks, 60);
  // A jump backwards drops the synchronisation.
  t.SongPosition = 1.0;
  AdvanceTickCounter(c, t, true, 3.0f);
  EXPECT_FALSE(c.Synchronized);
  // The same call falls back to free running: 3 * 0.5 = 1.5 adds one whole tick to the 60.
  EXPECT_EQ(c.Ticks, 61);
}

TEST(SampledWaveCorrections, TuningAndClass) {
  struct Case { int set, index; float tune; int loop; };
  for (Case c : {Case{1, 120, -19.0f, 1}, {1, 6, 0.0f, 0}, {1, 0, 0.0f, 1}, {1, 124, 0.0f, 1}, {1, 58, 0.32f, 1},
                 {2, 2, -0.04f, 1}, {2, 71, -12.63f, 1}, {2, 98, -0.15f, 0}, {2, 40, 0.0f, 0},
                 {3, 40, -9.0f, 1}, {3, 41, 9.0f, 0}, {3, 200, 0.0f, 0}, {3, 21, -24.0f, 0}, {3, 88, 0.0f, 1},
                 {4, 24, 10.31f, 1}, {4, 2, 12.0f, 0}, {0, 5, 0.0f, 1}, {5, 5, 0.0f, 1}}) {
    // Preset to values no case expects, so the lookup must write both fields even for a wave with
    // neutral tuning.
    TSampledWaveTune r{99.0f, 7};
    SampledWaveTuning(c.set, c.index, r);
    EXPECT_EQ(r.Tune, c.tune) << c.set << "/" << c.index;
    EXPECT_EQ(r.LoopOk, c.loop) << c.set << "/" << c.index;
  }
  struct Cls { int set, index, cls; };
  for (Cls c : {Cls{2, 44, 2}, {2, 112, 0}, {2, 0, 1}, {0, 3, 0}, {1, 10, 0}, {1, 22, 1}, {1, 124, 1}, {1, 125, 0},
                {3, 40, 2}, {3, 38, 1}, {4, 43, 2}, {4, 38, 1}, {4, -1, 0}})
    EXPECT_EQ(SampledWaveClass(c.set, c.index), c.cls) << c.set << "/" << c.index;
}
