/*
 * Carries out classic canvas operations with QPainter and QImage: colour and font conversion,
 * shaded fills, bevels, hatching, tiling and image changes. The shade functions choose a start
 * factor and step and pass them to ShadeRows or ShadeCols, the solid bevels go through BevelRings,
 * and these all end in HLine and VLine. DrawBevelCanvas, DrawBevelFrame and DrawCanvasGradient
 * also change the pen's colour for whatever is drawn next, while the DC variants leave the pen
 * alone.
 */
#include "ui/gui/GraphicsX.h"

#include <QColorDialog>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

bool GdiPlusEnabled = false;

namespace {

// Indexed by the numeric value of TFillDirection, so the order here must follow the enum, and a
// new style also changes the count of 27 in both lookups.
const char* const kFillNames[27] = {
    "fdUp",     "fdDown",    "fdLeft",  "fdRight", "fdRectOut", "fdRectIn",    "fdHorizCenter",
    "fdVertCenter", "fdCircOut", "fdCircIn", "fdNWSE", "fdNESW", "fdSENW",     "fdSWNE",
    "fdUright", "fdULeft",   "fdUUp",   "fdUDown", "fdRCMix",   "fdRCModulo",  "fdQuatro",
    "fdDuo",    "fdLNE",     "fdLNW",   "fdUpDown", "fdLeftRight", "fdNone"};

// Lines exclude their end point; drawn as 1-unit rectangles so they land on
// exact pixels at any scale.
void HLine(QPainter& p, int x1, int x2, int y, const QColor& c) {  // x2 excluded, either direction
  // A backward line still keeps its start and skips its end: from 10 to 7 it fills pixels 8, 9 and
  // 10.
  if (x1 == x2) return;
  if (x1 < x2) p.fillRect(QRect(x1, y, x2 - x1, 1), c);
  else p.fillRect(QRect(x2 + 1, y, x1 - x2, 1), c);
}
void VLine(QPainter& p, int x, int y1, int y2, const QColor& c) {
  if (y1 == y2) return;
  if (y1 < y2) p.fillRect(QRect(x, y1, 1, y2 - y1), c);
  else p.fillRect(QRect(x, y2 + 1, 1, y1 - y2), c);
}

// Running-factor colour: each component rounded and kept to 8 bits.
QColor ShadeColor(TColor color, double f) {
  // The mask wraps and does not saturate: 200 at factor 1.5 gives 300, which is kept as 44.
  // Factors between 0 and 1 stay clear of this.
  TColor c = RGBColor(static_cast<int>(std::nearbyint(GetRValue(color) * f)) & 0xFF,
                      static_cast<int>(std::nearbyint(GetGValue(color) * f)) & 0xFF,
                      static_cast<int>(std::nearbyint(GetBValue(color) * f)) & 0xFF);
  return ToQColor(c);
}

// Falling starts at the full colour and darkens; otherwise the first row is darkest and the rows
// brighten. With factor 0.5 over ten rows, falling runs from 1.0 to 0.55 and rising from 0.5 to
// 0.95. As HLine skips its end point, rightInclusive 0 leaves column r - 1 unpainted and 1 fills
// it.
void ShadeRows(QPainter& p, int l, int t, int r, int b, TColor color, bool falling, double factor,
               double step, int rightInclusive) {
  double f = falling ? 1.0 : 1.0 - factor;
  for (int y = t; y < b; ++y) {
    HLine(p, l, r - 1 + rightInclusive, y, ShadeColor(color, f));
    f += falling ? -step : step;
  }
}

void ShadeCols(QPainter& p, int l, int t, int r, int b, TColor color, bool falling, double factor,
               double step, int bottomInclusive) {
  double f = falling ? 1.0 : 1.0 - factor;
  for (int x = l; x < r; ++x) {
    VLine(p, x, t, b - 1 + bottomInclusive, ShadeColor(color, f));
    f += falling ? -step : step;
  }
}

// Walks each ring clockwise, and as every line skips its end point, the next line paints that
// corner. The top right and bottom right corners thus take br, the top left and bottom left tl.
// Each further ring lies one pixel inside the last.
void BevelRings(QPainter& p, const QRect& rc, const QColor& tl, int width, const QColor& br) {
  int L = rc.x(), T = rc.y(), R = RectRight(rc), B = RectBottom(rc);
  for (int i = 0; i < width; ++i) {
    HLine(p, L + i, R - 1 - i, T + i, tl);
    VLine(p, R - 1 - i, T + i, B - 1 - i, br);
    HLine(p, R - 1 - i, L + i, B - 1 - i, br);
    VLine(p, L + i, B - 1 - i, T + i, tl);
  }
}

// One ring in the frame colour, then count bevel rings inside it. This takes br before tl, while
// BevelRings takes tl first.
void FrameRings(QPainter& p, const QRect& rc, TColor frame, int count, TColor br, TColor tl) {
  int L = rc.x(), T = rc.y(), R = RectRight(rc), B = RectBottom(rc);
  QColor fc = ToQColor(frame);
  HLine(p, L, R - 1, T, fc);
  VLine(p, R - 1, T, B - 1, fc);
  HLine(p, R - 1, L, B - 1, fc);
  VLine(p, L, B - 1, T, fc);
  BevelRings(p, RectLTRB(L + 1, T + 1, R - 1, B - 1), ToQColor(tl), count, ToQColor(br));
}

std::mutex gFontLock;
std::map<std::string, QString> gFamilies;

}  // namespace

