// The stereo level meter widget: ticks only while shown, odd height, what the
// back buffer shows for a level.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/gui/GraphicsX.h"
#include "ui/gui/LevelMeter.h"

namespace {
TColor PixelAt(const QImage& img, int x, int y) { return FromQColor(img.pixelColor(x, y)); }
}  // namespace

TEST(AudioLevelMeterEx, HiddenParentKeepsAccumulating) {
  QWidget form;
  form.resize(500, 100);
  auto* m = new TAudioLevelMeterEx(&form);
  EXPECT_TRUE(m->TimerActive());
  EXPECT_EQ(m->TimerInterval(), 20u);
  m->StopMeter();  // the test ticks by hand
  EXPECT_FALSE(m->TimerActive());
  for (int i = 0; i < 10; ++i) m->AddLevels(i < 5 ? 500 : 700, 600, 1, 2);
  m->MeterTick();  // parent hidden: nothing happens
  EXPECT_EQ(m->TicksDrawn(), 0);
  EXPECT_EQ(m->Model().PendingCount(), 10u);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  m->MeterTick();
  EXPECT_EQ(m->TicksDrawn(), 1);
  EXPECT_EQ(m->Model().PendingCount(), 0u);
  EXPECT_NEAR(m->Model().ShownLeft(), 600 / 8.0, 0.01);  // the mean of all ten, an eighth of the way
}

TEST(AudioLevelMeterEx, IntervalAndShape) {
  QWidget form;
  auto* m = new TAudioLevelMeterEx(&form);
  m->SetTimerInterval(10);
  EXPECT_EQ(m->TimerInterval(), 20u);
  m->SetTimerInterval(40);
  EXPECT_EQ(m->TimerInterval(), 40u);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  m->resize(300, 40);
  EXPECT_EQ(m->height(), 41);
  EXPECT_EQ(m->width(), 300);
  m->SetIsVertical(true);
  m->resize(30, 100);
  EXPECT_EQ(m->width(), 31);
  EXPECT_EQ(m->height(), 100);
  EXPECT_EQ(m->minimumWidth(), 12);
  EXPECT_EQ(m->minimumHeight(), 4);
}

TEST(AudioLevelMeterEx, BackBufferShowsBarsInTheirColours) {
  QWidget form;
  form.resize(500, 100);
  auto* m = new TAudioLevelMeterEx(&form);
  m->StopMeter();  // the test ticks by hand
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_EQ(m->size(), QSize(450, 63));
  // Left at 0 dB for long, right silent.
  for (int i = 0; i < 400; ++i) {
    m->AddLevels(960, 0);
    m->MeterTick();
  }
  const QImage& img = m->BackBuffer();
  ASSERT_EQ(img.size(), QSize(450, 63));
  TFieldRect left = m->BarRect(lbLeftLevel), right = m->BarRect(lbRightLevel), peak = m->BarRect(lbLeftPeak);
  const int yl = left.Top + left.Height / 2, yr = right.Top + right.Height / 2, yp = peak.Top + peak.Height / 2;
  EXPECT_EQ(PixelAt(img, 100, yl), 0x06E0AAu);  // low part
  EXPECT_EQ(PixelAt(img, 350, yl), 0x15F0F0u);  // past the threshold (305)
  EXPECT_EQ(PixelAt(img, 380, yl), 0u);         // beyond 0 dB (371)
  EXPECT_EQ(PixelAt(img, 100, yp), 0x03B077u);
  EXPECT_EQ(PixelAt(img, 350, yp), 0x05C0AAu);
  EXPECT_EQ(PixelAt(img, 20, yr), 0x06E0AAu);   // silence still shows one pixel
  EXPECT_EQ(PixelAt(img, 21, yr), 0u);
  EXPECT_EQ(m->Model().PeakRightText(), "-96,0");
  EXPECT_EQ(m->Model().PeakLeftText(), "0,0");
}

TEST(AudioLevelMeterEx, TextsNeverOverprintAtAnySize) {
  QWidget form;
  auto* m = new TAudioLevelMeterEx(&form);
  m->StopMeter();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (QSize size : {QSize(450, 63), QSize(150, 24), QSize(120, 33), QSize(60, 13)}) {
    m->resize(size);
    for (int i = 0; i < 5; ++i) m->AddLevels(900, 700);
    m->MeterTick();
    const std::vector<QRect>& texts = m->TextRects();
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(m->rect().contains(texts[i]));
      for (size_t j = i + 1; j < texts.size(); ++j) EXPECT_FALSE(texts[i].intersects(texts[j])) << i << " " << j;
    }
  }
  // At its designed size every text has room.
  m->resize(450, 63);
  m->MeterTick();
  EXPECT_EQ(m->TextRects().size(), 9u);
}
