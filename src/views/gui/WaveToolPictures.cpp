/*
 * Draws small tool-bar pictures as vector strokes on a transparent 16 by 16 image.
 * ToolPictureImage wraps a painter in a TToolPen and calls the function that kToolPictures holds
 * at the kind's index. Each drawing function starts from the plain ink pen and brush and may leave
 * others set, since the painter lives for one picture only. Within a picture, Arrow and LoopArc
 * put the plain inks back, so colours set before them are lost.
 */
#include "views/gui/WaveToolPictures.h"

#include <QPainter>

#include <initializer_list>
#include <iterator>

namespace {

// A painter with the pictures' inks and their common strokes.
struct TToolPen {
  QPainter& P;
  const QColor Ink{35, 35, 35}, Mark{20, 90, 200}, Red{200, 25, 25};
  // Built from Ink, so Ink must stay declared above it: members are initialised in declaration
  // order.
  const QPen Pen{Ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};

  explicit TToolPen(QPainter& p) : P(p) { Plain(); }
  void Plain() {
    P.setPen(Pen);
    P.setBrush(Ink);
  }
  void Tri(std::initializer_list<QPointF> pts) { P.drawPolygon(QPolygonF(pts)); }
  // A line with its head at x1.
  void Arrow(double x0, double x1, double y, QColor c) {
    P.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(x0, y), QPointF(x1, y));
    // The head points along the line and its tip lies one unit past x1. Arrow(3, 13, 11) gives d =
    // -3, so the tip is at x = 14 and the base at 10; Arrow(13, 3, 11) gives d = 3, with the tip
    // at 2 and the base at 6.
    const double d = x1 > x0 ? -3 : 3;
    P.setBrush(c);
    P.setPen(Qt::NoPen);
    Tri({QPointF(x1 + (x1 > x0 ? 1 : -1), y), QPointF(x1 + d, y - 3), QPointF(x1 + d, y + 3)});
    Plain();
  }
  // The loop's return path over the arrow.
  void LoopArc() {
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(Mark, 1.5));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so this is
    // the upper half of the ellipse, from (13, 7) over (8, 3) to (3, 7).
    P.drawArc(QRectF(3, 3, 10, 8), 0, 180 * 16);
    Plain();
  }
  // A zero line with a loop point ('[' start or ']' end) and the search direction.
  void ZeroSearch(bool start, bool forward) {
    P.setPen(QPen(QColor(120, 120, 120), 1));
    P.drawLine(QPointF(1.5, 11.5), QPointF(14.5, 11.5));
    P.setPen(QPen(Mark, 1.5));
    const double x = 8;
    // The lips turn towards the inside of the loop: a start bracket reaches from x = 8 to 10.5, an
    // end bracket from 8 back to 5.5.
    const double lip = start ? 2.5 : -2.5;
    P.drawPolyline(QPolygonF({QPointF(x + lip, 7), QPointF(x, 7), QPointF(x, 14), QPointF(x + lip, 14)}));
    P.setPen(Pen);
    Arrow(forward ? 3 : 13, forward ? 12 : 4, 3.5, Ink);
  }
};

void DrawMenu(TToolPen& t) {
  for (double y : {3.5, 7.0}) t.P.drawLine(QPointF(3, y), QPointF(13, y));
  t.Tri({QPointF(4, 10), QPointF(12, 10), QPointF(8, 14)});
}

void DrawRecord(TToolPen& t) {
  t.P.setPen(Qt::NoPen);
  t.P.setBrush(t.Red);
  t.P.drawEllipse(QRectF(3, 3, 10, 10));
}

void DrawPlay(TToolPen& t) { t.Tri({QPointF(4, 2.5), QPointF(13, 8), QPointF(4, 13.5)}); }

void DrawStop(TToolPen& t) { t.P.drawRect(QRectF(4, 4, 8, 8)); }

void DrawPause(TToolPen& t) {
  t.P.drawRect(QRectF(4, 3, 2.5, 10));
  t.P.drawRect(QRectF(9.5, 3, 2.5, 10));
}

