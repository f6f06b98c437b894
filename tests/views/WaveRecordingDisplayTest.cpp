// The recording display's animation steps with a scripted random source.
#include "views/WaveRecordingDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

TEST(WaveRecordingDisplayTest, EachStepAdvancesTheSineAndBlinksUnlessPaused) {
  TRecordingAnimation a;
  // Per step: the speed draw (below 0.1 takes a new speed), maybe the new speed, the step draw.
  std::deque<double> draws = {0.05, 0.5, 0.5,  // new speed 0.5, step 0.1
                              0.9, 0.25};      // speed kept, step 0.05
  a.Random = [&] {
    const double v = draws.front();
    draws.pop_front();
    return v;
  };
  const TRecordingPicture first = a.Step(14, false);
  EXPECT_EQ(a.Frame, 1);
  EXPECT_TRUE(first.FirstPicture);
  EXPECT_FLOAT_EQ(a.Speed, 0.5f);
  EXPECT_EQ(first.PictureY, 5 + 14 + 2);
  EXPECT_EQ(first.TraceY, 5 + 14 + 18);
  EXPECT_EQ(first.TextY, first.TraceY + 28);
  ASSERT_EQ(first.Trace.size(), 145u);
  EXPECT_EQ(first.Trace.front().X, 5);
  EXPECT_EQ(first.Trace.back().X, 149);
  // The trace starts at the phase before this step's speed took effect and runs at 0.1 per pixel.
  EXPECT_EQ(first.Trace[0].Y, first.TraceY);
  EXPECT_EQ(first.Trace[16].Y, first.TraceY + std::lround(std::sin(1.6) * 16));

  const TRecordingPicture second = a.Step(14, false);
  EXPECT_FALSE(second.FirstPicture) << "the picture changes with every repaint";
  EXPECT_FLOAT_EQ(a.Phase, 0.5f);
  EXPECT_EQ(second.Trace[10].Y, second.TraceY + std::lround(std::sin(0.5f + 10 * 0.05f) * 16));
  EXPECT_TRUE(draws.empty());

  // Paused: no draw, nothing advances, the trace crawls at 0.01.
  const TRecordingPicture paused = a.Step(14, true);
  EXPECT_EQ(a.Frame, 2);
  EXPECT_FALSE(paused.FirstPicture);
  EXPECT_EQ(paused.Trace[100].Y, paused.TraceY + std::lround(std::sin(0.5f + 100 * 0.01f) * 16));
}

TEST(WaveRecordingDisplayTest, ByteCountIsGrouped) {
  EXPECT_EQ(RecordingBytesText(0), "Port [0] :- 0,000,000 bytes done");
  EXPECT_EQ(RecordingBytesText(1234567), "Port [0] :- 1,234,567 bytes done");
}
