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

// Without a host every launcher answers Cancel and leaves the value.
TEST(SnapDialogs, QueuedAnswersAndTheCancellingDefault) {
  int32_t v = 77;
  EXPECT_FALSE(SnapDialogs().ExecSnapRangeDlg(v, 120));
  EXPECT_EQ(v, 77);
  TQueuedSnapDialogs q;
  SetSnapDialogs(&q);
  q.Queue(30);
  q.Queue(99, false);
  EXPECT_TRUE(SnapDialogs().ExecSeqSnapDlg(120, v, 96));
  EXPECT_EQ(v, 30);
  EXPECT_FALSE(SnapDialogs().ExecSnapDlg(30, v, 96));
  EXPECT_EQ(v, 30);
  SetSnapDialogs(nullptr);
  ASSERT_EQ(q.Calls.size(), 2u);
  EXPECT_EQ(q.Calls[0].Launcher, "SeqSnap");
  EXPECT_EQ(q.Calls[0].Initial, 120);
  EXPECT_EQ(q.Calls[1].Tpqn, 96);
}

}  // namespace
