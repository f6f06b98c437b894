// The scroll box the rack and card windows draw on.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "ui/gui/XPScrollBox.h"

namespace {

// Grabbing the viewport makes it paint at once into an image, so the box need not be shown first.
QColor CentreOf(TXPScrollBox& box) {
  return box.viewport()->grab().toImage().pixelColor(box.viewport()->width() / 2, box.viewport()->height() / 2);
}

TEST(XPScrollBoxTest, FillsWithItsColourThenHandsPaintingToTheOwner) {
  struct TCase {
    bool WithPaint;
    bool NoFill;
    QColor Want;
  };
  const TCase cases[] = {
      {false, false, QColor(10, 20, 30)},   // no paint routine: only the colour
      {true, false, QColor(200, 0, 0)},     // the owner draws over the fill
  };
  for (const TCase& c : cases) {
    TXPScrollBox box;
    box.resize(120, 90);
    box.SetColor(QColor(10, 20, 30));
    box.NoFill = c.NoFill;
    int painted = 0;
    if (c.WithPaint)
      box.OnPaint = [&](TXPScrollBox&, QPainter& p) {
        ++painted;
        p.fillRect(QRect(0, 0, 400, 400), QColor(200, 0, 0));
      };
    // This call has to come before the two checks below, because the grab inside it is what runs
    // OnPaint and leaves NeedsRepaint false.
    EXPECT_EQ(CentreOf(box), c.Want);
    EXPECT_EQ(painted > 0, c.WithPaint);
    EXPECT_FALSE(box.NeedsRepaint);
  }
}

TEST(XPScrollBoxTest, EachScrollReportsOnceAndRepaints) {
  TXPScrollBox box;
  box.resize(100, 80);
  auto* content = new QLabel("rows");
  content->resize(300, 600);
  // The box takes ownership of the label here, so nothing deletes it later. At 300 x 600 in a 100
  // x 80 box it gives both scroll bars room to move.
  box.setWidget(content);
  box.show();
  int h = 0, v = 0;
  box.OnScrollH = [&](TXPScrollBox&) { ++h; };
  box.OnScrollV = [&](TXPScrollBox&) { ++v; };
  // Cleared after the setup, so that the true value checked below can only come from the scroll.
  box.NeedsRepaint = false;
  box.verticalScrollBar()->setValue(40);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(h, 0);
  EXPECT_TRUE(box.NeedsRepaint);
  box.verticalScrollBar()->setValue(40);  // no move, no report
  EXPECT_EQ(v, 1);
  box.horizontalScrollBar()->setValue(20);
  EXPECT_EQ(h, 1);
  box.SetGradientStyle(1);
  EXPECT_EQ(box.GradientStyle(), 1);
}

}  // namespace
