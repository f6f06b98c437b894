// The arrangement window's command strip: its glyphs, images and snap caption.
#include <gtest/gtest.h>

#include "ui/SeqTheme.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/SeqToolBar.h"

namespace {

TEST(SeqToolBar, LoadsItsTwelveGlyphsAndRendersBothImagesOfEveryButton) {
  TSeqTheme theme("");
  TSeqToolBrushes brushes;
  TDCToolbar bar(brushes, theme);
  ASSERT_EQ(bar.ButtonImages().Count(), 12);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bar.ButtonImages().Image(i)->size(), QSize(22, 22)) << i;
  EXPECT_FALSE(bar.ButtonImages().Image(11)->isNull());
  EXPECT_EQ(bar.RenderCount(), 0);  // the owner renders after SetSnap
  bar.SetSnap(-1);
  EXPECT_EQ(bar.RenderCount(), 1);
  EXPECT_EQ(bar.Layout().LowerCaptions[3], "Nearest Bar");
  for (int i = 0; i < 12; ++i) {
    const TSeqToolRect& r = bar.ButtonRects()[static_cast<size_t>(i)];
    EXPECT_EQ(bar.NormalImage(i).size(), QSize(r.Width(), 26)) << i;
    EXPECT_EQ(bar.ActiveImage(i).size(), QSize(r.Width(), 26)) << i;
  }
  // The captioned buttons fit their longer line right of the glyph.
  EXPECT_EQ(bar.Layout().ButtonWidths[0], bar.TextWidth("Track Controls") + 32);
}

TEST(SeqToolBar, SameSnapDoesNotRedrawAndTheSnapButtonKeepsItsWidth) {
  TSeqTheme theme("");
  TSeqToolBrushes brushes;
  TDCToolbar bar(brushes, theme);
  bar.SetSnap(8);
  bar.RenderButtons();
  const int renders = bar.RenderCount();
  bar.SetSnap(8);
  EXPECT_EQ(bar.RenderCount(), renders);
  EXPECT_EQ(bar.Layout().LowerCaptions[3], "Thirty Second Triplet");
  const auto rects = bar.ButtonRects();
  bar.SetSnap(0);
  EXPECT_EQ(bar.RenderCount(), renders + 1);
  EXPECT_EQ(bar.Layout().LowerCaptions[3], "Whole");
  EXPECT_EQ(bar.ButtonRects(), rects);
}

TEST(SeqToolBar, BeatCaptionsFollowTheSongsTicksPerQuarter) {
  TSeqTheme theme("");
  TSeqToolBrushes brushes;
  TDCToolbar bar(brushes, theme);
  bar.TpqnSource = [] { return 96; };
  bar.SetSnap(50000 + 16 * 96 + 5);
  EXPECT_EQ(bar.Layout().LowerCaptions[3], "16 Beats");
  bar.SetSnap(50000 + 16 * 120);  // sixteen beats at 120 are 20 at 96
  EXPECT_EQ(bar.Layout().LowerCaptions[3], "51920");
}

// Whatever the tool-command gradient says, gradients off give plain faces in
// the owner's colours; only both flags on shade the face.
TEST(SeqToolBar, FacesArePlainFillsUnlessBothGradientFlagsAreOn) {
  struct TCase {
    bool GradientsOn, GradientToolCmd, Plain;
  };
  for (TCase c : {TCase{false, true, true}, TCase{false, false, true}, TCase{true, false, true},
                  TCase{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.GradientsOn << c.GradientToolCmd);
    TSeqTheme theme("");
    theme.GradientsOn = c.GradientsOn;
    theme.GradientToolCmd = c.GradientToolCmd;
    theme.ToolCmdBg = 0x804020;
    theme.ToolCmdSelBg = 0x204080;
    TSeqToolBrushes brushes{0x00C0A0, 0x3030F0};
    TDCToolbar bar(brushes, theme);
    bar.SetSnap(-1);
    // Button 1 has no caption; (1, 24) lies inside the bevel and left of the glyph.
    const TColor normal = FromQColor(bar.NormalImage(1).pixelColor(1, 24));
    const TColor active = FromQColor(bar.ActiveImage(1).pixelColor(1, 24));
    EXPECT_EQ(normal == brushes.Normal, c.Plain);
    EXPECT_EQ(active == brushes.Active, c.Plain);
  }
}

// The active image shows the glyph inverted; its key colour stays see-through.
TEST(SeqToolBar, ActiveImagesInvertTheGlyph) {
  TSeqTheme theme("");
  theme.GradientsOn = false;
  TSeqToolBrushes brushes{0x00C0A0, 0x3030F0};
  TDCToolbar bar(brushes, theme);
  bar.SetSnap(-1);
  const QImage* glyph = bar.ButtonImages().Image(6);  // delete: a red cross
  const QColor red = glyph->pixelColor(4, 4);
  ASSERT_EQ(FromQColor(red), 0x0000FFu);
  EXPECT_EQ(bar.NormalImage(6).pixelColor(6, 6), red);
  EXPECT_EQ(FromQColor(bar.ActiveImage(6).pixelColor(6, 6)), 0xFFFF00u);
  // A key-coloured glyph pixel shows the face.
  ASSERT_EQ(glyph->pixelColor(0, 10), glyph->pixelColor(0, 21));
  EXPECT_EQ(FromQColor(bar.NormalImage(6).pixelColor(2, 12)), brushes.Normal);
  EXPECT_EQ(FromQColor(bar.ActiveImage(6).pixelColor(2, 12)), brushes.Active);
}

}  // namespace
