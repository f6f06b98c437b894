#include "ui/SeqToolbarLayout.h"

#include <gtest/gtest.h>

namespace {

// Six pixels a character: easy widths to reason about.
int SixPerChar(const std::string& s) { return 6 * static_cast<int>(s.size()); }

TEST(SnapCaption, NamedValuesBeatsAndNumbers) {
  struct TCase {
    int32_t Value;
    int32_t Tpqn;
    const char* Caption;
  };
  const TCase cases[] = {
      {-1, 120, "Nearest Bar"},       {-2, 120, "Nearest Beat"},
      {0, 120, "Whole"},              {4, 120, "Eight Triplet"},
      {8, 120, "Thirty Second Triplet"}, {50001, 120, "1 Tick"},
      {50008, 120, "8 Ticks"},        {-1003, 120, "Custom..."},
      {50000 + 8 * 120, 120, "8 Beats"},
      {50000 + 8 * 120 + 1, 120, "8 Beats"},  // the division truncates
      {50000 + 8 * 120 + 119, 120, "8 Beats"},
      {50000 + 16 * 96, 96, "16 Beats"}, {50000 + 32 * 480, 480, "32 Beats"},
      {50000 + 4 * 120, 120, "50480"},  // four beats have no name
      {50003, 120, "50003"},          {9, 120, "9"},
      {-5, 120, "-5"},                {50000 + 8 * 120, 0, "50960"},  // no song rate: the number
  };
  for (const TCase& c : cases) EXPECT_EQ(SnapCaption(c.Value, c.Tpqn), c.Caption) << c.Value << " at " << c.Tpqn;
}

TEST(SeqToolLayout, GroupsAndGapsFromTheCaptionWidths) {
  TSeqToolLayout l;
  LayoutSeqToolButtons(l, -1, 120, SixPerChar);
  EXPECT_EQ(l.UpperCaptions[0], "Track Controls");
  EXPECT_EQ(l.LowerCaptions[0], "on / off");
  EXPECT_EQ(l.LowerCaptions[3], "Nearest Bar");
  EXPECT_EQ(l.UpperCaptions[10], "Audio");
  EXPECT_EQ(l.LowerCaptions[10], "File Pool");
  EXPECT_TRUE(l.UpperCaptions[1].empty() && l.LowerCaptions[11].empty());
  const int w0 = 6 * 14 + 32, w3 = 6 * 11 + 32, w10 = 6 * 9 + 32;
  EXPECT_EQ(l.ButtonWidths[0], w0);
  EXPECT_EQ(l.ButtonWidths[3], w3);
  EXPECT_EQ(l.ButtonWidths[10], w10);
  // Left edges: each step is the previous width plus the gap that follows it.
  int left[12];
  left[0] = 3;
  left[1] = left[0] + w0 + 9;
  left[2] = left[1] + 29;
  left[3] = left[2] + 29;
  left[4] = left[3] + w3 + 9;
  left[5] = left[4] + 29;
  left[6] = left[5] + 29;
  left[7] = left[6] + 35;
  left[8] = left[7] + 35;
  left[9] = left[8] + 29;
  left[10] = left[9] + 35;
  left[11] = left[10] + w10 + 9;
  EXPECT_EQ(left[1], w0 + 12);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const TSeqToolRect& r = l.ButtonRects[static_cast<size_t>(i)];
    EXPECT_EQ(r.Left, left[i]);
    EXPECT_EQ(r.Top, 4);
    EXPECT_EQ(r.Bottom, 30);
    const int width = i == 0 ? w0 : i == 3 ? w3 : i == 10 ? w10 : 26;
    EXPECT_EQ(r.Width(), width);
  }
}

// The snap button grows to its longest caption so far and never shrinks, so
// the buttons right of it keep their place.
TEST(SeqToolLayout, SnapButtonNeverShrinks) {
  TSeqToolLayout l;
  LayoutSeqToolButtons(l, 8, 120, SixPerChar);  // "Thirty Second Triplet"
  const int wide = l.ButtonWidths[3];
  EXPECT_EQ(wide, 6 * 21 + 32);
  const auto before = l.ButtonRects;
  LayoutSeqToolButtons(l, 0, 120, SixPerChar);  // "Whole"
  EXPECT_EQ(l.LowerCaptions[3], "Whole");
  EXPECT_EQ(l.ButtonWidths[3], wide);
  EXPECT_EQ(l.ButtonRects, before);
  // A fresh layout with the short caption is narrower: the width really was kept.
  TSeqToolLayout fresh;
  LayoutSeqToolButtons(fresh, 0, 120, SixPerChar);
  EXPECT_EQ(fresh.ButtonWidths[3], 6 * 7 + 32);
  EXPECT_LT(fresh.ButtonRects[11].Left, before[11].Left);
}

TEST(SeqToolLayout, CaptionsCentreRightOfTheGlyphRoundingHalfToEven) {
  struct TCase {
    int ButtonWidth, TextWidth, X;
  };
  // (width - 28) / 2 - text / 2, rounded half to even, plus 26.
  const TCase cases[] = {{100, 40, 42}, {100, 39, 42 /* 16.5 -> 16 */}, {100, 41, 42 /* 15.5 -> 16 */},
                         {100, 43, 40 /* 14.5 -> 14 */},
                         {26, 0, 25}, {60, 60, 12}};
  for (const TCase& c : cases) EXPECT_EQ(SeqToolCaptionX(c.ButtonWidth, c.TextWidth), c.X) << c.ButtonWidth << "/" << c.TextWidth;
}

}  // namespace
