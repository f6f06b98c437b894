// The gradient direction chooser: its list, its two property names, the
// change event and the preview square.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QWidget>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/UtilComboBoxes.h"

TEST(GradientChooser, ValueAndListFollowEachOther) {
  QWidget parent;
  auto* c = new TGradientStyleCombo(&parent);
  ASSERT_EQ(c->List()->count(), 27);
  EXPECT_EQ(c->List()->itemText(0), "Up");
  EXPECT_EQ(c->List()->itemText(15), "ULeft");
  EXPECT_EQ(c->List()->itemText(26), "None");
  EXPECT_EQ(c->FillDirection(), fdUp);

  int changes = 0;
  c->OnChange = [&](TComboSelect*) { ++changes; };
  c->SetFillDirection(fdRectOut);
  EXPECT_EQ(c->List()->currentText(), "RectOut");
  EXPECT_EQ(changes, 0);  // setting the value is not a user's change
  c->SetGradientStyle(fdLNW);
  EXPECT_EQ(c->FillDirection(), fdLNW);
  EXPECT_EQ(c->List()->currentIndex(), 23);

  c->List()->setCurrentIndex(c->List()->findText("None"));  // the user picks
  EXPECT_EQ(c->FillDirection(), fdNone);
  EXPECT_EQ(c->GradientStyle(), fdNone);
  EXPECT_EQ(changes, 1);
}

TEST(GradientChooser, RebuildKeepsChoiceAndLayout) {
  QWidget parent;
  parent.resize(300, 100);
  auto* c = new TFillDirectionCombo(&parent);
  parent.show();
  c->SetFillDirection(fdCircIn);
  c->resize(160, 40);  // the height follows the inner list, the list leaves the preview free
  const int listHeight = c->List()->height();
  EXPECT_EQ(c->height(), listHeight + 2);
  EXPECT_EQ(c->List()->geometry(), QRect(1, 1, c->width() - c->height() - 2, listHeight));
  EXPECT_EQ(c->List()->count(), 27);
  EXPECT_EQ(c->List()->currentText(), "CircIn");

  // A second parent rebuilds without losing the value.
  QWidget other;
  c->setParent(&other);
  EXPECT_EQ(c->List()->count(), 27);
  EXPECT_EQ(c->FillDirection(), fdCircIn);
}

TEST(GradientChooser, PreviewSquareShowsTheDirection) {
  QWidget parent;
  auto* c = new TFillDirectionCombo(&parent);
  parent.show();
  c->resize(160, 30);
  c->SetFillDirection(fdUp);
  auto shot = [&] { return c->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QImage up = shot();
  const int side = c->height(), x0 = c->width() - side;
  ASSERT_EQ(up.height(), side);
  // Blue (0xFF0000 in the stored layout) to white along the square.
  const QColor top = up.pixelColor(x0 + side / 2, 0), bottom = up.pixelColor(x0 + side / 2, side - 1);
  EXPECT_NE(top, bottom);
  EXPECT_TRUE((top.blue() > 200 && top.red() < 60) || (bottom.blue() > 200 && bottom.red() < 60));
  EXPECT_TRUE(top.red() > 200 || bottom.red() > 200);

  c->SetFillDirection(fdLeft);
  QImage left = shot();
  EXPECT_NE(left.pixelColor(x0 + 1, side / 2), left.pixelColor(x0 + side - 2, side / 2));
  EXPECT_EQ(left.pixelColor(x0 + side / 2, 1), left.pixelColor(x0 + side / 2, side - 2));
}
