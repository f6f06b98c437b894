#include "arrangement/Groove.h"

#include <gtest/gtest.h>

namespace {

const float kFlat[16] = {};
const int32_t kTicks[] = {-30721, -385, -5, 0, 1, 47, 48, 95, 96, 191, 192, 300, 383, 384, 1000, 99999};

TEST(GrooveTime, OffAndFlatSettingsAreTheIdentity) {
  const float busy[16] = {0.3f, -0.2f, 0.5f, 0.1f, 0.4f, 0.2f, 0.1f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
  for (int32_t t : kTicks) {
    EXPECT_EQ(GrooveTime(t, 96, 0, busy, 0.3f, 0.2f, 0.5f, 3), t);
    EXPECT_EQ(GrooveTime(t, 0, 3, busy, 0.3f, 0.2f, 0.5f, 3), t);
    for (int mode = 1; mode <= 6; ++mode) EXPECT_EQ(GrooveTime(t, 96, mode, kFlat, 0, 0, 0, 0), t) << mode;
  }
}

struct Case {
  int32_t tick, mode;
  float bar, beat;
  int32_t expected;
};

TEST(GrooveTime, MovesOffBeatsAndQuarters) {
  const Case cases[] = {
      {48, 1, 0, 0.5f, 24},     // off-beat eighth: split 0.5 puts it a quarter of the way in
      {72, 1, 0, 0.5f, 60},     // second eighth stretched over the rest of the quarter
      {336, 1, 0, 0.25f, 324},  // fourth quarter, gain 1
      {336, 2, 0, 0.25f, 312},  // mode 2 doubles the swing in the fourth quarter
      {48, 1, 0, 1.0f, 0},      // split 0: the off-beat lands on the quarter's start
      {48, 1, 0, -1.0f, 96},    // split 2: it lands on the quarter's end
      {192, 1, 0.5f, 0, 96},    // the middle of the cycle moves to the first quarter's end
      {382, 1, 0.5f, 0, 381},
      {192, 1, -1.0f, 0, 383},  // warped past the cycle: held at its last tick
      {-336, 1, 0, 0.5f, -360}, // negative ticks warp like their wrapped position
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrooveTime(c.tick, 96, c.mode, kFlat, c.bar, 0, c.beat, 0), c.expected) << c.tick << " mode " << c.mode;
}

TEST(GrooveTime, FullCycleOffsetMatchesNoOffset) {
  float table[16] = {0.1f, 0.2f, -0.1f, 0.3f, 0.0f, 0.2f, 0.1f, -0.2f, 0.1f, 0.1f, 0.0f, 0.3f, 0.2f, 0.1f, 0.0f, 0.4f};
  for (int mode = 1; mode <= 6; ++mode)
    for (int32_t t : kTicks)
      EXPECT_EQ(GrooveTime(t, 96, mode, table, 0.1f, 0.2f, 0.3f, 16), GrooveTime(t, 96, mode, table, 0.1f, 0.2f, 0.3f, 0));
}

TEST(GrooveTime, SixteenthSplitInModeSix) {
  float table[16] = {};
  table[5] = -0.5f;  // w = 0.25: the off-beat sixteenth moves to a quarter of the first eighth
  EXPECT_EQ(GrooveTime(24, 96, 6, table, 0, 0, 0, 0), 12);
  EXPECT_EQ(GrooveTime(24, 96, 1, table, 0, 0, 0, 0), 24);  // eighth-wise modes ignore it
  EXPECT_EQ(GrooveTime(72, 96, 6, table, 0, 0, 0, 0), 60);
}

}  // namespace
