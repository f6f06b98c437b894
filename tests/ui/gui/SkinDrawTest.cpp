// Skin drawing, painted offscreen into images and checked by pixels. Strip
// pictures are drawn here and handed to the styles as file bytes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ui/SkinThemes.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/PictureDecoderQt.h"
#include "ui/gui/SkinDraw.h"

namespace {

constexpr QRgb kCanvas = 0xFF101010;
constexpr QRgb kSkinDrawKey = 0xFF00FFFF;  // the strips' transparent colour (bottom-left pixel)

// The frame number is coded in the colour: red is five times the index, and green falls by three
// per frame. Frame 14 is (70, 158, 40). Red would overflow past index 51, which 48 frames stay
// below.
QRgb FrameColor(int i) { return qRgb(i * 5, 200 - i * 3, 40); }
// Reverses FrameColor: red 70 gives 14 once green 158 and blue 40 agree. Colours that do not fit
// the pattern, such as the canvas, give -1, so a missed strip is not mistaken for a frame.
int FrameOf(QRgb c) { return qGreen(c) == 200 - qRed(c) / 5 * 3 && qBlue(c) == 40 ? qRed(c) / 5 : -1; }

// `frames` frames of fw x fh, side by side or stacked; each frame one colour
// with the key colour in its bottom-left pixel.
QImage Strip(int frames, int fw, int fh, bool stacked) {
  QImage img(stacked ? fw : fw * frames, stacked ? fh * frames : fh, QImage::Format_RGB32);
  for (int i = 0; i < frames; ++i) {
    const int x = stacked ? 0 : fw * i, y = stacked ? fh * i : 0;
    for (int yy = 0; yy < fh; ++yy)
      for (int xx = 0; xx < fw; ++xx) img.setPixel(x + xx, y + yy, FrameColor(i));
    // Set after the fill, or the frame colour would overwrite it.
    img.setPixel(x, y + fh - 1, kSkinDrawKey);
  }
  return img;
}

QImage Plain(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// PNG is lossless, so the exact colours the probes compare survive the trip through file bytes.
// The decoder must be installed first, since the last line expects a work bitmap. A failed ASSERT
// leaves just this helper; the calling test runs on.
void GivePicture(TSPThemeControlStyle& s, const QImage& img, int frameCount, bool transparent) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(img.save(&buf, "PNG"));
  s.BeginUpdate();
  s.SetFrameCount(frameCount);
  s.SetPictureTransparent(transparent);
  s.LoadPictureBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "test.png");
  s.EndUpdate();
  ASSERT_NE(s.WorkBitmap(), nullptr);
}

// A style of one flat colour, no border, no picture.
void Flat(TSPThemeControlStyle& s, TColor color) {
  s.BeginUpdate();
  s.SetTransparent(false);
  s.SetColor(color);
  s.BorderWidth = 0;
  s.EndUpdate();
}

// IsSlider is cleared before SetDefaults, the same order in which the horizontal slider case sets
// its direction.
std::unique_ptr<TSPThemeFader> Knob() {
  auto f = std::make_unique<TSPThemeFader>();
  f->IsSlider = false;
  f->SetDefaults();
  return f;
}

// The default 240 x 200 leaves room around the shapes, so probes just outside them can show that
// nothing spilled over.
QImage Canvas(int w = 240, int h = 200) { return Plain(w, h, kCanvas); }

struct Probe {
  int X, Y;
  QRgb Want;
};

// QColor built from a QRgb drops the alpha, so probes compare red, green and blue alone.
void CheckProbes(const QImage& img, const std::vector<Probe>& probes) {
  for (const Probe& p : probes)
    EXPECT_EQ(QColor(img.pixel(p.X, p.Y)), QColor(p.Want)) << "at " << p.X << "," << p.Y;
}

