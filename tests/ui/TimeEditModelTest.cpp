#include <gtest/gtest.h>

#include "ui/TimeEditModel.h"

namespace {
// 4/4 at 120 ticks per quarter: bar 2 starts at 480.
TTimeBarRecord Bar2Of44() {
  TTimeBarRecord b;
  b.BarNumber = 2;
  b.BarStart = 480;
  b.NextBarStart = 960;
  b.BarLength = 480;
  b.BeatLength = 120;
  b.Numerator = 4;
  b.Denominator = 4;
  return b;
}
}  // namespace

TEST(TimeEditModel, FieldsGiveTheirTickPosition) {
  TTimeBarRecord b = Bar2Of44();
  EXPECT_EQ(TicksOfBarFields(b, 3, 10), 730);
  EXPECT_EQ(TicksOfBarBeatLength(b, 3, 10), 730);
  EXPECT_EQ(TicksOfBarExact(b, 3, 10), 730);
  EXPECT_EQ(LoopTicksOf(b, 3, 10), 730);
  EXPECT_EQ(TicksOfBarFields(b, 1, 0), 480);
  // Fields round half to even, the exact form rounds once at the end.
  EXPECT_EQ(TicksOfBarFields(b, 2.5, 0.5), 720);
  EXPECT_EQ(TicksOfBarExact(b, 2.5, 0.5), 660);
  // 7/8: the beat is the bar divided by the numerator, not the record's beat length.
  TTimeBarRecord seven = b;
  seven.BarLength = 420;
  seven.Numerator = 7;
  seven.BeatLength = 1;
  EXPECT_EQ(TicksOfBarFields(seven, 7, 59), 480 + 6 * 60 + 59);
}

TEST(TimeEditModel, AnUnfilledBarRecordChangesNothing) {
  TTimeBarRecord empty;  // what an empty meter list leaves
  EXPECT_FALSE(TicksOfBarFields(empty, 3, 10).has_value());
  EXPECT_FALSE(TimeFieldRangesOf(empty, 10).has_value());
  EXPECT_FALSE(LoopTicksOf(empty, 3, 10).has_value());
}

TEST(TimeEditModel, FieldRangesFollowTheBarsMeter) {
  struct {
    int32_t BarLength;
    int8_t Numerator;
    double BeatMax, TickMax, Big;
  } cases[] = {{480, 4, 4, 119, 30}, {420, 7, 7, 59, 15}, {360, 3, 3, 119, 30}, {720, 12, 12, 59, 15}};
  for (auto c : cases) {
    TTimeBarRecord b = Bar2Of44();
    b.BarLength = c.BarLength;
    b.Numerator = c.Numerator;
    auto r = TimeFieldRangesOf(b, 250);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->BarMax, 250);
    EXPECT_EQ(r->BeatMax, c.BeatMax) << int(c.Numerator);
    EXPECT_EQ(r->TickMax, c.TickMax) << int(c.Numerator);
    EXPECT_EQ(r->TickBigIncrement, c.Big) << int(c.Numerator);
  }
}

TEST(TimeEditModel, LayoutsOfBothControls) {
  auto f = TimeEditFieldRects(145, 20);  // U = 11
  EXPECT_EQ(f[0], (TFieldRect{0, 0, 55, 20}));
  EXPECT_EQ(f[1], (TFieldRect{55, 0, 44, 20}));
  EXPECT_EQ(f[2], (TFieldRect{99, 0, 44, 20}));
  auto d = LoopDisplayRects(145);
  EXPECT_EQ(d[0], (TFieldRect{1, 0, 39, 20}));
  EXPECT_EQ(d[1], (TFieldRect{41, 0, 14, 20}));
  EXPECT_EQ(d[2], (TFieldRect{55, 0, 28, 20}));
  EXPECT_EQ(d[3], (TFieldRect{84, 0, 14, 20}));
  EXPECT_EQ(d[4], (TFieldRect{98, 0, 30, 20}));
  EXPECT_EQ(d[5], (TFieldRect{129, 0, 14, 20}));
}

TEST(TimeEditModel, LoopDisplayTextsArePadded) {
  struct {
    int32_t Bar, Beat, Tick;
    const char *B, *Bt, *T;
  } cases[] = {{5, 2, 7, "5", "02", "007"},     {1, 1, 0, "1", "01", "000"}, {12, 4, 45, "12", "04", "045"},
               {1234, 12, 119, "1234", "12", "119"}, {1, 4, 1919, "1", "04", "1919"}};
  for (auto c : cases) {
    auto t = LoopDisplayTexts(c.Bar, c.Beat, c.Tick);
    EXPECT_EQ(t[0], c.B);
    EXPECT_EQ(t[1], c.Bt);
    EXPECT_EQ(t[2], c.T);
  }
}

TEST(TimeEditModel, LoopDisplayRangesClampTheShownPosition) {
  TLoopDisplayState s;
  s.Bar = 20;
  s.Beat = 4;
  s.Tick = 100;
  // Equal values change nothing, even when the position lies outside them.
  s.MaxBar = 10;
  EXPECT_FALSE(s.SetRanges(10, 4, 119));
  EXPECT_EQ(s.Bar, 20);
  EXPECT_TRUE(s.SetRanges(15, 3, 60));
  EXPECT_EQ(s.Bar, 15);
  EXPECT_EQ(s.Beat, 3);
  EXPECT_EQ(s.Tick, 59);
  // A song without bars: the clamped bar becomes 1.
  EXPECT_TRUE(s.SetRanges(0, 3, 60));
  EXPECT_EQ(s.Bar, 1);
  // Nothing clamped: a bar of 0 stays.
  TLoopDisplayState z;
  z.Bar = 0;
  EXPECT_FALSE(z.SetRanges(5, 8, 240));
  EXPECT_EQ(z.Bar, 0);
  EXPECT_EQ(z.BeatsPerBar, 8);
}
