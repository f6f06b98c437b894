#include <gtest/gtest.h>

#include "sequencer/SnapDialogs.h"

namespace {

// Whole .. 32nd triplet at the two common time bases (integer division of 4 x TPQN).
TEST(SnapDialogs, NoteValuesInTicks) {
  const char* names[] = {"Whole", "Half", "Quarter", "Eighth", "EighthTriplet",
                         "Sixteenth", "Sixteenth Triplet", "32nd", "32nd Triplet"};
  const int32_t at120[] = {480, 240, 120, 60, 40, 30, 20, 15, 10};
  const int32_t at96[] = {384, 192, 96, 48, 32, 24, 16, 12, 8};
  for (int i = 0; i < kSnapNoteValueCount; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(SnapNoteValueName(i), names[i]);
    EXPECT_EQ(SnapNoteValueTicks(i, 120), at120[i]);
    EXPECT_EQ(SnapNoteValueTicks(i, 96), at96[i]);
  }
  EXPECT_EQ(SnapNoteValueTicks(4, 100), 33);  // truncated
  EXPECT_EQ(SnapNoteValueTicks(-1, 120), 0);
  EXPECT_EQ(SnapNoteValueTicks(kSnapNoteValueCount, 120), 0);
}

TEST(SnapDialogs, MultipliersStayInTheRange) {
  struct Case {
    int32_t Ticks, Percent, Expected;
  } cases[] = {
      {120, 200, 240}, {120, 400, 480}, {120, 50, 60}, {120, 25, 30},
      {10000, 400, 32767},  // asks for 40000
      {1, 25, 1},           // 0 before the range
      {3, 50, 2},           // 1.5 rounds half to even
      {5, 50, 2},           // 2.5 too
      {32767, 200, 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleSnapTicks(c.Ticks, c.Percent), c.Expected) << c.Ticks << " x " << c.Percent;
}

}  // namespace
