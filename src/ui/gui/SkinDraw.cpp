/*
 * Paints the skinned controls (buttons, selectors, faders, meters) from their theme styles onto a
 * QPainter. Each drawing function first settles the control's rectangle, which takes the size of
 * the background picture when there is one, then draws a picture, one frame of a strip or a
 * painted face, and places the texts last. The rectangles passed by reference carry results back:
 * the area really used, the thumb or cell, and the total area including outside texts. Texts go
 * through a small static font cache without a lock, so drawing belongs on one thread.
 */
#include "ui/gui/SkinDraw.h"

#include <QFontMetrics>
#include <QPen>
#include <QStaticText>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "ui/gui/GraphicsX.h"

namespace {

// Half to even, as every rounding of the drawing rules.
int Rnd(double x) { return static_cast<int>(std::nearbyint(x)); }

// The test is written as a negation because every comparison with NaN is false, which sends NaN to
// 0.
float ClampValue(float v) {
  if (!(v > 0.0f)) return 0.0f;  // NaN too
  return v > 1.0f ? 1.0f : v;
}

// The fields of a style that drawing reads, in one place.
struct TStyleView {
  const TSPThemeControlStyle* S;
  QImage Image;  // the work image, or null
  bool HasBitmap() const { return !Image.isNull(); }
  int BW() const { return Image.width(); }
  int BH() const { return Image.height(); }
};

// The view points at the style and its image wraps the style's pixels, so it must not outlive the
// style or a change of its picture.
TStyleView ViewOf(const TSPThemeControlStyle& s) { return TStyleView{&s, WorkImage(s)}; }

// 0 is left, 2 is right and any other value centres. Something wider than r gets a negative offset
// when centred and sticks out on both sides.
int AlignX(int hAlign, const QRect& r, int w) {
  if (hAlign == 0) return r.x();
  if (hAlign == 2) return RectRight(r) - w;
  return (r.width() - w) / 2 + r.x();
}

int AlignY(int vAlign, const QRect& r, int h) {
  if (vAlign == 0) return r.y();
  if (vAlign == 2) return RectBottom(r) - h;
  return (r.height() - h) / 2 + r.y();
}

// Windows rectangle union: an empty side is ignored.
QRect Union(const QRect& a, const QRect& b) {
  if (b.width() <= 0 || b.height() <= 0) return a;
  if (a.width() <= 0 || a.height() <= 0) return b;
  return RectLTRB(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(RectRight(a), RectRight(b)),
                  std::max(RectBottom(a), RectBottom(b)));
}

// A negative amount shrinks the rectangle: -3 takes 3 pixels off each side.
QRect Grow(const QRect& r, int by) { return RectLTRB(r.x() - by, r.y() - by, RectRight(r) + by, RectBottom(r) + by); }

// A device font with its measures. A panel paints the same few fonts and
// mostly the same texts over and over, so both are kept.
struct TFontInfo {
  TFontData Key;
  QFont Font;
  int Height = 0, Ascent = 0;
  std::unordered_map<std::string, std::pair<QString, int>> Texts;  // text and width
  // The same texts laid out once: a redraw of a control draws its caption
  // and value without shaping them again.
  std::unordered_map<std::string, QStaticText> Laid;

