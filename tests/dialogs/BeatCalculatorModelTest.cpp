// The beat calculator's formulas, its meter and the divisions it cannot make.
#include <gtest/gtest.h>

#include "dialogs/BeatCalculatorModel.h"

namespace {
// The text for a value that cannot be worked out, as distinct from "0", which is a real result.
const std::string kDash = "\u2014";
}

TEST(BeatCalculator, DefaultsAtTpqn120) {
  TBeatCalculator c;
  // At 2 beats a second a beat is 500 ms; over 120 ticks that is 4.1667 ms each. A sixteenth is 30
  // ticks, 125 ms, and 16 of them make the bar of 2000 ms.
  c.Defaults(120);
  EXPECT_EQ(BeatCalcText(c.Frequency), "2");
  EXPECT_EQ(BeatCalcText(c.TickMs), "4.1667");
  EXPECT_EQ(BeatCalcText(c.SixteenthMs), "125");
  EXPECT_EQ(BeatCalcText(c.BarMs), "2000");
}

TEST(BeatCalculator, EachEntryGivesTheOthers) {
  struct Row { const char* what; void (TBeatCalculator::*from)(double); double value;
               const char* tempo; const char* hz; const char* tick; const char* six; const char* bar; };
  const Row rows[] = {
      {"tempo", &TBeatCalculator::FromTempo, 60, "60", "1", "8.3333", "250", "4000"},
      {"frequency", &TBeatCalculator::FromFrequency, 4, "240", "4", "2.0833", "62.5", "1000"},
      {"tick", &TBeatCalculator::FromTickLength, 5, "100", "1.6667", "5", "150", "2400"},
      {"bar", &TBeatCalculator::FromBarLength, 1000, "240", "4", "2.0833", "62.5", "1000"},
      {"tempo clamped", &TBeatCalculator::FromTempo, 1000, "512", "8.5333", "0.9766", "29.2969", "468.75"},
  };
  for (const Row& r : rows) {
    // A fresh calculator for each row, so no row depends on the one before. In the clamped row the
    // tempo is held at 512 first and the rest follows from that: 60000 / 512 / 120 = 0.9766 ms a
    // tick.
    TBeatCalculator c;
    c.Defaults(120);
    (c.*r.from)(r.value);
    EXPECT_EQ(BeatCalcText(c.Tempo), r.tempo) << r.what;
    EXPECT_EQ(BeatCalcText(c.Frequency), r.hz) << r.what;
    EXPECT_EQ(BeatCalcText(c.TickMs), r.tick) << r.what;
    EXPECT_EQ(BeatCalcText(c.SixteenthMs), r.six) << r.what;
    EXPECT_EQ(BeatCalcText(c.BarMs), r.bar) << r.what;
  }
}

TEST(BeatCalculator, MeterGivesSixteenthsPerBarAndBeatsStayInRange) {
  TBeatCalculator c;
  c.Defaults(120);
  c.SetBeatValue(8);
  c.SetBeatsPerMeasure(6);
  // 6 * 16 / 8 = 12 sixteenths of 125 ms make 1500 ms. The bar follows the meter at once, without
  // a new entry.
  EXPECT_EQ(c.SixteenthsPerBar(), 12);
  EXPECT_EQ(BeatCalcText(c.BarMs), "1500");
  // Beats are held between 1 and 99, whereas an unknown beat value is ignored.
  c.SetBeatsPerMeasure(0);
  EXPECT_EQ(c.BeatsPerMeasure, 1);
  c.SetBeatsPerMeasure(100);
  EXPECT_EQ(c.BeatsPerMeasure, 99);
  c.SetBeatValue(3);  // not in the list: unchanged
  EXPECT_EQ(c.BeatValue, 8);
}

TEST(BeatCalculator, TpqnBelowFourAndZeroDivisorsShowADash) {
  TBeatCalculator c;
  c.Defaults(3);  // Q div 4 is 0: no sixteenth, no bar
  EXPECT_EQ(BeatCalcText(c.SixteenthMs), "0");
  EXPECT_EQ(BeatCalcText(c.BarMs), "0");
  // With 0 ticks to a sixteenth, the way back from bar to tick divides by zero, and the frequency
  // that depends on the tick shows the dash too.
  c.FromBarLength(2000);
  EXPECT_EQ(BeatCalcText(c.TickMs), kDash);
  EXPECT_EQ(BeatCalcText(c.Frequency), kDash);

  c.Defaults(120);
  // Going from tick to bar only multiplies, so the bar is a true 0; the frequency divides by the
  // tick and has no value.
  c.FromTickLength(0);
  EXPECT_EQ(BeatCalcText(c.Frequency), kDash);
  EXPECT_EQ(BeatCalcText(c.BarMs), "0");

  c.Defaults(120);
  c.FromBarLength(0);
  EXPECT_EQ(BeatCalcText(c.TickMs), "0");
  EXPECT_EQ(BeatCalcText(c.Frequency), kDash);

  c.Defaults(120);
  // Here the very first step, from frequency to tick, is the division that fails, and the dash
  // carries through to the bar.
  c.FromFrequency(0);
  EXPECT_EQ(BeatCalcText(c.TickMs), kDash);
  EXPECT_EQ(BeatCalcText(c.BarMs), kDash);

  c.Defaults(120);  // 1/32: half a sixteenth per bar rounds to none
  c.SetBeatValue(32);
  c.SetBeatsPerMeasure(1);
  EXPECT_EQ(c.SixteenthsPerBar(), 0);
  // The 500 ms are to be shared among 0 sixteenths, so the sixteenth fails first and the tick
  // after it.
  c.FromBarLength(500);
  EXPECT_EQ(BeatCalcText(c.SixteenthMs), kDash);
  EXPECT_EQ(BeatCalcText(c.TickMs), kDash);
}
