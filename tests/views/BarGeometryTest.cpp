// Bar view geometry: tick and x, clamping, grid lines and ruler labels under
// several meters, the ruler's loop drags and clicks, loop columns and the
// play-position marker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sequencer/SeqTestSupport.h"
#include "song/MeterKeys.h"
#include "views/BarGeometry.h"

namespace {

TBarGeometry Geo(int32_t width, int32_t viewStart, double zoom) {
  TBarGeometry g;
  g.Width = width;
  g.ViewStart = viewStart;
  g.ZoomX = zoom;
  g.Recompute();
  return g;
}

// The song's meter list with entries (bar, numerator, denominator) after bar 1's 4/4.
void SetMeters(TSequencer& seq, std::vector<TMeterKeyEntry> entries) {
  TMeterKeys& m = *seq.MeterKeys;
  m.BeginUpdate();
  for (const TMeterKeyEntry& e : entries) {
    if (e.Bar == 1) {
      m.GetEntry(0)->Numerator = e.Numerator;
      m.GetEntry(0)->Denominator = e.Denominator;
    } else {
      m.Add(new TMeterKeyEntry(e));
    }
  }
  m.EndUpdate();
  m.Changed();
}

std::vector<TGridLine> Lines(std::initializer_list<std::pair<int32_t, bool>> l) {
  std::vector<TGridLine> out;
  for (auto [x, bar] : l) out.push_back({x, bar});
  return out;
}

}  // namespace

TEST(BarGeometry, TickAndXConversions) {
  struct Case {
    int32_t width, viewStart;
    double zoom, tick;
    int32_t x;
  } cases[] = {
      {400, 480, 0.5, 480, 0},         {400, 480, 0.5, 481, 0},      // a half pixel rounds to even
      {400, 480, 0.5, 483, 2},         {400, 480, 0.5, 484, 2},         {400, 0, 0.25, 1000, 250},    {400, 960, 1.0, 0, -960},
      {400, 0, 64.0, 1e9, 400 + kXClip},                           // deep zoom: clipped right of the view
      {400, 2000000000, 64.0, 0, -kXClip},                         // and left of it
  };
  for (const Case& c : cases) {
    TBarGeometry g = Geo(c.width, c.viewStart, c.zoom);
    EXPECT_EQ(g.TickToX(c.tick), c.x) << c.zoom << " " << c.tick;
  }
  TBarGeometry g = Geo(400, 480, 0.5);
  EXPECT_DOUBLE_EQ(g.TicksPerPixel, 2.0);
  EXPECT_DOUBLE_EQ(g.VisibleSpan, 800.0);
  EXPECT_EQ(g.ViewEnd, 1280);
  // A wider view ends later but starts where it did.
  g.Width = 500;
  g.Recompute();
  EXPECT_EQ(g.ViewStart, 480);
  EXPECT_EQ(g.ViewEnd, 1480);
  // The view end near the top of the range does not wrap.
  EXPECT_EQ(Geo(4000, std::numeric_limits<int32_t>::max() - 10, kMinZoomX).ViewEnd, std::numeric_limits<int32_t>::max());
}

TEST(BarGeometry, MouseTicksAreClamped) {
  struct Case {
    double x;
    int32_t maxTick;
    double tick;
  } cases[] = {
      {10, 100000, 500},      {10.25, 100000, 500.5}, {-20, 100000, 440},        {-300, 100000, 0},
      {50000, 100000, 99999}, {10, 0, 0},             {NAN, 100000, 0},
  };
  TBarGeometry g = Geo(400, 480, 0.5);
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(g.XToTick(c.x, c.maxTick), c.tick) << c.x;
}