// The frame a knob strip shows for a value, with the rectangle it takes.
int KnobFrame(float value, bool stacked, QRect* rectOut = nullptr, int frameCount = 48, int frameWidth = 30) {
  // The strip holds 48 frames whatever frameCount says, so a caller can store a count that does
  // not match the picture.
  auto knob = Knob();
  GivePicture(knob->Background, Strip(48, frameWidth, 30, stacked), frameCount, true);
  QImage img = Canvas();
  QRect r(10, 10, 100, 100), thumb, total;
  {
    // The inner block ends the painter before the image is read. DrawFader also shrinks r to the
    // frame it painted, and the probes below rely on that.
    QPainter p(&img);
    DrawFader(*knob, p, r, thumb, value, "", "", total);
  }
  if (rectOut) *rectOut = r;
  // Transparent where the key colour is, the frame's colour elsewhere.
  EXPECT_EQ(img.pixel(r.x(), RectBottom(r) - 1), kCanvas);
  // Samples the middle of the frame, away from the key pixel in the corner: for a 30 x 30 frame at
  // (10, 10) that is (25, 25).
  return FrameOf(img.pixel(r.x() + r.width() / 2, r.y() + r.height() / 2));
}

}  // namespace

class SkinDraw : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; without it GivePicture would get no work bitmap.
  static void SetUpTestSuite() { InstallQtPictureDecoder(); }
};

