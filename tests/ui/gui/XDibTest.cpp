// The off-screen surface and the resource image list.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/XDib.h"

TEST(XDib, SizesAndRelease) {
  TXDib d;
  EXPECT_EQ(d.Width(), 10);
  EXPECT_EQ(d.Height(), 10);
  ASSERT_NE(d.DC(), nullptr);
  EXPECT_TRUE(d.DC()->isActive());
  EXPECT_EQ(d.Image().size(), QSize(10, 10));
  EXPECT_EQ(d.Image().depth(), 24);
  // Width and height are raised to one separately when they are smaller, so {-5, 20} gives a 1 x
  // 20 surface.
  struct {
    int W, H, WantW, WantH;
  } cases[] = {{150, 25, 150, 25}, {0, 0, 1, 1}, {-5, 20, 1, 20}, {30, -1, 30, 1}};
  for (auto c : cases) {
    d.SetSize(c.W, c.H);
    EXPECT_EQ(d.Width(), c.WantW);
    EXPECT_EQ(d.Height(), c.WantH);
    EXPECT_EQ(d.Image().size(), QSize(c.WantW, c.WantH)) << c.W << "x" << c.H;
    ASSERT_NE(d.DC(), nullptr);
    ASSERT_NE(d.Bits(), nullptr);
    // Drawing through the surface's painter reaches its pixels.
    d.DC()->fillRect(0, 0, 1, 1, ToQColor(0x0000FF));
    // The painter has to be ended before the bytes are read, so that its drawing is complete.
    // Recreate then readies a surface with a painter for the next pass.
    d.DC()->end();
    EXPECT_EQ(d.Bits()[0], 0xFF);  // red first in memory
    EXPECT_EQ(d.Bits()[1], 0x00);
    d.Recreate();
  }
  d.ReleaseDib();
  EXPECT_EQ(d.DC(), nullptr);
  EXPECT_EQ(d.Bits(), nullptr);
  // Releasing twice in a row must be harmless and leave the painter null.
  d.ReleaseDib();
  EXPECT_EQ(d.DC(), nullptr);
  d.Recreate();
  EXPECT_NE(d.DC(), nullptr);
}

TEST(XResImages, ResourcesByNameAndMissingOnes) {
  TXResImages list;
  list.AddFromResource("SEQT_HELP");
  list.AddFromResource("NO_SUCH_BITMAP");
  list.AddFromResource("");
  auto own = std::make_unique<QImage>(3, 4, QImage::Format_RGB888);
  list.Add(std::move(own));
  // A name that finds no bitmap still takes a place, so the 3 x 4 image added last is found at
  // index 3.
  ASSERT_EQ(list.Count(), 4);
  const QImage* help = list.Image(0);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->size(), QSize(16, 16));
  EXPECT_EQ(help->depth(), 24);
  EXPECT_EQ(FromQColor(help->pixelColor(0, 0)), 0xC0C0C0u);  // our glyph's grey corner
  // A missing bitmap is a null QImage behind a valid pointer, while an index outside 0 .. 3 gives
  // a null pointer.
  EXPECT_TRUE(list.Image(1)->isNull());
  EXPECT_TRUE(list.Image(2)->isNull());
  EXPECT_EQ(list.Image(3)->size(), QSize(3, 4));
  EXPECT_EQ(list.Image(4), nullptr);
  EXPECT_EQ(list.Image(-1), nullptr);
}