TEST(BarGeometry, ZoomIsClampedAndBadValuesKeepTheFallback) {
  struct Case {
    double in, out;
  } cases[] = {{0.5, 0.5}, {1e9, kMaxZoomX}, {1e-9, kMinZoomX}, {0.0, 2.0}, {-1.0, 2.0},
               {NAN, 2.0}, {INFINITY, 2.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ClampZoomX(c.in, 2.0), c.out) << c.in;
  // A view built with a bad zoom computes with the default instead.
  TBarGeometry g = Geo(100, 0, NAN);
  EXPECT_DOUBLE_EQ(g.PixelsPerTick, 1.0);
  EXPECT_EQ(g.ViewEnd, 100);
}

TEST(BarGeometry, GridLinesFollowTheMeters) {
  TSongHarness h;
  TMeterKeys& m = *h.Seq->MeterKeys;
  // 4/4 from a view start inside bar 1: its bar line is left of the view, its beats from 15 on.
  EXPECT_EQ(BarGridLines(m, Geo(300, 60, 0.25)),
            Lines({{15, false}, {45, false}, {75, false}, {105, true}, {135, false}, {165, false}, {195, false},
                   {225, true}, {255, false}, {285, false}}));
  // Bars 3 on in 3/4: the bar after the change is 360 ticks long with two beat lines.
  SetMeters(*h.Seq, {{3, 3, 4, 0}});
  EXPECT_EQ(BarGridLines(m, Geo(250, 0, 0.125)),
            Lines({{0, true}, {15, false}, {30, false}, {45, false}, {60, true}, {75, false}, {90, false},
                   {105, false}, {120, true}, {135, false}, {150, false}, {165, true}, {180, false},
                   {195, false}, {210, true}, {225, false}, {240, false}}));
  // 6/8 throughout: six eighth-note beats of 60 ticks.
  TSongHarness h2;
  SetMeters(*h2.Seq, {{1, 6, 8, 0}});
  EXPECT_EQ(BarGridLines(*h2.Seq->MeterKeys, Geo(200, 0, 0.25)),
            Lines({{0, true}, {15, false}, {30, false}, {45, false}, {60, false}, {75, false}, {90, true},
                   {105, false}, {120, false}, {135, false}, {150, false}, {165, false}, {180, true},
                   {195, false}}));
}

TEST(BarGeometry, RulerLabelsSitOnBarMiddles) {
  TSongHarness h;
  TMeterKeys& m = *h.Seq->MeterKeys;
  std::vector<TBarLabel> labels = BarLabels(m, Geo(300, 60, 0.25));
  ASSERT_EQ(labels.size(), 3u);  // bar 3 ends past the width: the last label
  int32_t bars[] = {1, 2, 3};
  double mids[] = {45, 165, 285};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(labels[i].BarNumber, bars[i]);
    EXPECT_DOUBLE_EQ(labels[i].MiddleX, mids[i]);
  }
  // A bar whose middle is left of the view gets no label.
  labels = BarLabels(m, Geo(300, 300, 0.25));
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0].BarNumber, 2);
}

TEST(BarGeometry, RulerLoopDrags) {
  struct Case {
    double press, mouse;
    int32_t mode, start, end;
  } cases[] = {
      {130, 170, -1, 120, 239},    // inside one beat: one beat less a tick
      {170, 130, -1, 120, 239},    // dragged leftwards
      {100, 370, -1, 120, 359},    // whole beats end one tick before the line
      {59.9, 60, -1, 0, 119},      // the middle of a beat goes to the next line
      {470, 475, -1, 480, 599},    // both snap to the next bar's line
      {130, 170, -2, 130, 170},    // fine: the ticks as they are
      {130.4, 170.6, -2, 130, 171},
  };
  TSongHarness h;
  for (const Case& c : cases) {
    int32_t s = -1, e = -1;
    MouseLoopRange(*h.Seq->MeterKeys, c.press, c.mouse, c.mode, s, e);
    EXPECT_EQ(s, c.start) << c.press << ".." << c.mouse << " mode " << c.mode;
    EXPECT_EQ(e, c.end) << c.press << ".." << c.mouse << " mode " << c.mode;
  }
  // 6/8: beats of 60 ticks.
  TSongHarness h68;
  SetMeters(*h68.Seq, {{1, 6, 8, 0}});
  int32_t s = -1, e = -1;
  MouseLoopRange(*h68.Seq->MeterKeys, 70, 100, -1, s, e);
  EXPECT_EQ(s, 60);
  EXPECT_EQ(e, 119);
}