  // The reference stays good while other texts are added, since map nodes do not move, but the
  // 257th text empties the map first. Use it before asking this font for another text.
  const std::pair<QString, int>& Text(const std::string& text) {
    auto it = Texts.find(text);
    if (it != Texts.end()) return it->second;
    if (Texts.size() >= 256) Texts.clear();
    QString t = QString::fromStdString(text);
    const int w = QFontMetrics(Font).horizontalAdvance(t);
    return Texts.emplace(text, std::make_pair(std::move(t), w)).first->second;
  }
  // Draws a text of this font with its baseline at (x, baseline); the painter holds the font.
  void Draw(QPainter& dc, int x, int baseline, const std::string& text, const QString& t) {
    auto it = Laid.find(text);
    if (it == Laid.end()) {
      if (Laid.size() >= 256) Laid.clear();
      QStaticText st(t);
      // Without this, a text that looks like markup would be laid out as rich text.
      st.setTextFormat(Qt::PlainText);
      st.setPerformanceHint(QStaticText::AggressiveCaching);
      st.prepare(QTransform(), Font);
      it = Laid.emplace(text, std::move(st)).first;
    }
    // drawStaticText takes the top-left corner, not the baseline, hence the ascent is taken off.
    dc.drawStaticText(QPointF(x, baseline - Ascent), it->second);
  }
};

// Sixteen slots are filled in a ring and a new font overwrites the oldest entry, used or not. The
// returned reference therefore holds only until enough other fonts have been asked for.
TFontInfo& FontInfo(const TFontData& font) {
  static std::array<TFontInfo, 16> cache;
  static size_t next = 0, used = 0;
  for (size_t i = 0; i < used; ++i)
    if (cache[i].Key == font) return cache[i];
  TFontInfo& e = cache[next];
  e.Key = font;
  e.Font = CreateFontHandle(font.Name, font.Size, font.Style, font.Charset);
  const QFontMetrics fm(e.Font);
  e.Height = fm.height();
  e.Ascent = fm.ascent();
  e.Texts.clear();
  next = (next + 1) % cache.size();
  // next is 0 just after the last slot was filled, and that means all 16 are in use; before that,
  // next equals the number of filled slots.
  used = std::max(used, next == 0 ? cache.size() : next);
  return e;
}

// The style's font and a text colour on the painter for one text; the
// painter's own font and pen come back afterwards.
class TTextScope {
 public:
  // The old font, pen and background mode are saved in the initialisers, before the body changes
  // them.
  TTextScope(QPainter& dc, const TSPThemeControlStyle& s, TColor color)
      : Info(FontInfo(s.Font)), FDc(dc), FFont(dc.font()), FPen(dc.pen()), FMode(dc.backgroundMode()) {
    FDc.setFont(Info.Font);
    FDc.setPen(ToQColor(color));
    FDc.setBackgroundMode(Qt::TransparentMode);
  }
  ~TTextScope() {
    FDc.setFont(FFont);
    FDc.setPen(FPen);
    FDc.setBackgroundMode(FMode);
  }
  TTextScope(const TTextScope&) = delete;
  TTextScope& operator=(const TTextScope&) = delete;

  TFontInfo& Info;

