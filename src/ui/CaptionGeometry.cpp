/*
 * Works out, with plain numbers and no window, where a rotated caption goes and which pixels it
 * covers. A caller can take the draw rectangle, place an n x n square in it, fill that with a
 * colour the text does not use, and map pixels through the rotation. The functions share no state;
 * the same alignment value should go to the flag and origin functions so that they agree.
 */
#include "ui/CaptionGeometry.h"

#include <cmath>
#include <numbers>

TFieldRect CustomDrawRect(int w, int h, bool hasBorderStyle, int borderWidth) {
  if (hasBorderStyle && borderWidth != 0)
    return {borderWidth, borderWidth, w - 2 * borderWidth, h - 2 * borderWidth};
  return {0, 0, w, h};
}

TColor CaptionKeyColor(TColor font, TColor shadow) {
  auto used = [&](TColor c) { return font == c || shadow == c; };
  // Two colours can rule out at most two candidates, so white, black and green already suffice.
  if (!used(clWhite)) return clWhite;
  if (!used(clBlack)) return clBlack;
  for (TColor c : {TColor(0x00FF00), TColor(0xFF0000), TColor(0x20000000)})
    if (!used(c)) return c;
  return 0x1FFFFFFF;
}

std::optional<TPixelPos> RotatedCaptionPixel(int x, int y, int n, int32_t angle) {
  const int c = n / 2;
  const double dx = x - c, dy = c - y;  // y grows upwards
  const double r = std::hypot(dx, dy);
  double p = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  if (p < 0) p += 360.0;
  double q = p + angle;
  // Keeps the angle small for ordinary turns; sine and cosine repeat, so larger angles land alike.
  if (q > 360.0) q -= 360.0;
  const double rad = q * std::numbers::pi / 180.0;
  // With n = 10 and angle 90, (9, 5) has radius 4 and lands on (5, 1).
  const int tx = c + static_cast<int>(std::nearbyint(r * std::cos(rad)));
  const int ty = c - static_cast<int>(std::nearbyint(r * std::sin(rad)));
  if (tx < 0 || ty < 0 || tx >= n || ty >= n) return std::nullopt;
  return TPixelPos{tx, ty};
}

TCaptionTextFlags CaptionTextFlags(TRectPosition a) {
  TCaptionTextFlags f;
  f.CenterH = a == rpTop || a == rpBottom || a == rpNone;
  f.Right = a == rpTopRight || a == rpRight || a == rpBottomRight;
  f.CenterV = a == rpLeft || a == rpRight || a == rpNone;
  f.Bottom = a == rpBottomRight || a == rpBottom || a == rpBottomLeft;
  return f;
}

TPixelPos CaptionSquareOrigin(TRectPosition a, const TFieldRect& r, int n, int captionX, int captionY) {
  TPixelPos p;
  if (a == rpLeft || a == rpTopLeft || a == rpBottomLeft) p.X = r.Left;
  else if (a == rpTopRight || a == rpRight || a == rpBottomRight) p.X = r.Left + r.Width - n;
  else p.X = r.Left + (r.Width - n) / 2;
  if (a == rpTopLeft || a == rpTop || a == rpTopRight) p.Y = r.Top;
  else if (a == rpBottomRight || a == rpBottom || a == rpBottomLeft) p.Y = r.Top + r.Height - n;
  else p.Y = r.Top + (r.Height - n) / 2;
  p.X += captionX;
  p.Y += captionY;
  return p;
}
