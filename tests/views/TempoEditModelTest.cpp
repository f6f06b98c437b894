/*
 * Checks how a drawn tempo line becomes tempo events. TempoRampStep picks a spacing from the
 * length of the line, TempoLinePoints walks the line at that spacing and gives each tick a value,
 * and TTempoListEdit adds and deletes the events in a TTempoList. Tempo values are hundredths of a
 * BPM, so 12000 is 120 BPM.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "song/EventRecord.h"
#include "song/TempoList.h"
#include "views/TempoEditModel.h"

namespace {

// Longer lines get coarser steps. In quarters the limits are 64, 32, 16, 8 and 2, and a distance
// exactly on a limit takes the finer step: 7680 / 120 is 64, which gives 120 and not 180.
TEST(TempoRamp, StepByDistance) {
  struct Row {
    int64_t Distance;
    double Step;
  };
  // TPQN 120.
  const std::vector<Row> rows = {{7681, 180}, {7680, 120}, {3841, 120}, {3840, 60}, {1921, 60}, {1920, 39.96},
                                 {961, 39.96}, {960, 30},  {241, 30},   {240, 15},  {1, 15},    {0, 15}};
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(TempoRampStep(r.Distance, 120), r.Step) << r.Distance;
  // With a TPQN of 1 the distance is 100 quarters, above 64, so the step is 1.5 quarters. A step
  // of zero would keep a walk along the line from advancing.
  EXPECT_DOUBLE_EQ(TempoRampStep(100, 0), 1.5);  // no TPQN counts as one: still a forward step
}

std::vector<int64_t> TempoEditModelTicks(const std::vector<TLanePoint>& p) {
  std::vector<int64_t> t;
  for (const auto& x : p) t.push_back(x.Tick);
  return t;
}

TEST(TempoRamp, PointsOfALine) {
  struct Row {
    const char* Name;
    int64_t Down, Up;
    double VDown, VUp;
    std::vector<int64_t> Ticks;
  };
  std::vector<int64_t> up, down;
  // A distance of 480 gives a step of 30, and the line runs one step past the release, to 510.
  // Leftwards it likewise ends at 450.
  for (int64_t t = 0; t <= 510; t += 30) up.push_back(t);
  for (int64_t t = 960; t >= 450; t -= 30) down.push_back(t);
  const std::vector<Row> rows = {
      {"60 to 120 BPM over four quarters", 0, 480, 6000, 12000, up},
      {"right to left ends one step before the release", 960, 480, 12000, 6000, down},
      {"released at the press tick", 300, 300, 6000, 9000, {300}},
      {"constant value: one tempo at the earlier tick", 700, 200, 9000, 9000, {200}},
      {"before the song start nothing is written", 60, 0, 6000, 12000, {60, 45, 30, 15, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(TempoEditModelTicks(TempoLinePoints(r.Down, r.Up, r.VDown, r.VUp, 120)), r.Ticks) << r.Name;
}

TEST(TempoRamp, ValuesInterpolateAndExtrapolateWithinRange) {
  auto p = TempoLinePoints(0, 480, 6000, 12000, 120);
  ASSERT_EQ(p.size(), 18u);
  EXPECT_DOUBLE_EQ(p[0].Value, 6000);
  EXPECT_DOUBLE_EQ(p[8].Value, 9000);    // tick 240
  EXPECT_DOUBLE_EQ(p[16].Value, 12000);  // tick 480
  // The slope goes on past the release: 6000 over 480 ticks is 12.5 per tick, so 30 more ticks add
  // 375.
  EXPECT_DOUBLE_EQ(p[17].Value, 12375);  // tick 510, past the release
  auto high = TempoLinePoints(0, 480, 6000, 25500, 120);
  // The extra step would reach 26718.75 and is held at 25500. The falling line below would go
  // negative and is held at 100.
  EXPECT_DOUBLE_EQ(high.back().Value, 25500);
  auto low = TempoLinePoints(0, 480, 20000, 100, 120);
  EXPECT_DOUBLE_EQ(low.back().Value, 100);
  auto falling = TempoLinePoints(960, 480, 12000, 6000, 120);
  EXPECT_DOUBLE_EQ(falling[8].Value, 9000);  // tick 720
}

class TempoEdit : public ::testing::Test {
 protected:
  TTempoList List;
  // Edit is bound to List, so List has to be declared first.
  TTempoListEdit Edit{List};
  // Puts the event straight into the list, bypassing the limits of TTempoListEdit.
  void AddAt(int32_t tick, int32_t tempo) {
    TEventRecord* e = NewEvent();
    e->EventType = kEventTempo, e->Time = tick, e->Data1 = tempo;
    List.AddSorted(e);
  }
  std::vector<int32_t> Times() {
    std::vector<int32_t> t;
    for (int i = 0; i < List.Count(); ++i) t.push_back(List.GetEvent(i)->Time);
    return t;
  }
};

TEST_F(TempoEdit, AddKeepsTheStoredRange) {
  struct Row {
    double Value;
    int32_t Stored;
  };
  // Stored tempos are whole numbers from 1 to 25500. A value such as 1e300 has to be limited
  // before it is converted, since converting a double that does not fit an int32_t is undefined.
  const std::vector<Row> rows = {{12000.4, 12000}, {0, 1}, {-50, 1}, {30000, 25500}, {100.5, 100}, {1e300, 25500}};
  for (const Row& r : rows) {
    TEventRecord* e = Edit.Add(10, r.Value);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Data1, r.Stored) << r.Value;
    EXPECT_EQ(e->EventType, kEventTempo);
    EXPECT_EQ(e->Data2, 0);
  }
  EXPECT_EQ(Edit.Add(-1, 12000), nullptr);
}

TEST_F(TempoEdit, DeleteRanges) {
  struct Row {
    const char* Name;
    std::function<void(TTempoListEdit&)> Run;
    std::vector<int32_t> Left;
  };
  // A sweep spares the tick it started from and deletes up to and including the other end, in
  // either direction, so a sweep that has not moved deletes nothing. A line range includes both
  // ends. The last argument of DeleteRange decides whether the tempo at tick 0 survives.
  const std::vector<Row> rows = {
      {"swept right", [](TTempoListEdit& e) { e.DeleteSwept(100, 300, true); }, {0, 100, 400}},
      {"swept left", [](TTempoListEdit& e) { e.DeleteSwept(300, 100, true); }, {0, 300, 400}},
      {"not moved", [](TTempoListEdit& e) { e.DeleteSwept(200, 200, true); }, {0, 100, 200, 300, 400}},
      {"line, both ends", [](TTempoListEdit& e) { e.DeleteLineRange(300, 100, false); }, {0, 400}},
      {"the start tempo stays", [](TTempoListEdit& e) { e.DeleteRange(0, 200, true); }, {0, 300, 400}},
      {"unless replaced", [](TTempoListEdit& e) { e.DeleteRange(0, 200, false); }, {300, 400}},
  };
  for (const Row& r : rows) {
    // Each row deletes events, so the list is built again for the next one.
    List.Clear();
    for (int t : {0, 100, 200, 300, 400}) AddAt(t, 12000);
    r.Run(Edit);
    EXPECT_EQ(Times(), r.Left) << r.Name;
  }
}

}  // namespace
