// The menu hint window on its own: its rectangle at the pointer and near a
// screen edge.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QTimer>

#include "ui/gui/MenuHintWindow.h"
#include "ui/gui/ScreenArea.h"

TEST(MenuHintWindow, HintRectangleSitsAtThePointerAndInsideTheArea) {
  SetAvailableAreaOverride(QRect(0, 0, 800, 600));
  TMenuHintWindow hint;
  QAction item("Item");
  item.setStatusTip("A hint for this item");
  const QRect text = QFontMetrics(hint.font()).boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop,
                                                             item.statusTip());
  struct Row { QPoint pointer; QPoint want; };
  const Row rows[] = {
      {QPoint(100, 200), QPoint(116, 216)},
      {QPoint(790, 200), QPoint(800 - (text.width() + 6), 216)},   // moved in from the right edge
      {QPoint(100, 595), QPoint(116, 600 - (text.height() + 4))},  // and from the bottom
  };
  for (const Row& r : rows) {
    QCursor::setPos(r.pointer);
    hint.ActivateMenuHint(&item);
    EXPECT_TRUE(hint.ShowTimer()->isActive());
    hint.ShowMenuHint();
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.geometry(), QRect(r.want, QSize(text.width() + 6, text.height() + 4)));
  }
  SetAvailableAreaOverride(std::nullopt);
}
