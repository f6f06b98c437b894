#pragma once
// Drawing aids of the data editors of the card panels (value arrays,
// envelopes, pad, image, text): fixed colours, edge rectangles, the shade
// ramp and the text placement they share. GUI thread.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <string>

// A rectangle by its edges, right and bottom excluded (as the layouts give them).
struct TEdgeRect {
  int L = 0, T = 0, R = 0, B = 0;
  int Width() const { return R - L; }
  int Height() const { return B - T; }
  bool Contains(int x, int y) const { return x >= L && x < R && y >= T && y < B; }
  QRect ToQRect() const { return QRect(L, T, Width(), Height()); }
};

// A colour given as 0xBBGGRR (red in the lowest byte).
inline QColor BgrColor(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The editors' small print: "Arial" at the given point size.
QFont EditorFont(int points);

// Rows from top to bottom - 1 in colour scaled by a factor that falls by
// amount / height a row from 1 (direction 1), or rises from 1 - amount.
void DrawShade(QPainter& dc, const TEdgeRect& r, const QColor& colour, int direction, double amount);

// A 1-pixel line from (x1, y1) towards (x2, y2), the end pixel left out.
void EditorLine(QPainter& dc, const QColor& colour, int x1, int y1, int x2, int y2, int width = 1);

// Text with its top-left corner at (x, y) in the painter's current font.
void TextAt(QPainter& dc, int x, int y, const std::string& text, const QColor& colour);
// The text's width and height in the painter's current font.
int TextWidth(QPainter& dc, const std::string& text);
int TextHeight(QPainter& dc);
