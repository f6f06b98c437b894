/*
 * Fills shade ramps and straight lines as pixel rectangles, and leaves slanted lines and text to
 * the painter's pen. Text is measured and placed with the painter's current font, so set that
 * first. Slanted lines and non-empty text leave the pen changed.
 */
#include "ui/gui/SPThemeGUIEditorKit.h"

#include <QPen>
#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"

QFont EditorFont(int points) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(points);
  return f;
}

void DrawShade(QPainter& dc, const TEdgeRect& r, const QColor& colour, int direction, double amount) {
  const int h = r.Height();
  if (h <= 0 || r.Width() <= 0) return;
  // The last row stops one step short of the full amount: height 5 and amount 0.5 run 1.0 to 0.6
  // in direction 1, otherwise 0.5 to 0.9.
  const double s = amount / h;
  double f = direction == 1 ? 1.0 : 1.0 - amount;
  for (int y = r.T; y < r.B; ++y) {
    const QColor c(std::clamp(RoundToInt(colour.red() * f), 0, 255), std::clamp(RoundToInt(colour.green() * f), 0, 255),
                   std::clamp(RoundToInt(colour.blue() * f), 0, 255));
    dc.fillRect(QRect(r.L, y, r.Width(), 1), c);
    f += direction == 1 ? -s : s;
  }
}

void EditorLine(QPainter& dc, const QColor& colour, int x1, int y1, int x2, int y2, int width) {
  if (x1 == x2 && y1 == y2) return;
  if (x1 == x2 || y1 == y2) {
    // Straight lines as filled spans: exact pixels, the end left out.
    const int lo = width / 2, hi = width - lo;  // the pen's spread around the line
    if (x1 == x2) {
      // Drawn upwards, the start pixel still counts and the end does not: y1 = 5, y2 = 2 fills
      // rows 3 to 5.
      const int a = y2 > y1 ? y1 : y2 + 1;
      const int b = y2 > y1 ? y2 : y1 + 1;
      dc.fillRect(QRect(x1 - lo, a, hi + lo, b - a), colour);
    } else {
      const int a = x2 > x1 ? x1 : x2 + 1;
      const int b = x2 > x1 ? x2 : x1 + 1;
      dc.fillRect(QRect(a, y1 - lo, b - a, hi + lo), colour);
    }
    return;
  }
  QPen pen(colour);
  pen.setWidth(width);
  pen.setCapStyle(Qt::FlatCap);
  dc.setPen(pen);
  dc.drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void TextAt(QPainter& dc, int x, int y, const std::string& text, const QColor& colour) {
  if (text.empty()) return;
  dc.setPen(colour);
  const QFontMetrics fm(dc.font());
  // drawText takes the baseline, hence the added ascent.
  dc.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(text));
}

int TextWidth(QPainter& dc, const std::string& text) {
  return QFontMetrics(dc.font()).horizontalAdvance(QString::fromStdString(text));
}

int TextHeight(QPainter& dc) { return QFontMetrics(dc.font()).height(); }