 private:
  QPainter& FDc;
  QFont FFont;
  QPen FPen;
  Qt::BGMode FMode;
};

// Places and draws one measured line (w x h, ascent); `measure` gives the
// width of a shortened text.
template <class Measure, class Draw>
void PlaceMeasured(QPainter& dc, QRect& r, bool inside, int vAlign, int hAlign, QString t, int w, int h, int ascent,
                   Measure&& measure, Draw&& drawWhole) {
  // The original length tells at the end whether the text was shortened; only a whole text may go
  // to drawWhole, which can draw a prepared layout.
  const int whole = static_cast<int>(t.size());
  const int W = r.width(), H = r.height();
  int x, y;
  if (inside) {
    // One character is dropped at a time until the text fits, but the last one stays even if it is
    // still too wide.
    while (w >= 1 && W < w && t.size() >= 2) {
      t.chop(1);
      w = measure(t);
    }
    x = hAlign == 0 ? r.x() : hAlign == 2 ? RectRight(r) - w : (W - w) / 2 + r.x();
    y = vAlign == 0 ? r.y() : vAlign == 2 ? RectBottom(r) - h : Rnd((H - h) * 0.5 + r.y());
  } else {
    // Outside, 0 and 2 put the text beyond the edge with a gap of 2 pixels: with r.x() at 10 and a
    // text 20 wide, left alignment starts at -12. Vertically it sits directly above or below,
    // without a gap.
    x = hAlign == 0 ? r.x() - w - 2 : hAlign == 2 ? RectRight(r) + 2 : (W - w) / 2 + r.x();
    y = vAlign == 0 ? r.y() - h : vAlign == 2 ? RectBottom(r) : (H - h) / 2 + r.y();
  }
  // r comes back enlarged by the text, which is how callers learn the area covered.
  r = Union(r, QRect(x, y, w, h));
  // A false result from drawWhole means nothing was drawn yet, so the plain drawText below does
  // it.
  if (t.size() == whole && drawWhole(x, y + ascent)) return;
  dc.drawText(QPoint(x, y + ascent), t);
}

// PlaceText in the scope's font, with its kept measures.
void PlaceIn(QPainter& dc, TTextScope& scope, QRect& r, bool inside, int vAlign, int hAlign, const std::string& text) {
  if (text.empty()) return;
  // These are references into the font's text map. The calls below add only to the map of layouts,
  // so they stay valid; PlaceMeasured shortens its own copy of the text.
  const auto& [t, w] = scope.Info.Text(text);
  const QFont& font = scope.Info.Font;
  TFontInfo& info = scope.Info;
  PlaceMeasured(dc, r, inside, vAlign, hAlign, t, w, info.Height, info.Ascent,
                [&font](const QString& s) { return QFontMetrics(font).horizontalAdvance(s); },
                [&](int x, int baseline) {
                  info.Draw(dc, x, baseline, text, t);
                  return true;
                });
}

// A strip's frame for a value: the source rectangle in the work image.
QRect FrameSource(const TStyleView& v, int frameCount, float value) {
  const int bw = v.BW(), bh = v.BH();
  const bool sideBySide = bw > bh;
  const int length = sideBySide ? bw : bh;
  const int n = std::min(frameCount, length);
  const int i = StripFrameIndex(frameCount, length, value);
  if (sideBySide) {
    const int fw = bw / n;
    return QRect(fw * i, 0, fw, bh);
  }
  const int fh = bh / n;
  return QRect(0, fh * i, bw, fh);
}

// A strip is a picture of two frames or more (after the pixel limit).
bool IsStrip(const TStyleView& v, int frameCount) {
  if (!v.HasBitmap()) return false;
  // A frame needs at least one pixel along the longer side, so a frame count above that length is
  // cut to it.
  const int length = v.BW() > v.BH() ? v.BW() : v.BH();
  return std::min(frameCount, length) >= 2;
}

void DrawBitmap(QPainter& dc, int x, int y, const QImage& image) { dc.drawImage(QPoint(x, y), image); }

// Plain and strip thumbs of a slider (r the fader's rectangle).
QRect SliderThumb(const QRect& r, bool horizontal, float value, int heightDivisor) {
  const int W = r.width(), H = r.height();
  if (horizontal) return QRect(r.x() + Rnd(W * static_cast<double>(value)), (H - 10) / 2 + r.y(), 10, 10);
  const int h = H / heightDivisor;
  const int left = r.x() - 2, right = RectRight(r) + 2;
  int top = (RectBottom(r) - h) - Rnd((RectBottom(r) - h - r.y()) * static_cast<double>(value));
  top = std::max(top, r.y() - 2);
  int bottom = top + h;
  if (bottom > RectBottom(r)) {
    const int excess = bottom - RectBottom(r);
    top -= excess;
    bottom -= excess;
  }
  return RectLTRB(left, top, right, bottom);
}

void DrawPointer(const TSPThemeFader& f, QPainter& dc, const QRect& r, float value) {
  if (f.PointerKind == 2) return;
  const double a = 1.0 - value;
  // The angle counts clockwise from straight up and sweeps 300 degrees: value 0 gives -150, 0.5
  // gives 0 and 1 gives 150.
  const double angle = (240.0 - 300.0 * a - 90.0) * M_PI / 180.0;
  const int W = r.width(), H = r.height();
  const int cx = W / 2 + r.x(), cy = H / 2 + r.y();
  // The tip lies at 40 percent of the width and height from the centre, so in a rectangle that is
  // not square it follows an ellipse.
  const int x = Rnd(W * 0.4 * std::sin(angle) + cx);
  const int y = Rnd(cy - H * 0.4 * std::cos(angle));
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  const QColor c = ToQColor(static_cast<TColor>(f.PointerColor));
  if (f.PointerKind == 0) {
    dc.setPen(QPen(c, 1));
    dc.setBrush(c);
    dc.drawEllipse(QRect(x, y, 2, 2));
  } else {
    QPen pen(c, std::max(1, static_cast<int>(f.PointerWidth)));
    pen.setCapStyle(Qt::RoundCap);
    dc.setPen(pen);
    dc.drawLine(cx, cy, x, y);
  }
  dc.restore();
}

void Ellipse(QPainter& dc, const QRect& r, TColor pen, TColor brush) {
  // One pixel is taken off each side below, so anything smaller would leave no shape to draw.
  if (r.width() < 2 || r.height() < 2) return;
  dc.setPen(QPen(ToQColor(pen), 1));
  dc.setBrush(ToQColor(brush));
  // The shape covers the rectangle without its right column and bottom row.
  dc.drawEllipse(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
}

}  // namespace

// No pixels are copied: the image reads the picture's memory, so that picture must stay alive and
// unchanged while the image is in use. A missing or empty picture gives a null image, which
// callers treat as "no bitmap".
QImage WorkImage(const TSPThemeControlStyle& style) {
  const TPicture* p = style.WorkBitmap();
  if (!p || p->Empty()) return QImage();
  // Without the transparent colour the picture is drawn opaque, as a 24-bit bitmap.
  return QImage(reinterpret_cast<const uchar*>(p->Pixels.data()), p->Width, p->Height, p->Width * 4,
                style.PictureTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QFont MakeFont(const TSPThemeControlStyle& style) { return FontInfo(style.Font).Font; }

// Values 0 and 1 land exactly on the first and last frame. With 10 frames, 0.5 gives 4.5, which
// rounds to the even 4.
int StripFrameIndex(int frameCount, int length, float value) {
  const int n = std::min(frameCount, length);
  if (n < 2) return 0;
  return Rnd((n - 1) * static_cast<double>(ClampValue(value)));
}

void Paint(const TSPThemeControlStyle& s, QPainter& dc, const QRect& r) {
  TColor light = s.BorderHighlight, dark = s.BorderShadow;
  // A shade replaces both border colours by lighter and darker versions of the face: 20 scales it
  // by 1.2 and 0.8.
  if (s.BorderShade != 0) {
    light = ScaleColor(s.Color, 1.0f + s.BorderShade / 100.0f);
    dark = ScaleColor(s.Color, 1.0f - s.BorderShade / 100.0f);
  }
  // A transparent style skips the face and the picture, but its border is still drawn.
  if (!s.Transparent) {
    if (s.XGradient != 0) FillRectShaded(dc, r, s.Color, s.XGradient);
    else dc.fillRect(r, ToQColor(s.Color));
    const TStyleView v = ViewOf(s);
    if (v.HasBitmap() && !s.IgnorePicture) {
      const int bw = v.BW(), bh = v.BH();
      const int L = r.x(), T = r.y(), R = RectRight(r), B = RectBottom(r);
      // Repeating wins over SplitMode, which is looked at only when neither direction repeats.
      if (s.RepeatX && s.RepeatY) {
        // Tiles are copied opaquely; the last column and row are cut.
        const QImage opaque = v.Image.format() == QImage::Format_RGB32
                                  ? v.Image
                                  : QImage(v.Image.constBits(), bw, bh, v.Image.bytesPerLine(), QImage::Format_RGB32);
        for (int x = L; x < R; x += bw)
          for (int y = T; y < B; y += bh)
            dc.drawImage(QPoint(x, y), opaque, QRect(0, 0, std::min(bw, R - x), std::min(bh, B - y)));
      } else if (s.RepeatX) {
        const int y = AlignY(s.VAlign, r, bh);
        // Unlike the full tiling above, the last tile is drawn whole even where it passes the
        // right edge.
        for (int x = L; x < R; x += bw) DrawBitmap(dc, x, y, v.Image);
      } else if (s.RepeatY) {
        const int x = AlignX(s.HAlign, r, bw);
        for (int y = T; y < B; y += bh) DrawBitmap(dc, x, y, v.Image);
      } else if (s.SplitMode == 1) {
        const int w2 = bw / 2, h2 = bh / 2;
        dc.drawImage(QPoint(L, T), v.Image, QRect(0, 0, w2, h2));
        dc.drawImage(QPoint(L + w2, T), v.Image, QRect(w2, 0, w2, h2));
        dc.drawImage(QPoint(L + w2, T + h2), v.Image, QRect(w2, h2, w2, h2));
        dc.drawImage(QPoint(L, T + h2), v.Image, QRect(0, h2, w2, h2));
      } else if (s.SplitMode == 2) {
        // The left half goes to the left edge and the right half to the right edge, so the gap
        // between them shows the face colour.
        const int w2 = bw / 2;
        const int y = AlignY(s.VAlign, r, bh);
        dc.drawImage(QPoint(L, y), v.Image, QRect(0, 0, w2, bh));
        dc.drawImage(QPoint(R - w2, y), v.Image, QRect(w2, 0, w2, bh));
      } else if (s.SplitMode != 0) {
        // The same for the top and bottom halves; any SplitMode other than 0, 1 and 2 comes here.
        const int h2 = bh / 2;
        const int x = AlignX(s.HAlign, r, bw);
        dc.drawImage(QPoint(x, T), v.Image, QRect(0, 0, bw, h2));
        dc.drawImage(QPoint(x, B - h2), v.Image, QRect(0, h2, bw, h2));
      } else {
        DrawBitmap(dc, AlignX(s.HAlign, r, bw), AlignY(s.VAlign, r, bh), v.Image);
      }
    }
  }
  // The border comes last so that the picture cannot cover it.
  DrawBevelDC(dc, r, light, s.BorderWidth, dark);
}

// The border colours are taken as they are set; BorderShade plays no part here.
void PaintBorder(const TSPThemeControlStyle& s, QPainter& dc, const QRect& r) {
  DrawBevelDC(dc, r, s.BorderHighlight, s.BorderWidth, s.BorderShadow);
}

int CaptionWidth(const TSPThemeControlStyle& style, const std::string& text) {
  return FontInfo(style.Font).Text(text).second;
}

std::string FitCaption(const TSPThemeControlStyle& style, const std::string& text, int room) {
  // No room given means no limit: the text comes back whole.
  if (room <= 0 || CaptionWidth(style, text) <= room) return text;
  // The longest run of leading words that fits.
  for (size_t end = text.size(); end > 0;) {
    const size_t space = text.rfind(' ', end - 1);
    if (space == std::string::npos) break;
    const size_t last = text.find_last_not_of(' ', space);
    if (last == std::string::npos) break;
    std::string words = text.substr(0, last + 1);
    if (CaptionWidth(style, words) <= room) return words;
    end = last + 1;
  }
  // Not even the first word fits, or there is only one, so the text is cut with an ellipsis.
  const QFont& font = FontInfo(style.Font).Font;
  return QFontMetrics(font).elidedText(QString::fromStdString(text), Qt::ElideRight, room).toStdString();
}

// Works with whatever font the painter holds and measures anew on each call, without the font
// cache.
void PlaceText(QPainter& dc, QRect& r, bool inside, int vAlign, int hAlign, const std::string& text) {
  if (text.empty()) return;
  const QFontMetrics fm(dc.font());
  const QString t = QString::fromStdString(text);
  PlaceMeasured(dc, r, inside, vAlign, hAlign, t, fm.horizontalAdvance(t), fm.height(), fm.ascent(),
                [&fm](const QString& s) { return fm.horizontalAdvance(s); }, [](int, int) { return false; });
}

void DrawState(const TSPThemeControl& c, QPainter& dc, QRect& rect, bool on, const std::string& caption,
               const std::string& valueText, QRect& total) {
  const TSPThemeControlStyle& B = c.Background;
  const TSPThemeControlStyle& F = c.Foreground;
  const TStyleView bv = ViewOf(B);
  // The background picture sets the size in both states, so the control keeps its rectangle when
  // it is switched on.
  if (bv.HasBitmap()) rect = QRect(rect.x(), rect.y(), bv.BW(), bv.BH());
  const TSPThemeControlStyle& S = on ? F : B;
  const TStyleView sv = on ? ViewOf(F) : bv;
  if (sv.HasBitmap() && !S.IgnorePicture) DrawBitmap(dc, rect.x(), rect.y(), sv.Image);
  else Paint(S, dc, rect);
  total = rect;
  if (!caption.empty()) {
    TTextScope scope(dc, B, B.Font.Color);
    QRect t = rect;
    PlaceIn(dc, scope, t, false, B.VAlign, B.HAlign, caption);
    total = Union(total, t);
  }
  if (!valueText.empty()) {
    // The value text uses the Foreground style even when off; only its colour changes.
    TTextScope scope(dc, F, on ? F.Font.Color : F.OffTextColor);
    QRect t = rect;
    PlaceIn(dc, scope, t, true, F.VAlign, F.HAlign, valueText);
  }
}

void DrawSelector(const TSPThemeControl& c, QPainter& dc, QRect& rect, bool single, QRect& cellRect, int count,
                  int selected, const std::string& caption, const std::vector<std::string>& items, QRect& total) {
  const TSPThemeControlStyle& B = c.Background;
  const TSPThemeControlStyle& F = c.Foreground;
  const TStyleView bv = ViewOf(B), fv = ViewOf(F);
  QRect u;
  // Fewer than one row has no row height: it shows as one cell.
  if (single || count < 1) {
    if (bv.HasBitmap()) rect = QRect(rect.x(), rect.y(), bv.BW(), bv.BH());
    // Only the size of a cell is reported: cellRect starts at (0, 0), not at the control's
    // position.
    cellRect = QRect(0, 0, rect.width(), rect.height());
    // A single cell shows the selected look for index 0 only.
    const bool first = selected == 0;
    const TStyleView& sv = first ? fv : bv;
    if (sv.HasBitmap()) DrawBitmap(dc, rect.x(), rect.y(), sv.Image);
    else Paint(first ? F : B, dc, rect);
    u = rect;
  } else {
    if (bv.HasBitmap()) rect = QRect(rect.x(), rect.y(), bv.BW(), bv.BH() * count);
    // Rounded rows need not fill the height exactly: 100 pixels in 3 rows give 33 each, 99 in all.
    const int rh = Rnd(static_cast<double>(rect.height()) / count);
    cellRect = QRect(0, 0, rect.width(), rh);
    TTextScope scope(dc, F, F.Font.Color);
    for (int i = 0; i < count; ++i) {
      const int rowTop = rect.y() + rh * i;
      const bool isSel = i == selected;
      const TStyleView& sv = isSel ? fv : bv;
      if (sv.HasBitmap()) DrawBitmap(dc, rect.x(), rect.y() + sv.BH() * i, sv.Image);
      else Paint(isSel ? F : B, dc, RectLTRB(rect.x(), rowTop, RectRight(rect), rowTop + rh));
      // A row without a text is still drawn; it just gets no label.
      if (i >= static_cast<int>(items.size()) || items[i].empty()) continue;
      const auto& [t, tw] = scope.Info.Text(items[i]);
      const int th = scope.Info.Height;
      const int x = rect.x() + cellRect.width() + 3;
      const int y = (rh - th) / 2 + rowTop;
      dc.drawText(QPoint(x, y + scope.Info.Ascent), t);
      u = Union(u, QRect(x, rowTop, tw, rh));
    }
  }
  total = rect;
  if (!caption.empty()) {
    TTextScope scope(dc, B, B.Font.Color);
    // The caption is aligned to the control alone. The row labels join total afterwards, otherwise
    // a right-aligned caption would move beyond them.
    PlaceIn(dc, scope, total, false, B.VAlign, B.HAlign, caption);
  }
  total = Union(total, u);
}

void DrawButtonFace(const TSPThemeControl& c, QPainter& dc, QRect& rect, const std::string& text) {
  Paint(c.Background, dc, rect);
  if (text.empty()) return;
  const TSPThemeControlStyle& F = c.Foreground;
  TTextScope scope(dc, F, F.Font.Color);
  // The text keeps 3 pixels from each edge and is shortened to the width left. A font higher than
  // that inner area can still enlarge rect.
  QRect t = Grow(rect, -3);
  PlaceIn(dc, scope, t, true, F.VAlign, F.HAlign, text);
  rect = Union(rect, t);
}

// rect is a copy, so unlike DrawButtonFace the caller's rectangle stays as it was.
void DrawCaption(const TSPThemeControl& c, QPainter& dc, QRect rect, const std::string& text) {
  DrawButtonFace(c, dc, rect, text);
}

void DrawValueBox(const TSPThemeControl& c, QPainter& dc, QRect& rect, const std::string& text) {
  if (text.empty()) return;
  const TSPThemeControlStyle& F = c.Foreground;
  TTextScope scope(dc, F, F.Font.Color);
  const auto& [t, tw] = scope.Info.Text(text);
  const int th = scope.Info.Height;
  QRect T = Grow(rect, -1);
  // The box follows the text, not the control: a text of 30x14 with a border of 1 needs 40x18. If
  // that is larger than rect, rect grows to take it in.
  const int bw = tw + 2 * F.BorderWidth + 8, bh = th + 2 * F.BorderWidth + 2;
  const QRect box(AlignX(F.HAlign, T, bw), AlignY(F.VAlign, T, bh), bw, bh);
  Paint(F, dc, box);
  scope.Info.Draw(dc, box.x() + (bw - tw) / 2, box.y() + (bh - th) / 2 + scope.Info.Ascent, text, t);
  T = Union(T, box);
  rect = Union(rect, T);
}

// thumbRect is written for sliders and for strips; a knob without a strip leaves it as the caller
// passed it.
void DrawFader(const TSPThemeFader& f, QPainter& dc, QRect& rect, QRect& thumbRect, float value,
               const std::string& caption, const std::string& valueText, QRect& total) {
  value = ClampValue(value);
  const TSPThemeControlStyle& B = f.Background;
  const TSPThemeControlStyle& F = f.Foreground;
  const TStyleView bv = ViewOf(B);
  if (bv.HasBitmap()) {
    const bool strip = IsStrip(bv, B.FrameCount);
    if (!strip) {
      rect = QRect(rect.x(), rect.y(), bv.BW(), bv.BH());
      DrawBitmap(dc, rect.x(), rect.y(), bv.Image);
    } else {
      const QRect src = FrameSource(bv, B.FrameCount, value);
      rect = QRect(rect.x(), rect.y(), src.width(), src.height());
      dc.drawImage(rect.topLeft(), bv.Image, src);
      thumbRect = SliderThumb(rect, f.Horizontal, value, 8);
    }
    if (!f.IsSlider) {
      // A strip's frames already show the value, so a pointer is drawn only on a plain picture.
      if (!strip) DrawPointer(f, dc, rect, value);
    } else if (strip) {
      thumbRect = QRect(-1, -1, 0, 0);  // left, top, right and bottom all -1
    } else {
      const TStyleView fv = ViewOf(F);
      if (fv.HasBitmap()) {
        const int tw = fv.BW(), th = fv.BH();
        const int W = rect.width(), H = rect.height();
        int left, top;
        if (f.Horizontal) {
          left = rect.x() + Rnd(W * static_cast<double>(value));
          top = (H - th) / 2 + rect.y();
        } else {
          left = (W - tw) / 2 + rect.x();
          // The travel is the height less the thumb: 100 high with a thumb of 20 at value 0.25
          // gives 80 - 20 = 60 for the top.
          top = (RectBottom(rect) - th) - Rnd((RectBottom(rect) - th - rect.y()) * static_cast<double>(value));
        }
        thumbRect = QRect(left, top, tw, th);
        DrawBitmap(dc, left, top, fv.Image);
      } else {
        thumbRect = SliderThumb(rect, f.Horizontal, value, 12);
        Paint(F, dc, thumbRect);
      }
    }
  } else if (f.IsSlider) {
    Paint(B, dc, rect);
    thumbRect = SliderThumb(rect, f.Horizontal, value, 12);
    Paint(F, dc, thumbRect);
  } else {
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    // This ellipse is one pixel larger on every side; the next one covers all but its rim, which
    // remains as the shadow ring.
    Ellipse(dc, Grow(rect, 1), B.BorderShadow, B.Color);
    Ellipse(dc, rect, B.BorderHighlight, B.Color);
    dc.restore();
    DrawPointer(f, dc, rect, value);
  }
  total = rect;
  // Both texts are placed from this rectangle and not from total, so the caption cannot push the
  // value text away.
  const QRect T = Grow(rect, 1);
  if (!caption.empty()) {
    TTextScope scope(dc, B, B.Font.Color);
    QRect t = T;
    PlaceIn(dc, scope, t, false, B.VAlign, B.HAlign, caption);
    total = Union(total, t);
  }
  if (!valueText.empty()) {
    TTextScope scope(dc, F, F.Font.Color);
    QRect t = T;
    PlaceIn(dc, scope, t, false, F.VAlign, F.HAlign, valueText);
    total = Union(total, t);
  }
}

void DrawMeter(const TSPThemeVUMeter& m, QPainter& dc, QRect& rect, QRect& total, const std::string& caption,
               float value) {
  value = ClampValue(value);
  const TSPThemeControlStyle& B = m.Background;
  const TSPThemeControlStyle& F = m.Foreground;
  // The lit part grows from the left, or upwards from the bottom: a height of 50 at value 0.3
  // lights the lowest 15 rows.
  auto level = [&](const QRect& r) {
    if (m.Horizontal) return RectLTRB(r.x(), r.y(), r.x() + Rnd(r.width() * static_cast<double>(value)), RectBottom(r));
    return RectLTRB(r.x(), RectBottom(r) - Rnd(r.height() * static_cast<double>(value)), RectRight(r), RectBottom(r));
  };
  const TStyleView bv = ViewOf(B);
  if (bv.HasBitmap()) {
    if (IsStrip(bv, B.FrameCount)) {
      const QRect src = FrameSource(bv, B.FrameCount, value);
      rect = QRect(rect.x(), rect.y(), src.width(), src.height());
      dc.drawImage(rect.topLeft(), bv.Image, src);
    } else {
      rect = QRect(rect.x(), rect.y(), bv.BW(), bv.BH());
      DrawBitmap(dc, rect.x(), rect.y(), bv.Image);
      const QRect L = level(rect);
      const TStyleView fv = ViewOf(F);
      if (fv.HasBitmap()) {
        // Only the piece of the foreground picture that lies under the lit part is copied, so the
        // picture is uncovered in place instead of sliding or scaling. At value 0 the piece is
        // empty and nothing is drawn.
        const QRect src = L.translated(-rect.x(), -rect.y()).intersected(fv.Image.rect());
        if (!src.isEmpty()) dc.drawImage(L.topLeft(), fv.Image, src);
      } else {
        Paint(F, dc, L);
      }
    }
  } else {
    Paint(B, dc, rect);
    Paint(F, dc, level(rect));
  }
  total = rect;
  if (!caption.empty()) {
    TTextScope scope(dc, B, B.Font.Color);
    QRect t = Grow(rect, 1);
    PlaceIn(dc, scope, t, false, B.VAlign, B.HAlign, caption);
    total = Union(total, t);
  }
}

void DrawNoThemeControl(QPainter& dc, const QRect& r) {
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setPen(Qt::black);
  dc.setBrush(Qt::white);
  // A one-pixel outline reaches one pixel past the given width and height, hence the -1.
  if (r.width() >= 2 && r.height() >= 2) dc.drawRect(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
  const QFontMetrics fm(dc.font());
  dc.drawText(QPoint(r.x() + 2, r.y() + 2 + fm.ascent()), QStringLiteral("No Theme Control"));
  dc.restore();
}

void TSkinSurface::Resize(const QSize& size) {
  // The same size keeps the drawn contents; a new size starts again from white.
  if (FImage.size() == size) return;
  FImage = QImage(size, QImage::Format_RGB32);
  FImage.fill(Qt::white);
}

void TSkinSurface::PresentTo(QPainter& target, const QPoint& at) const {
  if (FImage.isNull()) return;
  target.save();
  // If the target is scaled, pixels are repeated instead of blurred.
  target.setRenderHint(QPainter::SmoothPixmapTransform, false);
  target.drawImage(QRect(at, FImage.size()), FImage);
  target.restore();
}
