/*
 * Checks how a controller lane turns mouse positions into values, values into event data and drags
 * into edits of an event list. The axis tests map pixels to a value range chosen by event type,
 * and the data tests round such values into the two data fields. The line tests spread a drag over
 * ticks. The edit tests share a fixture whose list is filled first, then changed through a
 * TControllerLaneEdit that works on that same list and turns song ticks into clip times by
 * subtracting its origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "song/EventList.h"
#include "song/EventRecord.h"
#include "views/ControllerLaneModel.h"

namespace {

// Recompute takes the event type, the row height and the first visible row. The lane is 128 rows
// high, so a row height of 8 gives 1024 pixels, and a 14-bit lane gets 8 / 128 = 0.0625 pixels per
// value.
TEST(LaneAxis, RangeAndScaleByType) {
  struct Row {
    int32_t Type;
    int32_t Min, Max;
    double PixelsPerValue;
  };
  // Row height 8: 7-bit lanes one row per value, 14-bit lanes 128 values per row, tempo 200.
  const std::vector<Row> rows = {
      {0x90, 0, 127, 8.0},     {0xA0, 0, 127, 8.0},     {0xB0, 0, 127, 8.0},       {0xC0, 0, 127, 8.0},
      {0xD0, 0, 127, 8.0},     {0xE0, 0, 16383, 0.0625}, {20, 0, 16383, 0.0625},   {21, 0, 16383, 0.0625},
      {0x51, 100, 25500, 0.04},
  };
  for (const Row& r : rows) {
    TLaneAxis a;
    a.Recompute(r.Type, 8.0, 2);
    EXPECT_EQ(a.MinValue, r.Min) << r.Type;
    EXPECT_EQ(a.MaxValue, r.Max) << r.Type;
    EXPECT_DOUBLE_EQ(a.PixelsPerValue, r.PixelsPerValue) << r.Type;
    EXPECT_DOUBLE_EQ(a.ValuesPerPixel, 1.0 / r.PixelsPerValue) << r.Type;
    EXPECT_DOUBLE_EQ(a.LaneHeight, 1024.0);
    // Two rows of 8 pixels are scrolled off the top, which puts the lane's top at -16 and its
    // bottom at -16 + 1024 = 1008.
    EXPECT_DOUBLE_EQ(a.TopOffset, -16.0);
    EXPECT_DOUBLE_EQ(a.Bottom, 1008.0);
  }
}

TEST(LaneAxis, UnknownTypeKeepsThePreviousScale) {
  TLaneAxis a;
  a.Recompute(0xE0, 4.0, 0);
  a.Recompute(0x42, 10.0, 0);
  EXPECT_EQ(a.MaxValue, 16383);
  // The scale is still the bend lane's, worked out with the old row height of 4: 4 / 128. The new
  // height of 10 does not enter it.
  EXPECT_DOUBLE_EQ(a.PixelsPerValue, 4.0 * 0.0078125);
  EXPECT_DOUBLE_EQ(a.LaneHeight, 1280.0);  // the heights follow the new row height
}

// The value falls from the maximum by ValuesPerPixel for each pixel down, then is clamped. For
// 0xB0 at y 128 that is 127 - 128 / 2 = 63; at y 256 it would be -1, so 0 is returned.
TEST(LaneAxis, ValueUnderTheMouseStaysInRange) {
  struct Row {
    int32_t Type;
    double Y;
    double Value;
  };
  // Row height 2, top row 0: lane from y 0 to 256.
  const std::vector<Row> rows = {
      {0xB0, 0, 127},    {0xB0, 128, 63},  {0xB0, 256, 0},   {0xB0, -50, 127}, {0xB0, 900, 0},
      {0xE0, 0, 16383},  {0xE0, 128, 8191}, {0xE0, 256, 0},
      {0x51, 0, 25500},  {0x51, 128, 12700}, {0x51, 256, 100}, {0x51, 255, 100},
  };
  for (const Row& r : rows) {
    TLaneAxis a;
    a.Recompute(r.Type, 2.0, 0);
    EXPECT_DOUBLE_EQ(a.ValueAtY(r.Y), r.Value) << r.Type << " y " << r.Y;
  }
}

// With no height there are no pixels per value, and a plain reciprocal would be infinite. The axis
// must still give finite numbers within the lane's range.
TEST(LaneAxis, ZeroRowHeightGivesFiniteValues) {
  TLaneAxis a;
  a.Recompute(0xB0, 0.0, 0);
  EXPECT_TRUE(std::isfinite(a.ValuesPerPixel));
  EXPECT_GE(a.ValueAtY(10), 0.0);
  EXPECT_LE(a.ValueAtY(10), 127.0);
}

// Bends are stored relative to 8192 in steps of 128, with halves rounded to even. 8256 is 64 above
// the centre, half a step, and gives 0; 8257 gives 128. 16320 rounds up to 64 steps, which is
// 8192, and is held at 8191. Types 0xD0, 0x90 and 0xE0 drop the lane number and store 0 in Data1.
TEST(LaneEventData, ValueBecomesDataBytes) {
  struct Row {
    int32_t Type, Number;
    double Value;
    int32_t Data1, Data2;
  };
  const std::vector<Row> rows = {
      {0xB0, 7, 100.4, 7, 100},   {0xB0, 7, 0.5, 7, 0},       // halves to even
      {0xA0, 60, 33, 60, 33},     {0xC0, 300, 12, 300, 12},   {20, 1000, 9000, 1000, 9000},
      {21, 77, 16383, 77, 16383}, {0xD0, 5, 64, 0, 64},       {0x90, 5, 99.6, 0, 100},
      {0xE0, 3, 8192, 0, 0},                                  // the centre stores 0
      {0xE0, 0, 0, 0, -8192},     {0xE0, 0, 8255, 0, 0},      {0xE0, 0, 8256, 0, 0},       {0xE0, 0, 8257, 0, 128},
      {0xE0, 0, 16383, 0, 8191},  {0xE0, 0, 16320, 0, 8191},  // the top step stays a valid bend
      {0xE0, 0, 16319, 0, 8064},
  };
  for (const Row& r : rows) {
    TLaneData d = LaneEventData(r.Type, r.Number, r.Value);
    EXPECT_EQ(d.Data1, r.Data1) << r.Type << " " << r.Value;
    EXPECT_EQ(d.Data2, r.Data2) << r.Type << " " << r.Value;
  }
}

TEST(LaneEvents, TypeAndNumberChooseTheEvents) {
  struct Row {
    uint8_t EventType;
    int32_t Data1;
    int32_t LaneType, LaneNumber;
    bool Shown;
  };
  const std::vector<Row> rows = {
      {0x90, 60, 0x90, 7, true},    // the velocity lane ignores the number
      {0x80, 60, 0x90, 0, false},   {0xB0, 7, 0xB0, 7, true},   {0xB0, 8, 0xB0, 7, false},
      {0xE0, 0, 0xB0, 0, false},    {0xE0, 0, 0xE0, 0, true},   {20, 300, 20, 300, true},
      {21, 300, 20, 300, false},    {0xC0, 5, 0xC0, 5, true},
  };
  for (const Row& r : rows) {
    TEventRecord e;
    e.EventType = r.EventType;
    e.Data1 = r.Data1;
    EXPECT_EQ(IsLaneEvent(e, r.LaneType, r.LaneNumber), r.Shown) << int(r.EventType) << " " << r.Data1;
  }
}

// The number is shown only for types that have one to tell apart, and for 0xA0 it is written as a
// note name: 60 becomes C 5.
TEST(LaneHover, CaptionByType) {
  EXPECT_EQ(LaneHoverCaption(0xB0, 7, 100), "7,100");
  EXPECT_EQ(LaneHoverCaption(0xE0, 0, -8192), "-8192");
  EXPECT_EQ(LaneHoverCaption(0xD0, 0, 5), "5");
  EXPECT_EQ(LaneHoverCaption(0xA0, 60, 5), "C 5,5");
  EXPECT_EQ(LaneHoverCaption(20, 1000, 9000), "1000,9000");
}

// Labels run from the top of the lane down, so index 0 holds the highest value and, for bends,
// index 4 the lowest.
TEST(LaneLabels, ByType) {
  EXPECT_EQ(LaneLegendLabels(0xB0)[1], "96");
  EXPECT_EQ(LaneLegendLabels(0x90)[0], "127");
  EXPECT_EQ(LaneLegendLabels(20)[2], "8192");
  EXPECT_EQ(LaneLegendLabels(0xE0)[0], "8191");
  EXPECT_EQ(LaneLegendLabels(0xE0)[4], "-8192");
  EXPECT_EQ(LaneLegendLabels(0x51)[0], "?");
}

// The precision outlives this test, so the old value is put back at the end. Settings outside 1 ..
// 1024 are clamped, not refused.
TEST(DrawPrecision, KeptWithinItsRange) {
  const int32_t saved = ControllerDrawPrecision();
  SetControllerDrawPrecision(0);
  EXPECT_EQ(ControllerDrawPrecision(), 1);
  SetControllerDrawPrecision(5000);
  EXPECT_EQ(ControllerDrawPrecision(), 1024);
  SetControllerDrawPrecision(saved);
}

std::vector<int64_t> Ticks(const std::vector<TLanePoint>& p) {
  std::vector<int64_t> t;
  for (const auto& x : p) t.push_back(x.Tick);
  return t;
}

// Both ends are included when the step meets them, and a negative step counts down: Every(1270, 0,
// -10) ends with 0. The step must not be zero, or x would never move.
std::vector<int64_t> Every(int64_t from, int64_t to, int64_t step) {
  std::vector<int64_t> t;
  for (int64_t x = from; step > 0 ? x <= to : x >= to; x += step) t.push_back(x);
  return t;
}

// The step is the ticks per value times the precision: 1270 ticks over 127 values is 10, and
// precision 4 makes it 40. It is a whole number of at least one tick, so 25 ticks over 10 values
// steps by 2.
TEST(ControllerLine, PointsOfALine) {
  struct Row {
    const char* Name;
    int32_t Type;
    int64_t Down, Up;
    double VDown, VUp;
    int32_t Precision;
    std::vector<int64_t> Ticks;
  };
  const std::vector<Row> rows = {
      {"0..127 precision 1", 0xB0, 0, 1270, 0, 127, 1, Every(0, 1270, 10)},
      {"0..127 precision 4: the last step lands on the end", 0xB0, 0, 1270, 0, 127, 4, Every(0, 1240, 40)},
      {"released at the press tick", 0xB0, 500, 500, 10, 90, 1, {500}},
      {"constant value: one at the earlier tick", 0xB0, 900, 300, 40, 40, 1, {300}},
      {"right to left", 0xB0, 1270, 0, 127, 0, 1, Every(1270, 0, -10)},
      {"bend: one event per 128 units", 0xE0, 0, 1280, 0, 16383, 1, Every(0, 1280, 10)},
      {"steeper than a tick per value: step 1", 0xB0, 0, 20, 0, 127, 1, Every(0, 20, 1)},
      {"an end past the last step gets its own event", 0xB0, 0, 25, 0, 10, 1, [] {
         auto v = Every(0, 24, 2);
         v.push_back(25);
         return v;
       }()},
  };
  for (const Row& r : rows) {
    auto p = ControllerLinePoints(r.Type, r.Down, r.Up, r.VDown, r.VUp, r.Precision);
    EXPECT_EQ(Ticks(p), r.Ticks) << r.Name;
  }
}

// Both ends get a point, hence 128 points for 127 steps, with value i at tick 10 * i. Points come
// in drag order, so the falling line ends at tick 0.
TEST(ControllerLine, ValuesFollowTheLine) {
  auto p = ControllerLinePoints(0xB0, 0, 1270, 0, 127, 1);
  ASSERT_EQ(p.size(), 128u);
  for (size_t i = 0; i < p.size(); ++i) EXPECT_DOUBLE_EQ(p[i].Value, static_cast<double>(i)) << i;
  auto down = ControllerLinePoints(0xB0, 1270, 0, 127, 0, 1);
  ASSERT_EQ(down.size(), 128u);
  EXPECT_DOUBLE_EQ(down.front().Value, 127);
  EXPECT_DOUBLE_EQ(down.back().Value, 0);
  EXPECT_EQ(down.back().Tick, 0);
}

// A new fixture is built for each test, so List starts empty. Times passed to Add are clip times,
// not song ticks.
class LaneEdit : public ::testing::Test {
 protected:
  TEventList List;
  void Add(uint8_t type, int32_t time, int32_t d1, int32_t d2) {
    TEventRecord* e = NewEvent();
    e->EventType = type, e->Time = time, e->Data1 = d1, e->Data2 = d2;
    List.AddSorted(e);
  }
  std::vector<std::vector<int32_t>> Rows() {
    std::vector<std::vector<int32_t>> out;
    for (int i = 0; i < List.Count(); ++i) {
      const TEventRecord* e = List.GetEvent(i);
      out.push_back({e->EventType, e->Time, e->Data1, e->Data2});
    }
    return out;
  }
};

TEST_F(LaneEdit, AddWritesTheLaneEventInClipTime) {
  TControllerLaneEdit edit(List, 0xB0, 7, 3, 960);
  Add(0xB0, 0, 7, 1);
  Add(0xB0, 100, 7, 2);
  // Song tick 1010 less the origin 960 is clip time 50, so the event is sorted between those at 0
  // and 100. The value 64.4 is rounded to 64.
  TEventRecord* e = edit.Add(1010, 64.4, true);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Channel, 3);
  EXPECT_EQ(e->Length, 0);
  EXPECT_EQ(Rows(), (std::vector<std::vector<int32_t>>{{0xB0, 0, 7, 1}, {0xB0, 50, 7, 64}, {0xB0, 100, 7, 2}}));
  EXPECT_EQ(edit.Add(959, 10, true), nullptr);  // before the clip
  EXPECT_EQ(TControllerLaneEdit(List, 0x90, 0, 0, 0).Add(10, 10, true), nullptr);
  EXPECT_EQ(List.Count(), 3);
}

TEST_F(LaneEdit, DeletesOnlyTheLanesEvents) {
  for (int t : {10, 20, 30, 40}) {
    Add(0xB0, t, 7, 1);
    Add(0xB0, t, 10, 1);
    Add(0xE0, t, 0, 1);
  }
  TControllerLaneEdit edit(List, 0xB0, 7, 0, 0);
  // The ends may come in either order and both are included, so the events at 20 and 30 go. Two of
  // the twelve are removed, which leaves ten.
  edit.DeleteRange(30, 20);
  int cc7 = 0;
  for (auto& r : Rows())
    if (r[0] == 0xB0 && r[2] == 7) {
      ++cc7;
      EXPECT_TRUE(r[1] == 10 || r[1] == 40);
    }
  EXPECT_EQ(cc7, 2);
  EXPECT_EQ(List.Count(), 10);
}

// The tick under the mouse is deleted but the press tick is kept, in both directions: 20 to 40
// removes 30 and 40, while 40 to 20 removes 30 and 20.
TEST_F(LaneEdit, SweptRangeLeavesThePressTick) {
  struct Row {
    int64_t Press, Mouse;
    std::vector<int32_t> Left;
  };
  const std::vector<Row> rows = {{20, 40, {10, 20, 50}}, {40, 20, {10, 40, 50}}, {30, 30, {10, 20, 30, 40, 50}}};
  for (const Row& r : rows) {
    // The rows share one list, so it is emptied before each of them is set up.
    List.Clear();
    for (int t : {10, 20, 30, 40, 50}) Add(0xD0, t, 0, 5);
    TControllerLaneEdit(List, 0xD0, 0, 0, 0).DeleteSwept(r.Press, r.Mouse);
    std::vector<int32_t> left;
    for (auto& e : Rows()) left.push_back(e[1]);
    EXPECT_EQ(left, r.Left) << r.Press << "->" << r.Mouse;
  }
}

TEST_F(LaneEdit, VelocityRangeIsHalfOpenAndInterpolates) {
  // Notes at song ticks 100, 150, 200, 250, 300 (clip origin 100).
  for (int t : {0, 50, 100, 150, 200}) Add(0x90, t, 60, 10);
  Add(0xB0, 100, 7, 10);
  TControllerLaneEdit edit(List, 0x90, 0, 0, 100);
  // The line runs from 0 at tick 100 to 100 at tick 300, so the note at 150 gets 25. The result
  // counts the notes changed, and the one at 300 is left out.
  EXPECT_EQ(edit.SetVelocityRange(0, 100, 100, 300), 4);
  std::vector<int32_t> v;
  for (auto& r : Rows())
    if (r[0] == 0x90) v.push_back(r[3]);
  EXPECT_EQ(v, (std::vector<int32_t>{0, 25, 50, 75, 10}));  // the note at the end keeps its velocity
  // A falling line drawn right to left interpolates the same way.
  edit.SetVelocityRange(0, 100, 300, 100);
  v.clear();
  for (auto& r : Rows())
    if (r[0] == 0x90) v.push_back(r[3]);
  EXPECT_EQ(v, (std::vector<int32_t>{100, 75, 50, 25, 10}));
  // The controller at the same tick is not a note.
  int controllers = 0;
  for (auto& r : Rows())
    if (r[0] == 0xB0) {
      ++controllers;
      EXPECT_EQ(r, (std::vector<int32_t>{0xB0, 100, 7, 10}));
    }
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(edit.SetVelocityRange(5, 5, 150, 150), 0);  // an empty range
}

}  // namespace