QColor ToQColor(TColor c) {
  c = ColorToRGB(c);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

const char* FillDirectionName(TFillDirection d) {
  int i = static_cast<int>(d);
  return (i >= 0 && i < 27) ? kFillNames[i] : "";
}

int FillDirectionFromName(const std::string& name) {
  for (int i = 0; i < 27; ++i)
    if (name == kFillNames[i]) return i;
  return -1;
}

// The answer for a face, fallback included, is cached for the life of the process under its exact
// spelling. A font registered after the first request for its name is therefore not picked up.
QString ResolveFontFamily(const std::string& face) {
  std::lock_guard<std::mutex> g(gFontLock);
  auto it = gFamilies.find(face);
  if (it != gFamilies.end()) return it->second;
  QString want = QString::fromStdString(face);
  QString chosen;
  if (QFontDatabase::hasFamily(want)) {
    chosen = want;
  } else {
    // Metric-compatible stand-ins first, then whatever sans face exists.
    QStringList candidates;
    QString lower = want.toLower();
    if (lower.contains("times")) candidates << "Liberation Serif" << "Tinos" << "DejaVu Serif";
    else if (lower.contains("courier")) candidates << "Liberation Mono" << "Cousine" << "DejaVu Sans Mono";
    else if (lower.contains("wingding")) candidates << "Wingdings" << "OpenSymbol" << "DejaVu Sans";
    else candidates << "Liberation Sans" << "Arimo" << "Helvetica" << "Nimbus Sans" << "DejaVu Sans";
    for (const QString& c : candidates)
      if (QFontDatabase::hasFamily(c)) { chosen = c; break; }
    if (chosen.isEmpty()) chosen = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }
  gFamilies[face] = chosen;
  return chosen;
}

QFont MakeQFont(const std::string& face, int pointSize, int styleBits) {
  QFont f(ResolveFontFamily(face));
  f.setPointSize(pointSize > 0 ? pointSize : 9);
  f.setBold(styleBits & fsBold);
  f.setItalic(styleBits & fsItalic);
  f.setUnderline(styleBits & fsUnderline);
  f.setStrikeOut(styleBits & fsStrikeOut);
  return f;
}

QFont MakeQFont(const TQFontDesc& desc) { return MakeQFont(desc.Name, desc.Size, desc.Style); }

int StyleBitsOf(const QFont& f) {
  return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
         (f.strikeOut() ? fsStrikeOut : 0);
}

// A font sized in pixels reports a point size of -1, which MakeQFont turns into 9.
TQFontDesc FontDescOf(const QFont& f, TColor color) {
  return TQFontDesc{f.family().toStdString(), f.pointSize(), StyleBitsOf(f), color};
}

// Measured once and then kept, so a later change of screen does not alter font heights. Without a
// screen it settles on 96.
int ScreenPixelsPerInchY() {
  static int dpi = 0;
  if (dpi == 0) {
    QScreen* s = QGuiApplication::primaryScreen();
    dpi = s ? static_cast<int>(std::lround(s->logicalDotsPerInchY())) : 96;
    if (dpi <= 0) dpi = 96;
  }
  return dpi;
}

void FillLogFont(const std::string& faceName, int pointSize, int styleBits, TLogFont& lf, int charSet) {
  lf = TLogFont{};
  // Negative marks a character height, not a cell height: 9 points at 96 dpi give -12.
  lf.Height = -MulDiv(pointSize, ScreenPixelsPerInchY(), 72);
  lf.Weight = (styleBits & fsBold) ? 700 : 400;
  lf.Italic = styleBits & fsItalic;
  lf.Underline = styleBits & fsUnderline;
  lf.StrikeOut = styleBits & fsStrikeOut;
  lf.CharSet = charSet;
  // Longer names are cut to fit the 32-character field with its terminator.
  std::strncpy(lf.FaceName, faceName.c_str(), sizeof(lf.FaceName) - 1);
}

QFont FontFromLogFont(const TLogFont& lf) {
  QFont f(ResolveFontFamily(lf.FaceName));
  // Pixel heights are logical pixels, so text scales with the display.
  f.setPixelSize(std::max(1, std::abs(lf.Height)));
  f.setBold(lf.Weight >= 700);
  f.setItalic(lf.Italic);
  f.setUnderline(lf.Underline);
  f.setStrikeOut(lf.StrikeOut);
  return f;
}

QFont CreateFontHandle(const std::string& faceName, int pointSize, int styleBits, int charSet) {
  TLogFont lf;
  FillLogFont(faceName, pointSize, styleBits, lf, charSet);
  return FontFromLogFont(lf);
}

void SetWingDingsFont(QPainter& canvas) { canvas.setFont(MakeQFont("WingDings", 12, fsBold)); }

// Kind 1 fades from the full colour at the top; any other kind starts dark and brightens
// downwards. The early return also keeps the division by h away from zero.
void DrawVerticalShade(QPainter& dc, const QRect& r, TColor color, int kind, double factor) {
  int h = r.height();
  if (h <= 0) return;
  ShadeRows(dc, r.x(), r.y(), RectRight(r), RectBottom(r), color, kind == 1, factor, factor / h, 0);
}

void DrawHorizontalShade(QPainter& dc, const QRect& r, TColor color, int kind, double factor) {
  int w = r.width();
  if (w <= 0) return;
  ShadeCols(dc, r.x(), r.y(), RectRight(r), RectBottom(r), color, kind == 2, factor, factor / w, 0);
}

void DrawFadeLines(QPainter& dc, const QRect& r, TColor color, int kind, double factor) {
  if (kind == 2 || kind == 3) {
    // Divides by one more than the width, so the steps are slightly finer than in
    // DrawHorizontalShade and the width may be zero.
    double step = factor / (r.width() + 1);
    ShadeCols(dc, r.x(), r.y(), RectRight(r), RectBottom(r), color, kind == 2, factor, step, 0);
  } else {
    double step = r.height() == 0 ? 0.0 : factor / r.height();
    ShadeRows(dc, r.x(), r.y(), RectRight(r), RectBottom(r), color, kind == 1, factor, step, 0);
  }
}

// Takes its colour from the brush and, unlike ShadeRows, also fills the last column or row of the
// rectangle. The pen ends in the colour of the last line drawn; a kind outside 0 to 3 draws
// nothing and leaves it as it was.
void DrawCanvasGradient(QPainter& canvas, const QRect& r, int kind, double factor) {
  TColor color = FromQColor(canvas.brush().color());
  int L = r.x(), T = r.y(), R = RectRight(r), B = RectBottom(r);
  QPen pen = canvas.pen();
  double f = 0;
  if (kind == 0 || kind == 1) {
    int h = r.height();
    double step = h == 0 ? 0.0 : factor / h;
    f = kind == 1 ? 1.0 : 1.0 - factor;
    for (int y = T; y < B; ++y) {
      QColor c = ShadeColor(color, f);
      HLine(canvas, L, R, y, c);
      pen.setColor(c);
      f += kind == 1 ? -step : step;
    }
  } else if (kind == 2 || kind == 3) {
    int w = r.width();
    double step = w == 0 ? 0.0 : factor / w;
    f = kind == 2 ? 1.0 : 1.0 - factor;
    for (int x = L; x < R; ++x) {
      QColor c = ShadeColor(color, f);
      VLine(canvas, x, T, B, c);
      pen.setColor(c);
      f += kind == 2 ? -step : step;
    }
  }
  canvas.setPen(pen);
}

// The sign picks the dark end: 40 runs from the full colour at the top towards 0.6 of it at the
// bottom, -40 from 0.6 at the top towards full. Zero is a flat fill.
void FillRectShaded(QPainter& dc, const QRect& r, TColor color, int percent) {
  if (percent > 0) DrawVerticalShade(dc, r, color, 1, percent / 100.0);
  else if (percent == 0) dc.fillRect(r, ToQColor(color));
  else DrawVerticalShade(dc, r, color, 0, -percent / 100.0);
}

void FillRectShadedHorz(QPainter& dc, const QRect& r, TColor color, int percent) {
  if (percent > 0) DrawHorizontalShade(dc, r, color, 2, percent / 100.0);
  else if (percent == 0) dc.fillRect(r, ToQColor(color));
  else DrawHorizontalShade(dc, r, color, 3, -percent / 100.0);
}

void DrawBevelDC(QPainter& dc, const QRect& r, TColor topLeft, int width, TColor bottomRight) {
  BevelRings(dc, r, ToQColor(topLeft), width, ToQColor(bottomRight));
}

void DrawBevelCanvas(QPainter& canvas, const QRect& r, TColor topLeft, int width, TColor bottomRight) {
  BevelRings(canvas, r, ToQColor(topLeft), width, ToQColor(bottomRight));
  QPen pen = canvas.pen();
  pen.setColor(ToQColor(topLeft));
  canvas.setPen(pen);
}

QPainter::CompositionMode CompositionModeForRop2(int rasterMode) {
  switch (rasterMode) {
    case 1: return QPainter::RasterOp_ClearDestination;      // R2_BLACK
    case 4: return QPainter::RasterOp_NotSource;             // R2_NOTCOPYPEN
    case 6: return QPainter::RasterOp_NotDestination;        // R2_NOT
    case 7: return QPainter::RasterOp_SourceXorDestination;  // R2_XORPEN
    case 9: return QPainter::RasterOp_SourceAndDestination;  // R2_MASKPEN
    case 10: return QPainter::RasterOp_NotSourceXorDestination;  // R2_NOTXORPEN
    case 15: return QPainter::RasterOp_SourceOrDestination;  // R2_MERGEPEN
    case 16: return QPainter::RasterOp_SetDestination;       // R2_WHITE
    default: return QPainter::CompositionMode_SourceOver;    // R2_COPYPEN and the rest
  }
}

// drawLine includes its end point, so each line stops one pixel short of the next one's start. No
// pixel of a ring belongs to two lines, which matters in the inverting raster modes, where a
// second pass would undo the first.
void DrawDashBevelDC(QPainter& dc, const QRect& r, TColor topLeft, int rasterMode, int width,
                     TColor bottomRight) {
  dc.save();
  dc.setCompositionMode(CompositionModeForRop2(rasterMode));
  dc.setBrush(Qt::NoBrush);
  int L = r.x(), T = r.y(), R = RectRight(r), B = RectBottom(r);
  QPen tl(ToQColor(topLeft), 0, Qt::DashDotLine);
  QPen br(ToQColor(bottomRight), 0, Qt::DashDotLine);
  for (int i = 0; i < width; ++i) {
    dc.setPen(tl);
    dc.drawLine(L + i, T + i, R - 2 - i, T + i);
    dc.drawLine(L + i, B - 1 - i, L + i, T + i + 1);
    dc.setPen(br);
    dc.drawLine(R - 1 - i, T + i, R - 1 - i, B - 2 - i);
    dc.drawLine(R - 1 - i, B - 1 - i, L + i + 1, B - 1 - i);
  }
  dc.restore();
}

void DrawBevelFrame(QPainter& canvas, const QRect& r, TColor frame, int count, TColor bottomRight,
                    TColor topLeft) {
  FrameRings(canvas, r, frame, count, bottomRight, topLeft);
  QPen pen = canvas.pen();
  pen.setColor(ToQColor(count > 0 ? topLeft : frame));
  canvas.setPen(pen);
}

void DrawBevelFrameDC(QPainter& dc, const QRect& r, TColor frame, int count, TColor bottomRight,
                      TColor topLeft) {
  FrameRings(dc, r, frame, count, bottomRight, topLeft);
}

void InvertRectArea(QPainter& dc, const QRect& r) {
  dc.save();
  // This mode ignores the source colour, so black has no effect, and inverting the same area twice
  // restores it.
  dc.setCompositionMode(QPainter::RasterOp_NotDestination);
  dc.fillRect(r, Qt::black);
  dc.restore();
}

// The image's top left pixel belongs at the painter's 0,0, so the same rectangle serves as source
// and target. The callback runs with the clip still set, which keeps overlays inside the exposed
// part, and its painter changes are undone before the next part.
void BlitExposed(QPainter& p, const QRegion& exposed, const QImage& image,
                 const std::function<void(const QRect&)>& each) {
  for (const QRect& part : exposed) {
    const QRect r = part.intersected(image.rect());
    if (r.isEmpty()) continue;
    p.save();
    p.setClipRect(r);
    p.drawImage(r.topLeft(), image, r);
    if (each) each(r);
    p.restore();
  }
}

// Draws rising diagonals six pixels apart. The start point goes down the left edge and then right
// along the bottom, the end point right along the top and then down the right edge. Both may
// overshoot by a few pixels, which the clip cuts off. A 20 by 20 rectangle at 0,0 gets seven lines
// before the start point reaches x = 24 and ends the loop.
void HatchRect(QPainter& dc, const QRect& r) {
  int L = r.x(), T = r.y(), R = RectRight(r), B = RectBottom(r);
  if (r.width() <= 0 || r.height() <= 0) return;
  dc.save();
  dc.setClipRect(r, Qt::IntersectClip);
  dc.setPen(QPen(Qt::black, 0));
  int sx = L, sy = T + 6, ex = L + 6, ey = T;
  for (int guard = 0; guard < 100000; ++guard) {
    if (ey >= B || sx >= R) break;
    dc.drawLine(sx, sy, ex, ey);
    if (sy < B - 1) sy += 6; else sx += 6;
    if (ex < R - 1) ex += 6; else ey += 6;
  }
  dc.restore();
}

// The circle's radius is half the width, whatever the height, and pixels outside it stay
// unchanged. Brightness runs between full and factor: with factor 0.5, a pixel halfway out is
// scaled by 0.75 in either direction, and brightCentre decides which end is at the centre.
void ShadeRadial(QImage& canvas, const QRect& r, bool brightCentre, float factor) {
  int cx = r.x() + r.width() / 2, cy = r.y() + r.height() / 2;
  double radius = r.width() / 2;
  if (radius <= 0) return;
  QRect area = r.intersected(canvas.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      double d = std::hypot(x - cx, y - cy);
      if (d >= radius) continue;
      double t = brightCentre ? 1.0 - d / radius : d / radius;
      TColor c = FromQColor(canvas.pixelColor(x, y));
      canvas.setPixelColor(x, y, ToQColor(ScaleColorUnclamped(c, static_cast<float>(factor + t * (1.0 - factor)))));
    }
  }
}

