/*
 * Pins colour arithmetic to exact values and checks the quick-look settings against their base
 * colours scaled by fixed factors. Those settings are program-wide, so the test that reads them
 * resets them first; the other tests work only on the arguments they pass.
 */
#include <gtest/gtest.h>

#include "ui/ColorMath.h"
#include "ui/QuickLook.h"

TEST(ColorMathTest, ScalingAndAdding) {
  EXPECT_EQ(ScaleColor(0xFFFFFF, 1.5f), 0xFFFFFFu);
  EXPECT_EQ(ScaleColorUnclamped(0x0000C8, 1.5f), 44u);  // low 8 bits of 300
  // 0xC0 is 192, and 192 x 1.1 = 211.2, which becomes 211, or 0xD3.
  EXPECT_EQ(ScaleColor(0xC0C0C0, 1.1f), 0xD3D3D3u);
  EXPECT_EQ(ScaleColor(0x000064, 0.125f), 0x00000Cu);  // 12.5 rounds to even
  EXPECT_EQ(ScaleColor(0xFF00000F, 1.0f), ColorToRGB(0xFF00000F));  // system colours are converted
  EXPECT_EQ(AddToColor(0x10F010, 32), 0x30FF30u);
  EXPECT_EQ(AddToColor(0x101010, -32), 0u);
  EXPECT_EQ(LightenColor(0xFF00000F, 1), 0x010110u);  // works on the stored bytes
  // Red sits in the lowest byte of a TColor but in the third byte here, below an alpha of 0xFF.
  // Pure red shows the swap; white on its own could not.
  EXPECT_EQ(ColorToGdiPlusColor(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(ColorToGdiPlusColor(0xFFFFFF), 0xFFFFFFFFu);
}

TEST(ColorMathTest, MulDivAndBands) {
  EXPECT_EQ(MulDiv(1, 3, 2), 2);
  // Halves round away from zero, so 1.5 gives 2 and -1.5 gives -2; a zero divisor gives -1.
  EXPECT_EQ(MulDiv(-1, 3, 2), -2);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
  EXPECT_EQ(GradientBandColor(0xFFFFFF, 0x0000C8, 0, 255), 0xFFFFFFu);
  EXPECT_EQ(GradientBandColor(0xFFFFFF, 0x0000C8, 255, 255), 0x0000C8u);
  EXPECT_EQ(GradientBandColor(0x000000, 0xFFFFFF, 128, 255), 0x808080u);
}

TEST(QuickLookTest, DefaultsAndScaledDefaults) {
  ResetQuickLookDefaults();
  TQuickControlsData& d = QuickControlsData();
  EXPECT_TRUE(QuickLookExists());
  EXPECT_EQ(d.QCBackground, 0xC0C0C0u);
  EXPECT_EQ(d.QCBackgroundGrad, 16);
  EXPECT_EQ(d.QCBackgroundDK, 0xB2B2B2u);
  EXPECT_EQ(d.QCBackgroundTopLeft, ScaleColor(0xC0C0C0, 1.1f));
  EXPECT_EQ(QCBackgroundBottomRight, ScaleColor(0xC0C0C0, 0.9f));
  EXPECT_EQ(QCBackground2TopLeft, ScaleColor(0xC6C6C6, 1.15f));
  EXPECT_EQ(QCToolButtonTopLeft, ScaleColor(0xDCDCDC, 1.4f));
  EXPECT_EQ(QCTrackThumbBorderLight, ScaleColor(0xDEDEDE, 0.7f));
  EXPECT_EQ(QCTrackBorderDark, ScaleColor(0xA6A6A6, 1.3f));
  EXPECT_EQ(QCButtonHoverFont, (TQFontDesc{"Arial", 9, fsBold | fsUnderline, 0x282828}));
  EXPECT_EQ(QCButton3Font.Size, 8);
  TQButtonSet s = QuickButtonSet(4);
  EXPECT_EQ(s.HoverFont.Color, 0x464646u);
  EXPECT_EQ(QuickButtonSet(1).Hover, 0xF0FFFFu);
}

TEST(QuickLookTest, BorderContrastAndShadeIndices) {
  TColor l = 0, d = 0;
  BorderColorsFromOpt(0xC0C0C0, 10, 1, 2, l, d);
  EXPECT_EQ(l, ScaleColor(0xC0C0C0, 1.1f));
  EXPECT_EQ(d, ScaleColor(0xC0C0C0, 0.9f));
  // Option 0 does no scaling and hands back the two given colours.
  BorderColorsFromOpt(0xC0C0C0, 0, 1, 2, l, d);
  EXPECT_EQ(l, 1u);
  EXPECT_EQ(d, 2u);
  EXPECT_DOUBLE_EQ(PercentToFactor(-16), -0.16);
  // Indices 1 to 15 stand for +5 to +75 and 16 to 30 for -5 to -75.
  const int idx[][2] = {{0, 0}, {15, 75}, {16, -5}, {30, -75}, {31, 0}, {1, 5}};
  for (auto& c : idx) EXPECT_EQ(ShadeIndexToPercent(c[0]), c[1]) << c[0];
  const int pct[][2] = {{7, 1}, {-7, 16}, {3, 0}, {80, 0}, {0, 0}, {-75, 30}, {75, 15}};
  for (auto& c : pct) EXPECT_EQ(PercentToShadeIndex(c[0]), c[1]) << c[0];
}
