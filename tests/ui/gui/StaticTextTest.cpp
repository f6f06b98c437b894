// The level text: drawn as the label it stands for, its changes drawn once
// at the frame clock's tick; the frame clock's members taken out in a tick.
#include "ui/gui/StaticText.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/gui/FrameClock.h"

namespace {
struct TPaintCounter : QObject {
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

struct TPanel {
  QWidget Form;
  QLabel* Label;
  TStaticText* Text;
  TPanel() {
    Form.resize(200, 40);
    Form.setAutoFillBackground(true);
    Label = new QLabel(&Form);
    QPalette grey = Label->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    Label->setPalette(grey);
    Label->setGeometry(10, 10, 51, 16);
    Text = new TStaticText(QString(), &Form);
    Text->SetTextColor(QColor(0x80, 0x80, 0x80));
    Text->setGeometry(100, 10, 51, 16);
    Form.show();
  }
};
}  // namespace

TEST(StaticText, DrawsTheLabelsPictureAndItsChangesOnceAtTheNextFrame) {
  TPanel panel;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.Form));
  TPaintCounter counter;
  panel.Text->installEventFilter(&counter);
  for (const QString& text : {QString("0.123457"), QString("-12.5 dB"), QString()}) {
    panel.Label->setText(text);
    panel.Text->setText("stale");
    panel.Text->setText(text);
    EXPECT_EQ(panel.Text->text(), text);
    counter.Paints = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Text->DrawPending() && counter.Paints > 0; }, 1000));
    QTest::qWait(3 * static_cast<int>(kFrameClockMs));
    EXPECT_EQ(counter.Paints, 1) << text.toStdString();
    // The label's picture has an alpha channel; the text's is opaque.
    const QImage drawn = panel.Text->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage label = panel.Label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn, label) << text.toStdString();
  }
  // An unchanged text waits for nothing.
  panel.Text->setText(panel.Text->text());
  EXPECT_FALSE(panel.Text->DrawPending());
}

TEST(FrameClock, AMemberTakenOutOrJoinedInATickTicksFromTheNextTickOnly) {
  int first = 0, second = 0, third = 0;
  const int a = 0, b = 0, c = 0;
  JoinFrameClock(&a, 25, [&] {
    if (++first == 1) {
      LeaveFrameClock(&b);
      JoinFrameClock(&c, 25, [&] { ++third; });
    }
  });
  JoinFrameClock(&b, 25, [&] { ++second; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return first >= 2; }, 1000));
  LeaveFrameClock(&a);
  LeaveFrameClock(&c);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, first - 1);
  EXPECT_FALSE(InFrameClock(&a, 25) || InFrameClock(&b, 25) || InFrameClock(&c, 25));
}