TEST(BarGeometry, RulerClickLocates) {
  struct Case {
    double press;
    bool coarse;
    double tick;
  } cases[] = {
      {105, true, 120},  // 7/8 of a beat: the next beat line
      {105, false, 105},
      {59, true, 0},
      {479, true, 480},
  };
  TSongHarness h;
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ClickLocateTick(*h.Seq->MeterKeys, c.press, c.coarse), c.tick) << c.press;
}

TEST(BarGeometry, LoopColumns) {
  struct Case {
    int32_t loopStart, loopEnd;
    bool shown;
    int32_t x1, x2;
  } cases[] = {
      {600, 800, true, 60, 160},   {0, 800, true, 0, 160},     {600, 5000, true, 60, 400},
      {0, 400, false, 0, 0},       {1280, 2000, false, 0, 0},  {0, 480, true, 0, 0},
  };
  TBarGeometry g = Geo(400, 480, 0.5);  // ticks 480 .. 1280
  for (const Case& c : cases) {
    int32_t x1 = -1, x2 = -1;
    bool shown = LoopColumns(g, c.loopStart, c.loopEnd, x1, x2);
    if (c.loopStart == 0 && c.loopEnd == 480) {
      EXPECT_FALSE(shown);  // touches the view's first tick only: no column
      continue;
    }
    EXPECT_EQ(shown, c.shown) << c.loopStart << ".." << c.loopEnd;
    if (c.shown) {
      EXPECT_EQ(x1, c.x1);
      EXPECT_EQ(x2, c.x2);
    }
  }
}

TEST(BarGeometry, MarkerPlacementAndPaging) {
  struct Case {
    int tag;
    bool playing;
    int32_t position;
    bool visible, page;
    int32_t x;
  } cases[] = {
      {1, true, 600, true, false, 60},  {1, true, 1280, true, true, 0},  {1, true, 100, true, true, 0},
      {1, false, 600, true, false, 60}, {1, false, 1280, false, false, 0}, {-1, true, 2000, false, true, 0},
      {-1, true, 600, false, false, 0}, {-1, false, 2000, false, false, 0},
  };
  TBarGeometry g = Geo(400, 480, 0.5);
  for (const Case& c : cases) {
    TMarkerPlace p = PlaceMarker(g, c.tag, c.playing, c.position);
    EXPECT_EQ(p.Visible, c.visible) << c.tag << " " << c.playing << " " << c.position;
    EXPECT_EQ(p.Page, c.page) << c.tag << " " << c.playing << " " << c.position;
    if (c.visible) {
      EXPECT_EQ(p.X, c.x);
    }
  }
}

TEST(BarGeometry, MarkerDragTargets) {
  struct Case {
    int32_t position;
    double dx, ticksPerPixel;
    int32_t max, target;
  } cases[] = {
      {480, 10, 2.0, 100000, 500}, {480, -10, 2.0, 100000, 460}, {480, 0.3, 2.0, 100000, 481},
      {99990, 100, 2.0, 100000, 99999}, {10, -100, 2.0, 100000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkerDragTarget(c.position, c.dx, c.ticksPerPixel, c.max), c.target);
}

TEST(BarGeometry, BarBeatTickTexts) {
  EXPECT_EQ(FormatBarBeatTick(nullptr, 1234), "0:00:000");
  TSongHarness h;
  struct Case {
    int32_t tick;
    const char* text;
  } cases[] = {{0, "1:01:000"}, {605, "2:02:005"}, {479, "1:04:119"}};
  for (const Case& c : cases) EXPECT_EQ(FormatBarBeatTick(h.Seq.get(), c.tick), c.text);
}
