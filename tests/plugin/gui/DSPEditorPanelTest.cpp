#include "plugin/gui/DSPEditorPanel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A body that paints itself red, takes presses in its left half only, and
// counts what reached it.
struct TRedBody : TCardEditorBody {
  QSize EditorSize() const override { return {120, 80}; }
  void BlitTo(QPainter& painter) override {
    ++Paints;
    painter.fillRect(QRect(QPoint(0, 0), EditorSize()), Qt::red);
  }
  bool MouseDown(QMouseEvent& event) override { return event.position().x() < 60; }
  int Paints = 0;
};

// The panel's parent, which sees what the panel leaves.
struct TParent : QWidget {
  void mousePressEvent(QMouseEvent* event) override {
    ++Presses;
    event->accept();
  }
  int Presses = 0;
};

void Press(QWidget& w, QPointF at) {
  QMouseEvent event(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

TEST(DSPEditorPanel, HostsTheBodySizedToItsEditorPaintingAndTakingTheMouseFirst) {
  TParent parent;
  TRedBody body;
  auto panel = std::make_unique<TDSPEditorPanel>(&parent);
  panel->Attach(body);
  EXPECT_EQ(panel->size(), QSize(120, 80));
  EXPECT_TRUE(body.Attached);
  EXPECT_EQ(body.HostWindow, panel.get());
  parent.show();
  EXPECT_TRUE(panel->isVisible());

  const QImage picture = panel->grab().toImage();
  EXPECT_GT(body.Paints, 0);
  EXPECT_EQ(picture.pixelColor(100, 70), QColor(Qt::red));

  Press(*panel, {10, 10});  // the body takes it
  EXPECT_EQ(parent.Presses, 0);
  Press(*panel, {100, 10});  // left to the panel's own handling, which passes it up
  EXPECT_EQ(parent.Presses, 1);

  body.Repaint();  // a repaint request while hosted is fine
  panel.reset();
  EXPECT_FALSE(body.Attached);
  EXPECT_EQ(body.HostWindow, nullptr);
  EXPECT_FALSE(static_cast<bool>(body.Repaint));  // nothing to call into once the panel is gone
}

}  // namespace
