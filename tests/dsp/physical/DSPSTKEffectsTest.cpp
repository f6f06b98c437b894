/*
 * Drives the chorus and the pitch shifter sample by sample and compares their outputs, delays and
 * settings with values worked out by hand. The chorus tests cover the mix limits, the sweep of its
 * two delay lines and a rate change. The shifter tests cover an impulse at no shift, a sine
 * shifted by an octave, whose pitch a direct DFT scan measures, and extreme shifts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/RealTime.h"
#include "dsp/physical/DSPSTKEffects.h"

namespace {

constexpr double kRate = 44100.0;

// The frequency with the largest DFT magnitude among lo..hi in 1-Hz steps.
double PeakFrequency(const std::vector<double>& x, double lo, double hi) {
  // Starting below zero lets even a silent signal, with power 0, select lo; on a tie the lower
  // frequency stays.
  double best = lo, bestPower = -1.0;
  for (double f = lo; f <= hi; f += 1.0) {
    const double w = 2.0 * std::numbers::pi * f / kRate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      re += x[i] * std::cos(w * static_cast<double>(i));
      im += x[i] * std::sin(w * static_cast<double>(i));
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = f;
    }
  }
  return best;
}

}  // namespace

TEST(DSPSTKEffects, ChorusMixLimitsAndDryPass) {
  TDSPSTK_Chorus c;
  c.SetEffectMix(1.7);
  EXPECT_EQ(c.EffectMix, 1.0);
  c.SetEffectMix(-0.2);
  EXPECT_EQ(c.EffectMix, 0.0);
  for (int i = 0; i < 2000; ++i) {
    const double x = std::sin(i * 0.01) * 0.9;
    c.Input = x;
    c.ProcessSample();
    ASSERT_EQ(c.Output, x) << i;
  }
}

TEST(DSPSTKEffects, ChorusSweepsItsLinesAndIgnoresDepth) {
  TDSPSTK_Chorus a, b;
  b.SetModDepth(0.9);
  a.SetModFrequency(5.0);
  b.SetModFrequency(5.0);
  // Each line is slightly longer than its longest delay: 45 x 1.414 = 63.63 fits in 67, and 45
  // fits in 48.
  EXPECT_EQ(a.Lines[0].Length, 67);
  EXPECT_EQ(a.Lines[1].Length, 48);
  double lo0 = 1e9, hi0 = -1e9, lo1 = 1e9, hi1 = -1e9;
  for (int i = 0; i < 44100; ++i) {
    const double x = std::sin(i * 0.05);
    a.Input = b.Input = x;
    a.ProcessSample();
    b.ProcessSample();
    ASSERT_EQ(a.Output, b.Output);
    lo0 = std::min(lo0, a.Lines[0].GetDelay());
    hi0 = std::max(hi0, a.Lines[0].GetDelay());
    lo1 = std::min(lo1, a.Lines[1].GetDelay());
    hi1 = std::max(hi1, a.Lines[1].GetDelay());
  }
  EXPECT_NEAR(lo0, 0.0, 0.1);
  EXPECT_NEAR(hi0, 45 * 1.414, 0.1);
  EXPECT_NEAR(lo1, 0.0, 0.1);
  EXPECT_NEAR(hi1, 45.0, 0.1);
}

TEST(DSPSTKEffects, ChorusRateChangeReturnsDefaultsWithoutAllocating) {
  TDSPRateContext r96;
  UpdateRateContext(r96, 96000, 96);
  TDSPSTK_Chorus c;
  c.ShareRateContext();
  // Moved off the default, so that the 0.5 expected below can only come from the rate change.
  c.SetEffectMix(0.1);
  c.SetModFrequency(3.0);
  const uint64_t before = ThreadAllocationCount();
  c.SetRateContext(&r96);
  EXPECT_EQ(ThreadAllocationCount(), before);
  EXPECT_EQ(c.EffectMix, 0.5);
  EXPECT_EQ(c.Mods[0]->Context, &r96);
}

TEST(DSPSTKEffects, PitchShiftOfOneDelaysBy512) {
  TDSPSTK_PitShift p;
  p.SetShift(1.0);
  EXPECT_EQ(p.Rate, 0.0);
  p.SetEffectMix(1.0);
  std::vector<double> out;
  // 1100 samples run past the longest delay, 1012, so an echo from the second tap would show.
  for (int i = 0; i < 1100; ++i) {
    p.Input = i == 0 ? 1.0 : 0.0;
    p.ProcessSample();
    out.push_back(p.Output);
    EXPECT_EQ(p.Env0, 1.0);
  }
  for (int i = 0; i < 1100; ++i) EXPECT_NEAR(out[static_cast<size_t>(i)], i == 512 ? 1.0 : 0.0, 1e-12) << i;
}

TEST(DSPSTKEffects, PitchShiftMovesASineAnOctave) {
  struct TCase {
    double Shift, Rate, Want;
  };
  // Rate is 1 - Shift, the change of delay per sample. At shift 2 the delay shrinks by one each
  // sample, so the line is read at double speed and 440 Hz becomes 880.
  const TCase cases[] = {{0.5, 0.5, 220.0}, {2.0, -1.0, 880.0}};
  for (const TCase& c : cases) {
    TDSPSTK_PitShift p;
    p.SetShift(c.Shift);
    EXPECT_EQ(p.Rate, c.Rate);
    p.SetEffectMix(1.0);
    std::vector<double> out;
    for (int i = 0; i < 22050; ++i) {
      p.Input = std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate);
      p.ProcessSample();
      // The first 2048 samples are left out, more than the longest delay, so the empty line at the
      // start does not enter the measurement.
      if (i >= 2048) out.push_back(p.Output);
    }
    EXPECT_NEAR(PeakFrequency(out, 100.0, 1500.0), c.Want, c.Want * 0.02) << c.Shift;
  }
}

TEST(DSPSTKEffects, PitchShiftTapsStayOnTheirCircle) {
  TDSPSTK_PitShift p;
  // Shift 1e6 moves a tap 999999 positions per sample on a circle of 1000, so the wrap must take
  // off many turns at once.
  for (double shift : {1e6, -1e6, 0.0, 3.0}) {
    p.SetShift(shift);
    for (int i = 0; i < 100; ++i) {
      p.Input = 0.5;
      p.ProcessSample();
      ASSERT_GE(p.Delay0, 12.0);
      ASSERT_LE(p.Delay0, 1012.0);
      ASSERT_GE(p.Delay1, 12.0);
      ASSERT_LE(p.Delay1, 1012.0);
      ASSERT_TRUE(std::isfinite(p.Output));
    }
  }
}
