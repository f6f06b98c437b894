/*
 * Checks how sample data is laid out as columns, centre lines and loop markers for a view of given
 * width and height, here mostly 441 by 200. The length passed in counts values over both channels,
 * while loop points and columns count frames, so the stereo cases use twice the length for the
 * same picture.
 */
#include "views/SamplerWaveView.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SamplerWaveView, ColumnsWidthsAndScale) {
  struct Case {
    uint32_t length;
    int channels, columns, firstWidth;
  } cases[] = {{44100, 1, 442, 1}, {100, 1, 101, 4}, {88200, 2, 442, 1}};
  // 44100 frames over 441 pixels give 441 columns plus a closing one. With only 100 frames there
  // are 101 columns, each wider than a pixel: 441 / 100 is 4.41, so the first is 4 wide.
  for (const Case& c : cases) {
    std::vector<int16_t> v(c.length, 0);
    const TWaveViewPicture p = LayOutSampleWave(v.data(), c.length, c.channels, 0, 0, 441, 200);
    EXPECT_EQ(p.Columns, c.columns) << c.length;
    ASSERT_FALSE(p.Wave.empty());
    EXPECT_EQ(p.Wave[0].X2 - p.Wave[0].X1, c.firstWidth) << c.length;
    EXPECT_EQ(p.FirstFrame, 0);
    EXPECT_EQ(p.CentreLines.size(), static_cast<size_t>(c.channels));
  }
  // Full scale: 40 pixels below (positive) and above the centre line; 12 in stereo.
  std::vector<int16_t> mono{32767, -32767};
  TWaveViewPicture p = LayOutSampleWave(mono.data(), 2, 1, 0, 1, 441, 200);
  EXPECT_EQ(p.Wave[0].Y1, 140);
  EXPECT_EQ(p.Wave[1].Y1, 60);
  // Interleaved, so the left channel stays at the maximum and the right at the minimum. Wave[0]
  // and Wave[1] are then the two channels of one column: 50 + 12 = 62 and 150 - 12 = 138.
  std::vector<int16_t> stereo{32767, -32767, 32767, -32767};
  p = LayOutSampleWave(stereo.data(), 4, 2, 0, 1, 441, 200);
  EXPECT_EQ(p.CentreLines, (std::vector<int>{50, 150}));
  EXPECT_EQ(p.Wave[0].Y1, 62);
  EXPECT_EQ(p.Wave[1].Y1, 138);
}

TEST(SamplerWaveView, LoopMarkersSitOnTheirFrames) {
  struct Case {
    uint32_t length;
    int channels;
    uint32_t loopStart, loopEnd;
    // Positions round up: frame 11025 lies at 110.25 and goes to 111, frame 44099 at 440.99 and
    // goes to 441.
    int startX, endX;
  } cases[] = {
      {44100, 1, 0, 44100, 0, 441},
      {44100, 1, 11025, 22050, 111, 221},  // the first column at or past each point
      {88200, 2, 11025, 22050, 111, 221},  // the same frames in stereo
      {88200, 2, 0, 44099, 0, 441},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> v(c.length, 0);
    const TWaveViewPicture p = LayOutSampleWave(v.data(), c.length, c.channels, c.loopStart, c.loopEnd, 441, 200);
    EXPECT_EQ(p.LoopStartX, c.startX) << c.length << "/" << c.loopStart;
    EXPECT_EQ(p.LoopEndX, c.endX) << c.length << "/" << c.loopEnd;
  }
}

TEST(SamplerWaveView, NothingToDrawGivesAnEmptyPicture) {
  std::vector<int16_t> v(10, 0);
  EXPECT_EQ(LayOutSampleWave(nullptr, 10, 1, 0, 0, 441, 200).Columns, 0);
  EXPECT_EQ(LayOutSampleWave(v.data(), 0, 1, 0, 0, 441, 200).Columns, 0);
  EXPECT_EQ(LayOutSampleWave(v.data(), 10, 1, 0, 0, 0, 200).Columns, 0);
  // A single frame still reads only inside the data.
  EXPECT_EQ(LayOutSampleWave(v.data(), 1, 1, 0, 0, 441, 200).Columns, 2);
}
