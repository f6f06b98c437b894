/*
 * Checks the arithmetic behind drawing a caption: choice of a key colour, rotation of pixels,
 * placement of the square in its field, and the inset for a border. The tests pass plain values
 * and compare results with fixed tables. Nothing is carried from one test to the next.
 */
#include <gtest/gtest.h>

#include "ui/CaptionGeometry.h"

TEST(CaptionGeometry, KeyColourAvoidsFontAndShadow) {
  // The cases fit one preference: white, then black, then green, taking the first that is neither
  // font nor shadow.
  struct {
    TColor Font, Shadow, Key;
  } cases[] = {{clBlack, 0x808080, clWhite},       {clWhite, 0x808080, clBlack},
               {clWhite, clBlack, 0x00FF00},       {clBlack, clWhite, 0x00FF00},
               {0x00FF00, clWhite, clBlack}};
  for (auto c : cases) EXPECT_EQ(CaptionKeyColor(c.Font, c.Shadow), c.Key) << std::hex << c.Font << " " << c.Shadow;
  EXPECT_EQ(CaptionKeyColor(clWhite, clWhite), clBlack);
  EXPECT_EQ(CaptionKeyColor(clBlack, clBlack), clWhite);
}

TEST(CaptionGeometry, QuarterTurnsMapPixelsExactly) {
  const int n = 41;  // centre 20
  // About the centre, 90 degrees takes offset (dx, dy) to (dy, -dx): pixel (25, 12) is offset (5,
  // -8), which becomes (-8, -5), pixel (12, 15).
  struct {
    int32_t Angle;
    int X, Y, Tx, Ty;
  } cases[] = {
      {0, 30, 20, 30, 20},   {90, 30, 20, 20, 10},  {180, 30, 20, 10, 20}, {270, 30, 20, 20, 30},
      {90, 20, 10, 10, 20},  {90, 25, 12, 12, 15},  {360, 25, 12, 25, 12}, {-90, 30, 20, 20, 30},
  };
  for (auto c : cases) {
    auto p = RotatedCaptionPixel(c.X, c.Y, n, c.Angle);
    ASSERT_TRUE(p.has_value()) << c.Angle;
    EXPECT_EQ(*p, (TPixelPos{c.Tx, c.Ty})) << c.Angle << " " << c.X << "," << c.Y;
  }
  // A turn beyond a full circle draws as the same turn below it.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      EXPECT_EQ(RotatedCaptionPixel(x, y, n, 450), RotatedCaptionPixel(x, y, n, 90)) << x << "," << y;
      EXPECT_EQ(RotatedCaptionPixel(x, y, n, 720), RotatedCaptionPixel(x, y, n, 0)) << x << "," << y;
    }
  // A corner turned by 45 degrees leaves the square.
  EXPECT_FALSE(RotatedCaptionPixel(0, 0, n, 45).has_value());
}

TEST(CaptionGeometry, AlignmentPlacesTheSquare) {
  const TFieldRect r{3, 3, 94, 44};
  const int n = 30;
  // The field is left, top, width, height. Right is 3 + 94 - 30 = 67, bottom 3 + 44 - 30 = 17, and
  // centred x is 3 + (94 - 30) / 2 = 35.
  struct {
    TRectPosition A;
    int X, Y;
  } cases[] = {{rpLeft, 3, 10},     {rpTopLeft, 3, 3},     {rpTop, 35, 3},     {rpTopRight, 67, 3},
               {rpRight, 67, 10},   {rpBottomRight, 67, 17}, {rpBottom, 35, 17}, {rpBottomLeft, 3, 17},
               {rpNone, 35, 10}};
  for (auto c : cases) EXPECT_EQ(CaptionSquareOrigin(c.A, r, n, 0, 0), (TPixelPos{c.X, c.Y})) << c.A;
  EXPECT_EQ(CaptionSquareOrigin(rpTopLeft, r, n, 5, -2), (TPixelPos{8, 1}));
  auto f = CaptionTextFlags(rpBottomRight);
  EXPECT_TRUE(f.Right && f.Bottom && !f.CenterH && !f.CenterV);
  f = CaptionTextFlags(rpNone);
  EXPECT_TRUE(f.CenterH && f.CenterV && !f.Right && !f.Bottom);
}

TEST(CaptionGeometry, BorderInsetsTheDrawRectangle) {
  // The border is taken from both sides: 64 - 2 * 3 = 58 and 48 - 2 * 3 = 42.
  EXPECT_EQ(CustomDrawRect(64, 48, true, 3), (TFieldRect{3, 3, 58, 42}));
  EXPECT_EQ(CustomDrawRect(64, 48, false, 3), (TFieldRect{0, 0, 64, 48}));
  EXPECT_EQ(CustomDrawRect(64, 48, true, 0), (TFieldRect{0, 0, 64, 48}));
}
