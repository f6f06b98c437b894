#pragma once
// Geometry of the custom-drawn control base without a window: its fill
// modes, the draw rectangle, and the rotated, shadowed caption (key colour,
// rotation of each pixel, text alignment and where the caption square goes).

#include <cstdint>
#include <optional>

#include "ui/ColorMath.h"
#include "ui/TimeEditModel.h"

enum TBrushFillMode {
  bmBrush, bmTileBitmap, bmStretchBitmap, bmBitmapCenter, bmTransparent, bmGradientFill, bmOwner
};
enum TRectPosition {
  rpLeft, rpTopLeft, rpTop, rpTopRight, rpRight, rpBottomRight, rpBottom, rpBottomLeft, rpNone
};

// The draw rectangle: inset by the border width when a border style is set.
TFieldRect CustomDrawRect(int w, int h, bool hasBorderStyle, int borderWidth);

// A colour that neither the font colour nor the shadow colour uses; the
// caption square is filled with it and drawn with it as the transparent colour.
TColor CaptionKeyColor(TColor font, TColor shadow);

// Where a pixel (x, y) of an n x n caption square lands when the square turns
// by angle degrees counter-clockwise about its centre (n div 2, n div 2);
// empty when it falls outside the square.
struct TPixelPos {
  int X = 0, Y = 0;
  bool operator==(const TPixelPos&) const = default;
};
std::optional<TPixelPos> RotatedCaptionPixel(int x, int y, int n, int32_t angle);

// How the caption's text lies in its square.
struct TCaptionTextFlags {
  bool CenterH = false, Right = false, CenterV = false, Bottom = false;
};
TCaptionTextFlags CaptionTextFlags(TRectPosition align);
// Top-left corner of the n x n caption square in the draw rectangle r.
TPixelPos CaptionSquareOrigin(TRectPosition align, const TFieldRect& r, int n, int captionX, int captionY);
