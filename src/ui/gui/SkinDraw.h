#pragma once
// Skin drawing: a control style, or a whole control kind, turned into pixels
// on a QPainter. Rectangles are QRects whose "Right"/"Bottom" are exclusive
// (RectRight/RectBottom). Where a picture fixes the size the call rewrites the
// rectangle it is given, and every control call reports the area covered with
// its texts, for sizing and hit tests. All of it paints in body pixels; a body
// shown at a device pixel ratio above 1 draws into a TSkinSurface and lets it
// scale the pixels up without smoothing. GUI thread.
//
// Values are clamped to 0..1 (NaN counts as 0), a strip never has more frames
// than pixels along it, and a selector with fewer than one row draws one cell.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <string>
#include <vector>

#include "ui/SkinThemes.h"

// The work image of a style as a QImage over the style's own pixels (no copy);
// null when the style has no picture. Valid while the style is not changed.
QImage WorkImage(const TSPThemeControlStyle& style);
// The device font of a style's font.
QFont MakeFont(const TSPThemeControlStyle& style);

// Index of the frame shown for `value` in a strip of `frameCount` frames that
// is `length` pixels long along its frames.
int StripFrameIndex(int frameCount, int length, float value);

// Fill, picture and border.
void Paint(const TSPThemeControlStyle& style, QPainter& dc, const QRect& rect);
// Only the border, in the highlight and shadow colours.
void PaintBorder(const TSPThemeControlStyle& style, QPainter& dc, const QRect& rect);

// One line of text in (inside) or around the rectangle, in the painter's font
// and pen; the rectangle grows to include it.
void PlaceText(QPainter& dc, QRect& rect, bool inside, int vAlign, int hAlign, const std::string& text);
// A caption in the style's font shown in `room` pixels (0: any width): the
// whole text when it fits, else its leading whole words, else the text cut
// with an ellipsis.
std::string FitCaption(const TSPThemeControlStyle& style, const std::string& text, int room);
// The width of a text in the style's font.
int CaptionWidth(const TSPThemeControlStyle& style, const std::string& text);

// A two-state control (switch, button, value display).
void DrawState(const TSPThemeControl& control, QPainter& dc, QRect& rect, bool on, const std::string& caption,
               const std::string& valueText, QRect& total);
// A switch of `count` positions: one cell, or a column of rows with the item
// texts to the right.
void DrawSelector(const TSPThemeControl& control, QPainter& dc, QRect& rect, bool single, QRect& cellRect,
                  int count, int selected, const std::string& caption, const std::vector<std::string>& items,
                  QRect& total);
void DrawButtonFace(const TSPThemeControl& control, QPainter& dc, QRect& rect, const std::string& text);
// The button face on a copy of the rectangle.
void DrawCaption(const TSPThemeControl& control, QPainter& dc, QRect rect, const std::string& text);
// A small framed box holding a text; nothing for an empty text.
void DrawValueBox(const TSPThemeControl& control, QPainter& dc, QRect& rect, const std::string& text);
// Knobs and sliders.
void DrawFader(const TSPThemeFader& fader, QPainter& dc, QRect& rect, QRect& thumbRect, float value,
               const std::string& caption, const std::string& valueText, QRect& total);
// Meters and LEDs.
void DrawMeter(const TSPThemeVUMeter& meter, QPainter& dc, QRect& rect, QRect& total, const std::string& caption,
               float value);
// What a panel control without a style shows.
void DrawNoThemeControl(QPainter& dc, const QRect& rect);

// A body's drawing surface in body pixels, shown at any device pixel ratio by
// repeating pixels (no smoothing), so pictures stay crisp and hit tests stay
// in body pixels.
class TSkinSurface {
 public:
  void Resize(const QSize& size);
  QImage& Image() { return FImage; }
  const QImage& Image() const { return FImage; }
  // Draws the surface with its top-left corner at `at` (logical coordinates).
  void PresentTo(QPainter& target, const QPoint& at = QPoint()) const;

 private:
  QImage FImage;
};
