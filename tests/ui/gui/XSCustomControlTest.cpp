// The custom-drawn control base: turned and shadowed captions, the draw
// rectangle, rebuilds held back while loading.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/gui/XSCustomControl.h"

namespace {
struct TBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
  int W() const { return Right - Left + 1; }
  int H() const { return Bottom - Top + 1; }
};
// Where pixels of colour c lie in the image.
TBox BoxOf(const QImage& img, TColor c) {
  TBox b;
  const QColor want = ToQColor(c);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == want) {
        b.Left = std::min(b.Left, x);
        b.Top = std::min(b.Top, y);
        b.Right = std::max(b.Right, x);
        b.Bottom = std::max(b.Bottom, y);
        ++b.Count;
      }
  return b;
}

QImage CaptionPicture(int angle, TColor font = clBlack, TColor shadow = clWhite, int sx = 0, int sy = 0) {
  TXSCustomControl c;
  c.resize(160, 160);
  c.SetBrushFgnd(QBrush(ToQColor(0x808080)));
  c.SetCaptionAlign(rpNone);
  c.SetCaption("Level");
  c.SetFontColor(font);
  c.SetCaptionShadowColor(shadow);
  c.SetCaptionShadowX(sx);
  c.SetCaptionShadowY(sy);
  c.SetCaptionAngle(angle);
  c.RenderBuffers();
  return c.Foreground().copy();
}
}  // namespace

TEST(XSCustomControl, CaptionTurnsCounterClockwise) {
  QImage flat = CaptionPicture(0), quarter = CaptionPicture(90), beyond = CaptionPicture(450);
  TBox a = BoxOf(flat, clBlack), b = BoxOf(quarter, clBlack);
  ASSERT_GT(a.Count, 20);
  EXPECT_GT(a.W(), a.H());  // a line of text lies flat
  EXPECT_GT(b.H(), b.W());  // a quarter turn stands it up
  EXPECT_EQ(a.Count, b.Count);
  EXPECT_NEAR(b.H(), a.W(), 1);
  EXPECT_TRUE(quarter == beyond);
  EXPECT_FALSE(quarter == flat);
  EXPECT_FALSE(CaptionPicture(270) == quarter);
}

TEST(XSCustomControl, ShadowNeedsBothOffsets) {
  struct {
    int Sx, Sy;
    bool Shadow;
  } cases[] = {{0, 0, false}, {2, 0, false}, {0, 2, false}, {2, 2, true}, {-1, 3, true}};
  for (auto c : cases) {
    // White text on a black shadow: neither may be the key colour, so green is.
    QImage img = CaptionPicture(0, clWhite, clBlack, c.Sx, c.Sy);
    EXPECT_EQ(BoxOf(img, clBlack).Count > 0, c.Shadow) << c.Sx << "," << c.Sy;
    EXPECT_GT(BoxOf(img, clWhite).Count, 20);
    EXPECT_EQ(BoxOf(img, 0x00FF00).Count, 0);
  }
}

TEST(XSCustomControl, DrawRectangleAndBlendAmount) {
  TXSCustomControl c;
  EXPECT_EQ(c.width(), 64);
  EXPECT_EQ(c.height(), 48);
  EXPECT_EQ(c.DrawRect(), (TFieldRect{0, 0, 64, 48}));
  c.SetBorderWidth(3);
  EXPECT_EQ(c.DrawRect(), (TFieldRect{0, 0, 64, 48}));  // no border style yet
  c.SetBorderStyle(true);
  EXPECT_EQ(c.DrawRect(), (TFieldRect{3, 3, 58, 42}));
  c.OnCalcDrawRect = [](QObject*, TFieldRect& r) { r.Width -= 10; };
  c.RebuildBuffer();
  EXPECT_EQ(c.DrawRect(), (TFieldRect{3, 3, 48, 42}));
  c.RenderBuffers();
  QImage before = c.Foreground().copy();
  c.SetBlendAmount(0.7f);
  c.RenderBuffers();
  EXPECT_TRUE(before == c.Foreground());
  // The bevel frame's outline rings the control.
  EXPECT_EQ(FromQColor(c.Foreground().pixelColor(0, 0)), clBlack);
}

TEST(XSCustomControl, LoadingHoldsRebuildsBack) {
  TXSCustomControl c;
  const int rebuilds = c.RebuildCount();
  c.BeginLoad();
  c.SetBorderStyle(true);
  c.SetBorderWidth(3);
  c.SetFillModeFGnd(bmGradientFill);
  c.SetBrushFgnd(QBrush(Qt::red));
  EXPECT_EQ(c.RebuildCount(), rebuilds);
  EXPECT_EQ(c.DrawRect(), (TFieldRect{0, 0, 64, 48}));
  c.Loaded();
  EXPECT_EQ(c.RebuildCount(), rebuilds + 1);
  EXPECT_EQ(c.DrawRect(), (TFieldRect{3, 3, 58, 42}));
  c.SetBorderWidth(3);  // unchanged: no rebuild
  EXPECT_EQ(c.RebuildCount(), rebuilds + 1);
  c.resize(100, 30);
  c.RenderBuffers();
  EXPECT_EQ(c.Foreground().size(), QSize(100, 30));
  EXPECT_FLOAT_EQ(c.CentreX(), 50);
}

TEST(XSCustomControl, FillModesWithPictures) {
  // A 4 x 4 picture: red with a blue bottom-left pixel as its see-through colour.
  QImage pict(4, 4, QImage::Format_RGB888);
  pict.fill(ToQColor(0x0000FF));
  pict.setPixelColor(0, 3, ToQColor(0xFF0000));
  pict.setPixelColor(1, 1, ToQColor(0xFF0000));
  struct {
    TBrushFillMode Mode;
    bool Transparent;
    int X, Y;
    TColor Want;
  } cases[] = {
      {bmTileBitmap, false, 5, 5, 0xFF0000},  // tiled: (1, 1) again at (5, 5)
      {bmTileBitmap, true, 5, 5, 0x654321},   // see-through leaves what the buffer held
      {bmTileBitmap, true, 6, 6, 0x0000FF},
      {bmStretchBitmap, false, 63, 0, 0x0000FF},
      {bmBitmapCenter, false, 0, 0, 0x00FF00},  // the brush colour around the picture
      {bmBitmapCenter, false, 32, 24, 0x0000FF},
      {bmOwner, false, 10, 10, 0x654321},       // nothing drawn over what was there
  };
  for (auto c : cases) {
    TXSCustomControl x;
    x.SetBrushFgnd(QBrush(ToQColor(0x00FF00)));
    x.SetPictFGnd(pict);
    x.SetPictFGndTransparent(c.Transparent);
    x.RenderBuffers();
    x.SetFillModeFGnd(bmBrush);
    x.SetBrushFgnd(QBrush(ToQColor(0x654321)));
    x.RenderBuffers();
    x.SetBrushFgnd(QBrush(ToQColor(0x00FF00)));
    x.SetFillModeFGnd(c.Mode);
    x.RenderBuffers();
    EXPECT_EQ(FromQColor(x.Foreground().pixelColor(c.X, c.Y)), c.Want) << c.Mode << " " << c.X << "," << c.Y;
  }
}
