// The wave editor view's zoom, scroll, frame/pixel and ruler arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "views/WaveViewModel.h"

// The expected figures follow from frames divided by zoom. At zoom 4, 250,000 of 1,000,000 frames
// fit in the view, so Maximum is 750,000 and a position of 900,000 is pulled back to it.
// LargeChange fits a thousandth of Maximum held between 10 and 32000: 750 in the first row, 10
// where nothing can scroll, and 32000 where a thousandth would be 99,900.
TEST(WaveViewModel, ScrollRangeFollowsFileAndZoom) {
  struct Case {
    uint32_t Frames;
    float Zoom;
    int32_t Position;
    int32_t Maximum, LargeChange, NewPosition;
  } cases[] = {
      {1'000'000, 4, 900'000, 750'000, 750, 750'000},
      {1'000'000, 1, 5000, 0, 10, 0},
      {100'000'000, 1000, 10, 99'900'000, 32000, 10},
      {0, 1, 0, 0, 10, 0},
  };
  for (const auto& c : cases) {
    const TWaveScrollRange r = WaveScrollRange(c.Frames, c.Zoom, c.Position);
    EXPECT_EQ(r.Maximum, c.Maximum) << c.Frames << " @ " << c.Zoom;
    EXPECT_EQ(r.LargeChange, c.LargeChange) << c.Frames << " @ " << c.Zoom;
    EXPECT_EQ(r.Position, c.NewPosition) << c.Frames << " @ " << c.Zoom;
  }
}

TEST(WaveViewModel, FramesAndPixels) {
  TWaveViewGeometry g;
  g.FrameCount = 44100;
  g.Right = 441;
  g.Recalc();
  // Recalc derives FramesInView from the fields set before it, so it has to run again after the
  // edges or zoom change. Here 44100 frames on 441 pixels make 100 frames a pixel, which puts x
  // 220 at frame 22000.
  EXPECT_EQ(g.FramesInView, 44100u);
  struct Case {
    int32_t X;
    uint32_t Frame;
  } cases[] = {{220, 22000}, {0, 0}, {-5, 0}, {441, 44100}, {9999, 44100}};
  for (const auto& c : cases) EXPECT_EQ(g.XToFrame(c.X), c.Frame) << c.X;
  // The wave rectangle's left edge is frame Position, whatever the border.
  g.Left = 2;
  g.Right = 443;
  g.Position = 1000;
  g.HorzZoom = 2;
  g.Recalc();
  EXPECT_EQ(g.XToFrame(2), 1000u);
  EXPECT_EQ(g.FrameToX(1000), 2);
  EXPECT_EQ(g.FrameToX(0), 2) << "before the view stays at its edge";
  // Zoom 2 shows 22050 frames on 441 pixels, or 50 a pixel, so 11000 frames past Position lie 220
  // pixels from the left edge.
  EXPECT_EQ(g.FrameToX(1000 + 11000), 2 + 220);
  EXPECT_EQ(g.XToFrame(g.FrameToX(5000)), 5000u);
  // The zoom menu's "4 samples" on 400 pixels.
  g.Left = 0;
  g.Right = 400;
  g.FrameCount = 1'600'000;
  // Four frames a pixel on 400 pixels shows 1600 frames, and 1,600,000 / 1600 is a zoom of 1000.
  EXPECT_FLOAT_EQ(g.ZoomForFramesPerPixel(4), 1'600'000 / 1600.0f);
}

TEST(WaveViewModel, LocateAndZoomToSelection) {
  const TWaveScrollRange r = WaveScrollRange(1'000'000, 4, 0);
  // The frame's share of the file is applied to Maximum: half of 750,000 is 375,000. An empty file
  // gives 0 instead of a division by zero.
  EXPECT_EQ(LocateFrame(500'000, 1'000'000, r), 375'000) << "the middle of the range, not the frame";
  EXPECT_EQ(LocateFrame(0, 1'000'000, r), 0);
  EXPECT_EQ(LocateFrame(1'000'000, 1'000'000, r), 750'000);
  EXPECT_EQ(LocateFrame(5, 0, r), 0);
  // A selection is fitted with 2% to spare: 250,000 of 1,000,000 frames would fill the view at
  // zoom 4, and 4 * 0.98 is 3.92. An empty selection has no length to divide by, so it gets zoom 1
  // at its own position.
  struct Case {
    uint32_t Start, End;
    float Zoom;
    uint32_t Position;
  } cases[] = {{1000, 1000, 1.0f, 1000}, {0, 980'000, 1.0f, 0}, {250'000, 500'000, 3.92f, 250'000}};
  for (const auto& c : cases) {
    const TWaveZoomToSelection z = ZoomToSelection(1'000'000, c.Start, c.End);
    EXPECT_FLOAT_EQ(z.Zoom, c.Zoom) << c.Start << ".." << c.End;
    EXPECT_EQ(z.Position, c.Position) << c.Start << ".." << c.End;
  }
}

TEST(WaveViewModel, RulerNeedsMoreFramesThanGridLines) {
  for (uint32_t frames : {8u, 9u}) {
    TWaveViewGeometry g;
    g.FrameCount = frames;
    g.Right = 400;
    g.Recalc();
    EXPECT_EQ(RulerMarks(g, 8).empty(), frames == 8) << frames;
  }
  TWaveViewGeometry g;
  g.FrameCount = 8000;
  g.Right = 800;
  g.Recalc();
  const auto marks = RulerMarks(g, 8);
  ASSERT_EQ(marks.size(), 8u);
  for (size_t i = 0; i < marks.size(); ++i) {
    // Eight divisions of 800 pixels and 8000 frames put a mark at every 100 pixels and 1000
    // frames, starting from 0.
    EXPECT_EQ(marks[i].X, static_cast<int32_t>(i) * 100);
    EXPECT_DOUBLE_EQ(marks[i].Frame, static_cast<double>(i) * 1000);
  }
}

TEST(WaveViewModel, LevelScaleLabelsBothWaysWithEverySecondGridLine) {
  // Centre 100, 100 pixels full scale, 8-pixel text: a label every 20 pixels.
  const auto marks = LevelMarks(100, 100, 8, 0, 200);
  std::vector<std::pair<int32_t, std::string>> got;
  std::vector<int32_t> grid;
  for (const auto& m : marks) {
    got.emplace_back(m.Y, m.Text);
    if (m.Grid) grid.push_back(m.Y);
  }
  // The order is part of the check: the centre first, then downwards, then upwards. A label 20
  // pixels from the centre is 20 / 100 of full scale, negative below it.
  const std::vector<std::pair<int32_t, std::string>> want = {
      {100, "0.00"}, {120, "-0.20"}, {140, "-0.40"}, {160, "-0.60"}, {180, "-0.80"},
      {80, "0.20"},  {60, "0.40"},   {40, "0.60"},   {20, "0.80"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(grid, (std::vector<int32_t>{140, 180, 60, 20}));
}

TEST(WaveViewModel, HeldZoomButtonsStayFiniteAtTheirLimits) {
  // Ten seconds of repeats every 4 ms.
  TWaveZoom zoom;
  zoom.SetFrameCount(44100);
  // Each step in multiplies the zoom by 1.05, so 2500 steps without a limit would pass 10^50 and
  // overflow a float.
  for (int i = 0; i < 2500; ++i) {
    zoom.HorzIn();
    zoom.VertIn();
  }
  // The limit is half the frame count, which keeps two frames in view and leaves 44100 - 2 = 44098
  // as the scroll maximum.
  EXPECT_FLOAT_EQ(zoom.Horz(), 22050.0f);
  EXPECT_FLOAT_EQ(zoom.Vert(), kMaxWaveVertZoom);
  TWaveViewGeometry g;
  g.FrameCount = 44100;
  g.Right = 400;
  g.HorzZoom = zoom.Horz();
  g.Recalc();
  EXPECT_EQ(g.FramesInView, 2u);
  EXPECT_EQ(WaveScrollRange(44100, zoom.Horz(), 0).Maximum, 44098);
  // Below the limits nothing changes: 1.02 out gives 1, and out again stores 1 again.
  TWaveZoom z;
  z.SetFrameCount(44100);
  EXPECT_TRUE(z.SetHorz(1.02));
  EXPECT_TRUE(z.HorzOut());
  EXPECT_FLOAT_EQ(z.Horz(), 1.0f);
  EXPECT_TRUE(z.HorzIn());
  EXPECT_FLOAT_EQ(z.Horz(), 1.05f);
  // A vertical zoom of 12 is turned down through the return value, while 0 is accepted and reads
  // back as 1.
  EXPECT_FALSE(z.SetVert(12));
  EXPECT_TRUE(z.SetVert(0));
  EXPECT_FLOAT_EQ(z.Vert(), 1.0f);
}
