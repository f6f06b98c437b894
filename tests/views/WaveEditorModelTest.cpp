// The wave editor window's latency marks, speed slider release and winding.
#include <gtest/gtest.h>

#include "views/WaveEditorModel.h"

// The ranges do not simply pick the nearest item: 38 already belongs to 50, although 30 is closer.
// Values beyond the last item stay on it, and a negative latency matches none.
TEST(WaveEditorModel, LatencyMarksTheItemWhoseRangeHoldsIt) {
  const std::pair<int32_t, int32_t> cases[] = {{14, 10},   {15, 20},     {0, 10},     {3600, 4000}, {3599, 3000},
                                               {99999, 4000}, {37, 30}, {38, 50}, {299, 200}};
  for (auto [ms, item] : cases) {
    const int i = WaveLatencyItemFor(ms);
    // A negative index would turn into a huge size_t in the lookup below.
    ASSERT_GE(i, 0) << ms;
    EXPECT_EQ(kWaveLatencyItems[static_cast<size_t>(i)].Ms, item) << ms;
  }
  EXPECT_EQ(WaveLatencyItemFor(-1), -1);
}

TEST(WaveEditorModel, SpeedSliderReleaseAndWinding) {
  struct Case {
    int Position;
    bool Hold;
    int After;
  } cases[] = {{250, false, 100}, {250, true, 250}, {0, true, 100}, {0, false, 100}, {1, true, 1}};
  // Without hold the slider springs back to 100, normal speed. With hold it stays, except that 0
  // also returns to 100.
  for (const auto& c : cases) EXPECT_EQ(WaveSpeedAfterRelease(c.Position, c.Hold), c.After) << c.Position;
  EXPECT_DOUBLE_EQ(WaveSpeedFactor(100), 1.0);
  // Ten ticks of fast-forward at 44100 Hz move 220500 frames, then stop at the end.
  double p = 0;
  // Each tick moves half a second of audio, 22050 frames.
  for (int i = 0; i < 10; ++i) p = WindPosition(p, 44100, 441000, true, false);
  EXPECT_DOUBLE_EQ(p, 220500);
  for (int i = 0; i < 30; ++i) p = WindPosition(p, 44100, 441000, true, false);
  EXPECT_DOUBLE_EQ(p, 441000);
  // Winding back from 10000 would pass the start, so it stops at 0.
  EXPECT_DOUBLE_EQ(WindPosition(10000, 44100, 441000, false, true), 0);
  EXPECT_DOUBLE_EQ(WindPosition(10000, 44100, 441000, false, false), 10000);
}