TEST_F(SkinDraw, KnobStripFramesFollowTheValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row { float value; int frame; };
  // The frame is the value times 47, rounded: 0.3 gives 14.1 and so frame 14. Values outside 0 to
  // 1 stop at the first or last frame, and NaN falls back to frame 0.
  const Row rows[] = {{0.0f, 0}, {0.3f, 14}, {0.5f, 24}, {1.0f, 47},  // 0.5: 23.5 rounds to even
                      {-1.0f, 0}, {2.0f, 47}, {nan, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    QRect side, stacked;
    EXPECT_EQ(KnobFrame(row.value, false, &side), row.frame);
    EXPECT_EQ(KnobFrame(row.value, true, &stacked), row.frame);
    // Both layouts cut the 100 x 100 rectangle down to one frame and keep its top-left corner.
    EXPECT_EQ(side, QRect(10, 10, 30, 30));
    EXPECT_EQ(stacked, QRect(10, 10, 30, 30));
  }
}

TEST_F(SkinDraw, StackedStripPaintsLikeSideBySide) {
  for (float v : {0.0f, 0.21f, 0.77f, 1.0f}) {
    QImage a = Canvas(), b = Canvas();
    // The same knob is drawn from both strip layouts into separate canvases. Comparing whole
    // images also covers the caption, the value text and the pixels around the knob.
    for (int stacked = 0; stacked < 2; ++stacked) {
      auto knob = Knob();
      GivePicture(knob->Background, Strip(48, 30, 30, stacked), 48, true);
      QPainter p(stacked ? &b : &a);
      QRect r(20, 30, 50, 50), thumb, total;
      DrawFader(*knob, p, r, thumb, v, "Cut", "12", total);
    }
    EXPECT_EQ(a, b) << v;
  }
}

TEST_F(SkinDraw, FrameCountLimitedToStripPixels) {
  // 48 one-pixel frames stored with a count of 1000: no frame is 0 pixels wide.
  QRect r;
  // The strip is 48 pixels wide, so the stored 1000 is cut to 48 frames of one pixel each, and the
  // full value lands on frame 47.
  EXPECT_EQ(KnobFrame(1.0f, false, &r, 1000, 1), 47);
  EXPECT_EQ(r, QRect(10, 10, 1, 30));
  // The arguments are the stored count, the strip's length in pixels and the value. Here the count
  // drops to 48, so 1.0 gives 47 and 0.5 gives 24; a single frame leaves index 0 alone.
  EXPECT_EQ(StripFrameIndex(1000, 48, 1.0f), 47);
  EXPECT_EQ(StripFrameIndex(1000, 48, 0.5f), 24);
  EXPECT_EQ(StripFrameIndex(1, 48, 1.0f), 0);
  EXPECT_EQ(StripFrameIndex(48, 1440, std::numeric_limits<float>::quiet_NaN()), 0);
}

// The edge cases of styles, texts, selectors, faders and meters as one table:
// each row draws on a fresh canvas and names the pixels it expects.
TEST_F(SkinDraw, EdgeCases) {
  // The draw function may also check returned rectangles with EXPECT while its painter is active;
  // the probes are read once that painter has ended.
  struct Case {
    const char* name;
    std::function<void(QPainter&)> draw;
    std::vector<Probe> probes;
  };
  const QRgb red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  const std::vector<Case> cases = {
      {"transparent style paints two rings only",
       [](QPainter& p) {
         TSPThemeControlStyle s;
         GivePicture(s, Plain(8, 8, 0xFFFFFF00), 1, false);
         s.SetTransparent(true);
         s.BorderWidth = 2;
         // TColor holds red in its low byte while QRgb holds it higher up, so 0x0000FF here is the
         // colour the probes call red. The highlight takes the top-left rings, the shadow the
         // bottom-right ones, and neither the fill nor the yellow picture shows inside.
         s.SetBorderHighlight(0x0000FF);
         s.SetBorderShadow(0xFF0000);
         Paint(s, p, QRect(10, 10, 40, 40));
       },
       {{10, 10, red}, {11, 11, red}, {12, 12, kCanvas}, {30, 30, kCanvas}, {49, 49, blue}, {48, 48, blue},
        {47, 47, kCanvas}, {12, 20, kCanvas}}},
      {"border shade derives both edges from the fill",
       [](QPainter& p) {
         TSPThemeControlStyle s;
         s.SetColor(0x646464);
         // The fill is 0x64 = 100 per channel. Adding 10 gives 0x6E for the top and left edges,
         // subtracting 10 gives 0x5A for the bottom and right.
         s.SetBorderShade(10);
         s.BorderWidth = 1;
         Paint(s, p, QRect(0, 0, 20, 20));
       },
       {{0, 0, 0xFF6E6E6E}, {0, 10, 0xFF6E6E6E}, {19, 19, 0xFF5A5A5A}, {19, 10, 0xFF5A5A5A}, {10, 10, 0xFF646464}}},
      {"split picture: left half at the left edge, right half at the right edge",
       [](QPainter& p) {
         TSPThemeControlStyle s;
         QImage halves = Plain(20, 10, 0xFFFF0000);
         for (int y = 0; y < 10; ++y)
           for (int x = 10; x < 20; ++x) halves.setPixel(x, y, 0xFF0000FF);
         GivePicture(s, halves, 1, false);
         s.BeginUpdate();
         // Each half is 10 pixels wide, so the left one covers x 10 to 19 and the right one 100 to
         // 109. The vertical alignment puts the 10-pixel picture at the bottom, rows 30 to 39, so
         // (15, 25) and the middle show the green fill.
         s.SetSplitMode(2);
         s.SetVAlign(2);
         s.SetColor(0x00FF00);
         s.EndUpdate();
         s.BorderWidth = 0;
         Paint(s, p, QRect(10, 10, 100, 30));
       },
       {{10, 39, red}, {19, 30, red}, {20, 35, green}, {100, 30, blue}, {109, 39, blue}, {99, 35, green},
        {15, 25, green}}},
      {"vertical slider with a thumb picture at one quarter",
       [](QPainter& p) {
         TSPThemeFader f;
         f.SetDefaults();
         GivePicture(f.Background, Plain(20, 110, 0xFFFF0000), 1, false);
         GivePicture(f.Foreground, Plain(12, 10, 0xFF00FF00), 1, false);
         // The 5 x 5 size is replaced by the background picture's 20 x 110. Across it the thumb is
         // centred: 10 + (20 - 12) / 2 = 14. The thumb covers rows 85 to 94, and the probes at 84
         // and 95 sit just outside.
         QRect r(10, 10, 5, 5), thumb, total;
         DrawFader(f, p, r, thumb, 0.25f, "", "", total);
         // Top = (Bottom - th) - rnd((Bottom - th - Top) * 0.25) = 110 - 25.
         EXPECT_EQ(thumb, QRect(14, 85, 12, 10));
         EXPECT_EQ(r, QRect(10, 10, 20, 110));
       },
       {{20, 90, green}, {20, 84, red}, {20, 95, red}}},
      {"placed text above grows the rectangle upwards",
       [](QPainter& p) {
         p.setPen(Qt::white);
         QRect r(50, 60, 80, 20);
         PlaceText(p, r, false, 0, 1, "Above");
         const int h = QFontMetrics(p.font()).height();
         EXPECT_EQ(r, QRect(50, 60 - h, 80, 20 + h));
         // The cast holds because the loop below paints each case on a QImage.
         QImage* img = static_cast<QImage*>(p.device());
         // Looks for any changed pixel in the strip above rather than a fixed one, since the glyph
         // shapes depend on the font at hand.
         bool above = false;
         for (int y = 60 - h; y < 60; ++y)
           for (int x = 50; x < 130; ++x) above |= img->pixel(x, y) != kCanvas;
         EXPECT_TRUE(above);
       },
       {{60, 70, kCanvas}}},
      {"selector rows: the chosen row in the foreground, labels to the right",
       [](QPainter& p) {
         TSPThemeSwitch sw;
         Flat(sw.Background, 0x0000FF);
         Flat(sw.Foreground, 0x00FF00);
         sw.Foreground.Font.Color = 0xFFFFFF;
         // Three rows share the height of 60, so each is 20 high and position 1 fills y 30 to 49.
         // The returned cell starts at (0, 0): it gives the size of a row, not its place on the
         // canvas.
         QRect r(10, 10, 30, 60), cell, total;
         DrawSelector(sw, p, r, false, cell, 3, 1, "", {"One", "Two", "Three"}, total);
         EXPECT_EQ(cell, QRect(0, 0, 30, 20));
         EXPECT_GT(RectRight(total), 43);
         EXPECT_EQ(total.y(), 10);
         EXPECT_EQ(RectBottom(total), 70);
       },
       {{25, 20, red}, {25, 40, green}, {25, 60, red}, {41, 20, kCanvas}}},
      {"single selector cell shows the foreground for the first position",
       [](QPainter& p) {
         TSPThemeSwitch sw;
         Flat(sw.Background, 0x0000FF);
         Flat(sw.Foreground, 0x00FF00);
         // In single-cell mode the position picks the colours instead of a row: position 0 shows
         // the foreground, position 1 the background.
         QRect r(10, 10, 20, 20), cell, total;
         DrawSelector(sw, p, r, true, cell, 2, 0, "", {}, total);
         QRect r2(40, 10, 20, 20);
         DrawSelector(sw, p, r2, true, cell, 2, 1, "", {}, total);
       },
       {{20, 20, green}, {50, 20, red}}},
      {"selector without rows draws one cell",
       [](QPainter& p) {
         TSPThemeSwitch sw;
         Flat(sw.Background, 0x0000FF);
         Flat(sw.Foreground, 0x00FF00);
         QRect r(10, 10, 20, 20), cell, total;
         // With zero rows, position 3 matches nothing: the one cell takes the whole rectangle in
         // the background colours, and no label widens the total.
         DrawSelector(sw, p, r, false, cell, 0, 3, "", {}, total);
         EXPECT_EQ(cell, QRect(0, 0, 20, 20));
         EXPECT_EQ(total, QRect(10, 10, 20, 20));
       },
       {{20, 20, red}, {35, 20, kCanvas}}},
      {"vector knob at one half points straight up to 40 % of the height",
       [](QPainter& p) {
         auto knob = Knob();
         // Fill and both border colours are the same green, so a red pixel can come from the
         // pointer alone.
         knob->Background.SetColor(0x00FF00);
         knob->Background.SetBorderHighlight(0x00FF00);
         knob->Background.SetBorderShadow(0x00FF00);
         knob->PointerKind = 1;
         knob->PointerWidth = 1;
         knob->PointerColor = 0x0000FF;
         // The pointer runs up from the centre at y 50 for 40 pixels, 40 % of 100: y 11 is red and
         // y 7 is green again. The thumb starts with odd values so that a write to it would show.
         QRect r(0, 0, 100, 100), thumb(1, 2, 3, 4), total;
         DrawFader(*knob, p, r, thumb, 0.5f, "", "", total);
         EXPECT_EQ(thumb, QRect(1, 2, 3, 4));  // a knob leaves it alone
       },
       {{50, 11, red}, {50, 30, red}, {50, 49, red}, {50, 7, green}, {35, 30, green}, {65, 30, green}}},
      {"plain horizontal slider thumb",
       [](QPainter& p) {
         TSPThemeFader f;
         f.Horizontal = true;
         f.SetDefaults();
         Flat(f.Background, 0x0000FF);
         Flat(f.Foreground, 0x00FF00);
         QRect r(100, 20, 100, 20), thumb, total;
         DrawFader(f, p, r, thumb, 0.5f, "", "", total);
         // The right and bottom edges are exclusive, so the thumb covers x 150 to 159 and y 25 to
         // 34; the red probes touch it from the left, the right and above.
         EXPECT_EQ(thumb, RectLTRB(150, 25, 160, 35));
       },
       {{155, 30, green}, {149, 30, red}, {160, 30, red}, {155, 24, red}}},
      {"value box sized by its text inside the rectangle's top-left corner",
       [](QPainter& p) {
         TSPThemeValueEdit v;
         TSPThemeControlStyle& F = v.Foreground;
         F.BeginUpdate();
         F.SetColor(0x00FF00);
         F.SetBorderHighlight(0x0000FF);
         F.SetBorderShadow(0xFF0000);
         F.SetHAlign(0);
         F.SetVAlign(0);
         F.EndUpdate();
         F.BorderWidth = 1;
         // Measured with the style's own font, so the expected size follows whatever font the
         // machine provides.
         const int tw = QFontMetrics(MakeFont(F)).horizontalAdvance("42"), th = QFontMetrics(MakeFont(F)).height();
         QRect r(10, 10, 200, 100);
         DrawValueBox(v, p, r, "42");
         // The box is sized by its text, yet r comes back unchanged, unlike the controls that
         // shrink to their picture.
         EXPECT_EQ(r, QRect(10, 10, 200, 100));
         // The shadow edge ends at text width + 2 borders + 8, text height + 2 borders + 2.
         QImage* img = static_cast<QImage*>(p.device());
         // The box starts at (11, 11), one pixel inside r. With a border of 1 it is tw + 10 wide
         // and th + 4 high, so this is its last corner pixel, in the shadow's blue, and the next
         // one to the right is still canvas.
         EXPECT_EQ(img->pixel(11 + tw + 10 - 1, 11 + th + 4 - 1), 0xFF0000FFu);
         EXPECT_EQ(img->pixel(11 + tw + 10, 11 + th + 4 - 1), kCanvas);
       },
       {{11, 11, red}, {12, 12, green}, {10, 10, kCanvas}}},
      {"placeholder of a control without a style",
       [](QPainter& p) { DrawNoThemeControl(p, QRect(10, 10, 150, 40)); },
       {{10, 10, 0xFF000000}, {159, 49, 0xFF000000}, {150, 45, 0xFFFFFFFF}, {160, 30, kCanvas}}},
      {"vertical meter lights the lower quarter of its lit picture",
       [](QPainter& p) {
         TSPThemeVUMeter m;
         QImage lit(20, 100, QImage::Format_RGB32);
         // Red holds the row number, so a probe tells which row of the lit picture was painted. At
         // 0.25 the lowest 25 of 100 rows light up: canvas row 85 must show picture row 75, which
         // proves the picture is cut off and neither shifted nor scaled, and row 84 stays grey.
         for (int y = 0; y < 100; ++y)
           for (int x = 0; x < 20; ++x) lit.setPixel(x, y, qRgb(y, 255, 0));
         GivePicture(m.Background, Plain(20, 100, 0xFF808080), 1, false);
         GivePicture(m.Foreground, lit, 1, false);
         QRect r(10, 10, 60, 60), total;
         DrawMeter(m, p, r, total, "", 0.25f);
         EXPECT_EQ(r, QRect(10, 10, 20, 100));
       },
       {{15, 10 + 75, qRgb(75, 255, 0)}, {15, 10 + 99, qRgb(99, 255, 0)}, {15, 10 + 74, 0xFF808080},
        {15, 10, 0xFF808080}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage img = Canvas();
    {
      // The painter has to end before CheckProbes reads the image, hence the inner block.
      QPainter p(&img);
      c.draw(p);
    }
    CheckProbes(img, c.probes);
  }
}

TEST_F(SkinDraw, InsideTextDropsLastCharactersUntilItFits) {
  QImage a = Canvas(), b = Canvas();
  // The test works out the fitted text by itself, dropping characters from the end until the width
  // is at most 20, and then compares images.
  QString expected = "Frequency";
  {
    QPainter p(&a);
    p.setPen(Qt::white);
    QRect r(40, 40, 20, 20);
    PlaceText(p, r, true, 0, 0, "Frequency");
    EXPECT_EQ(r, QRect(40, 40, 20, 20)) << "the fitted text stays inside";
    const QFontMetrics fm(p.font());
    while (expected.size() >= 2 && fm.horizontalAdvance(expected) > 20) expected.chop(1);
    // Guards against an empty test: if the whole nine-letter word fitted into 20 pixels, nothing
    // would have been shortened.
    ASSERT_LT(expected.size(), 9);
  }
  {
    QPainter p(&b);
    p.setPen(Qt::white);
    // drawText takes the baseline, so the ascent is added to put the top of the text at y 40,
    // where PlaceText puts it.
    p.drawText(QPoint(40, 40 + QFontMetrics(p.font()).ascent()), expected);
  }
  EXPECT_EQ(a, b);

  // One character is kept even when it is too wide.
  QImage c = Canvas();
  QPainter p(&c);
  // One pixel is too narrow for any W, so the text shrinks to a single letter and the rectangle
  // widens to hold it.
  QRect r(40, 40, 1, 20);
  PlaceText(p, r, true, 0, 0, "WWW");
  EXPECT_EQ(r.x(), 40);
  EXPECT_EQ(r.width(), QFontMetrics(p.font()).horizontalAdvance("W"));
}

TEST_F(SkinDraw, StateAndValueTexts) {
  TSPThemeSwitch sw;
  GivePicture(sw.Background, Plain(16, 12, 0xFFFF0000), 1, false);
  GivePicture(sw.Foreground, Plain(16, 12, 0xFF00FF00), 1, false);
  QImage img = Canvas();
  QPainter p(&img);
  // Both rectangles are larger than the 16 x 12 pictures, which shows that the size comes from the
  // picture and the position from the caller.
  QRect off(10, 10, 50, 50), on(40, 10, 50, 50), total;
  DrawState(sw, p, off, false, "", "", total);
  DrawState(sw, p, on, true, "", "", total);
  // The background picture sets the size in both states.
  EXPECT_EQ(off, QRect(10, 10, 16, 12));
  EXPECT_EQ(on, QRect(40, 10, 16, 12));
  EXPECT_EQ(img.pixel(15, 15), 0xFFFF0000u);
  EXPECT_EQ(img.pixel(45, 15), 0xFF00FF00u);

  // A caption below grows the total; the value text inside does not.
  sw.Background.SetVAlign(2);
  QRect r(100, 100, 10, 10);
  DrawState(sw, p, r, true, "Cap", "V", total);
  EXPECT_EQ(total.y(), 100);
  // The picture ends at 100 + 12 = 112, so a total reaching further down must include the caption,
  // while the unchanged top shows that nothing was added above.
  EXPECT_GT(RectBottom(total), 112);

  // An empty value box draws nothing.
  QImage before = img;
  QRect box(150, 10, 40, 20);
  DrawValueBox(sw, p, box, "");
  // Ends the painting before the comparison, so that anything DrawValueBox drew would be in the
  // image.
  p.end();
  EXPECT_EQ(img, before);
  EXPECT_EQ(box, QRect(150, 10, 40, 20));
}

TEST_F(SkinDraw, SurfaceShowsEachBodyPixelAsABlock) {
  TSkinSurface s;
  s.Resize(QSize(3, 2));
  s.Image().setPixel(1, 0, 0xFFFF0000);
  s.Image().setPixel(2, 1, 0xFF0000FF);
  // With a pixel ratio of 2 the 6 x 4 target measures 3 x 2 in painter units, the size of the
  // surface, so each surface pixel covers a 2 x 2 block.
  QImage target(6, 4, QImage::Format_RGB32);
  target.setDevicePixelRatio(2);
  target.fill(Qt::black);
  {
    QPainter p(&target);
    s.PresentTo(p);
  }
  // Integer division leads a target pixel back to its source: (3, 1) maps to the red pixel (1, 0).
  // The exact match also rules out smoothing between blocks.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(target.pixel(x, y), s.Image().pixel(x / 2, y / 2)) << x << "," << y;
}