void DrawLoopForward(TToolPen& t) {
  t.LoopArc();
  t.Arrow(3, 13, 11, t.Ink);
}

void DrawLoopPingPong(TToolPen& t) {
  t.LoopArc();
  // Both arrows start at the middle, so their tips come out at x = 14 and x = 2.
  t.Arrow(8, 13, 11, t.Ink);
  t.Arrow(8, 3, 11, t.Ink);
}

void DrawLoopBackward(TToolPen& t) {
  t.LoopArc();
  t.Arrow(13, 3, 11, t.Ink);
}

void DrawLoopOnce(TToolPen& t) {
  t.Arrow(2, 10, 11, t.Ink);
  t.P.setPen(QPen(t.Mark, 1.5));
  t.P.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 13.5));
  t.P.drawLine(QPointF(12.5, 2.5), QPointF(10.5, 4.5));
}

void DrawRewindToStart(TToolPen& t) {
  t.P.drawRect(QRectF(3, 3, 1.5, 10));
  t.Tri({QPointF(13, 3), QPointF(5.5, 8), QPointF(13, 13)});
}

void DrawRewind(TToolPen& t) {
  // The base of the left triangle and the tip of the right one meet at x = 8.
  t.Tri({QPointF(8, 3), QPointF(2, 8), QPointF(8, 13)});
  t.Tri({QPointF(14, 3), QPointF(8, 8), QPointF(14, 13)});
}

void DrawFastForward(TToolPen& t) {
  t.Tri({QPointF(2, 3), QPointF(8, 8), QPointF(2, 13)});
  t.Tri({QPointF(8, 3), QPointF(14, 8), QPointF(8, 13)});
}

void DrawCut(TToolPen& t) {  // scissors
  t.P.setBrush(Qt::NoBrush);
  t.P.drawEllipse(QRectF(2.5, 10, 4, 4));
  t.P.drawEllipse(QRectF(9.5, 10, 4, 4));
  // The two blades mirror each other about x = 8 and cross there.
  t.P.drawLine(QPointF(5.5, 10.5), QPointF(11, 2));
  t.P.drawLine(QPointF(10.5, 10.5), QPointF(5, 2));
}

void DrawCopy(TToolPen& t) {  // two sheets
  t.P.setBrush(Qt::NoBrush);
  t.P.drawRect(QRectF(2.5, 2.5, 7, 8));
  // The opaque fill hides the corner of the rear sheet where the two overlap, so this sheet must
  // be drawn second.
  t.P.setBrush(Qt::white);
  t.P.drawRect(QRectF(6.5, 5.5, 7, 8));
}

void DrawPaste(TToolPen& t) {  // a board with its clip
  t.P.setBrush(Qt::NoBrush);
  t.P.drawRect(QRectF(3, 3.5, 10, 10));
  t.P.setBrush(t.Ink);
  t.P.drawRect(QRectF(6, 2, 4, 3));
  t.P.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
  t.P.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 10.5));
}

void DrawSelectAll(TToolPen& t) {  // a dashed frame round everything
  t.P.setPen(QPen(t.Ink, 1, Qt::DashLine));
  t.P.setBrush(Qt::NoBrush);
  t.P.drawRect(QRectF(1.5, 2.5, 13, 11));
  t.P.setPen(Qt::NoPen);
  t.P.setBrush(t.Mark);
  t.P.drawRect(QRectF(4, 5, 8, 6));
}

void DrawCrop(TToolPen& t) {  // two corner marks
  t.P.setBrush(Qt::NoBrush);
  t.P.drawPolyline(QPolygonF({QPointF(4, 1.5), QPointF(4, 12), QPointF(14.5, 12)}));
  t.P.drawPolyline(QPolygonF({QPointF(1.5, 4), QPointF(12, 4), QPointF(12, 14.5)}));
}