void TilePicture(QPainter& canvas, const QRect& r, const QImage* picture) {
  // A picture without width or height would never advance the loops below. Tiles are drawn whole,
  // so the last ones can reach beyond r unless the caller clips.
  if (!picture || picture->width() < 1 || picture->height() < 1) return;
  for (int x = r.x(); x < RectRight(r); x += picture->width())
    for (int y = r.y(); y < RectBottom(r); y += picture->height()) canvas.drawImage(x, y, *picture);
}

void DrawPicture(const QImage* picture, QPainter& canvas, bool tile, TColor background, const QRect& r,
                 bool stretch) {
  if (!picture || picture->isNull()) {
    canvas.fillRect(r, ToQColor(background));
    return;
  }
  // Stretch outranks tile when both are set.
  if (stretch) {
    canvas.drawImage(r, *picture);
  } else if (tile) {
    TilePicture(canvas, r, picture);
  } else {
    canvas.fillRect(r, ToQColor(background));
    int x = picture->width() < RectRight(r) ? r.width() / 2 - picture->width() / 2 : 0;
    int y = picture->height() < RectBottom(r) ? r.height() / 2 - picture->height() / 2 : 0;
    canvas.drawImage(x, y, *picture);
  }
}

std::unique_ptr<QImage> NewWorkBitmap() {
  auto img = std::make_unique<QImage>(100, 100, QImage::Format_RGB888);
  // A new QImage holds undefined pixels until it is filled.
  img->fill(Qt::white);
  return img;
}

