#pragma once
// Drawing toolbox of the own controls: colour conversion to and from Qt,
// look fonts, line-by-line shades, bevels and frames, inverted and hatched
// areas, radial shade, picture placement, work bitmaps, resource images,
// the gradient fill entry point and the parent-background painter.
// Rectangles are QRects; a routine's "Right"/"Bottom" is x()+width()/y()+height()
// (exclusive), as the drawing rules are written that way. Lines exclude their
// end point. Everything paints in logical coordinates, so it stays sharp at
// any device pixel ratio.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ui/ColorMath.h"
#include "ui/QuickLook.h"

class QWidget;

// The one place where 0x00BBGGRR colours meet QColor.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// The 27 gradient styles; streamed by these names.
enum TFillDirection {
  fdUp, fdDown, fdLeft, fdRight, fdRectOut, fdRectIn, fdHorizCenter, fdVertCenter, fdCircOut,
  fdCircIn, fdNWSE, fdNESW, fdSENW, fdSWNE, fdUright, fdULeft, fdUUp, fdUDown, fdRCMix,
  fdRCModulo, fdQuatro, fdDuo, fdLNE, fdLNW, fdUpDown, fdLeftRight, fdNone
};
const char* FillDirectionName(TFillDirection d);
// -1 when the name is unknown.
int FillDirectionFromName(const std::string& name);

// Fonts. A face that is not installed is replaced by a metric-compatible one,
// chosen once per face name.
QString ResolveFontFamily(const std::string& face);
QFont MakeQFont(const std::string& face, int pointSize, int styleBits);
QFont MakeQFont(const TQFontDesc& desc);
// Name, size, style and colour of a Qt font (colour given separately).
TQFontDesc FontDescOf(const QFont& f, TColor color);
int StyleBitsOf(const QFont& f);
int ScreenPixelsPerInchY();  // read once

// Windows logical-font record as far as drawing needs it.
struct TLogFont {
  int Height = 0;
  int Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  int CharSet = 0;
  char FaceName[32] = {};
};
void FillLogFont(const std::string& faceName, int pointSize, int styleBits, TLogFont& lf, int charSet = 1);
QFont CreateFontHandle(const std::string& faceName, int pointSize, int styleBits, int charSet = 1);
QFont FontFromLogFont(const TLogFont& lf);
void SetWingDingsFont(QPainter& canvas);

// Line-by-line shades (factor 0..1). Kind 1 (rows) / 2 (columns) start at full
// colour and fall; other kinds start at 1 - factor and rise.
void DrawVerticalShade(QPainter& dc, const QRect& r, TColor color, int kind, double factor);
void DrawHorizontalShade(QPainter& dc, const QRect& r, TColor color, int kind, double factor);
void DrawFadeLines(QPainter& dc, const QRect& r, TColor color, int kind, double factor);
// Colour from the painter's brush; draws with its pen and leaves it at the last colour.
void DrawCanvasGradient(QPainter& canvas, const QRect& r, int kind, double factor);
void FillRectShaded(QPainter& dc, const QRect& r, TColor color, int percent);
void FillRectShadedHorz(QPainter& dc, const QRect& r, TColor color, int percent);

// Bevels and frames.
void DrawBevelDC(QPainter& dc, const QRect& r, TColor topLeft, int width, TColor bottomRight);
void DrawBevelCanvas(QPainter& canvas, const QRect& r, TColor topLeft, int width, TColor bottomRight);
// rasterMode: the classic binary raster codes (R2_COPYPEN 13, R2_XORPEN 7, R2_NOT 6 ...).
void DrawDashBevelDC(QPainter& dc, const QRect& r, TColor topLeft, int rasterMode, int width,
                     TColor bottomRight);
void DrawBevelFrame(QPainter& canvas, const QRect& r, TColor frame, int count, TColor bottomRight,
                    TColor topLeft);
void DrawBevelFrameDC(QPainter& dc, const QRect& r, TColor frame, int count, TColor bottomRight,
                      TColor topLeft);
QPainter::CompositionMode CompositionModeForRop2(int rasterMode);

void InvertRectArea(QPainter& dc, const QRect& r);
// Copies `image` (its top-left at the widget's) into the exposed part of a
// paint, one rectangle at a time: under a clip of several rectangles the
// raster engine splits a tall copy over its thread pool, and waking those
// threads costs more than a small repaint's copy itself. `each`, when given,
// draws over every rectangle with the painter clipped to it.
void BlitExposed(QPainter& p, const QRegion& exposed, const QImage& image,
                 const std::function<void(const QRect&)>& each = {});
void HatchRect(QPainter& dc, const QRect& r);
void ShadeRadial(QImage& canvas, const QRect& r, bool brightCentre, float factor);
void DrawPicture(const QImage* picture, QPainter& canvas, bool tile, TColor background, const QRect& r,
                 bool stretch);
void TilePicture(QPainter& canvas, const QRect& r, const QImage* picture);

// A 100 x 100 24-bit work bitmap, white.
std::unique_ptr<QImage> NewWorkBitmap();
void ScaleBitmapBrightness(QImage& bitmap, double factor);
void DarkenBitmap(QImage& bitmap);
// Image ":/rcdata/<name>" of our own resources: "jpg" JPEG, "gif" GIF, else BMP.
// Empty when missing or empty.
std::unique_ptr<QImage> LoadImageResource(const std::string& name, const std::string& kind);
TColor ExecuteColorDialog(const std::string& title, TColor color);

// Gradient between the painter's brush colour and `color`; the brush colour is
// left as found and the pen solid. Painting is kept inside r.
void FillGradient(QPainter& canvas, const QRect& r, TFillDirection direction, TColor color);

// Fill routine with the optional accelerated path switched off: a plain fill
// with the painter's brush.
extern bool GdiPlusEnabled;
void GdiPlusFillRect(QPainter& canvas, const QRect& r);
struct TGdiPlusRect { int X, Y, Width, Height; };
TGdiPlusRect RectToGdiPlusRect(const QRect& r);

// Paints what lies behind `control` (its parent's own painting and the
// parent's graphic children beneath it) into `canvas`, whose origin is the
// control's top-left corner.
void PaintParentBackground(QWidget* control, QPainter& canvas);
// Marks a widget as a graphic (windowless) control for the above.
void MarkGraphicControl(QWidget* w);
bool IsGraphicControl(const QWidget* w);

// Small helpers on exclusive rectangles.
inline int RectRight(const QRect& r) { return r.x() + r.width(); }
inline int RectBottom(const QRect& r) { return r.y() + r.height(); }
inline QRect RectLTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// Caption text as the single-byte drawing path shows it: characters that the
// Windows-1252 code page lacks become '?'.
QString ToDrawableCp1252(const QString& s);