void DrawFadeIn(TToolPen& t) {
  // With no outline the wedge keeps its thin end at x = 2; it rises from there to a height of 10
  // at x = 14.
  t.P.setPen(Qt::NoPen);
  t.Tri({QPointF(2, 13), QPointF(14, 13), QPointF(14, 3)});
}

void DrawFadeOut(TToolPen& t) {
  t.P.setPen(Qt::NoPen);
  t.Tri({QPointF(2, 13), QPointF(14, 13), QPointF(2, 3)});
}

void DrawMarkLoop(TToolPen& t) {  // the loop's start and end round a stretch of wave
  t.P.setBrush(Qt::NoBrush);
  t.P.setPen(QPen(t.Mark, 1.5));
  t.P.drawPolyline(QPolygonF({QPointF(4.5, 2.5), QPointF(2.5, 2.5), QPointF(2.5, 13.5), QPointF(4.5, 13.5)}));
  t.P.drawPolyline(QPolygonF({QPointF(11.5, 2.5), QPointF(13.5, 2.5), QPointF(13.5, 13.5), QPointF(11.5, 13.5)}));
  t.P.setPen(t.Pen);
  t.P.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(6.5, 5), QPointF(8, 8), QPointF(9.5, 11), QPointF(11, 8)}));
}

void DrawLoopStartBack(TToolPen& t) { t.ZeroSearch(true, false); }
void DrawLoopStartForward(TToolPen& t) { t.ZeroSearch(true, true); }
void DrawLoopEndBack(TToolPen& t) { t.ZeroSearch(false, false); }
void DrawLoopEndForward(TToolPen& t) { t.ZeroSearch(false, true); }

void DrawFullView(TToolPen& t) {  // the overview strip above the wave
  t.P.setBrush(Qt::NoBrush);
  t.P.drawRect(QRectF(1.5, 1.5, 13, 13));
  // The brush fills the strip only: drawPolyline does not fill, so the wave below stays a line.
  t.P.setBrush(t.Ink);
  t.P.drawRect(QRectF(1.5, 1.5, 13, 4));
  t.P.drawPolyline(QPolygonF({QPointF(3, 10), QPointF(5, 8), QPointF(7, 12), QPointF(9, 8), QPointF(11, 12),
                              QPointF(13, 10)}));
}

void DrawInsertClip(TToolPen& t) {  // a clip with a plus
  t.P.setBrush(QColor(150, 190, 240));
  t.P.drawRoundedRect(QRectF(1.5, 5.5, 9, 8), 1.5, 1.5);
  t.P.setPen(QPen(t.Mark, 2));
  t.P.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 7.5));
  t.P.drawLine(QPointF(9.5, 4.5), QPointF(15, 4.5));
}

// In the order of TToolPicture.
constexpr void (*kToolPictures[])(TToolPen&) = {
    DrawMenu,          DrawRecord,     DrawPlay,          DrawStop,          DrawPause,          DrawLoopForward,
    DrawLoopPingPong,  DrawLoopBackward, DrawLoopOnce,    DrawRewindToStart, DrawRewind,         DrawFastForward,
    DrawCut,           DrawCopy,       DrawPaste,         DrawSelectAll,     DrawCrop,           DrawFadeIn,
    DrawFadeOut,       DrawMarkLoop,   DrawLoopStartBack, DrawLoopStartForward, DrawLoopEndBack, DrawLoopEndForward,
    DrawFullView,      DrawInsertClip};
// Catches a missing or extra entry, but not two entries in the wrong order. InsertClip must stay
// the last enumerator for the count to hold.
static_assert(std::size(kToolPictures) == static_cast<size_t>(TToolPicture::InsertClip) + 1);

}  // namespace

QImage ToolPictureImage(TToolPicture kind) {
  QImage img(16, 16, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so without this fill the ground would show leftovers.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TToolPen pen(p);
  // The index is used as it comes, so kind must be one of the enumerators.
  kToolPictures[static_cast<size_t>(kind)](pen);
  return img;
}