// The factor is a relative change: -0.4 turns 200 into 120, 0 changes nothing and -1 gives black.
// Bright results are clamped at white. Working in 16 bits per channel without premultiplied alpha
// keeps rounding small and leaves transparency untouched; the bitmap then returns to its own
// format.
void ScaleBitmapBrightness(QImage& bitmap, double factor) {
  if (bitmap.isNull()) return;
  QImage img = bitmap.convertToFormat(QImage::Format_RGBA64);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgba64*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      auto ch = [factor](quint16 c) {
        double v = std::nearbyint(c + c * factor);
        return static_cast<quint16>(std::clamp(v, 0.0, 65535.0));
      };
      QRgba64 p = line[x];
      line[x] = QRgba64::fromRgba64(ch(p.red()), ch(p.green()), ch(p.blue()), p.alpha());
    }
  }
  bitmap = img.convertToFormat(bitmap.format());
}

void DarkenBitmap(QImage& bitmap) { ScaleBitmapBrightness(bitmap, -0.4); }

// Returns null when the resource is absent, empty or cannot be decoded. A kind other than "jpg" or
// "gif" is read as BMP.
std::unique_ptr<QImage> LoadImageResource(const std::string& name, const std::string& kind) {
  QFile f(":/rcdata/" + QString::fromStdString(name));
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray bytes = f.readAll();
  if (bytes.isEmpty()) return nullptr;
  const char* fmt = kind == "jpg" ? "JPG" : kind == "gif" ? "GIF" : "BMP";
  auto img = std::make_unique<QImage>();
  if (!img->loadFromData(bytes, fmt)) return nullptr;
  return img;
}

