/*
 * Tests the drawing functions by painting into small images and reading single pixels back. The
 * images start out magenta, a colour no test paints with, so whatever is still magenta was left
 * untouched. This lets a test check where a function stops as well as what it paints. Expected
 * values are worked out by hand from the arguments, or taken from a second image drawn in a
 * simpler way.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"

namespace {

// RGB32 has no transparency, so colours come back exactly as they were painted and can be compared
// for equality.
QImage Blank(int w, int h, QColor c = Qt::magenta) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

TColor DrawingPx(const QImage& img, int x, int y) { return FromQColor(img.pixelColor(x, y)); }

}  // namespace

TEST(DrawingTest, ColourConversionRoundTrip) {
  EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(FromQColor(QColor(1, 2, 3)), 0x030201u);
  EXPECT_EQ(FromQColor(ToQColor(0x123456)), 0x123456u);
  EXPECT_EQ(std::string(FillDirectionName(fdLNW)), "fdLNW");
  // fdNone has to remain the last style, because a test below loops from 0 up to it.
  EXPECT_EQ(FillDirectionFromName("fdNone"), 26);
  // An unknown name gives -1, which is no valid direction, so callers have to check before
  // casting.
  EXPECT_EQ(FillDirectionFromName("nope"), -1);
}

TEST(DrawingTest, ShadesRunBetweenFullAndScaledColour) {
  QImage img = Blank(10, 10);
  {
    // The inner block ends the painter before the pixels are read and before img is replaced by a
    // new image.
    QPainter p(&img);
    FillRectShaded(p, QRect(0, 0, 10, 10), 0xC8C8C8, 50);
  }
  EXPECT_EQ(DrawingPx(img, 0, 0), 0xC8C8C8u);       // full colour on top
  EXPECT_EQ(GetRValue(DrawingPx(img, 0, 9)), 110);  // 200 * (1 - 0.45)
  EXPECT_EQ(DrawingPx(img, 9, 0), FromQColor(Qt::magenta));  // the line end is not painted

  img = Blank(10, 10);
  {
    QPainter p(&img);
    FillRectShaded(p, QRect(0, 0, 10, 10), 0xC8C8C8, 0);
  }
  // Shading 0 reaches the last column too, unlike the shaded fill above, which stops one short.
  EXPECT_EQ(DrawingPx(img, 9, 9), 0xC8C8C8u);  // solid

  img = Blank(10, 10);
  {
    QPainter p(&img);
    FillRectShaded(p, QRect(0, 0, 10, 10), 0xC8C8C8, -50);
  }
  EXPECT_EQ(GetRValue(DrawingPx(img, 0, 0)), 100);  // darker at the top
  // A negative value turns the ramp over: it starts at 200 * 0.5 = 100 and gets back to 200 * 0.95
  // = 190 in the last of the ten rows.
  EXPECT_GT(GetRValue(DrawingPx(img, 0, 9)), 180);

  img = Blank(10, 4);
  {
    QPainter p(&img);
    FillRectShadedHorz(p, QRect(0, 0, 10, 4), 0x0000C8, 50);
  }
  EXPECT_EQ(GetRValue(DrawingPx(img, 0, 0)), 200);
  // The same ramp across the columns: column 9 of 10 comes to 200 * (1 - 0.45) = 110.
  EXPECT_LT(GetRValue(DrawingPx(img, 9, 0)), 120);

  // Kind 5 draws rows like kind 0; a rectangle without height draws nothing.
  QImage a = Blank(6, 6), b = Blank(6, 6);
  {
    QPainter pa(&a), pb(&b);
    DrawFadeLines(pa, QRect(0, 0, 6, 6), 0x808080, 5, 0.5);
    DrawFadeLines(pb, QRect(0, 0, 6, 6), 0x808080, 0, 0.5);
    // Goes to one of the two images only, so a stray line from the empty rectangle would make the
    // comparison fail.
    DrawVerticalShade(pa, QRect(0, 0, 6, 0), 0, 1, 0.5);
  }
  EXPECT_EQ(a, b);
}

TEST(DrawingTest, BevelsAndFrames) {
  QImage img = Blank(10, 10);
  {
    QPainter p(&img);
    // Mind the order of colours: this function takes the bottom right colour before the top left
    // one, while DrawBevelDC below takes the top left colour first.
    DrawBevelFrame(p, QRect(0, 0, 10, 10), clBlack, 2, 0x808080, clWhite);
  }
  EXPECT_EQ(DrawingPx(img, 0, 0), 0u);             // outline
  EXPECT_EQ(DrawingPx(img, 9, 9), 0u);
  EXPECT_EQ(DrawingPx(img, 1, 1), 0xFFFFFFu);      // first ring top-left
  EXPECT_EQ(DrawingPx(img, 8, 8), 0x808080u);      // first ring bottom-right
  EXPECT_EQ(DrawingPx(img, 2, 2), 0xFFFFFFu);      // inner ring runs (2,2)..(7,7)
  EXPECT_EQ(DrawingPx(img, 7, 7), 0x808080u);
  // The outline and two rings use up three pixels per side. The inside is left alone, so callers
  // fill it themselves.
  EXPECT_EQ(DrawingPx(img, 3, 3), FromQColor(Qt::magenta));

  img = Blank(8, 8);
  {
    QPainter p(&img);
    DrawBevelDC(p, QRect(0, 0, 8, 8), 0x00FF00, 1, 0x0000FF);
    DrawBevelDC(p, QRect(0, 0, 8, 8), 0, 0, 0);  // width 0 draws nothing
  }
  EXPECT_EQ(DrawingPx(img, 0, 0), 0x00FF00u);
  EXPECT_EQ(DrawingPx(img, 0, 7), 0x00FF00u);  // left edge closes the corner
  // The right edge owns the top right corner, just as the left edge owns the bottom left one.
  EXPECT_EQ(DrawingPx(img, 7, 0), 0x0000FFu);
  EXPECT_EQ(DrawingPx(img, 7, 7), 0x0000FFu);
  EXPECT_EQ(DrawingPx(img, 1, 1), FromQColor(Qt::magenta));
}

TEST(DrawingTest, InvertHatchRadialAndPictures) {
  QImage img = Blank(12, 12, Qt::white);
  {
    QPainter p(&img);
    InvertRectArea(p, QRect(0, 0, 6, 12));
  }
  EXPECT_EQ(DrawingPx(img, 0, 0), 0u);
  // Column 6 is the first one outside a rectangle 6 wide, so it keeps its colour.
  EXPECT_EQ(DrawingPx(img, 6, 0), 0xFFFFFFu);

  QImage big = Blank(30, 30, Qt::white);
  {
    QPainter p(&big);
    HatchRect(p, QRect(9, 9, 12, 12));
  }
  int inside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (DrawingPx(big, x, y) == 0) {
        EXPECT_TRUE(QRect(9, 9, 12, 12).contains(x, y)) << x << "," << y;
        ++inside;
      }
  EXPECT_GT(inside, 10);

  QImage sq = Blank(20, 20, QColor(100, 100, 100));
  ShadeRadial(sq, QRect(0, 0, 20, 20), true, 0.5f);
  EXPECT_EQ(DrawingPx(sq, 0, 0), 0x646464u);  // corners unchanged
  EXPECT_EQ(DrawingPx(sq, 19, 19), 0x646464u);
  EXPECT_EQ(DrawingPx(sq, 10, 10), 0x646464u);  // centre factor 1
  // Between the centre and the corners the factor drops below 1, so a point near the middle of an
  // edge is darker than both.
  EXPECT_LT(GetRValue(DrawingPx(sq, 10, 1)), 100);

  QImage pic = Blank(2, 2, Qt::red);
  QImage canvas = Blank(10, 10);
  {
    QPainter p(&canvas);
    DrawPicture(&pic, p, true, clBlack, QRect(0, 0, 10, 10), true);  // stretch wins over tile
  }
  EXPECT_EQ(DrawingPx(canvas, 9, 9), 0x0000FFu);
  QImage empty;
  canvas = Blank(10, 10);
  {
    QPainter p(&canvas);
    TilePicture(p, QRect(0, 0, 10, 10), &empty);  // nothing, no endless loop
    // Without a picture the given colour fills the rectangle instead, here the 5 x 5 corner that
    // is checked below.
    DrawPicture(nullptr, p, false, 0x00FF00, QRect(0, 0, 5, 5), false);
  }
  EXPECT_EQ(DrawingPx(canvas, 9, 9), FromQColor(Qt::magenta));
  EXPECT_EQ(DrawingPx(canvas, 0, 0), 0x00FF00u);

  QImage dark = Blank(2, 2, QColor(200, 100, 50));
  DarkenBitmap(dark);
  // Each channel keeps 60 percent: 200 becomes 120, 100 becomes 60 and 50 becomes 30.
  EXPECT_EQ(dark.pixelColor(0, 0), QColor(120, 60, 30));
}

TEST(DrawingTest, WorkBitmapResourcesAndFonts) {
  auto wb = NewWorkBitmap();
  EXPECT_EQ(wb->size(), QSize(100, 100));
  EXPECT_EQ(wb->depth(), 24);
  // A missing resource is reported as null and not by an exception.
  EXPECT_EQ(LoadImageResource("NO_SUCH_IMAGE", "jpg"), nullptr);
  TLogFont lf;
  FillLogFont("Arial", 9, fsBold | fsItalic, lf);
  // A negative height asks for the character height without extra leading, in pixels. At 96 pixels
  // per inch, 9 points are 9 * 96 / 72 = 12; other densities give other values, hence the
  // condition below.
  EXPECT_EQ(lf.Height, -MulDiv(9, ScreenPixelsPerInchY(), 72));
  if (ScreenPixelsPerInchY() == 96) {
    EXPECT_EQ(lf.Height, -12);
  }
  EXPECT_EQ(lf.Weight, 700);
  EXPECT_TRUE(lf.Italic);
  FillLogFont(std::string(40, 'x'), 9, 0, lf);
  // A face name that is too long is cut to 31 characters, which leaves room for the terminating
  // zero.
  EXPECT_EQ(std::string(lf.FaceName).size(), 31u);
  QFont f = CreateFontHandle("Arial", 9, fsBold | fsItalic);
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.italic());
  EXPECT_FALSE(ResolveFontFamily("Arial").isEmpty());
  // A character that code page 1252 lacks turns into a question mark, while the ones it has pass
  // through unchanged.
  EXPECT_EQ(ToDrawableCp1252(QString::fromUtf8("a\xE2\x82\xAC\xC3\xA9\xE2\x98\x83")), QString::fromUtf8("a\xE2\x82\xAC\xC3\xA9?"));
}

TEST(DrawingTest, GdiPlusFillMatchesThePlainFill) {
  QImage a = Blank(8, 8), b = Blank(8, 8);
  {
    QPainter pa(&a), pb(&b);
    pa.setBrush(QColor(1, 2, 3));
    pb.setBrush(QColor(1, 2, 3));
    GdiPlusFillRect(pa, QRect(1, 1, 5, 5));
    pb.fillRect(QRect(1, 1, 5, 5), pb.brush());
  }
  // Comparing whole images also checks the edges: a fill one pixel too wide or too narrow would
  // differ.
  EXPECT_EQ(a, b);
  TGdiPlusRect r = RectToGdiPlusRect(QRect(2, 3, 4, 5));
  // The sum is 2 + 3 + 4 + 5. If the result held right and bottom edges instead of width and
  // height, it would be 2 + 3 + 6 + 8 = 19.
  EXPECT_EQ(r.X + r.Y + r.Width + r.Height, 14);
}

// ---- gradients ---------------------------------------------------------------

namespace {

// A gradient has two colours, and they arrive by different routes: one is the painter's current
// brush, the other the argument. The fill may change the brush while it works, but has to put it
// back.
QImage Gradient(TFillDirection d, TColor brush, TColor color, int w = 64, int h = 48) {
  QImage img = Blank(w, h);
  QPainter p(&img);
  p.setBrush(ToQColor(brush));
  FillGradient(p, QRect(0, 0, w, h), d, color);
  EXPECT_EQ(FromQColor(p.brush().color()), brush) << FillDirectionName(d);  // brush restored
  return img;
}

}  // namespace

TEST(GradientTest, EndAndMiddleColours) {
  // 0xFEFEFE is used because its midpoint with black is exactly 0x7F.
  const TColor A = 0x000000, B = 0xFEFEFE;
  struct Case {
    TFillDirection D;
    QPoint Start, End, Middle;  // where colour "brush", "colour" and the mix lie
    bool Reversed;              // brush at the end instead of the start
  };
  const int w = 64, h = 48;
  const Case cases[] = {
      {fdUp, {5, 0}, {5, h - 1}, {5, h / 2}, false},
      {fdDown, {5, 0}, {5, h - 1}, {5, h / 2}, true},
      {fdLeft, {0, 5}, {w - 1, 5}, {w / 2, 5}, false},
      {fdRight, {0, 5}, {w - 1, 5}, {w / 2, 5}, true},
      {fdHorizCenter, {0, 5}, {w / 2, 5}, {w / 4, 5}, false},
      {fdVertCenter, {5, 0}, {5, h / 2}, {5, h / 4}, false},
      {fdRectIn, {0, 0}, {w / 2, h / 2}, {w / 4, h / 4}, false},
      {fdRectOut, {0, 0}, {w / 2, h / 2}, {w / 4, h / 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FillDirectionName(c.D));
    QImage img = Gradient(c.D, A, B, w, h);
    int s = GetRValue(DrawingPx(img, c.Start.x(), c.Start.y()));
    int e = GetRValue(DrawingPx(img, c.End.x(), c.End.y()));
    int m = GetRValue(DrawingPx(img, c.Middle.x(), c.Middle.y()));
    // Reversed styles use the same points with the ends exchanged, so swapping the readings lets
    // one set of checks serve both.
    if (c.Reversed) std::swap(s, e);
    EXPECT_LE(s, 8);     // brush colour at the start
    // The limits are loose because the image is small. Over 48 rows each step is about 5, and the
    // styles that meet in the middle have only 24 rows, with steps of about 11.
    EXPECT_GE(e, 0xF0);  // argument colour at the far end
    EXPECT_NEAR(m, 0x7F, 12);
  }
}

TEST(GradientTest, ExactBandsAndEdgeCases) {
  // fdUp from white to red 200: red falls evenly, never below 200.
  QImage up = Gradient(fdUp, 0xFFFFFF, 0x0000C8, 10, 256);
  // Starts above any channel value, so the first row passes the falling check.
  int prev = 256;
  for (int y = 0; y < 256; ++y) {
    int r = GetRValue(DrawingPx(up, 3, y));
    EXPECT_GE(r, 200);
    EXPECT_LE(r, prev);
    prev = r;
  }
  EXPECT_EQ(DrawingPx(up, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(DrawingPx(up, 0, 255), 0x0000C8u);

  // fdDown has the argument colour on top and the brush colour at the bottom.
  QImage down = Gradient(fdDown, 0x00FF00, 0xFF0000, 20, 256);
  EXPECT_EQ(DrawingPx(down, 10, 0), 0xFF0000u);
  EXPECT_EQ(DrawingPx(down, 10, 255), 0x00FF00u);

  QImage hc1 = Gradient(fdHorizCenter, 0, 0xFFFFFF, 1, 10);
  EXPECT_EQ(DrawingPx(hc1, 0, 5), FromQColor(Qt::magenta));  // 1 pixel wide: nothing drawn
  QImage hc = Gradient(fdHorizCenter, 0, 0xFFFFFF, 10, 10);
  EXPECT_EQ(DrawingPx(hc, 4, 5), 0xFFFFFFu);
  // Both halves meet here: in a width of 10, columns 4 and 5 each reach the argument colour.
  EXPECT_EQ(DrawingPx(hc, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(DrawingPx(hc, 0, 5), 0u);

  QImage none = Gradient(fdNone, 0x123456, 0xFFFFFF, 16, 16);
  // fdNone is a plain fill with the brush; the white argument must not show anywhere.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(DrawingPx(none, x, y), 0x123456u);

  // Equal colours: every style paints only that colour, and only inside the rectangle.
  for (int d = 0; d <= fdNone; ++d) {
    SCOPED_TRACE(FillDirectionName(static_cast<TFillDirection>(d)));
    QImage img = Blank(60, 40);
    {
      QPainter p(&img);
      p.setBrush(ToQColor(0x336699));
      FillGradient(p, QRect(10, 10, 40, 20), static_cast<TFillDirection>(d), 0x336699);
      // Some styles may draw without an outline; the painter's default pen has to be back
      // afterwards.
      EXPECT_EQ(p.pen().style(), Qt::SolidLine);
    }
    int painted = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        TColor c = DrawingPx(img, x, y);
        if (c == FromQColor(Qt::magenta)) continue;
        EXPECT_EQ(c, 0x336699u);
        EXPECT_TRUE(QRect(10, 10, 40, 20).contains(x, y)) << x << "," << y;
        ++painted;
      }
    // Shapes need not reach every corner, so this only asks that each style paints something.
    EXPECT_GT(painted, 0);
  }
}

TEST(GradientTest, DiagonalsAndShapesCoverTheArea) {
  for (TFillDirection d : {fdNWSE, fdNESW, fdSENW, fdSWNE, fdRCMix, fdRCModulo, fdQuatro, fdDuo, fdLNE,
                           fdLNW, fdUpDown, fdLeftRight, fdUright, fdULeft, fdUUp, fdUDown, fdCircIn}) {
    SCOPED_TRACE(FillDirectionName(d));
    QImage img = Gradient(d, 0x000000, 0xFFFFFF, 80, 60);
    int painted = 0, distinct = 0;
    // Not a possible pixel value, since colours use 24 bits, so the first painted pixel counts as
    // a change.
    TColor last = 0xFFFFFFFF;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        TColor c = DrawingPx(img, x, y);
        if (c == FromQColor(Qt::magenta)) continue;
        ++painted;
        // Counts changes of colour along the scan, not different colours. Blends from black to
        // white are grey and cannot be mistaken for the magenta marker.
        if (c != last) ++distinct;
        last = c;
      }
    EXPECT_GT(painted, 80 * 60 / 2);
    EXPECT_GT(distinct, 10);  // a real gradient, not a flat fill
  }
}

// ---- parent background -------------------------------------------------------

namespace {

// Fills itself with one colour, so that a pixel tells which widget painted it.
class SolidWidget : public QWidget {
 public:
  SolidWidget(QWidget* parent, QColor c) : QWidget(parent), Color(c) {}
  QColor Color;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Color);
  }
};

}  // namespace

TEST(ParentBackgroundTest, PaintsParentAndGraphicSiblingsBeneath) {
  // Siblings stack in the order of creation, so what comes before the control lies beneath it and
  // what comes after lies above. The parent is declared first so that it outlives its stack
  // children.
  SolidWidget parent(nullptr, Qt::blue);
  parent.resize(100, 100);
  SolidWidget below(&parent, Qt::green);  // graphic, beneath, overlapping
  below.setGeometry(0, 0, 30, 30);
  MarkGraphicControl(&below);
  SolidWidget hidden(&parent, Qt::yellow);  // graphic, overlapping, hidden
  hidden.setGeometry(30, 0, 10, 10);
  MarkGraphicControl(&hidden);
  hidden.hide();
  SolidWidget windowed(&parent, Qt::cyan);  // windowed sibling beneath: not painted
  windowed.setGeometry(0, 30, 10, 10);
  QWidget control(&parent);
  // The control starts at (10, 10), so image pixel (x, y) shows the parent at (x + 10, y + 10).
  // The green sibling, 30 wide and high, therefore covers pixels 0 to 19 each way.
  control.setGeometry(10, 10, 40, 40);
  SolidWidget above(&parent, Qt::red);  // after the control: never painted
  above.setGeometry(40, 40, 20, 20);
  MarkGraphicControl(&above);

  QImage img = Blank(40, 40);
  {
    QPainter p(&img);
    PaintParentBackground(&control, p);
  }
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::green));    // (15,15) in the parent
  EXPECT_EQ(img.pixelColor(35, 5), QColor(Qt::blue));    // under the hidden one
  EXPECT_EQ(img.pixelColor(25, 5), QColor(Qt::blue));
  // This is (45, 45) in the parent, inside the red sibling, so red here would mean that the
  // stacking order was ignored.
  EXPECT_EQ(img.pixelColor(35, 35), QColor(Qt::blue));   // the sibling above is left out
  EXPECT_EQ(img.pixelColor(0, 25), QColor(Qt::blue));    // windowed sibling left out

  QWidget orphan;
  QImage none = Blank(4, 4);
  {
    QPainter p(&none);
    // A widget without a parent has nothing behind it, so the call must leave the image as it was.
    PaintParentBackground(&orphan, p);
  }
  EXPECT_EQ(none.pixelColor(0, 0), QColor(Qt::magenta));
}