TColor ExecuteColorDialog(const std::string& title, TColor color) {
  QColor c = QColorDialog::getColor(ToQColor(color), nullptr, QString::fromStdString(title));
  // Cancelling yields an invalid colour, so the caller gets its own value back and cannot tell
  // this from picking the same colour again.
  return c.isValid() ? FromQColor(c) : color;
}

void GdiPlusFillRect(QPainter& canvas, const QRect& r) {
  // The accelerated path is never switched on; both paths fill the same pixels.
  canvas.fillRect(r, canvas.brush());
}

TGdiPlusRect RectToGdiPlusRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QString ToDrawableCp1252(const QString& s) {
  // Code points 0x80..0x9F of the code page that are not C1 controls.
  static const char16_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
                                   0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C,
                                   0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
                                   0x0153, 0x017E, 0x0178};
  QString out;
  out.reserve(s.size());
  // Works on UTF-16 units, so the result is as long as the input and a character outside the basic
  // plane becomes two question marks. The euro sign passes through kHigh; U+0080 itself does not.
  for (QChar ch : s) {
    char16_t u = ch.unicode();
    bool ok = u < 0x80 || (u >= 0xA0 && u <= 0xFF);
    for (char16_t h : kHigh) ok = ok || u == h;
    out += ok ? ch : QChar('?');
  }
  return out;
}
